// zuvcoff FILE: writes the text dump of a COFF debug or object file to
// standard output. A file it cannot read gets its reason in the dump's place
// and exit code 1, so whoever keeps the output sees why it is short.
#include <exception>
#include <iostream>

#include "common/coff_dump.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cout << "Usage: zuvcoff FILE\n";
        return 2;
    }
    try {
        coff::TCoff coff;
        coff.LoadFromFile(argv[1]);
        coff.Dump(std::cout);
    } catch (const std::exception& e) {
        std::cout << e.what() << '\n';
        return 1;
    }
    std::cout.flush();
    return std::cout ? 0 : 1;
}
