// Writes its arguments after the first, one per line, to the file named by
// the first; the process tests check that arguments arrive as they were given.
#include <unistd.h>
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::ofstream out(argv[1], std::ios::binary);
    char cwd[4096];
    out << "cwd=" << (::getcwd(cwd, sizeof cwd) ? cwd : "?") << '\n';
    for (int i = 2; i < argc; ++i) out << argv[i] << '\n';
    const char* code = std::getenv("ARGDUMP_EXIT");
    return code ? std::atoi(code) : 0;
}
