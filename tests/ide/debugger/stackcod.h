// The COD file our compilers would write for f877a_stack.asm, for the tests
// of the Stack window and of the Debug window with its debug windows.
#pragma once

#include <filesystem>
#include <string>

#include "tests/watch/codwriter.h"

namespace sessiontest {

using qeltest::CodWriter;

// Our compiler's description of the program: main over the program's first
// 0x30 words, then sub (0x30) and deeper (0x40), one source line each.
inline std::string WriteStackCod(const std::filesystem::path& file) {
    enum : uint16_t { idMain = 24, idSub, idDeeper };
    CodWriter w;
    CodWriter::Directory d;
    d.lines = {
        {0, 0, 0, 0},
        {0, 0x80, 10, 0x0000},
        {0, 0x80, 30, 0x0030},
        {0, 0x80, 40, 0x0040},
    };
    d.longSymbols = {"main", "sub", "deeper"};
    d.records.push_back(CodWriter::Compiler('3'));
    d.records.push_back(CodWriter::FileName(0, "f877a_stack.asm"));
    d.records.push_back(CodWriter::ScopeMap(0, {{idMain, 1}, {idSub, 30}, {idDeeper, 40}}));
    for (auto& r : CodWriter::Idents({{.kind = 4}, {.kind = 4}, {.kind = 4}}))
        d.records.push_back(r);
    for (auto& r : CodWriter::Functions({{idMain, 0, 0x0000, 0x002F},
                                         {idSub, 0, 0x0030, 0x003F},
                                         {idDeeper, 0, 0x0040, 0x004F}}))
        d.records.push_back(r);
    w.dirs.push_back(d);
    w.Write(file);
    return file.string();
}

}  // namespace sessiontest
