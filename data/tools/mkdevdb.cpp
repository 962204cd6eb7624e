// mkdevdb: builds devices.dat from our text descriptions of the devices.
//   mkdevdb -o devices.dat description.txt...
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/tools/devtext.h"
#include "platform/atomicfile.h"

// Builds devices.dat from the text descriptions named on the command line. Each input is read
// whole and parsed into one shared database, so a later file adds its fuse names and records after
// an earlier file's. The encoded bytes are written atomically, and only after every input has
// parsed. Usage errors return 2; any thrown failure prints its message and returns 1.
int main(int argc, char** argv) {
    std::string output;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // A trailing -o with no path after it falls through to the next branch and is reported as
        // an unknown option.
        if (a == "-o" && i + 1 < argc)
            output = argv[++i];
        else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "mkdevdb: unknown option %s\n", a.c_str());
            return 2;
        } else
            inputs.push_back(a);
    }
    if (output.empty() || inputs.empty()) {
        std::fprintf(stderr, "usage: mkdevdb -o devices.dat description.txt...\n");
        return 2;
    }
    try {
        devtext::TDatabase db;
        for (const auto& in : inputs) {
            std::ifstream f(in, std::ios::binary);
            if (!f) throw devtext::EDevTextError("cannot read " + in);
            std::stringstream text;
            text << f.rdbuf();
            devtext::Parse(text.str(), in, db);
        }
        auto bytes = devtext::Encode(db);
        platform::WriteFileAtomically(
            output, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkdevdb: %s\n", e.what());
        return 1;
    }
    return 0;
}
