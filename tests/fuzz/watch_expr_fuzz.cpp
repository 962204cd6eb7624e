// Watch expressions against a small program loaded from a COD file: scalars
// of every width, a bit variable, an enumeration, structures nested and
// pointed to, arrays of one and two dimensions, a char array, parameters and
// a local that hides a global, typedefs and macros. The input's first byte
// picks the output's line breaks and wrap column, the second its length;
// the rest is lines: "#define NAME TEXT" adds a macro, any other line is a
// watch evaluated in main's scope.
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/watchfuzz.h"
#include "tests/watch/codwriter.h"
#include "watch/cw_ids.h"

namespace {

using qeltest::CodWriter;
using namespace cw_ids;

// Builds a COD image of one directory with CodWriter and writes it to program.cod, returning its
// path; the symbols are only what this function adds.
std::filesystem::path MakeProgram() {
    std::vector<std::string> names;
    std::vector<CodWriter::Ident> ids;
    // The name and its ident go into parallel vectors, and the ident's number comes back. The
    // number is kFirstIdent plus its position, so "main" gets kFirstIdent and "c8" gets
    // kFirstIdent + 1. Later entries use these numbers as their type, parent or scope, so an entry
    // must be added before anything that refers to it.
    auto add = [&](const std::string& name, CodWriter::Ident id) {
        names.push_back(name);
        ids.push_back(id);
        return static_cast<uint16_t>(kFirstIdent + ids.size() - 1);
    };
    uint16_t main = add("main", {.kind = kindProc});
    add("c8", {.type = tcByte, .location = 0x10, .bits = 8, .kind = kindVar});
    add("s8", {.type = tcSByte, .location = 0x11, .bits = 8, .kind = kindVar});
    add("w", {.type = tcWord, .location = 0x12, .bits = 16, .kind = kindVar});
    add("sw", {.type = tcSWord, .location = 0x14, .bits = 16, .kind = kindVar});
    add("dw", {.type = tcDWord, .location = 0x16, .bits = 32, .kind = kindVar});
    add("sdw", {.type = tcSDWord, .location = 0x1A, .bits = 32, .kind = kindVar});
    add("f", {.type = tcFloat, .location = 0x1E, .bits = 32, .kind = kindVar});
    add("flag", {.type = 1, .location = 0x24 * 8 + 3, .bits = 1, .kind = kindVar});
    add("ch", {.type = tcByte, .location = 0x22, .bits = 8, .kind = kindVar, .attr2 = atChar});
    uint16_t colors = add("colors", {.type = tcByte, .bits = 8, .kind = kindType, .attr1 = atEnum});
    add("RED", {.scope = kScopeEverywhere, .location = 0, .kind = kindCons});
    add("GREEN", {.scope = kScopeEverywhere, .location = 1, .kind = kindCons});
    add("col", {.type = colors, .location = 0x23, .bits = 8, .kind = kindVar});
    uint16_t pt = add("pt", {.bits = 32, .kind = kindStru});
    // The member locations are offsets within pt, and their sizes fit its 32 bits: x takes 16 bits
    // at 0, y 8 at 16, z 3 at 28.
    add("x", {.parent = pt, .type = tcWord, .location = 0, .bits = 16, .kind = kindVar});
    add("y", {.parent = pt, .type = tcSByte, .location = 16, .bits = 8, .kind = kindVar});
    add("z", {.parent = pt, .type = 3, .location = 28, .bits = 3, .kind = kindVar});
    add("p1", {.type = pt, .location = 0x30, .bits = 32, .kind = kindVar});
    add("pp", {.type = pt, .location = 0x38, .bits = 16, .kind = kindVar, .attr1 = atPtr});
    add("str", {.type = tcByte,
                .location = 0x3A,
                .bits = 16,
                .kind = kindVar,
                .attr1 = atPtr,
                .attr2 = atChar});
    // The bit size is the entry count times the element width: 3 × 8 = 24.
    add("arr", {.type = tcByte,
                .entries = 3,
                .location = 0x40,
                .bits = 24,
                .kind = kindVar,
                .attr1 = atArray});
    // The 96 bits are 2 × 3 × 16. The two entries come from this ident and the three from the
    // subscript record added right after it, which gives the two-dimensional array.
    add("m", {.type = tcWord,
              .entries = 2,
              .location = 0x44,
              .bits = 96,
              .kind = kindVar,
              .attr1 = atArray});
    add("??32767", {.entries = 3, .kind = kindSubs});
    add("name", {.type = tcByte,
                 .entries = 4,
                 .location = 0x50,
                 .bits = 32,
                 .kind = kindVar,
                 .attr1 = atArray,
                 .attr2 = atChar});
    // Two pt structures of 32 bits each, 64 bits in all.
    add("pts", {.type = pt,
                .entries = 2,
                .location = 0x70,
                .bits = 64,
                .kind = kindVar,
                .attr1 = atArray});
    // outer's 48 bits hold inner, a pt of 32 bits at 0, and k, 16 bits at 32; o then reaches x
    // through two levels of structure.
    uint16_t outer = add("outer", {.bits = 48, .kind = kindStru});
    add("inner", {.parent = outer, .type = pt, .location = 0, .bits = 32, .kind = kindVar});
    add("k", {.parent = outer, .type = tcWord, .location = 32, .bits = 16, .kind = kindVar});
    add("o", {.type = outer, .location = 0x80, .bits = 48, .kind = kindVar});
    // Both idents are named g. The first is scoped to main at 0x90 and the second has no scope at
    // 0x91, so which one a watch sees depends on the scope it is evaluated in.
    add("g", {.scope = main, .type = tcByte, .location = 0x90, .bits = 8, .kind = kindVar});
    add("g", {.type = tcByte, .location = 0x91, .bits = 8, .kind = kindVar});
    add("prm", {.scope = main,
                .parent = main,
                .type = tcByte,
                .location = 0xA0,
                .bits = 8,
                .kind = kindPara});
    // A parameter passed by reference to a pt, stored in 16 bits.
    add("ref", {.scope = main,
                .parent = main,
                .type = pt,
                .location = 0xA2,
                .bits = 16,
                .kind = kindPara,
                .attr2 = atRefs});
    add("BYTE", {.type = tcByte, .bits = 8, .kind = kindType});
    add("PPT", {.type = pt, .bits = 16, .kind = kindType, .attr1 = atPtr});

    CodWriter w;
    CodWriter::Directory d;
    d.lines = {{0, 0, 0, 0}, {0, 0x80, 1, 0x0000}, {0, 0x80, 2, 0x0010}};
    d.longSymbols = names;
    d.records.push_back(CodWriter::Compiler('3', {0, 16, 11, 9, 10}));
    d.records.push_back(CodWriter::FileName(0, "main.c"));
    d.records.push_back(CodWriter::ScopeMap(0, {{main, 1}}));
    for (auto& r : CodWriter::Idents(ids)) d.records.push_back(r);
    // TWICE takes a parameter. LOOP expands to itself, so macro expansion has to stop on a
    // self-reference.
    d.records.push_back(CodWriter::Define("TWICE (v) ((v)*2)"));
    d.records.push_back(CodWriter::Define("LOOP LOOP"));
    for (auto& r : CodWriter::Functions({{main, 0, 0x0000, 0x0020}})) d.records.push_back(r);
    w.dirs.push_back(d);
    // Build lays out every directory pushed into w.dirs; the bytes are written unchanged.
    auto bytes = w.Build();
    return fuzzsupport::WriteFile("program.cod", std::span<const uint8_t>(bytes));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built once per process. Only the load below runs for every input.
    static const std::filesystem::path program = MakeProgram();
    // Every input starts from the file alone: macros and names an earlier
    // watch added are gone.
    if (ZUVWATCH_LOAD_COD(2, program.c_str()) != ZUVWATCH_OK) std::abort();
    fuzzsupport::TInput in(data, size);
    uint8_t format = in.Byte();
    // Adding 1 keeps the output length between 1 and 256 and never 0.
    uint16_t outLen = static_cast<uint16_t>(in.Byte() + 1);
    // Bit 0 asks for line breaks. Bit 1 asks for wrapping, with the remaining bits ORed in as the
    // column: format 0x0B gives LINE_BREAKS | WRAP | 2.
    uint32_t flags = ((format & 1) ? ZUVWATCH_LINE_BREAKS : 0u) |
                     ((format & 2) ? ZUVWATCH_WRAP | (format >> 2) : 0u);
    std::string text = in.RestText();
    // Splitting runs while start is within the text, so a text that is empty or ends in a newline
    // also evaluates one empty watch: "a\n" gives "a" and then "".
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.rfind("#define ", 0) == 0) {
            std::string rest = line.substr(8);
            // With no blank after the name, the whole rest is the name and the value is empty.
            // "#define " alone gives an empty name.
            size_t blank = rest.find(' ');
            std::string name = rest.substr(0, blank);
            std::string value = blank == std::string::npos ? "" : rest.substr(blank + 1);
            char out[4];
            // Neither the call's return value nor out is read afterwards.
            ZUVWATCH_ADD_DEFINE(name.c_str(), value.c_str(), out);
        } else {
            // Every other line is evaluated with the length and flags taken from the first two
            // bytes, and the result is not used.
            watchfuzz::Evaluate(0, 1, line.c_str(), outLen, flags);
        }
    }
    return 0;
}
