/*
 * Tests of option parsing. ParseCommandOption reads one token into the shared options and reports
 * a bad one both in a message box and through TerminateRequested. OptionFileTokens splits the text
 * of an option file into tokens. LoadCommandOptions reads zuvc.ini from a given folder and then
 * each parameter in order, expanding the @file names. The fixture resets the shared options around
 * every test and collects the boxes shown through a scripted UI, so the case table can check both
 * the fields and the exact error text for each list of tokens.
 */
#include "cmdline/zuvcopts.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/ui.h"
#include "tests/support/tempdir.h"

using namespace zuvc;
using qeltest::TempDir;
using qeltest::WriteText;

namespace {

class ZuvcOptions : public ::testing::Test {
 protected:
    ZuvcOptions() { ResetOptions(); }
    ~ZuvcOptions() override { ResetOptions(); }

    // The boxes shown, one per line.
    std::string Errors() const {
        std::string out;
        // Each box's text ends with a newline, so an expected single error is matched as that text
        // plus a newline.
        for (const auto& box : ui.History()) out += box.text + "\n";
        return out;
    }

    platform::ui::TScriptedUi ui;
    TempDir dir;
};

// One row of the table: tokens parsed in order into fresh options, a predicate on the result, and
// the message expected.
struct Case {
    std::vector<std::string> tokens;
    std::function<bool(const TZuvcOptions&)> check;
    std::string error;  // the one box expected, or empty
};

TEST_F(ZuvcOptions, TokensSetTheirFields) {
    // Of two family tokens the later one wins, and any letters after the first are ignored, so +FH
    // +FM and +FMX both give Calvo; letters may be either case. The pause seconds fill the high
    // byte above the 0x20 bit: +P5 gives 5×256+0x20 = 0x520 and +P12 gives 0xC20. A count of 256
    // or more, or trailing letters, is refused and leaves the flags as they were, so +P then +P256
    // keeps 0xC0; -P after +P5 leaves only 0x20.
    const Case cases[] = {
        {{},
         [](auto& o) {
             // These are the values ResetOptions leaves, and the rows below start from them.
             // DebugFormat and ErrorFormat start where a bare +D or +E puts them, 3 and 1, while
             // -O and -L set their formats to 255 rather than 0. +EA gives 0xC000; -EW after it
             // leaves 0x8000, -E leaves 0x4000, and +ES clears it to 0. I= replaces the include
             // list and I+= appends after a semicolon, so a;b then x gives a;b;x; one pair of
             // surrounding quotes is stripped, but a lone quote stays.
             return o.Source == "NONAME.C" && o.Family == "Calvo" && o.DebugFormat == 3 &&
                    o.ErrorFormat == 1 && o.ObjectFormat == 0 && o.ListFormat == 0 &&
                    o.YLevel == 9 && o.OutputMode == "hex" && o.ListText == "LST" &&
                    o.OptionBits == 0 && o.WindowFlags == 0 && o.IncludeDirs.empty() &&
                    o.GlobalDefines.empty() && o.BuildFile.empty() && !o.SetupMode &&
                    !o.ShowVersions && !o.ShowChips && !o.OpenExample;
         },
         ""},
        {{"+FH", "+FM"}, [](auto& o) { return o.Family == "Calvo"; }, ""},
        {{"+fb"}, [](auto& o) { return o.Family == "Brisa"; }, ""},
        {{"+FD"}, [](auto& o) { return o.Family == "Klym"; }, ""},
        {{"+FS"}, [](auto& o) { return o.Family == "Nimbo"; }, ""},
        {{"+FU"}, [](auto& o) { return o.Family == "Ulvan"; }, ""},
        {{"+FG"}, [](auto& o) { return o.Family == "Dorla"; }, ""},
        {{"+FA"}, [](auto& o) { return o.Family == "Lumet"; }, ""},
        {{"+fc"}, [](auto& o) { return o.Family == "Nimbo"; }, ""},
        {{"+FH"}, [](auto& o) { return o.Family == "Ferix"; }, ""},
        {{"+FMX"}, [](auto& o) { return o.Family == "Calvo"; }, ""},
        // A letter that names no family is refused and named, with the list.
        {{"+fx"},
         [](auto& o) { return o.Family == "Calvo"; },
         "Invalid option: +FX: X is not a compiler family letter; the letters are A Lumet, "
         "B Brisa, C Nimbo, D Klym, G Dorla, H Ferix, M Calvo, S Nimbo, U Ulvan"},
        {{"+F\xc3\xa9"},
         [](auto&) { return true; },
         "Invalid option: +F\xc3\xa9: \xc3\xa9 is not a compiler family letter; the letters are "
         "A Lumet, B Brisa, C Nimbo, D Klym, G Dorla, H Ferix, M Calvo, S Nimbo, U Ulvan"},
        {{"+F"},
         [](auto&) { return true; },
         "Invalid option: +F: no compiler family letter; the letters are A Lumet, B Brisa, "
         "C Nimbo, D Klym, G Dorla, H Ferix, M Calvo, S Nimbo, U Ulvan"},
        {{"I=a;b", "I+=x"}, [](auto& o) { return o.IncludeDirs == "a;b;x"; }, ""},
        {{"i+=x"}, [](auto& o) { return o.IncludeDirs == "x"; }, ""},
        {{"I=\"c d;e\""}, [](auto& o) { return o.IncludeDirs == "c d;e"; }, ""},
        {{"I=\""}, [](auto& o) { return o.IncludeDirs == "\""; }, ""},
        {{"+Gdebug=1"}, [](auto& o) { return o.GlobalDefines == "DEBUG=1\t"; }, ""},
        {{"#debug=1", "+#x=2"}, [](auto& o) { return o.GlobalDefines == "debug=1\tX=2\t"; }, ""},
        {{"#debug"}, [](auto& o) { return o.Source == "#debug" && o.GlobalDefines.empty(); }, ""},
        {{"+P"}, [](auto& o) { return o.WindowFlags == 0xC0; }, ""},
        {{"+PN"}, [](auto& o) { return o.WindowFlags == 0x80; }, ""},
        {{"+PE"}, [](auto& o) { return o.WindowFlags == 0x40; }, ""},
        {{"+P5"}, [](auto& o) { return o.WindowFlags == 0x520; }, ""},
        {{"+P12"}, [](auto& o) { return o.WindowFlags == 0xC20; }, ""},
        {{"+PX"}, [](auto& o) { return o.WindowFlags == 0; }, "Invalid pause setting."},
        {{"+P5X"}, [](auto& o) { return o.WindowFlags == 0; }, "Invalid pause number"},
        {{"+P300"}, [](auto& o) { return o.WindowFlags == 0; }, "Invalid pause number"},
        // The seconds fill the high byte: 255 is the most, 256 would wrap to 0.
        {{"+P255"}, [](auto& o) { return o.WindowFlags == 0xFF20; }, ""},
        {{"+P256"}, [](auto& o) { return o.WindowFlags == 0; }, "Invalid pause number"},
        {{"+P", "+P256"}, [](auto& o) { return o.WindowFlags == 0xC0; }, "Invalid pause number"},
        {{"+P5", "-P"}, [](auto& o) { return o.WindowFlags == 0x20; }, ""},
        {{"+Y=12"}, [](auto& o) { return o.YLevel == 12; }, ""},
        {{"+Y=123"}, [](auto& o) { return o.YLevel == 12; }, ""},
        {{"+Y7"}, [](auto& o) { return o.YLevel == 7; }, ""},
        {{"+Y"}, [](auto& o) { return o.YLevel == 9; }, ""},
        {{"+Y=X"}, [](auto& o) { return o.YLevel == 9; }, "Invalid option: +Y=X"},
        {{"+LS"}, [](auto& o) { return o.ListFormat == 1 && o.ListText == "LST"; }, ""},
        {{"+LSLIS"}, [](auto& o) { return o.ListFormat == 1 && o.ListText == "LIS"; }, ""},
        {{"+LY"}, [](auto& o) { return o.ListFormat == 3; }, ""},
        {{"+LS", "-L"}, [](auto& o) { return o.ListFormat == 255; }, ""},
        {{"+D"}, [](auto& o) { return o.DebugFormat == 3; }, ""},
        {{"+D6"}, [](auto& o) { return o.DebugFormat == 5; }, ""},
        {{"+DN"}, [](auto& o) { return o.DebugFormat == 0; }, ""},
        {{"+DX"}, [](auto& o) { return o.DebugFormat == 0; }, "Invalid option: +DX"},
        {{"-D"}, [](auto& o) { return o.DebugFormat == 0; }, ""},
        {{"+EA", "+ES"}, [](auto& o) { return o.ErrorFormat == 0; }, ""},
        {{"+EA"}, [](auto& o) { return o.ErrorFormat == 0xC000; }, ""},
        {{"+EW"}, [](auto& o) { return o.ErrorFormat == 0x4001; }, ""},
        {{"+EA", "-EW"}, [](auto& o) { return o.ErrorFormat == 0x8000; }, ""},
        {{"+EA", "-E"}, [](auto& o) { return o.ErrorFormat == 0x4000; }, ""},
        {{"+E"}, [](auto& o) { return o.ErrorFormat == 1; }, ""},
        {{"+EX"}, [](auto& o) { return o.ErrorFormat == 0; }, "Invalid option: +EX"},
        {{"+O8ABC"}, [](auto& o) { return o.ObjectFormat == 0 && o.OutputMode == "abc"; }, ""},
        {{"+OB"}, [](auto& o) { return o.ObjectFormat == 2 && o.OutputMode == "hex"; }, ""},
        {{"-O"}, [](auto& o) { return o.ObjectFormat == 255; }, ""},
        {{"+T", "+A", "+Z", "+ICD", "+ST"}, [](auto& o) { return o.OptionBits == 0xCB; }, ""},
        {{"+T", "+A", "+Z", "-T", "-A", "-Z"}, [](auto& o) { return o.OptionBits == 0; }, ""},
        {{"-J", "-M"}, [](auto& o) { return o.OptionBits == 48; }, ""},
        {{"-J", "-M", "+J", "+M"}, [](auto& o) { return o.OptionBits == 0; }, ""},
        {{"/t"}, [](auto& o) { return o.OptionBits == 1; }, ""},
        // An absolute path is a file, whatever letter its first folder has,
        // and so is a folder that is there (the compile says what it is); a
        // define's value may hold a "/".
        {{"/srv/x/blink.c"}, [](auto& o) { return o.Source == "/srv/x/blink.c"; }, ""},
        {{"/Tmp/Blink.C"}, [](auto& o) { return o.Source == "/Tmp/Blink.C"; }, ""},
        {{"/home/u/a=b.c"}, [](auto& o) { return o.Source == "/home/u/a=b.c"; }, ""},
        {{"/tmp"}, [](auto& o) { return o.OptionBits == 0 && o.Source == "/tmp"; }, ""},
        // A file in the root folder, there or not, is no option: not the
        // setup, the examples or the call tree, whatever its extension.
        {{"/srv.c"}, [](auto& o) { return o.Source == "/srv.c" && !o.SetupMode; }, ""},
        {{"/x.C"}, [](auto& o) { return o.Source == "/x.C" && !o.OpenExample; }, ""},
        {{"/t.c"}, [](auto& o) { return o.Source == "/t.c" && o.OptionBits == 0; }, ""},
        {{"/srv.asm"}, [](auto& o) { return o.Source == "/srv.asm" && !o.SetupMode; }, ""},
        {{"/srv.cpp"}, [](auto& o) { return o.Source == "/srv.cpp" && !o.SetupMode; }, ""},
        {{"/x.h"}, [](auto& o) { return o.Source == "/x.h" && !o.OpenExample; }, ""},
        // No extension: an option still.
        {{"/P5.5"}, [](auto& o) { return o.Source == "NONAME.C"; }, "Invalid pause number"},
        {{"/Gname=v.c"},
         [](auto& o) { return o.GlobalDefines == "NAME=V.C\t" && o.Source == "NONAME.C"; },
         ""},
        {{"/Gdiv=1/2", "/#p=/usr"},
         [](auto& o) { return o.GlobalDefines == "DIV=1/2\tP=/USR\t" && o.Source == "NONAME.C"; },
         ""},
        {{"/a/m.c", "/b/m.c"},
         [](auto& o) { return o.Source == "/a/m.c"; },
         "Duplicate filename on command line. \"/a/m.c\" and \"/b/m.c\""},
        {{"+EXPORT"}, [](auto& o) { return o.OptionBits == 4 && o.OutputMode == "E"; }, ""},
        {{"EXPORT=unit"}, [](auto& o) { return o.OptionBits == 4 && o.OutputMode == "Eunit"; }, ""},
        {{"BUILD=prog.txt"}, [](auto& o) { return o.BuildFile == "prog.txt"; }, ""},
        {{"build=prog.txt"},
         [](auto& o) { return o.BuildFile.empty(); },
         "Invalid option: build=prog.txt"},
        {{"BUILD=" + std::string(100, 'b')},
         [](auto& o) { return o.BuildFile.empty(); },
         "Invalid option: BUILD=" + std::string(100, 'b')},
        {{"LINK=main.hex=a.o,b.o"},
         [](auto& o) {
             // LINK= names the source after the program with its extension cut, sets the output
             // mode to L plus the whole value, and sets bit 4, the bit +EXPORT sets; a trailing
             // quote is dropped, and a dot inside a folder name is not taken for the extension.
             return o.Source == "main" && o.OutputMode == "Lmain.hex=a.o,b.o" && o.OptionBits == 4;
         },
         ""},
        {{"LINK=out=a.o\""},
         [](auto& o) { return o.Source == "out" && o.OutputMode == "Lout=a.o"; },
         ""},
        // Named after the program, not cut at a folder's dot.
        {{"LINK=../v1.2/prog.hex=a.o"}, [](auto& o) { return o.Source == "../v1.2/prog"; }, ""},
        {{"a.c", "b.c"},
         [](auto& o) { return o.Source == "a.c"; },
         "Duplicate filename on command line. \"a.c\" and \"b.c\""},
        {{"Main.C"}, [](auto& o) { return o.Source == "Main.C"; }, ""},
        {{"-K"}, [](auto& o) { return o.OptionBits == 0; }, ""},
        {{"+K"}, [](auto&) { return true; }, "Invalid option: +K"},
        {{"+idir"}, [](auto&) { return true; }, "Unknown option: +IDIR"},
        {{"x=y"}, [](auto&) { return true; }, "Invalid option: x=y"},
        {{"+Q"}, [](auto& o) { return o.ShowChips && !o.SetupMode; }, ""},
        {{"+V", "+X"}, [](auto& o) { return o.ShowVersions && o.OpenExample; }, ""},
        {{"+SETUP"}, [](auto& o) { return o.SetupMode && o.OptionBits == 0; }, ""},
        {{"+S"}, [](auto& o) { return o.SetupMode; }, ""},
        {{"+STDERR"}, [](auto& o) { return !o.SetupMode && o.OptionBits == 128; }, ""},
    };
    // Each row starts from reset options and an empty box history; the tokens are joined only so
    // that a failing expectation names its row.
    for (const auto& c : cases) {
        ResetOptions();
        ui.ClearHistory();
        std::string joined;
        for (const auto& t : c.tokens) {
            joined += t + " ";
            // Defines end in a tab: a prefix of + or / before G or # upper-cases both name and
            // value, so +Gdebug=1 gives DEBUG=1, while a bare # keeps the case, and # without = is
            // read as a source name.
            ParseCommandOption(t);
        }
        EXPECT_TRUE(c.check(Options())) << joined;
        EXPECT_EQ(Errors(), c.error.empty() ? "" : c.error + "\n") << joined;
        // A refused token both shows a box and asks to stop, so termination must be requested
        // exactly when a message was expected.
        EXPECT_EQ(TerminateRequested(), !c.error.empty()) << joined;
    }
}

TEST_F(ZuvcOptions, HelpOptionsAlsoAskForTheChipList) {
    // Whatever its prefix, each form of the help token sets ShowChips.
    for (const char* token : {"+?", "-?", "/?"}) {
        ResetOptions();
        ParseCommandOption(token);
        EXPECT_TRUE(Options().ShowChips) << token;
    }
}

TEST_F(ZuvcOptions, OptionFileTokensFollowTheFileRules) {
    struct FileCase {
        std::string text;
        std::vector<std::string> tokens;
    };
    // Line breaks are dropped, not treated as separators, so +FH and +T on two lines join into
    // +FH+T. Blanks separate tokens, and tabs and other control bytes are deleted, so a, tab, b,
    // 0x01, 0x7f, c gives abc. Blanks inside quotes stay in the token, and the quotes are kept.
    const FileCase cases[] = {
        {"+FH\r\n+T\r\n", {"+FH+T"}},
        {"+FH \r\n+T", {"+FH", "+T"}},
        {"I=\"c:\\my dir;x\" +T", {"I=\"c:\\my dir;x\"", "+T"}},
        {"a\tb\x01\x7f"
         "c  d",
         {"abc", "d"}},
        // Bytes from 128 up belong to the text: a folder named in UTF-8.
        {"I=\"/opt/zuv b\xc3\xa4se/Devices/\" +T", {"I=\"/opt/zuv b\xc3\xa4se/Devices/\"", "+T"}},
        {"", {}},
        {"   ", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(OptionFileTokens(c.text), c.tokens) << c.text;
}

TEST_F(ZuvcOptions, ZuvcIniComesFirstAndTheCommandLineOverridesIt) {
    // The ini's first line and the +T after it join into one token, +FH+T, which is read as family
    // H with the rest ignored; +FM on the command line then sets Calvo over it.
    WriteText(dir / "zuvc.ini", "+FH\r\n+T \r\nI=\"a b\" +LS\r\n");
    WriteText(dir / "more.rsp", "+P5 #x=1 ");
    // zuvc.ini in the given folder comes first, then each parameter in turn; a leading @ names a
    // response file whose tokens are read at that point, giving +P5 (0x520) and #x=1.
    LoadCommandOptions(dir.Path().string(), {"+FM", "@" + (dir / "more.rsp").string(), "m.c"});
    const auto& o = Options();
    EXPECT_EQ(o.Family, "Calvo");
    EXPECT_EQ(o.OptionBits, 0) << "the +T behind +FH without a blank is lost";
    EXPECT_EQ(o.IncludeDirs, "a b");
    EXPECT_EQ(o.ListFormat, 1);
    EXPECT_EQ(o.WindowFlags, 0x520);
    EXPECT_EQ(o.GlobalDefines, "x=1\t");
    EXPECT_EQ(o.Source, "m.c");
    EXPECT_FALSE(TerminateRequested()) << Errors();
}

TEST_F(ZuvcOptions, MissingFilesAndErrorsAreReportedAndReadingGoesOn) {
    const std::string missing = (dir / "nothere.rsp").string();
    LoadCommandOptions(dir.Path().string(), {"@" + missing, "+K", "+T", "m.c"});
    // The missing response file and the bad option are each reported, in order, and the tokens
    // after them still take effect.
    EXPECT_EQ(Errors(), "File not found: " + missing + "\nInvalid option: +K\n");
    EXPECT_EQ(Options().OptionBits, 1);
    EXPECT_EQ(Options().Source, "m.c");
    EXPECT_TRUE(TerminateRequested());
}

TEST_F(ZuvcOptions, NoZuvcIniAndNoParametersGiveTheDefaults) {
    ParseCommandOption("+FH");
    LoadCommandOptions(dir.Path().string(), {});
    // The +FH parsed beforehand is gone, so loading starts from reset options; with no zuvc.ini,
    // the include folders default to devices/ and drivers/ under the given folder, joined by a
    // semicolon.
    EXPECT_EQ(Options().Family, "Calvo");
    EXPECT_EQ(Options().Source, "NONAME.C");
    EXPECT_EQ(Options().IncludeDirs,
              (dir / "devices").string() + "/;" + (dir / "drivers").string() + "/");
    EXPECT_EQ(Errors(), "");
}

}  // namespace
