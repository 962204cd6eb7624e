// The stand-in engine called directly, as a compile driver would.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "abi/engine.h"
#include "platform/dynamiclibrary.h"
#include "tests/support/fullfile.h"
#include "tests/support/tempdir.h"

namespace {

using qeltest::ReadText;
using qeltest::WriteText;

struct TCall {
    int value, code;
    std::string text;
};
std::vector<TCall> calls;
void Record(uint8_t value, const char* text, int32_t code) { calls.push_back({value, code, text}); }

class StandInEngine : public ::testing::Test {
 protected:
    StandInEngine() : engine(std::string(QEL_TEST_BASE) + "/dll/klym.so") {
        compile = engine.Function<TCompileEntry>("COMPILE");
        calls.clear();
    }
    uint16_t Compile(const std::string& source, uint32_t debugFormat, uint32_t options,
                     const std::string& mode, const std::string& errFile) {
        std::memset(message, 0, sizeof message);
        std::memset(file, 0, sizeof file);
        return compile(source.c_str(), "/base/", "", "", "", debugFormat, 0, 0, 0, 9, options,
                       mode.c_str(), errFile.c_str(), message, file, &line, &column, &endColumn,
                       &processor, &Record, &last);
    }

    platform::TDynamicLibrary engine;
    TCompileEntry compile;
    qeltest::TempDir dir;
    char message[ENGINE_TEXT_SIZE], file[ENGINE_TEXT_SIZE];
    uint16_t line = 0, column = 0, endColumn = COMPILE_IDE_PRESENT, processor = 0, last = 0xFFFF;
};

TEST_F(StandInEngine, VersionNeedsTheHandshake) {
    auto version = engine.Function<TVersionEntry>("GET_VERSION32");
    char buffer[ENGINE_VERSION_SIZE] = "/aork/dll/klym.so";
    version(buffer);
    EXPECT_STREQ(buffer, "1.0 stand-in");
    std::strcpy(buffer, "/work/dll/klym.so");
    version(buffer);
    EXPECT_STREQ(buffer, "0.0");
}

TEST_F(StandInEngine, ImageLineGivesACSourceRealOutputs) {
    const auto src = (dir / "prog").string();
    WriteText(src + ".c", "void main(void) {}\n");
    WriteText(dir / "image.asm", "\tlist p=16f877a\n\torg 0\n\tmovlw 7\n\tgoto 0\n\tend\n");
    WriteText(src + ".engine", "image image.asm\nprocessor 0x1234\nproject /inc/x.h\n");
    EXPECT_EQ(Compile(src + ".c", 3, COMPILE_KEEP_TRE | COMPILE_FOR_DEBUG, "hex", src + ".err"), 0);
    EXPECT_EQ(processor, 0x1234);
    EXPECT_STREQ(file, "");
    EXPECT_NE(ReadText(src + ".hex").find(":04000000073000289D"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(src + ".cod"));
    EXPECT_TRUE(std::filesystem::exists(src + ".tre"));
    EXPECT_FALSE(std::filesystem::exists(src + ".sta"));
    const std::string sym = ReadText(src + ".sym");
    EXPECT_NE(sym.find("Project Files:\r\n    " + src + ".c\r\n    /inc/x.h\r\n\r\n"),
              std::string::npos);
    EXPECT_NE(sym.find("    Debug/eCOD:"), std::string::npos);
    EXPECT_NE(sym.find("    ICD Provisions: Yes"), std::string::npos);
    std::vector<int> codes;
    for (const auto& c : calls) codes.push_back(c.code);
    // Scanning, one line count, ROM, RAM, then the files as they are written.
    EXPECT_EQ(codes, (std::vector<int>{70, 151, 101, 102, 80, 93, 98, 91, 90}));
}

TEST_F(StandInEngine, ErrorFileIsAlwaysWrittenAndAppendedAfterTheMarker) {
    const auto src = (dir / "prog").string();
    WriteText(src + ".c", "x\n");
    // A unit: its object needs no image.
    Compile(src + ".c", 0, COMPILE_SEPARATE_UNIT, "E", src + ".err");
    EXPECT_EQ(ReadText(src + ".err"), "      0 Errors,  0 Warnings.\r\n");
    Compile(src + ".c", 0, COMPILE_SEPARATE_UNIT, "E", ">>" + src + ".err");
    EXPECT_EQ(ReadText(src + ".err"),
              "      0 Errors,  0 Warnings.\r\n      0 Errors,  0 Warnings.\r\n");
    EXPECT_EQ(last, 0xFFFF);  // no message: the caller's word stays
}

TEST_F(StandInEngine, ScriptLinesItCannotUseAreErrorRowsNamingTheLine) {
    const auto src = (dir / "prog").string();
    WriteText(src + ".c", "void main(void) {}\n");
    WriteText(dir / "image.asm", "\tprocessor 16f877a\n\torg 0\n\tmovlw 7\n\tgoto 0\n\tend\n");
    const struct {
        const char* lines;  // after "image image.asm"
        int line;           // of the script
        const char* text;
    } cases[] = {
        {"global int9 x 0x20", 2, "global: unknown C type \"int9\""},
        {"global signed float f 0x20", 2, "global: \"float\" takes no sign"},
        {"global int1 f 0x20.9", 2, "global: bad RAM address \"0x20.9\""},
        {"global int8 buf[0] 0x20", 2, "global: bad array dimensions in \"buf[0]\""},
        {"line 5", 2, "line: C-LINE ASM-LINE expected"},
        {"param int8 p 0x30", 2, "param: \"param\" needs a function before it"},
        {"function void f 1-2", 2,
         "function: TYPE NAME C-FIRST-C-LAST ASM-FIRST-ASM-LAST expected"},
        {"line 3 99", 2, "line 99 of the image has no code at or after it"},
        {"function void f 1-2 1-2", 2, "lines 1-2 of the image hold no code"},
        {"function void f 1-3 3-3\nfunction void g 2-4 4-4", 3, "g shares C lines with f"},
    };
    for (const auto& c : cases) {
        WriteText(src + ".engine", std::string("image image.asm\n") + c.lines + "\n");
        std::filesystem::remove(src + ".hex");
        EXPECT_EQ(Compile(src + ".c", 3, 0, "hex", src + ".err"), 1) << c.lines;
        EXPECT_NE(ReadText(src + ".err")
                      .find("*** Error 2 \"" + src + ".engine\" Line " + std::to_string(c.line) +
                            "(1,1): " + c.text + "\r\n"),
                  std::string::npos)
            << ReadText(src + ".err");
        EXPECT_FALSE(std::filesystem::exists(src + ".hex")) << c.lines;
    }
}

// gpasm stops silently at the file-size limit and leaves its files cut: the
// compile fails with the output that could not be made and the system's
// reason, and writes no program.
TEST_F(StandInEngine, AssemblerFilesCutByTheFileSizeLimitFailTheCompile) {
    const auto src = (dir / "prog").string();
    WriteText(src + ".c", "void main(void) {}\n");
    std::string image = "\tlist p=16f877a\n\torg 0\n";
    for (int i = 0; i < 60; ++i) image += "\tmovlw " + std::to_string(i) + "\n";
    WriteText(dir / "image.asm", image + "\tend\n");
    WriteText(src + ".engine", "image image.asm\n");
    for (const rlim_t limit : {rlim_t{1024}, rlim_t{2048}}) {
        SCOPED_TRACE(limit);
        uint16_t result = 0;
        {
            const qeltest::TFileSizeLimit cap(limit);
            result = Compile(src + ".c", 3, COMPILE_FOR_DEBUG, "hex", src + ".err");
        }
        EXPECT_EQ(result, COMPILE_RESULT_FAILED);
        const std::string text = message;
        EXPECT_TRUE(text.starts_with("Unable to write to " + src + ".") &&
                    text.ends_with(": File too large"))
            << text;
        EXPECT_FALSE(std::filesystem::exists(src + ".hex"));
    }
}

// Without a script the stand-in has no program: a compile or link writes
// none and fails, naming the script it looked for. A script that names no
// image is a clean compile (a test's), and a unit's compile writes its
// object all the same.
TEST_F(StandInEngine, WithoutAScriptThereIsNoProgramAndTheScriptIsNamed) {
    const auto src = (dir / "prog").string();
    WriteText(src + ".c", "void main(void) {}\n");
    WriteText((dir / "a.o").string(), "");
    WriteText(dir / "image.asm", "\tprocessor 16f877a\n\torg 0\n\tgoto 0\n\tend\n");
    const std::string noScript = "source: there is no script " + src + ".engine";
    const std::string noObjectProgram =
        "link: no object it links holds one, and there is no script " + src + ".engine";
    const std::string link = "L" + src + ".hex=" + (dir / "a.o").string();
    const struct {
        const char* why;
        const char* script;  // nullptr: none
        std::string mode;
        const char* output;
        std::string missing;  // what the error row says is missing; "" for none
    } cases[] = {
        {"a compile without a script", nullptr, "hex", ".hex", noScript},
        {"a compile whose script names no image", "processor 0x877A\n", "hex", ".hex", ""},
        {"a link of an object without a program, without a script", nullptr, link, ".hex",
         noObjectProgram},
        {"a compile with an image", "image image.asm\n", "hex", ".hex", ""},
        {"a unit without a script", nullptr, "E", ".o", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::filesystem::remove(src + ".engine");
        if (c.script != nullptr) WriteText(src + ".engine", c.script);
        std::filesystem::remove(src + c.output);
        const uint16_t result =
            Compile(src + ".c", 0, c.mode == "E" ? COMPILE_SEPARATE_UNIT : 0, c.mode, src + ".err");
        const std::string err = ReadText(src + ".err");
        if (c.missing.empty()) {
            EXPECT_EQ(result, 0) << err;
            EXPECT_TRUE(std::filesystem::exists(src + c.output));
            continue;
        }
        EXPECT_EQ(result, 1);
        EXPECT_EQ(err, "*** Error 3 \"" + src +
                           ".c\" Line 1(1,1): The stand-in compiler has no program for this " +
                           c.missing + "\r\n      1 Errors,  0 Warnings.\r\n");
        EXPECT_EQ(std::string(message),
                  "The stand-in compiler has no program for this " + c.missing);
        EXPECT_FALSE(std::filesystem::exists(src + c.output)) << "no program";
    }
}

// A link reads its units' objects and no source; one it cannot read fails
// it, as an engine would, and no program is written.
TEST_F(StandInEngine, ALinkNeedsNoSourceOfItsOwnButReadsItsObjects) {
    const auto base = (dir / "prog").string();
    WriteText((dir / "a.o").string(), "");
    WriteText((dir / "b.o").string(), "");
    WriteText(dir / "image.asm", "\tprocessor 16f877a\n\torg 0\n\tgoto 0\n\tend\n");
    WriteText(base + ".engine", "image image.asm\n");
    const std::string a = (dir / "a.o").string(), b = (dir / "b").string();
    EXPECT_EQ(Compile(base + ".c", 0, COMPILE_SEPARATE_UNIT, "L" + base + ".hex=" + a + "," + b,
                      base + ".err"),
              0)
        << ReadText(base + ".err");
    EXPECT_TRUE(std::filesystem::exists(base + ".hex"));
    std::filesystem::remove(base + ".hex");
    const std::string gone = (dir / "gone.o").string();
    EXPECT_EQ(Compile(base + ".c", 0, COMPILE_SEPARATE_UNIT, "L" + base + ".hex=" + a + "," + gone,
                      base + ".err"),
              1);
    EXPECT_NE(ReadText(base + ".err")
                  .find("\"" + gone + "\" Line 1(1,1): The object file cannot be read"),
              std::string::npos)
        << ReadText(base + ".err");
    EXPECT_FALSE(std::filesystem::exists(base + ".hex"));
}

// A source's own "#device ICD=TRUE", or one in a file it includes by a
// quoted name (as the PIC Wizard's header), makes the program for the
// debugger whatever the host asked, as a compiler takes it: the image is
// assembled with ICD (the debug fuse on) and the symbol file says so, and
// lists the header among the compile's files.
TEST_F(StandInEngine, DeviceIcdTrueInTheSourceMakesAProgramForTheDebugger) {
    const auto src = (dir / "prog").string();
    // The DEBUG fuse (bit 11, on when clear) of the configuration word.
    WriteText(dir / "image.asm",
              "\tprocessor 16f877a\n  ifdef ICD\n\t__config 0x3739\n  else\n"
              "\t__config 0x3F39\n  endif\n\torg 0\n\tgoto 0\n\tend\n");
    WriteText(src + ".engine", "image image.asm\n");
    const struct {
        const char* why;
        std::string source;
        std::string header;  // motor.h beside it
        uint32_t options;
        bool icd;
    } cases[] = {
        {"a plain source", "void main(void) {}\n", "", 0, false},
        {"asked by the host", "void main(void) {}\n", "", COMPILE_FOR_DEBUG, true},
        {"the source's own line", "#include <16F877A.h>\n#device ICD=TRUE\nvoid main(void) {}\n",
         "", 0, true},
        {"with blanks", "  # device  adc=10  icd = true\r\n", "", 0, true},
        {"in any case", "#DEVICE adc=10 icd=True\r\n", "", 0, true},
        {"ICD=FALSE", "#device ICD=FALSE\n", "", 0, false},
        {"a comment", "// #device ICD=TRUE\n", "", 0, false},
        {"the wizard's header", "#include \"motor.h\"\n",
         "#include <16F877A.h>\n#device ICD=TRUE\n", 0, true},
        {"a header included by <>", "#include <motor.h>\n", "#device ICD=TRUE\n", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        WriteText(src + ".c", c.source);
        WriteText(dir / "motor.h", c.header);
        ASSERT_EQ(Compile(src + ".c", 3, c.options, "hex", src + ".err"), 0)
            << ReadText(src + ".err");
        const std::string sym = ReadText(src + ".sym");
        EXPECT_NE(sym.find(c.icd ? "    ICD Provisions: Yes\r\n" : "    ICD Provisions: No\r\n"),
                  std::string::npos)
            << sym;
        // A header it includes by a quoted name is the compile's too.
        EXPECT_EQ(sym.find("    " + (dir / "motor.h").string() + "\r\n") != std::string::npos,
                  c.source.find("\"motor.h\"") != std::string::npos)
            << sym;
        const std::string hex = ReadText(src + ".hex");
        const auto at = hex.find(":02400E00");
        ASSERT_NE(at, std::string::npos) << hex;
        EXPECT_EQ((std::stoi(hex.substr(at + 11, 2), nullptr, 16) & 8) == 0, c.icd) << hex;
    }
}

// A unit's object carries its program, and a link takes the program from
// the objects it links, as a linker does, whatever the program is named:
// the records of each in the order the link names them, one end record,
// the part of the first that names one. A script beside the program that
// names an image gives the program itself.
TEST_F(StandInEngine, ALinkTakesItsProgramFromTheObjectsItLinks) {
    const auto a = (dir / "a").string(), b = (dir / "b").string(), none = (dir / "n").string();
    WriteText(dir / "a.asm", "\tprocessor 16f877a\n\torg 0\n\tmovlw 7\n\tgoto 0\n\tend\n");
    WriteText(dir / "b.asm", "\tprocessor 16f877a\n\torg 0x10\n\tretlw 1\n\tend\n");
    WriteText(a + ".engine", "image a.asm\npart PIC16F877A\n");
    WriteText(b + ".engine", "image b.asm\n");
    for (const auto& unit : {a, b, none}) {
        WriteText(unit + ".c", "int x;\n");
        ASSERT_EQ(Compile(unit + ".c", 0, COMPILE_SEPARATE_UNIT, "E", unit + ".err"), 0)
            << ReadText(unit + ".err");
    }
    EXPECT_EQ(ReadText(none + ".o"), "stand-in object of " + none + ".c\n")
        << "no script: no program";
    const std::string aObject = ReadText(a + ".o");
    EXPECT_TRUE(aObject.starts_with("stand-in object of " + a + ".c\n")) << aObject;
    // As gpasm wrote the unit's .hex, line ends and all.
    EXPECT_NE(aObject.find("\n:04000000073000289D\n"), std::string::npos) << aObject;
    EXPECT_TRUE(aObject.ends_with(":00000001FF\n;PIC16F877A\n")) << aObject;

    const auto prog = (dir / "prog").string();
    ASSERT_EQ(Compile(prog, 0, COMPILE_SEPARATE_UNIT, "L" + prog + ".hex=" + b + ".o," + a + ".o",
                      prog + ".err"),
              0)
        << ReadText(prog + ".err");
    const std::string hex = ReadText(prog + ".hex");
    const auto bAt = hex.find(":020020000134A9"), aAt = hex.find(":04000000073000289D");
    EXPECT_NE(bAt, std::string::npos) << hex;
    EXPECT_NE(aAt, std::string::npos) << hex;
    EXPECT_LT(bAt, aAt) << "in the order the link names them";
    EXPECT_TRUE(hex.ends_with(":00000001FF\n;PIC16F877A")) << hex;
    EXPECT_EQ(hex.find(":00000001FF"), hex.rfind(":00000001FF")) << "one end record";

    // Its own script's image is the program.
    WriteText(prog + ".engine", "image b.asm\n");
    ASSERT_EQ(
        Compile(prog, 0, COMPILE_SEPARATE_UNIT, "L" + prog + ".hex=" + a + ".o", prog + ".err"), 0);
    EXPECT_EQ(ReadText(prog + ".hex").find(":04000000073000289D"), std::string::npos);
}

}  // namespace
