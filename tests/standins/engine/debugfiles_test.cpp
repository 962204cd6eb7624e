// The debug files the stand-in engine writes for a C source, read as the
// debugger reads them: through the watch library's exports, the driver's
// HEX reader, and gputils' own dumpers as an independent account. The
// example project is compiled by the zuvc program, as a user would.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "abi/zuvwatch.h"
#include "common/hexfile.h"
#include "platform/dynamiclibrary.h"
#include "tests/support/runprogram.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using qeltest::ReadText;
using qeltest::WriteText;

// The exports a debugger host binds, by name.
struct TWatch {
    platform::TDynamicLibrary lib{std::string(QEL_TEST_BASE) + "/watch/zuvwatch.so"};
#define BIND(name) decltype(&name) name##_ = lib.Function<decltype(&name)>(#name)
    BIND(ZUVWATCH_LOAD_COD);
    BIND(ZUVWATCH_LOAD_COFF);
    BIND(ZUVWATCH_GET_FILENAME);
    BIND(ZUVWATCH_FIND_LINE);
    BIND(ZUVWATCH_FIND_FUNCTION);
    BIND(ZUVWATCH_GET_FUNCTION_ADDR);
    BIND(ZUVWATCH_EVALUATE2);
    BIND(ZUVWATCH_INTERPRET_STACK2);
#undef BIND
};

TWatch& W() {
    static TWatch watch;
    return watch;
}

// A fake target RAM served through the host's memory callback.
struct TRam {
    std::array<uint8_t, 512> bytes{};
    static bool Read(void* context, uint32_t address, uint16_t count, uint8_t** data) {
        auto* ram = static_cast<TRam*>(context);
        if (count != 1 || address >= ram->bytes.size()) return false;
        *data = &ram->bytes[address];
        return true;
    }
};

std::string Evaluate(uint16_t fileNo, uint16_t line, const std::string& expr, TRam& ram) {
    char out[200] = {};
    W().ZUVWATCH_EVALUATE2_(fileNo, line, expr.c_str(), out, sizeof out, 0, &TRam::Read, &ram);
    return out;
}

struct TLine {
    uint16_t result = 0, fileNo = 0, line = 0, listLine = 0;
    uint32_t address = 0;
    uint8_t exact = 0;
};

TLine FindLine(uint8_t kind, uint16_t fileNo, uint16_t line, uint32_t address) {
    TLine t{0, fileNo, line, 0, address, 0};
    t.result = W().ZUVWATCH_FIND_LINE_(kind, &t.fileNo, &t.line, &t.listLine, &t.address, &t.exact);
    return t;
}

std::string FunctionAt(uint32_t address, uint32_t& end) {
    char name[ZUVWATCH_NAME_SIZE] = {}, text[ZUVWATCH_TEXT_SIZE] = {};
    W().ZUVWATCH_FIND_FUNCTION_(address, &end, name, text);
    return name;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

std::string Hex4(uint32_t v) {
    char t[8];
    std::snprintf(t, sizeof t, "%04X", v);
    return t;
}

enum class TFormat { Cod, Coff };
const char* Name(TFormat f) { return f == TFormat::Cod ? "COD" : "COFF"; }

uint16_t Load(TFormat f, const fs::path& base) {
    return f == TFormat::Cod ? W().ZUVWATCH_LOAD_COD_(2, (base.string() + ".cod").c_str())
                             : W().ZUVWATCH_LOAD_COFF_((base.string() + ".cof").c_str());
}

class EngineDebugFiles : public ::testing::Test {
 protected:
    // Compiles the source in the work folder with zuvc; "+DC" asks for the
    // expanded COD, "+DF" for the COFF file, "+ICD" for debugging.
    void Zuvc(std::vector<std::string> options, const std::string& source) {
        options.insert(options.begin(), std::string(QEL_TEST_BASE) + "/zuvc/zuvc");
        options.push_back(source);
        const auto run = qeltest::RunProgram(options, work);
        ASSERT_EQ(run.exitCode, 0)
            << run.err << ReadText(work / (fs::path(source).stem().string() + ".err"));
    }

    qeltest::TempDir dir;
    fs::path work = dir.Path();
    qeltest::ScopedEnv state{"XDG_STATE_HOME", (dir / "state").string()};
};

// blink.c's C lines with code and where blink.engine puts them in blink.asm.
struct TBlinkLine {
    uint16_t line;
    uint32_t address;
    const char* function;
};
// The reset vector is main's opening line; the delay is the compiler's own
// function, on the line of #use delay.
constexpr TBlinkLine kBlinkLines[] = {
    {5, 0x14, "@delay_ms"}, {12, 0x11, "pause"}, {13, 0x13, "pause"}, {15, 0x00, "main"},
    {16, 0x04, "main"},     {17, 0x08, "main"},  {19, 0x0A, "main"},  {20, 0x0C, "main"},
    {21, 0x0F, "main"},     {22, 0x10, "main"},
};

TEST_F(EngineDebugFiles, TheExampleMapsItsCLinesAndTypedGlobalInBothFormats) {
    fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", work);
    const fs::path base = work / "blink";
    Zuvc({"+DC"}, "blink.c");
    Zuvc({"+DF"}, "blink.c");
    const auto listing = Lines(ReadText(work / "blink.lst"));

    for (TFormat f : {TFormat::Cod, TFormat::Coff}) {
        SCOPED_TRACE(Name(f));
        ASSERT_EQ(Load(f, base), 1);
        char file[ZUVWATCH_NAME_SIZE] = {};
        ASSERT_EQ(W().ZUVWATCH_GET_FILENAME_(0, file), 1);
        EXPECT_EQ(fs::path(file), fs::canonical(work / "blink.c"));
        EXPECT_EQ(W().ZUVWATCH_GET_FILENAME_(1, file), 4) << "one C file";

        for (const auto& c : kBlinkLines) {
            // Address to line, and back.
            const TLine at = FindLine(3, 0, 0, c.address);
            EXPECT_EQ(at.result, 1) << c.line;
            EXPECT_EQ(at.fileNo, 0) << c.line;
            EXPECT_EQ(at.line, c.line) << "address 0x" << Hex4(c.address);
            const TLine of = FindLine(1, 0, c.line, 0);
            EXPECT_EQ(of.result, 1) << c.line;
            EXPECT_EQ(of.address, c.address) << "line " << c.line;
            EXPECT_EQ(of.exact, 1) << c.line;
            // The list line is the assembly line of that address, after the
            // C line it came from.
            ASSERT_GE(at.listLine, 2) << c.line;
            ASSERT_LE(at.listLine, listing.size()) << c.line;
            EXPECT_EQ(listing[at.listLine - 1].substr(0, 4), Hex4(c.address)) << c.line;
            EXPECT_EQ(listing[at.listLine - 2].rfind("....................", 0), 0u)
                << listing[at.listLine - 2];
            uint32_t end = 0;
            EXPECT_EQ(FunctionAt(c.address, end), c.function) << c.line;
        }
        uint32_t end = 0;
        FunctionAt(0x11, end);
        EXPECT_EQ(end, 0x13u) << "pause ends at its return";
        EXPECT_EQ(FunctionAt(0x18, end), "@delay_ms") << "inside the delay's loop";
        EXPECT_EQ(end, 0x1Cu) << "the delay ends at its return";
        uint32_t start = 0xFFFFFFFF;
        W().ZUVWATCH_GET_FUNCTION_ADDR_("main", &start);
        EXPECT_EQ(start, 0x00u) << "main begins at the reset vector";
        // A line between two with code answers the next one, inexactly.
        const TLine between = FindLine(1, 0, 18, 0);
        EXPECT_EQ(between.address, 0x0Au);
        EXPECT_EQ(between.exact, 0);

        TRam ram;
        ram.bytes[0x23] = 0x34;
        ram.bytes[0x24] = 0x12;
        EXPECT_EQ(Evaluate(0, 20, "blinks", ram), "4660");
        EXPECT_EQ(Evaluate(0, 20, "blinks,h", ram), "0x1234");
        EXPECT_EQ(Evaluate(0, 20, "sizeof(blinks)", ram), "2");
        EXPECT_EQ(Evaluate(0, 20, "&blinks", ram), "35");
    }

    // The standard COD has the lines but not our compilers' records.
    Zuvc({"+DS"}, "blink.c");
    EXPECT_EQ(Load(TFormat::Cod, base), ZUVWATCH_COD_SIGNATURE);
}

// A COD file names its files in at most 63 characters, so gpasm cuts a
// longer path of the image: the compile still finds the image's lines.
TEST_F(EngineDebugFiles, AnImageWhosePathIsLongerThanACodNameStillMapsItsLines) {
    work = dir / std::string(40, 'd') / std::string(40, 'e');
    fs::create_directories(work);
    fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", work);
    ASSERT_GT((work / "blink.asm").string().size(), 63u);
    Zuvc({"+DC"}, "blink.c");
    ASSERT_EQ(Load(TFormat::Cod, work / "blink"), 1);
    for (const auto& c : kBlinkLines) {
        const TLine of = FindLine(1, 0, c.line, 0);
        EXPECT_EQ(of.result, 1) << c.line;
        EXPECT_EQ(of.address, c.address) << "line " << c.line;
    }
}

TEST_F(EngineDebugFiles, TheExampleHexNamesItsPartAndGputilsReadsBothDebugFiles) {
    fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", work);
    Zuvc({"+DC"}, "blink.c");
    EXPECT_EQ(hexfile::THEXLoader::ReadTrailerComment(work / "blink.hex"), "PIC16F877A");
    // The part line leaves the records to the loader.
    hexfile::THEXLoader loader;
    ASSERT_TRUE(loader.Open(work / "blink.hex"));
    hexfile::memdata block;
    ASSERT_TRUE(loader.ReadRecord(block));
    EXPECT_EQ(block.Address, 0u);
    ASSERT_GE(block.Data.size(), 2u);
    EXPECT_EQ(block.Data[1] << 8 | block.Data[0], 0x3000) << "movlw high main";

    const auto cod = qeltest::RunProgram({"gpvc", "blink.cod"}, work);
    ASSERT_EQ(cod.exitCode, 0) << cod.err;
    EXPECT_NE(cod.out.find("Processor:                16F877A"), std::string::npos) << cod.out;
    EXPECT_NE(cod.out.find("blinks = 23"), std::string::npos) << cod.out;
    EXPECT_NE(cod.out.find("000008:  01a3 01a4 3001 0686 0aa3"), std::string::npos) << cod.out;
    EXPECT_NE(cod.out.find("002000:  0000 0000 0000 0000 0000 0000 0000 3f39"), std::string::npos)
        << cod.out;

    // Compiled for debugging, the program turns the debug fuse on.
    Zuvc({"+DF", "+ICD"}, "blink.c");
    const auto coff = qeltest::RunProgram({"gpvo", "blink.cof"}, work);
    ASSERT_EQ(coff.exitCode, 0) << coff.err;
    EXPECT_NE(coff.out.find("COFF version         0x1234"), std::string::npos) << coff.out;
    EXPECT_NE(coff.out.find("Processor Type       16f877a"), std::string::npos) << coff.out;
    EXPECT_NE(coff.out.find("20       0xc      " + fs::canonical(work / "blink.c").string()),
              std::string::npos)
        << coff.out;
    EXPECT_NE(coff.out.find("002007:  3739"), std::string::npos) << "the configuration word";
    EXPECT_NE(coff.out.find("blinks                   ABSOLUTE         0x23       T_USHORT"),
              std::string::npos)
        << coff.out;
}

// A small program whose script gives every kind of identifier the debug
// files carry: globals of each type, a bit, arrays, a string, and a function
// with a parameter and a local.
constexpr const char* kTypedC =
    "int8 add(int8 a) {\n"  // 1
    "    int8 tmp;\n"
    "    tmp = a;\n"  // 3
    "    return tmp;\n"
    "}\n"
    "void main(void) {\n"  // 6
    "    while (TRUE)\n"
    "        add(3);\n"  // 8
    "}\n";
constexpr const char* kTypedAsm =
    "        processor 16f877a\n"
    "        org 0\n"
    "        goto main\n"
    "add:    movf 0x60, w\n"  // line 4, address 1
    "        movwf 0x61\n"
    "        return\n"   // line 6, address 3
    "main:   movlw 3\n"  // line 7, address 4
    "        movwf 0x60\n"
    "        call add\n"   // address 6
    "        goto main\n"  // line 10, address 7
    "        end\n";
constexpr const char* kTypedScript =
    "processor 0x877A\n"
    "image typed.asm\n"
    "line 3 4\n"
    "line 4 6\n"
    "line 8 7\n"
    "line 7 10\n"
    "function int8 add 1-5 4-6\n"
    "param int8 a 0x60\n"
    "local int8 tmp 0x61\n"
    "function void main 6-9 7-10\n"
    "global signed int8 s8 0x30\n"
    "global int8 u8 0x31\n"
    "global char ch 0x32\n"
    "global signed int16 s16 0x34\n"
    "global int32 u32 0x36\n"
    "global signed int32 s32 0x3A\n"
    "global int1 flag 0x42.3\n"
    "global char name[6] 0x44\n"
    "global int8 grid[2][3] 0x50\n";

TEST_F(EngineDebugFiles, IdentifiersKeepTheirTypesScopesAndShapesInBothFormats) {
    WriteText(work / "typed.c", kTypedC);
    WriteText(work / "typed.asm", kTypedAsm);
    WriteText(work / "typed.engine", kTypedScript);
    Zuvc({"+DC"}, "typed.c");
    Zuvc({"+DF"}, "typed.c");

    TRam ram;
    ram.bytes[0x30] = 0xFF;
    ram.bytes[0x31] = 0xFF;
    ram.bytes[0x32] = 'A';
    ram.bytes[0x34] = 0xFE;
    ram.bytes[0x35] = 0xFF;
    for (int i = 0; i < 4; ++i) ram.bytes[0x36 + i] = static_cast<uint8_t>(0x12 + 0x22 * i);
    for (int i = 0; i < 4; ++i) ram.bytes[0x3A + i] = 0xFF;
    ram.bytes[0x42] = 0x08;
    for (int i = 0; i < 6; ++i) ram.bytes[0x44 + i] = static_cast<uint8_t>("hello"[i]);
    ram.bytes[0x55] = 7;
    ram.bytes[0x60] = 3;
    ram.bytes[0x61] = 9;
    const struct {
        uint16_t line;  // of typed.c: 3 inside add, 8 inside main
        const char* expr;
        const char* value;
    } cases[] = {
        {8, "s8", "-1"},
        {8, "u8", "255"},
        {8, "ch", "'A'"},
        {8, "s16", "-2"},
        {8, "u32", "2018915346"},
        {8, "s32", "-1"},
        {8, "flag", "1"},
        {8, "name", "(\"hello\")"},
        {8, "grid[1][2]", "7"},
        {8, "sizeof(grid)", "6"},
        {3, "a", "3"},
        {3, "tmp", "9"},
        {8, "tmp", "ERROR #12 : Undefined identifier"},
    };
    for (TFormat f : {TFormat::Cod, TFormat::Coff}) {
        SCOPED_TRACE(Name(f));
        ASSERT_EQ(Load(f, work / "typed"), 1);
        for (const auto& c : cases)
            EXPECT_EQ(Evaluate(0, c.line, c.expr, ram), c.value) << c.expr << " at line " << c.line;
        // A frame in add shows its parameter; main called it.
        char out[200] = {};
        uint32_t stack[] = {0x07};  // after the call at 6
        ASSERT_EQ(
            W().ZUVWATCH_INTERPRET_STACK2_(0x02, 1, stack, out, sizeof out, &TRam::Read, &ram), 1);
        EXPECT_EQ(std::string(out), "add(3)\r\nmain()\r\n");
    }
}

}  // namespace
