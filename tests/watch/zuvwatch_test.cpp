// The watch library through its C exports, as the debugger binds it: COD and
// COFF files made by gputils and by our own writers, lines and functions,
// stack frames, watch expressions over a read callback, and damaged files.
#include "abi/zuvwatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dynamiclibrary.h"
#include "tests/common/coffwriter.h"
#include "tests/support/bigfile.h"
#include "tests/support/tempdir.h"
#include "tests/watch/codwriter.h"

namespace {

using qeltest::CodWriter;
using qeltest::CoffWriter;

// The thirteen entry points, bound by name as the IDE binds them.
struct TWatchLib {
    // The path is fixed at build time from QEL_TEST_BASE, and the library is opened when TWatchLib
    // is constructed. That first happens on the first call to W(), not at program start.
    platform::TDynamicLibrary lib{std::string(QEL_TEST_BASE) + "/watch/zuvwatch.so"};
// Each BIND declares a member named after the export with a trailing underscore. Its type is a
// pointer to the header's own declaration, and it is filled by looking the symbol up by its exact
// name. A change of signature in zuvwatch.h therefore changes the member's type along with it.
#define BIND(name) decltype(&name) name##_ = lib.Function<decltype(&name)>(#name)
    BIND(ZUVWATCH_GET_FUNCTION_ADDR);
    BIND(ZUVWATCH_DEBUGGER_IO);
    BIND(ZUVWATCH_FIND_LINE);
    BIND(ZUVWATCH_FIND_FUNCTION);
    BIND(ZUVWATCH_INTERPRET_STACK2);
    BIND(ZUVWATCH_INTERPRET_STACK);
    BIND(ZUVWATCH_ADD_DEFINE);
    BIND(ZUVWATCH_EVALUATE2);
    BIND(ZUVWATCH_EVALUATE);
    BIND(ZUVWATCH_GET_SYMBOL_LIST);
    BIND(ZUVWATCH_GET_FILENAME);
    BIND(ZUVWATCH_LOAD_COFF);
    BIND(ZUVWATCH_LOAD_COD);
#undef BIND
};

// There is one instance for the whole test binary, so whatever a load leaves in the library
// carries into later tests. That is why each test loads its own file first, and why the
// failed-load tests check what is left behind.
TWatchLib& W() {
    static TWatchLib lib;
    return lib;
}

std::string Fixture(const char* name) { return std::string(QEL_TEST_FIXTURES) + "/watch/" + name; }

// Goes through the text helper and copies its characters into bytes. Fixture files are taken apart
// this way so altered copies can be written back out.
std::vector<uint8_t> ReadBytes(const std::string& file) {
    std::string s = qeltest::ReadText(file);
    return {s.begin(), s.end()};
}

// Mirrors the pointer arguments of ZUVWATCH_FIND_LINE. result holds the return code, and the other
// fields hold whatever the call left behind its pointers.
struct TLine {
    uint16_t result = 0, fileNo = 0, line = 0, listLine = 0;
    uint32_t address = 0;
    uint8_t exact = 0;
};

// exact defaults to 9 so a test can tell whether the call wrote it. An expected 0 or 1 proves a
// write, while an unchanged 7 or 3 proves the call left it alone.
TLine FindLine(uint8_t kind, uint16_t fileNo, uint16_t line, uint16_t listLine, uint32_t address,
               uint8_t exact = 9) {
    // The output fields start as the inputs, so any field the library does not touch reads back as
    // the value passed in.
    TLine t{0, fileNo, line, listLine, address, exact};
    t.result = W().ZUVWATCH_FIND_LINE_(kind, &t.fileNo, &t.line, &t.listLine, &t.address, &t.exact);
    return t;
}

struct TFunctionAnswer {
    uint16_t result = 0;
    uint32_t end = 0;
    std::string name, text;
};

TFunctionAnswer FindFunction(uint32_t address) {
    // Both buffers start as "x", so an empty answer shows the library cleared the buffer rather
    // than leaving it as it was.
    char name[ZUVWATCH_NAME_SIZE] = "x";
    char text[ZUVWATCH_TEXT_SIZE] = "x";
    TFunctionAnswer a;
    // A sentinel value: ends expected to be 0, as for @cinit, prove the library wrote end.
    a.end = 0xDEAD;
    a.result = W().ZUVWATCH_FIND_FUNCTION_(address, &a.end, name, text);
    a.name = name;
    a.text = text;
    return a;
}

uint32_t FunctionAddr(const char* name, uint16_t expectResult) {
    // 0xFFFFFFFF marks an address the library left unwritten, which the tests expect for unknown
    // or differently cased names.
    uint32_t address = 0xFFFFFFFF;
    EXPECT_EQ(expectResult, W().ZUVWATCH_GET_FUNCTION_ADDR_(name, &address)) << name;
    return address;
}

std::string FileName(uint16_t index, uint16_t expectResult) {
    // "junk" lets a test see the buffer emptied when the index is past the last file.
    char dest[ZUVWATCH_NAME_SIZE] = "junk";
    EXPECT_EQ(expectResult, W().ZUVWATCH_GET_FILENAME_(index, dest)) << index;
    return dest;
}

// The target's RAM as the host's read callback serves it.
struct TTarget {
    // 256 zeroed bytes of target RAM. The samples keep a and b at 0x20 and 0x21, the 16-bit total
    // at 0x22, and tmp at 0x24.
    std::array<uint8_t, 256> ram{};
    int reads = 0;
    // Matches the read callback taken by EVALUATE2 and INTERPRET_STACK2, with context being the
    // TTarget passed alongside. It serves one byte per call and returns false for any count other
    // than 1 or any address past the array. On success it points data straight into ram. reads
    // counts every call, failed ones included.
    static bool Read(void* context, uint32_t address, uint16_t count, uint8_t** data) {
        auto* t = static_cast<TTarget*>(context);
        ++t->reads;
        if (count != 1 || address >= t->ram.size()) return false;
        *data = &t->ram[address];
        return true;
    }
};

std::string Evaluate(uint16_t fileNo, uint16_t line, const char* expr, TTarget& target,
                     uint16_t outLen = 200, uint32_t flags = 0, uint16_t* result = nullptr) {
    // The buffer has 8 spare bytes beyond outLen and is filled with 0x7F rather than zeros. The
    // returned text therefore ends only at a NUL the library itself wrote.
    std::string out(outLen + 8, '\x7F');
    uint16_t r = W().ZUVWATCH_EVALUATE2_(fileNo, line, expr, out.data(), outLen, flags,
                                         &TTarget::Read, &target);
    if (result != nullptr) *result = r;
    // c_str() stops at the first NUL, so the caller sees only the terminated answer and not the
    // padding.
    return out.c_str();
}

// From the tests below, flags 1 lists globals, 2 the locals of the line's function, 4 the locals
// of every function, 8 the defines, and 0 nothing.
std::string SymbolList(uint16_t fileNo, uint16_t line, uint8_t flags, uint16_t expectResult = 1,
                       uint16_t outLen = 400) {
    std::string out(outLen + 8, '\x7F');
    EXPECT_EQ(expectResult, W().ZUVWATCH_GET_SYMBOL_LIST_(fileNo, line, flags, out.data(), outLen));
    return out.c_str();
}

// stack holds return addresses, and its size is narrowed to uint8_t, so a vector longer than 255
// entries would be passed with a wrapped count. Each frame comes back as one CRLF-ended line.
std::string Stack(uint32_t pc, std::vector<uint32_t> stack, TTarget& target,
                  uint16_t expectResult = 1, uint16_t outLen = 400) {
    std::string out(outLen + 8, '\x7F');
    EXPECT_EQ(expectResult,
              W().ZUVWATCH_INTERPRET_STACK2_(pc, static_cast<uint8_t>(stack.size()), stack.data(),
                                             out.data(), outLen, &TTarget::Read, &target));
    return out.c_str();
}

// A small C program as our compilers describe it in a COD file:
//   main.c: main (line 3), add(a, b) (line 12) with a local tmp and the
//   inlined helper, isr (line 21); util.c line 7; a global total.
enum : uint16_t { idMain = 24, idAdd, idA, idB, idTotal, idTmp, idIsr, idHelper, idGhost };

// version is the compiler record's version character. With the minimum of 2 that the tests pass,
// '1' is refused with result 3 while '3' loads.
CodWriter SampleCod(char version = '3') {
    CodWriter w;
    CodWriter::Directory d;
    d.lines = {
        {0, 0, 0, 2},           // header: two list lines before the first entry
        {0, 0x80, 3, 0x0000},   // list 3: main.c 3
        {0, 0x02, 4, 0x0000},   // list 4: no code
        {0, 0x80, 5, 0x0004},   // list 5: main.c 5
        {0, 0x00, 5, 0x0006},   // list 6: an assembler line of main.c 5
        {0, 0x80, 12, 0x0020},  // list 7: add
        {0, 0x80, 14, 0x0028},  // list 8: the inlined helper
        {0, 0x80, 15, 0x0030},  // list 9
        {0, 0x80, 21, 0x0050},  // list 10: isr
        {0, 0x80, 0, 0x0099},   // unused entry: never read, whatever its flags
        {1, 0x84, 2, 0x0060},   // code that is no list line
        {1, 0x80, 7, 0x0062},   // list 11: util.c 7
        {0, 0x06, 30, 0x0070},  // neither list line nor code
        {0, 0x02, 30, 0x0000},  // list 12: no code
        {0, 0x02, 31, 0x0000},  // list 13: the last line, no code
    };
    d.longSymbols = {"main", "?add", "a", "b", "total", "tmp", "isr", "helper", "ghost"};
    // The two 32-bit words of this record are what DEBUGGER_IO hands back after the load.
    d.records.push_back(CodWriter::Compiler(version, {0, 16, 11, 9, 10}, 0x11111111, 0x22222222));
    d.records.push_back(CodWriter::FileName(0, "main.c"));
    d.records.push_back(CodWriter::FileName(1, "util.c"));
    d.records.push_back(CodWriter::ScopeMap(0, {{idMain, 1}, {idAdd, 10}, {idIsr, 20}}));
    // The entries follow the enum order from idMain, matching longSymbols. Moving one shifts the
    // ids of all that come after it.
    for (auto& r : CodWriter::Idents({
             {.kind = 4},              // main
             {.type = 11, .kind = 4},  // add: signed int16
             {.scope = idAdd, .type = 8, .location = 0x20, .bits = 8, .kind = 6},  // a
             {.scope = idAdd, .type = 8, .location = 0x21, .bits = 8, .kind = 6},  // b
             {.type = 10, .location = 0x22, .bits = 16, .kind = 2},                // total
             {.scope = idAdd, .type = 8, .location = 0x24, .bits = 8, .kind = 2},  // tmp
             {.type = 8, .kind = 4},                                               // isr
             {.kind = 4},                                                          // helper
             {.kind = 4},                                                          // ghost
         }))
        d.records.push_back(r);
    // Evaluated by "LIMIT+1" as 11 and listed under flag 8.
    d.records.push_back(CodWriter::Define("LIMIT 10"));
    d.records.push_back({0x0101, 0x44, {'x'}});  // another kind: skipped
    // Each entry is id, flags or parent, start and end. isr's 0x2000 is what makes the stack show
    // "Interrupt". 0x8000 | idAdd nests helper and ghost inside add, so a frame in helper also
    // prints add beneath it.
    for (auto& r : CodWriter::Functions({
             {idMain, 0, 0x0000, 0x0010},
             {idIsr, 0x2000, 0x0050, 0x0058},
             {idHelper, 0x8000 | idAdd, 0x0028, 0x002F},
             {idGhost, 0x8000 | idAdd, 0x0030, 0x0010},  // inlined, end below start
             {idAdd, 0, 0x0020, 0x0040},
         }))
        d.records.push_back(r);
    w.dirs.push_back(d);
    return w;
}

// Each test gets a fresh temporary folder and an XDG_STATE_HOME inside it. That is where the COFF
// load writes its ZUVWATCH.TXT dump.
class WatchTest : public ::testing::Test {
 protected:
    qeltest::TempDir tmp;
    qeltest::ScopedEnv state{"XDG_STATE_HOME", (tmp.Path() / "state").string()};

    std::string Write(const CodWriter& w, const char* name = "prog.cod") {
        std::string file = (tmp / name).string();
        w.Write(file);
        return file;
    }
    std::string WriteBytes(const std::vector<uint8_t>& bytes, const char* name) {
        std::string file = (tmp / name).string();
        CodWriter::WriteBytes(file, bytes);
        return file;
    }
    // The sample with zeros after it, to size bytes (sparse).
    std::string Padded(const char* name, uint64_t size) {
        const std::string file = Write(SampleCod(), name);
        // resize_file extends the file with zeros without writing them, so the huge sizes cost no
        // disk or time to make.
        std::filesystem::resize_file(file, size);
        return file;
    }
    // 65536 blocks of 512 bytes is everything a 16-bit block number can name.
    static constexpr uint64_t kCodBlocks = 65536;
    // A failing ASSERT here returns only from this helper, so the calling test goes on and its
    // later checks fail as well.
    void LoadSample() { ASSERT_EQ(1, W().ZUVWATCH_LOAD_COD_(2, Write(SampleCod()).c_str())); }
};

TEST_F(WatchTest, CodLoadResults) {
    CodWriter wrongSignature = SampleCod();
    // With its first data byte changed, the compiler record no longer matches, and the load
    // answers 2.
    wrongSignature.dirs[0].records[0].data[0] = 'z';
    CodWriter shortRecord = SampleCod();
    // Cutting the record to 10 bytes still loads, with result 1.
    shortRecord.dirs[0].records[0].data.resize(10);  // no type information
    // Next-directory 0 ends the chain, so a chain can only come back to a
    // later directory.
    CodWriter looped = SampleCod();
    looped.dirs.push_back({});
    // lastNext 0 makes the extra directory end the chain at block 0, which the load accepts with
    // result 1.
    looped.lastNext = 0;
    // A second directory that names itself as the next one, and one that
    // names the first directory's list-line blocks again: every block is
    // read once, so neither can make a small file load for long.
    auto withSecondDirectory = [](auto change) {
        CodWriter w = SampleCod();
        w.dirs.push_back({});
        std::vector<uint8_t> b = w.Build();
        // Bytes 441 and 442 of the first directory hold the next directory's block number, low
        // byte first. Times 512 it gives the second directory's byte offset, where the same field
        // offsets are then patched.
        size_t second = (b[441] | b[442] << 8) * size_t{512};
        change(b, second);
        return b;
    };
    auto selfChained = withSecondDirectory(
        [](std::vector<uint8_t>& b, size_t second) { std::copy_n(&b[441], 2, &b[second + 441]); });
    auto sharedListLines = withSecondDirectory(
        [](std::vector<uint8_t>& b, size_t second) { std::copy_n(&b[434], 4, &b[second + 434]); });
    auto sharedMessages = withSecondDirectory(
        [](std::vector<uint8_t>& b, size_t second) { std::copy_n(&b[466], 4, &b[second + 466]); });
    CodWriter cutInListBlock = SampleCod();
    // The cut falls 100 bytes into the fourth 512-byte block.
    cutInListBlock.truncate = 512 * 3 + 100;
    // The first directory reads whole; the second one's list lines are cut off.
    CodWriter cutInSecondDirectory = SampleCod();
    CodWriter::Directory second;
    second.lines = {CodWriter::ListEntry{}, CodWriter::ListEntry{1, 0x80, 3, 0x10}};
    cutInSecondDirectory.dirs.push_back(second);
    cutInSecondDirectory.truncate = 100;
    // Each case pairs a file with the minimum version passed and the result code expected.
    struct Case {
        const char* what;
        std::string file;
        uint16_t minVersion;
        uint16_t result;
    } cases[] = {
        {"loaded", Write(SampleCod('3'), "a.cod"), 2, 1},
        {"version below the minimum", Write(SampleCod('1'), "b.cod"), 2, 3},
        {"minimum version 0", Write(SampleCod('3'), "c.cod"), 0, 4},
        {"not our compiler's file", Write(wrongSignature, "d.cod"), 2, 2},
        {"record without type information", Write(shortRecord, "e.cod"), 2, 1},
        {"second directory pointing at block 0", Write(looped, "f.cod"), 2, 1},
        {"directory that names itself as the next", WriteBytes(selfChained, "j.cod"), 2, 0x8000},
        {"directories sharing list-line blocks", WriteBytes(sharedListLines, "k.cod"), 2, 0x8000},
        {"directories sharing message blocks", WriteBytes(sharedMessages, "l.cod"), 2, 0x8000},
        {"file cut inside a list-line block", Write(cutInListBlock, "g.cod"), 2, 0x8000},
        {"file cut inside a later directory's blocks", Write(cutInSecondDirectory, "i.cod"), 2,
         0x8000},
        {"empty file", WriteBytes({}, "h.cod"), 2, 0x8000},
        // Blocks are named by 16-bit numbers: a file past 65536 blocks is
        // refused before it is read, which for the last would cost gigabytes.
        {"padded to 65536 blocks", Padded("m.cod", kCodBlocks * 512), 2, 1},
        {"one byte past 65536 blocks", Padded("n.cod", kCodBlocks * 512 + 1), 2, 0x8000},
        {"padded far past them", Padded("o.cod", qeltest::kHugeFileBytes), 2, 0x8000},
        {"missing file", (tmp / "none.cod").string(), 2, 2 << 8},
        {"folder", tmp.Path().string(), 2, 5 << 8},
    };
    // All loads run in one process one after another. Each case therefore also shows that a
    // refusal coming after a good load still answers promptly.
    for (const Case& c : cases)
        EXPECT_EQ(c.result, W().ZUVWATCH_LOAD_COD_(c.minVersion, c.file.c_str())) << c.what;
    // ru_maxrss is in kilobytes on Linux. Keeping the peak under kRefusalPeakBytes shows the
    // oversized files were refused without being read into memory.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(uint64_t(usage.ru_maxrss) * 1024, qeltest::kRefusalPeakBytes);
}

// Both missing files answer 2 << 8. Every query then returns 0, except DEBUGGER_IO, which returns
// 1 with both words zeroed.
TEST_F(WatchTest, NothingLoadedAnswersZero) {
    // A failed COFF load leaves no COFF tables, a failed COD load no COD tables.
    ASSERT_EQ(2 << 8, W().ZUVWATCH_LOAD_COFF_((tmp / "none.cof").c_str()));
    ASSERT_EQ(2 << 8, W().ZUVWATCH_LOAD_COD_(2, (tmp / "none.cod").c_str()));
    TTarget target;
    uint16_t result = 9;
    // result is preset to 9, so reading back 0 proves the call wrote it.
    Evaluate(0, 1, "1+1", target, 50, 0, &result);
    EXPECT_EQ(0, result);
    EXPECT_EQ(0, FindLine(3, 0, 0, 0, 0).result);
    EXPECT_EQ(0, FindFunction(0).result);
    FunctionAddr("main", 0);
    FileName(0, 0);
    SymbolList(0, 0, 1, 0);
    Stack(0, {}, target, 0);
    char out[8] = "x";
    EXPECT_EQ(0, W().ZUVWATCH_ADD_DEFINE_("A", "1", out));
    uint32_t a = 5, b = 5;
    EXPECT_EQ(1, W().ZUVWATCH_DEBUGGER_IO_(&a, &b));
    EXPECT_EQ(0u, a);
    EXPECT_EQ(0u, b);
}

TEST_F(WatchTest, CodFileNamesAndDebuggerIo) {
    LoadSample();
    EXPECT_EQ("main.c", FileName(0, 1));
    EXPECT_EQ("util.c", FileName(1, 1));
    // Index 2 is past the two files: the call answers 4 and empties the name.
    EXPECT_EQ("", FileName(2, 4));
    uint32_t a = 0, b = 0;
    EXPECT_EQ(1, W().ZUVWATCH_DEBUGGER_IO_(&a, &b));
    EXPECT_EQ(0x11111111u, a);
    EXPECT_EQ(0x22222222u, b);
}

TEST_F(WatchTest, CodFindLineByKind) {
    LoadSample();
    struct Case {
        const char* what;
        uint8_t kind;
        TLine in, out;
    } cases[] = {
        {"source line with code", 1, {0, 0, 3}, {1, 0, 3, 3, 0x0000, 1}},
        {"line without code takes the next", 1, {0, 0, 4}, {1, 0, 4, 5, 0x0004, 0}},
        {"second file", 1, {0, 1, 7}, {1, 1, 7, 11, 0x0062, 1}},
        {"past the file's last line", 1, {0, 0, 22, 7, 7}, {4, 0, 22, 0, 0, 0}},
        {"file above the highest", 1, {0, 2, 1}, {4, 2, 1, 0, 0, 0}},
        {"list line with code", 2, {0, 0, 0, 3}, {1, 0, 3, 3, 0x0000, 1}},
        {"list line without code", 2, {0, 0, 0, 4}, {1, 0, 5, 4, 0x0004, 0}},
        {"list line before all code", 2, {0, 0, 0, 1}, {1, 0, 3, 1, 0x0000, 0}},
        {"assembler line", 2, {0, 0, 0, 6}, {1, 0, 5, 6, 0x0006, 1}},
        {"second file's list line", 2, {0, 0, 0, 11}, {1, 1, 7, 11, 0x0062, 1}},
        {"no code after the list line", 2, {0, 0, 0, 12, 0x0004}, {1, 0, 5, 12, 0x0004, 1}},
        {"no code after it, address past the map",
         2,
         {0, 0, 0, 12, 0x5000},
         {1, 0, 1, 12, 0x5000, 1}},
        {"last list line is not looked up", 2, {0, 5, 5, 13, 9}, {4, 0, 0, 13, 0, 0}},
        {"list line 0", 2, {0, 5, 5, 0, 9}, {4, 0, 0, 0, 0, 0}},
        {"address of a line", 3, {0, 0, 0, 0, 0x0004}, {1, 0, 5, 5, 0x0004, 1}},
        {"address inside a line", 3, {0, 0, 0, 0, 0x0002}, {1, 0, 3, 3, 0x0002, 1}},
        {"assembler address", 3, {0, 0, 0, 0, 0x0007}, {1, 0, 5, 6, 0x0007, 1}},
        {"code that is no list line", 3, {0, 0, 0, 0, 0x0060}, {1, 0, 21, 10, 0x0060, 1}},
        {"highest address", 3, {0, 0, 0, 0, 0x0062}, {1, 1, 7, 11, 0x0062, 1}},
        {"past the highest address", 3, {0, 3, 3, 3, 0x0063}, {4, 0, 0, 0, 0x0063, 0}},
        {"unused entry's address is no code", 3, {0, 3, 3, 3, 0x0099}, {4, 0, 0, 0, 0x0099, 0}},
        {"unknown kind", 7, {0, 3, 3, 3, 3, 3}, {0, 3, 3, 3, 3, 3}},
    };
    // A COD miss answers 4 and clears the fields it would have set. An unknown kind answers 0 and
    // changes nothing.
    for (const Case& c : cases) {
        TLine t = FindLine(c.kind, c.in.fileNo, c.in.line, c.in.listLine, c.in.address, c.in.exact);
        EXPECT_EQ(c.out.result, t.result) << c.what;
        EXPECT_EQ(c.out.fileNo, t.fileNo) << c.what;
        EXPECT_EQ(c.out.line, t.line) << c.what;
        EXPECT_EQ(c.out.listLine, t.listLine) << c.what;
        EXPECT_EQ(c.out.address, t.address) << c.what;
        EXPECT_EQ(c.out.exact, t.exact) << c.what;
    }
    uint16_t word = 0;
    // Passing null for the last three outputs gives result 4. The call has to check them before
    // writing anything through them.
    EXPECT_EQ(4, W().ZUVWATCH_FIND_LINE_(1, &word, &word, nullptr, nullptr, nullptr));
}

// The text is a return-value expression cast to the function's type. add's type 11 gives signed
// int16, and functions with no type give int8.
TEST_F(WatchTest, CodFunctionsByAddressAndName) {
    LoadSample();
    struct Case {
        uint32_t address;
        const char* name;
        uint32_t end;
        const char* text;
    } cases[] = {
        {0x0005, "main", 0x0010, "*((int8 *)_return_)"},
        {0x0022, "add", 0x0040, "*((signed int16 *)_return_)"},
        {0x002A, "helper", 0x002F, "*((int8 *)_return_)"},       // inlined: the innermost wins
        {0x0035, "add", 0x0040, "*((signed int16 *)_return_)"},  // never the bad inlined one
        {0x0054, "isr", 0x0058, "*((int8 *)_return_)"},
        {0x0045, "@cinit", 0, ""},
    };
    for (const Case& c : cases) {
        TFunctionAnswer a = FindFunction(c.address);
        EXPECT_EQ(1, a.result) << c.address;
        EXPECT_EQ(c.name, a.name) << c.address;
        EXPECT_EQ(c.end, a.end) << c.address;
        EXPECT_EQ(c.text, a.text) << c.address;
    }
    // Lookup by name is case-sensitive. Unknown names still answer 1 but leave the address
    // unwritten.
    EXPECT_EQ(0x20u, FunctionAddr("add", 1));
    EXPECT_EQ(0xFFFFFFFFu, FunctionAddr("ADD", 1));  // compared with case
    EXPECT_EQ(0xFFFFFFFFu, FunctionAddr("nothing", 1));
}

TEST_F(WatchTest, CodStackFramesShowParametersInlinedParentsAndInterrupts) {
    LoadSample();
    TTarget target;
    target.ram[0x20] = 3;
    target.ram[0x21] = 4;
    // The frame at pc 0x2A is helper, inlined in add, whose a and b read 3 and 4 from 0x20 and
    // 0x21. The stack entries print from last to first: 0x52 as isr, 0x08 as main, and 0x45
    // outside every function.
    EXPECT_EQ("helper()\r\nadd(3,4)\r\nisr() Interrupt\r\nmain()\r\nCode outside all functions\r\n",
              Stack(0x2A, {0x45, 0x08, 0x52}, target));
    // With outLen 8 there is room for "add(3,4" and its NUL only, and the call answers 5.
    EXPECT_EQ("add(3,4", Stack(0x22, {}, target, 5, 8));
    // A parameter that cannot be read shows the error in its place.
    std::string out(64, 0);
    std::array<uint8_t, 0x21> ram{};
    ram[0x20] = 9;
    // The older entry point takes RAM as a buffer and its length. With a length of 0x21, address
    // 0x21 is out of range and b shows the error text.
    EXPECT_EQ(1, W().ZUVWATCH_INTERPRET_STACK_(0x22, 0, nullptr, out.data(), 64, ram.data(), 0x21));
    EXPECT_EQ("add(9,ERROR : The address 0x21 is not within the valid range)\r\n",
              std::string(out.c_str()));
}

TEST_F(WatchTest, CodEvaluatesInTheScopeOfASourceLine) {
    LoadSample();
    TTarget target;
    target.ram[0x22] = 0x34;
    target.ram[0x23] = 0x12;
    target.ram[0x24] = 7;
    // total is little-endian 16-bit: 0x34 | 0x12 << 8 is 0x1234, which is 4660. The ",h" suffix
    // prints it in hex.
    EXPECT_EQ("4660", Evaluate(0, 3, "total", target));
    EXPECT_EQ("0x1234", Evaluate(0, 3, "total,h", target));
    EXPECT_EQ("7", Evaluate(0, 12, "tmp", target));  // inside add
    EXPECT_EQ("ERROR #12 : Undefined identifier", Evaluate(0, 3, "tmp", target));
    EXPECT_EQ("11", Evaluate(0, 3, "LIMIT+1", target));
    // An outLen of 1 leaves room for the terminator only, so the answer is empty.
    EXPECT_EQ("", Evaluate(0, 3, "total", target, 1));
    TTarget none;
    none.ram = {};
    // Address 300 lies past the callback's 256 bytes, so Read returns false and the library
    // reports a read error.
    EXPECT_EQ("ERROR : Error reading RAM from the Target Device.",
              Evaluate(0, 3, "*(char*)300", none));
    char out[4] = "x";
    // On success the call writes an empty string to out.
    EXPECT_EQ(1, W().ZUVWATCH_ADD_DEFINE_("SQ(x)", "((x)*(x))", out));
    EXPECT_EQ(0, out[0]);
    EXPECT_EQ("9", Evaluate(0, 3, "SQ(3)", target));
}

TEST_F(WatchTest, CodSymbolLists) {
    LoadSample();
    EXPECT_EQ("total\r\n", SymbolList(0, 0, 1));
    EXPECT_EQ("tmp (Local to add)\r\n", SymbolList(0, 12, 2));
    EXPECT_EQ("", SymbolList(0, 3, 2));                        // main has no locals
    EXPECT_EQ("tmp (Local to add)\r\n", SymbolList(0, 3, 4));  // every function
    EXPECT_EQ("#define LIMIT  10\r\n", SymbolList(0, 0, 8));
    EXPECT_EQ("", SymbolList(0, 0, 0));
    // With outLen 4, "total" is cut to "tot" and the call answers 5.
    EXPECT_EQ("tot", SymbolList(0, 0, 1, 5, 4));
}

TEST_F(WatchTest, CodTablesAreBoundedAgainstTheirFile) {
    CodWriter w = SampleCod();
    auto& records = w.dirs[0].records;
    // File number 150 is dropped: index 2 still answers 4.
    records.push_back(CodWriter::FileName(150, "far.c"));
    records.push_back(CodWriter::ScopeMap(200, {{idAdd, 1}}));
    // 1005 more functions: with the sample's five the table keeps 1000.
    std::vector<CodWriter::Function> many;
    // Only 995 of these fit after the sample's 5 functions. i = 994, at 0x1000 + 4 * 994, is the
    // last one kept, and the next address falls to @cinit.
    for (uint32_t i = 0; i < 1005; ++i)
        many.push_back({idMain, 0, 0x1000 + 4 * i, 0x1000 + 4 * i + 3});
    for (auto& r : CodWriter::Functions(many)) records.push_back(r);
    // Identifiers past 32000 are dropped.
    std::vector<CodWriter::Ident> ids(32100, CodWriter::Ident{.type = 8, .kind = 2});
    for (auto& r : CodWriter::Idents(ids)) records.push_back(r);
    ASSERT_EQ(1, W().ZUVWATCH_LOAD_COD_(2, Write(w).c_str()));
    EXPECT_EQ("util.c", FileName(1, 1));
    EXPECT_EQ("", FileName(2, 4));
    EXPECT_EQ("main", FindFunction(0x1000 + 4 * 994).name);
    EXPECT_EQ("@cinit", FindFunction(0x1000 + 4 * 995).name);
    TTarget target;
    // total keeps its low id among the 32100 extra identifiers and still evaluates, reading 0 from
    // zeroed RAM.
    EXPECT_EQ("0", Evaluate(0, 3, "total", target));
}

TEST_F(WatchTest, CodAddressesAboveSixtyFourKAreKeptSparse) {
    // PIC18 configuration words at 0x300000 in a second directory.
    CodWriter w = SampleCod();
    CodWriter::Directory config;
    config.highAddress = 0x30;
    config.lines = {{0, 0, 0, 0}, {0, 0x80, 40, 0x0000}, {0, 0x00, 41, 0x0001}};
    w.dirs.push_back(config);
    ASSERT_EQ(1, W().ZUVWATCH_LOAD_COD_(2, Write(w).c_str()));
    TLine t = FindLine(3, 0, 0, 0, 0x300000);
    EXPECT_EQ(1, t.result);
    EXPECT_EQ(40, t.line);
    EXPECT_EQ(1, FindLine(3, 0, 0, 0, 0x200000).result);  // still inside the map
    // 0x200000 falls after the last entry of the first directory, util.c 7 at 0x62, and before
    // 0x300000, so util.c 7 answers.
    EXPECT_EQ(7, FindLine(3, 0, 0, 0, 0x200000).line);    // util.c 7 from 0x62 on
    EXPECT_EQ(4, FindLine(3, 0, 0, 0, 0x300002).result);
    t = FindLine(1, 0, 40, 0, 0);
    EXPECT_EQ(0x300000u, t.address);
    // The second directory's list lines start again at 1; its line without
    // code never hides what the first directory said of that line.
    EXPECT_EQ(0x300001u, FindLine(2, 0, 0, 2, 0).address);
    EXPECT_EQ(0x0000u, FindLine(2, 0, 0, 3, 0).address);
}

TEST_F(WatchTest, GpasmCodFilesLoadWithoutOurRecords) {
    TTarget target;
    for (const char* name : {"p14.cod", "p18.cod"}) {
        // gputils files lack our compiler record. The load answers 2, and none of the tables
        // answer afterwards.
        EXPECT_EQ(2, W().ZUVWATCH_LOAD_COD_(2, Fixture(name).c_str())) << name;
        EXPECT_EQ(0, FindLine(3, 0, 0, 0, 0).result) << name;
        FileName(0, 0);
        uint16_t result = 9;
        Evaluate(0, 1, "1", target, 50, 0, &result);
        EXPECT_EQ(0, result) << name;
    }
}

TEST_F(WatchTest, GpasmCodListLinesAnswerOnceOurCompilerRecordIsThere) {
    struct Case {
        const char* file;
        uint16_t line;     // a source line with code
        uint32_t address;  // its address
        uint32_t later;    // the address of a later line
        uint16_t laterLine;
    } cases[] = {
        {"p14.cod", 10, 3, 8, 15},        // p14.asm: "bump:" at 3, "return" at 8
        {"p18.cod", 13, 0x48, 0x4A, 14},  // p18.asm: "wait:" at 0x48, "return" at 0x4A
    };
    for (const Case& c : cases) {
        // WithRecords adds a version '2' compiler record and one file name to the gputils file.
        // This is enough for the same list lines to answer.
        std::vector<uint8_t> file =
            CodWriter::WithRecords(ReadBytes(Fixture(c.file)),
                                   {CodWriter::Compiler('2'), CodWriter::FileName(0, "x.asm")});
        ASSERT_EQ(1, W().ZUVWATCH_LOAD_COD_(2, WriteBytes(file, c.file).c_str())) << c.file;
        EXPECT_EQ("x.asm", FileName(0, 1));
        TLine t = FindLine(1, 0, c.line, 0, 0);
        EXPECT_EQ(1, t.result) << c.file;
        EXPECT_EQ(c.address, t.address) << c.file;
        EXPECT_EQ(1, t.exact) << c.file;
        t = FindLine(3, 0, 0, 0, c.later);
        EXPECT_EQ(1, t.result) << c.file;
        EXPECT_EQ(0, t.fileNo) << c.file;
        EXPECT_EQ(c.laterLine, t.line) << c.file;
        // This is a round trip: the list line found for the later address leads back to that same
        // address.
        EXPECT_EQ(c.later, FindLine(2, 0, 0, t.listLine, 0).address) << c.file;
    }
}

// An extended COFF file of the same small program.
struct SampleCoff {
    CoffWriter w;
    SampleCoff() {
        using S = CoffWriter::Symbol;
        // Each function symbol carries one auxiliary entry, so it takes two symbol indexes, as the
        // index comments below count.
        auto fcn = [](const char* name, uint32_t value) {
            return S{name, value, 1, 0x20, 2, {CoffWriter::Aux({})}};
        };
        auto ef = [](uint32_t value) { return S{".ef", value, 1, 0, 101, {CoffWriter::Aux({})}}; };
        // String table: the list file first, then the extras.
        w.ext = CoffWriter::Ext{};
        w.ext->listFile = "prog.lst";  // offset 4
        w.extraStrings = {"main.c", "util.c", "10"};
        // "prog.lst" starts at offset 4 and takes 9 bytes with its NUL, so main.c sits at 13.
        // main.c and util.c take 7 bytes each, putting util.c at 20 and "10" at 27.
        uint32_t mainC = 4 + 9, utilC = mainC + 7, ten = utilC + 7;
        auto file = [](uint32_t offset) {
            return S{".file", 0, -2, 0, 103, {CoffWriter::Aux({{0, offset}})}};
        };
        // The .file auxiliary entry holds the string-table offset of the file name. LIMIT's value,
        // 27, points at "10", which becomes its define.
        w.symbols = {
            file(mainC),  // 0, 1
            fcn("helper", 0x28),
            ef(0x2F),                                          // 2-5
            fcn("add", 0x20),                                  // 6, 7
            S{".bf", 0x20, 1, 0, 101, {CoffWriter::Aux({})}},  // 8, 9
            ef(0x40),                                          // 10, 11
            fcn("isr", 0x50),
            ef(0x58),  // 12-15
            fcn("orphan", 0x80),
            ef(0x88),                        // 16-19
            fcn("broken", 0x70),             // 20, 21: no .ef after it
            file(mainC),                     // 22, 23: same file again
            file(utilC),                     // 24, 25
            S{"LIMIT", ten, 0, 0, 201, {}},  // 26
            S{".zuvext", 0, 0, 0, 2, {}},    // 27
            S{".zuvptr", 16, 0, 0, 2, {}},   // 28
            S{".zuvcase", 1, 0, 0, 2, {}},   // 29
        };
        CoffWriter::Section text =
            CoffWriter::MakeSection(".text", 0, 0x20, std::vector<uint8_t>(0x90));
        text.lines = {
            {0, 12, 0x20, 1, 6}, {0, 14, 0x28, 1, 2},  {0, 14, 0x24, 1, 6},
            {0, 15, 0x30, 1, 6}, {0, 21, 0x50, 1, 12}, {24, 7, 0x62, 0, 0},
        };
        w.sections.push_back(text);
        // Pairs of list line and address, given out of address order.
        w.ext->listLines = {{30, 0x50}, {20, 0x20}, {23, 0x28}, {22, 0x24}, {24, 0x30}, {40, 0x62}};
        w.ext->functions = {{2, 1, 1}, {6, 0, 0}, {12, 3, 0}};
        // The identifier table appended after everything.
        struct Id {
            const char* name;
            uint16_t scope, type, location, bits;
            uint8_t kind;
        } ids[] = {
            {"add", 0, 11, 0, 0, 4},       {"a", 24, 8, 0x20, 8, 6},  {"b", 24, 8, 0x21, 8, 6},
            {"total", 0, 10, 0x22, 16, 2}, {"helper", 0, 0, 0, 0, 4}, {"isr", 0, 8, 0, 0, 4},
        };
        std::vector<uint8_t>& t = w.trailing;
        CodWriter::AppendU32(t, std::size(ids));
        for (const Id& id : ids) {
            std::vector<uint8_t> name(42, 0);
            name[0] = static_cast<uint8_t>(std::strlen(id.name));
            std::memcpy(&name[1], id.name, name[0]);
            t.insert(t.end(), name.begin(), name.end());
            // The zero words sit between scope, type, location and bits in the layout the library
            // reads.
            for (uint16_t v :
                 {uint16_t{0}, id.scope, uint16_t{0}, id.type, uint16_t{0}, id.location, id.bits})
                CodWriter::AppendU16(t, v);
            for (uint8_t b : {id.kind, uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{0}})
                t.push_back(b);
        }
    }
};

TEST_F(WatchTest, CoffFilesLinesAndFunctions) {
    SampleCoff s;
    std::string file = (tmp / "prog.cof").string();
    s.w.Write(file);
    ASSERT_EQ(1, W().ZUVWATCH_LOAD_COFF_(file.c_str()));
    EXPECT_EQ("main.c", FileName(0, 1));
    EXPECT_EQ("util.c", FileName(1, 1));
    EXPECT_EQ("", FileName(2, 4));
    struct Case {
        const char* what;
        uint8_t kind;
        // Unlike the COD cases, a COFF miss answers 4 and leaves every output as passed in, exact
        // 7 included.
        TLine in, out;
    } cases[] = {
        {"the lower of two addresses", 1, {0, 0, 14, 99, 0}, {1, 0, 14, 22, 0x24, 1}},
        {"a line between", 1, {0, 0, 13, 99, 0}, {1, 0, 13, 22, 0x24, 0}},
        {"no later line in the file", 1, {0, 0, 22, 99, 5, 7}, {4, 0, 22, 99, 5, 7}},
        {"file not listed", 1, {0, 2, 1, 99, 5, 7}, {4, 2, 1, 99, 5, 7}},
        {"list line", 2, {0, 9, 9, 23, 0}, {1, 0, 14, 23, 0x28, 1}},
        {"list line between", 2, {0, 9, 9, 21, 0}, {1, 0, 14, 21, 0x24, 0}},
        {"no list line after", 2, {0, 9, 9, 41, 5, 7}, {4, 9, 9, 41, 5, 7}},
        {"address inside a line", 3, {0, 9, 9, 9, 0x2A}, {1, 0, 14, 24, 0x2A, 0}},
        {"address of a line", 3, {0, 9, 9, 9, 0x62}, {1, 1, 7, 40, 0x62, 1}},
        {"address before all lines", 3, {0, 9, 9, 9, 0x10, 7}, {4, 9, 9, 9, 0x10, 7}},
        {"other kind", 5, {0, 9, 9, 9, 0x10, 7}, {4, 9, 9, 9, 0x10, 7}},
    };
    for (const Case& c : cases) {
        TLine t = FindLine(c.kind, c.in.fileNo, c.in.line, c.in.listLine, c.in.address, c.in.exact);
        EXPECT_EQ(c.out.result, t.result) << c.what;
        EXPECT_EQ(c.out.fileNo, t.fileNo) << c.what;
        EXPECT_EQ(c.out.line, t.line) << c.what;
        EXPECT_EQ(c.out.listLine, t.listLine) << c.what;
        EXPECT_EQ(c.out.address, t.address) << c.what;
        EXPECT_EQ(c.out.exact, t.exact) << c.what;
    }
    TFunctionAnswer a = FindFunction(0x2A);
    EXPECT_EQ(1, a.result);
    EXPECT_EQ("helper", a.name);  // the first in symbol order
    EXPECT_EQ(0x2Fu, a.end);
    EXPECT_EQ("", a.text);
    // broken has no .ef after it, so an address inside it gives no name and an end of 0. Looking
    // it up by name answers 4.
    a = FindFunction(0x72);  // "broken" has no end
    EXPECT_EQ("", a.name);
    EXPECT_EQ(0u, a.end);
    EXPECT_EQ(0x28u, FunctionAddr("helper", 1));
    EXPECT_EQ(0xFFFFFFFFu, FunctionAddr("broken", 4));
    EXPECT_EQ(0xFFFFFFFFu, FunctionAddr("Helper", 4));  // the file says names keep their case
}

TEST_F(WatchTest, CoffStackScopesDefinesAndDump) {
    SampleCoff s;
    std::string file = (tmp / "prog.cof").string();
    s.w.Write(file);
    ASSERT_EQ(1, W().ZUVWATCH_LOAD_COFF_(file.c_str()));
    TTarget target;
    target.ram[0x20] = 3;
    target.ram[0x21] = 4;
    // The entries again print from last to first. 0x84 falls in orphan and prints as an empty
    // line, 0x90 lies past every function, and 0x52 is isr.
    EXPECT_EQ(
        "helper()\r\nadd(3,4)\r\n\r\nCode 0x90 is outside all functions\r\nisr() Interrupt\r\n",
        Stack(0x2A, {0x52, 0x90, 0x84}, target));
    EXPECT_EQ("3", Evaluate(0, 14, "a", target));  // the line belongs to add
    EXPECT_EQ("ERROR #12 : Undefined identifier", Evaluate(0, 21, "a", target));
    EXPECT_EQ("11", Evaluate(0, 0, "LIMIT+1", target));
    EXPECT_EQ("total\r\n", SymbolList(0, 0, 1));
    EXPECT_EQ("#define LIMIT  10\r\n", SymbolList(0, 0, 8));

    // The dump is written under the state folder that the fixture's XDG_STATE_HOME points to.
    std::string dump = qeltest::ReadText(tmp.Path() / "state" / "qel" / "ZUVWATCH.TXT");
    EXPECT_NE(std::string::npos, dump.find(" #   --ID--           Parent SCOPE KIND"));
    EXPECT_NE(std::string::npos, dump.find("\n\nCOFF File:\nCoffFile ("));
    EXPECT_NE(std::string::npos,
              dump.find("Src Lines:\n[0x00000000] Line Number: l_srcndx=0, l_lnno=12, "
                        "l_paddr=0x00000020, l_flags=0x0001, l_fcnndx=6\n"
                        "[0x00000002] Line Number: l_srcndx=0, l_lnno=14"));
    EXPECT_NE(std::string::npos, dump.find("g_addrSrcMap:\naddr=0x00000020, sec=0, linendx=0\n"
                                           "addr=0x00000024, sec=0, linendx=2\n"));
    EXPECT_NE(
        std::string::npos,
        dump.find("g_addrLstMap:\naddr=0x00000020, lst_index=0\naddr=0x00000024, lst_index=1\n"));
}

TEST_F(WatchTest, CoffDumpThatCannotBeWrittenNeverFailsTheLoad) {
    // A regular file sits where the state folder should be, so the dump's folder cannot be
    // created.
    qeltest::WriteText(tmp / "blocked", "a file where the state folder should be");
    qeltest::ScopedEnv blocked("XDG_STATE_HOME", (tmp / "blocked").string());
    SampleCoff s;
    std::string file = (tmp / "prog.cof").string();
    s.w.Write(file);
    EXPECT_EQ(1, W().ZUVWATCH_LOAD_COFF_(file.c_str()));
    EXPECT_EQ("main.c", FileName(0, 1));
}

TEST_F(WatchTest, GplinkCoffFilesLoadWithoutTheExtension) {
    // p14r.asm: "bump:" is line 10 at address 3.
    ASSERT_EQ(1, W().ZUVWATCH_LOAD_COFF_(Fixture("p14r.cof").c_str()));
    EXPECT_NE(std::string::npos, FileName(0, 1).find("p14r.asm"));
    EXPECT_NE(std::string::npos, FileName(1, 1).find("p16f877a.inc"));
    EXPECT_EQ("", FileName(2, 4));
    // Without the extension there are no list lines: 77 comes back unchanged, and kind 2 answers
    // 4.
    TLine t = FindLine(1, 0, 10, 77, 0);
    EXPECT_EQ(1, t.result);
    EXPECT_EQ(3u, t.address);
    EXPECT_EQ(77, t.listLine);  // no list lines without the extension
    t = FindLine(3, 9, 9, 9, 3);
    EXPECT_EQ(1, t.result);
    EXPECT_EQ(10, t.line);
    EXPECT_EQ(4, FindLine(2, 0, 0, 5, 0).result);
    TTarget target;
    // The stack answers 6 and function lookups find nothing, as no function table is loaded.
    Stack(0, {}, target, 6);
    EXPECT_EQ("", FindFunction(3).name);
    FunctionAddr("bump", 4);
    EXPECT_EQ("ERROR #12 : Undefined identifier", Evaluate(0, 10, "count", target));

    ASSERT_EQ(1, W().ZUVWATCH_LOAD_COFF_(Fixture("p18r.cof").c_str()));
    EXPECT_NE(std::string::npos, FileName(0, 1).find("p18r.asm"));
    EXPECT_EQ(1, FindLine(3, 0, 0, 0, 2).result);
}

TEST_F(WatchTest, FailedCoffLoadLeavesCoffModeEmptyAndTheCodTablesWhole) {
    LoadSample();
    std::vector<uint8_t> damaged = ReadBytes(Fixture("p14r.cof"));
    // 30 bytes is too few for the file's headers.
    damaged.resize(30);
    std::string bad = WriteBytes(damaged, "bad.cof");
    std::string notCoff = WriteBytes(ReadBytes(Fixture("p14.cod")), "cod.cof");
    // A good file followed by gigabytes of zeros: refused before it is read.
    std::string huge = WriteBytes(ReadBytes(Fixture("p14r.cof")), "huge.cof");
    std::filesystem::resize_file(huge, qeltest::kHugeFileBytes);
    struct Case {
        const char* what;
        std::string file;
        uint16_t result;
    } cases[] = {
        {"cut short", bad, 0x9000},
        {"not a COFF file", notCoff, 0x9000},
        {"far larger than a COFF file can be", huge, 0x9000},
        {"missing", (tmp / "none.cof").string(), 2 << 8},
    };
    TTarget target;
    target.ram[0x22] = 5;
    for (const Case& c : cases) {
        // BytesReadSoFar counts what the process has read. The difference bounds what each refused
        // load read.
        const uint64_t readBefore = qeltest::BytesReadSoFar();
        EXPECT_EQ(c.result, W().ZUVWATCH_LOAD_COFF_(c.file.c_str())) << c.what;
        EXPECT_LT(qeltest::BytesReadSoFar() - readBefore, qeltest::kRefusalReadBytes) << c.what;
        EXPECT_EQ(0, FindLine(3, 0, 0, 0, 0).result) << c.what;
        FileName(0, 0);
        EXPECT_EQ(0, FindFunction(0).result) << c.what;
        // The low byte at 0x22 is 5 and 0x23 is zero, so total reads 5 from the COD tables still
        // in place.
        EXPECT_EQ("5", Evaluate(0, 3, "total", target)) << c.what;  // the COD tables answer
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(uint64_t(usage.ru_maxrss) * 1024, qeltest::kRefusalPeakBytes);
    // And a good COFF file loaded after a bad one answers again.
    ASSERT_EQ(1, W().ZUVWATCH_LOAD_COFF_(Fixture("p14r.cof").c_str()));
    EXPECT_EQ(1, FindLine(3, 0, 0, 0, 3).result);
}

}  // namespace
