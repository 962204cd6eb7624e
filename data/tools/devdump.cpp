// devdump: prints a devices.dat, read through the product's own reader, as
// the text that mkdevdb builds it from.
//   devdump devices.dat [output.txt]
#include <cstdio>
#include <fstream>
#include <string>

#include "common/pc_chipr.h"
#include "data/tools/devtext.h"

// Reads a devices.dat through pc_chipr's reader into a devtext::TDatabase and prints it as text,
// to the named file or to standard output. The fuse-name table arrives as one string of zero-ended
// names, which is split here into the list. Records are then read until the file reports its end.
// A wrong argument count returns 2. Any exception from reading or writing prints its message and
// returns 1.
int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: devdump devices.dat [output.txt]\n");
        return 2;
    }
    try {
        pc_chipr::TDeviceDbFile file(argv[1]);
        devtext::TDatabase db;
        std::string names;
        pc_chipr::ReadFuseNames(file, names);
        for (size_t start = 0; start < names.size();) {
            size_t zero = names.find('\0', start);
            if (zero == std::string::npos) zero = names.size();
            db.fuseNames.push_back(names.substr(start, zero - start));
            start = zero + 1;
        }
        while (!file.AtEnd()) {
            pc_chipr::TDeviceRecord rec;
            pc_chipr::ReadDeviceRecord(file, rec);
            db.records.push_back(rec);
        }
        std::string text = devtext::Print(db);
        if (argc == 3) {
            std::ofstream out(argv[2], std::ios::binary);
            out << text;
            if (!out) throw std::runtime_error(std::string("cannot write ") + argv[2]);
        } else {
            std::fwrite(text.data(), 1, text.size(), stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "devdump: %s\n", e.what());
        return 1;
    }
    return 0;
}
