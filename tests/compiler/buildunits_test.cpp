#include "compiler/buildunits.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <thread>

#include "abi/engine.h"
#include "platform/filelimit.h"
#include "platform/inifile.h"
#include "tests/support/bigfile.h"
#include "tests/support/fullfile.h"
#include "tests/support/tempdir.h"

using namespace shell;
using qeltest::ReadText;
using qeltest::WriteText;
namespace fs = std::filesystem;

namespace {

TEST(BuildUnits, StripExtensionCutsOnlyTheFileNamesExtension) {
    struct Case {
        const char* path;
        const char* stripped;
    } cases[] = {
        {"/p/main.c", "/p/main"},
        {"/p.d/main", "/p.d/main"},
        {"c:\\p.d\\main", "c:\\p.d\\main"},
        {"c:\\p\\main.pjt", "c:\\p\\main"},
        {"a.b.c", "a.b"},
        {"x.0123456789AB", "x9AB"},  // the dot and nine characters go
        {"noext", "noext"},
    };
    for (const auto& c : cases) EXPECT_EQ(StripExtension(c.path), c.stripped) << c.path;
}

class SymbolFiles : public ::testing::Test {
 protected:
    std::string P(const std::string& name) { return (dir / name).string(); }
    // Sets a file's time apart from the others by whole seconds.
    void Age(const std::string& file, int seconds) {
        fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::seconds(seconds));
    }
    void Sym(const std::string& file, const std::vector<std::string>& projectFiles,
             const std::vector<std::string>& imports = {}) {
        std::string text = "Project Files:\r\n";
        for (const auto& f : projectFiles) text += "    " + f + "\r\n";
        text += "\r\nOutput Files:\r\n   Errors:        " + P("x.err") + "\r\n";
        if (!imports.empty()) {
            text += "\r\nImported Files:\r\n";
            for (const auto& i : imports) text += "    " + i + "\r\n";
        }
        WriteText(file, text);
    }
    qeltest::TempDir dir;
};

TEST_F(SymbolFiles, ReadersPickTheSymOrOsymOfTheBase) {
    Sym(P("m.sym"), {P("m.c"), P("lib.c (link)"), P("m.h")});
    Sym(P("u.osym"), {P("u.c")});
    Sym(P("u.sym"), {P("whole.c")});
    Sym(P("w.sym"), {P("w.c")});
    fs::create_directories(dir / "my.code");
    Sym(P("my.code/v.osym"), {P("my.code/v.c")});
    Sym(P("my.code/v.sym"), {P("whole.c")});
    struct Case {
        std::string file;
        TStringList list;
    } cases[] = {
        {P("m.c"), {P("m.c"), P("m.h")}},
        {P("m.sym"), {P("m.c"), P("m.h")}},
        {P("u.o"), {P("u.c")}},
        {P("u.c"), {P("whole.c")}},
        {P("w.o"), {P("w.c")}},  // no .osym: the .sym
        {P("none.o"), {}},
        // A ".c" in a folder's name does not make a unit's .o read the .sym.
        {P("my.code/v.o"), {P("my.code/v.c")}},
    };
    for (const auto& c : cases) {
        TStringList list{"stale"};
        ReadProjectFiles(c.file, list);
        EXPECT_EQ(list, c.list) << c.file;
    }
    TStringList out;
    ReadOutputFiles(P("m.c"), true, out);
    EXPECT_EQ(out, TStringList{P("x.err")});
}

TEST_F(SymbolFiles, NewestProjectFileAgeCountsOnlyExistingFiles) {
    WriteText(P("a.c"), "");
    WriteText(P("b.h"), "");
    Age(P("a.c"), -100);
    Age(P("b.h"), -50);
    Sym(P("m.sym"), {P("a.c"), P("b.h"), P("gone.c"), P("new.c (link)")});
    WriteText(P("new.c"), "");
    EXPECT_EQ(NewestProjectFileAge(P("m.sym")), FileAge(P("b.h")));
    Sym(P("e.sym"), {P("gone.c")});
    EXPECT_EQ(NewestProjectFileAge(P("e.sym")), 0);
    EXPECT_EQ(NewestProjectFileAge(P("missing.sym")), 0);
}

// Works in a folder for the life of a scope.
class TScopedCwd {
 public:
    explicit TScopedCwd(const fs::path& folder) : old_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~TScopedCwd() { fs::current_path(old_); }
    TScopedCwd(const TScopedCwd&) = delete;
    TScopedCwd& operator=(const TScopedCwd&) = delete;

 private:
    fs::path old_;
};

// A symbol file names its files as its compile was given them, relative to
// the folder that compile ran in: each is judged there, from whatever
// folder a later build starts, never as a file of that name where the build
// starts (here an older copy of the sources in "elsewhere").
TEST_F(SymbolFiles, EachListedFileIsJudgedWhereItsCompileRan) {
    const std::string proj = P("proj");
    const struct Case {
        const char* why;
        TStringList entries;  // "Project Files:", as the compile named them
        const char* from;     // where the build starts
        const char* sym;      // the symbol file as the build names it
        const char* edited;   // a file changed since the compile
        bool current;
        const char* program = ":00000001FF\r\n";
    } cases[] = {
        {"compiled in its folder", {"blink.c"}, "elsewhere", "../proj/blink.sym", "", true},
        {"compiled in its folder, edited",
         {"blink.c"},
         "elsewhere",
         "../proj/blink.sym",
         "proj/blink.c",
         false},
        {"a header edited",
         {"blink.c", "inc/x.h"},
         "elsewhere",
         "../proj/blink.sym",
         "proj/inc/x.h",
         false},
        {"compiled from a sibling",
         {"../proj/blink.c", "../proj/inc/x.h"},
         "proj",
         "blink.sym",
         "",
         true},
        {"compiled from a sibling, edited",
         {"../proj/blink.c", "../proj/inc/x.h"},
         "proj",
         "blink.sym",
         "proj/inc/x.h",
         false},
        {"compiled from the parent", {"proj/blink.c"}, "elsewhere", "../proj/blink.sym", "", true},
        {"compiled from the parent, edited",
         {"proj/blink.c"},
         "elsewhere",
         "../proj/blink.sym",
         "proj/blink.c",
         false},
        {"absolute names", {proj + "/blink.c"}, "elsewhere", "../proj/blink.sym", "", true},
        {"absolute names, edited",
         {proj + "/blink.c"},
         "elsewhere",
         "../proj/blink.sym",
         "proj/blink.c",
         false},
        // Where the compile ran is not told: nothing here stands for it.
        {"a file above a source named through ..",
         {"../proj/blink.c", "x.h"},
         "elsewhere",
         "../proj/blink.sym",
         "",
         false},
        {"moved away from the source it names",
         {"../other/blink.c"},
         "proj",
         "blink.sym",
         "",
         false},
        {"naming another source first", {"main.c", "blink.c"}, "proj", "blink.sym", "", false},
        {"a program cut short", {"blink.c"}, "proj", "blink.sym", "", false, ""},
        {"a file gone since", {"blink.c", "gone.h"}, "proj", "blink.sym", "", false},
        // A copy's symbol file names the files it was copied from.
        {"copied, its names whole", {P("other/blink.c")}, "proj", "blink.sym", "", false},
        // A name that climbs out of a folder is taken through the links, as
        // the compile took it.
        {"read through a linked folder",
         {"blink.c", "../inc/x.h"},
         "links",
         "proj/blink.sym",
         "",
         true},
        {"read through a linked folder, edited",
         {"blink.c", "../inc/x.h"},
         "links",
         "proj/blink.sym",
         "inc/x.h",
         false},
    };
    fs::create_directories(dir / "links");
    fs::create_directory_symlink("../proj", dir / "links" / "proj");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        for (const char* file :
             {"proj/blink.c", "proj/inc/x.h", "inc/x.h", "other/blink.c", "elsewhere/blink.c",
              "elsewhere/x.h", "elsewhere/inc/x.h", "links/inc/x.h"}) {
            WriteText(P(file), "int x;\n");
            Age(P(file), -100);
        }
        WriteText(P("proj/blink.hex"), c.program);
        std::string text = "Project Files:\r\n";
        for (const auto& entry : c.entries) text += "    " + entry + "\r\n";
        WriteText(P("proj/blink.sym"), text + "\r\nOutput Files:\r\n");
        Age(P("proj/blink.sym"), -50);
        if (*c.edited != '\0') Age(P(c.edited), 0);
        const TScopedCwd cwd(dir / c.from);
        EXPECT_EQ(OutputsCurrent(c.sym, fs::path(c.sym).replace_extension(".hex")), c.current);
    }
}

// The readers of a symbol file's lists name each file where the compile
// found or wrote it, in the reader's own spelling of the folder.
TEST_F(SymbolFiles, ListedFilesAreNamedWhereTheCompileFoundThem) {
    WriteText(P("proj/blink.sym"),
              "Project Files:\r\n    proj/blink.c\r\n    proj/inc/x.h\r\n    " + P("dev.h") +
                  "\r\n    proj/lib.c (link)\r\n\r\nOutput Files:\r\n"
                  "   Program:      proj/blink.hex\r\n   Symbols:      " +
                  P("proj/blink.lst") + "\r\n");
    fs::create_directories(dir / "elsewhere");
    const TScopedCwd cwd(dir / "elsewhere");
    TStringList list;
    ReadProjectFiles("../proj/blink.c", list);
    EXPECT_EQ(list, (TStringList{"../proj/blink.c", "../proj/inc/x.h", P("dev.h")}));
    ReadOutputFiles("../proj/blink.c", true, list);
    EXPECT_EQ(list, (TStringList{"../proj/blink.hex", P("proj/blink.lst")}));
    // A symbol file copied from another folder names that folder's files:
    // they are read in its own.
    for (const std::string& other : {std::string("../other/"), P("other/")}) {
        WriteText(P("proj/blink.sym"),
                  "Project Files:\r\n    " + other + "blink.c\r\n    " + other + "inc/x.h\r\n\r\n");
        ReadProjectFiles("../proj/blink.sym", list);
        EXPECT_EQ(list, (TStringList{"../proj/blink.c", "../proj/inc/x.h"})) << other;
    }
}

// Every reader of symbol files refuses one far larger than any compile
// writes, before reading it.
TEST_F(SymbolFiles, OneFarLargerThanASymbolFileCanBeIsRefusedUnread) {
    qeltest::MakeSparseFile(P("m.sym"));
    const std::string message = P("m.sym") + " is " + std::to_string(qeltest::kHugeFileBytes) +
                                " bytes; a symbol file holds at most 16777216 bytes";
    TStringList list, compile, objs, links;
    std::string hex;
    const struct {
        const char* what;
        std::function<void()> read;
    } readers[] = {
        {"project files", [&] { ReadProjectFiles(P("m.c"), list); }},
        {"output files", [&] { ReadOutputFiles(P("m.c"), true, list); }},
        {"newest project file", [&] { NewestProjectFileAge(P("m.sym")); }},
        {"imported units", [&] { CollectBuildUnits(P("m.c"), hex, compile, false, objs, links); }},
    };
    for (const auto& r : readers) {
        try {
            r.read();
            ADD_FAILURE() << r.what << ": read";
        } catch (const platform::EFileTooLarge& e) {
            EXPECT_EQ(std::string(e.what()), message) << r.what;
        }
    }
}

class BuildProject : public SymbolFiles {
 protected:
    // A unit compiled after its sources were last changed.
    void UpToDateUnit(const std::string& u, bool separate) {
        WriteText(P(u + ".c"), "");
        Age(P(u + ".c"), -100);
        WriteText(P(u + ".o"), "object");
        if (separate || u != "main") Sym(P(u + ".osym"), {P(u + ".c")});
        Sym(P(u + ".sym"), {P(u + ".c")});
        WriteText(P(u + ".hex"), ":00000001FF\r\n");
    }
    void Project(bool link, const std::vector<std::string>& units) {
        std::string text = "[Units]\r\nCount=" + std::to_string(units.size()) + "\r\n";
        if (link) text += "Link=1\r\n";
        for (size_t i = 0; i < units.size(); ++i)
            text += std::to_string(i + 1) + "=" + units[i] + "\r\n";
        WriteText(P("main.pjt"), text);
    }
    void Collect(bool force) { CollectBuildUnits(P("main.pjt"), hex, compile, force, objs, links); }
    std::string hex;
    TStringList compile, objs, links;
};

TEST_F(BuildProject, WithoutSeparateLinkTheMainUnitIsAlwaysCompiled) {
    for (auto u : {"main", "b", "c"}) UpToDateUnit(u, false);
    Project(false, {P("b.c"), P("main.c (main)"), P("c.c (#import)")});
    Collect(false);
    EXPECT_EQ(objs, (TStringList{P("main.o"), P("b.o"), P("c.o")}));
    EXPECT_TRUE(links.empty());
    EXPECT_EQ(compile, TStringList{P("main.c")});
    EXPECT_EQ(hex, P("main.hex"));
    EXPECT_NE(ReadText(P("main.pjt")).find("Link=0"), std::string::npos);
    Collect(true);
    EXPECT_EQ(compile, (TStringList{P("main.c"), P("b.c"), P("c.c")}));
}

// The settings of a whole compile such as qel's Ctrl+F9 hands the engine.
TCompileSettings SomeSettings() {
    TCompileSettings s;
    s.compiler = "calvo";
    s.baseDir = "/opt/zuv/";
    s.includeDirs = "/opt/zuv/devices/;/opt/zuv/drivers/";
    s.globalDefines = "LED=1\t";
    s.sourceExt = "c";
    s.outputMode = "hex";
    s.debugFormat = 3;
    s.yLevel = 9;
    s.optionBits = COMPILE_KEEP_STA;
    return s;
}

class BuildRecords : public BuildProject {
 protected:
    // A unit compiled with these settings after its sources were last
    // changed: every output they ask for, the debug file where debugFile
    // (an engine may write none), and its build record.
    void Compiled(const std::string& u, bool separate, const TCompileSettings& whole,
                  bool debugFile = true) {
        UpToDateUnit(u, separate);
        WriteRecord(P(u + (separate ? ".osym" : ".sym")), separate ? UnitSettings(whole) : whole,
                    debugFile);
    }
    void WriteRecord(const std::string& sym, const TCompileSettings& settings, bool debugFile) {
        TBuildRecord record{settings, {}};
        for (const TOutputFile& f : CompileOutputFiles(StripExtension(sym), settings)) {
            if (f.record || (f.optional && !debugFile)) continue;
            if (!fs::exists(f.path)) WriteText(f.path, "an output");
            record.written.push_back(fs::path(f.path).filename().string());
        }
        WriteText(BuildRecordFileOf(sym), BuildRecordText(record));
    }
    // Whether a build that asks for asked finds main current, alone and as
    // the unit b of a separately linked project.
    bool Current(const TCompileSettings& asked, bool separate) {
        if (!separate) {
            Project(false, {P("main.c (main)")});
            CollectBuildUnits(P("main.pjt"), hex, compile, false, objs, links, true, nullptr,
                              nullptr, &asked);
            EXPECT_EQ(compile.empty(), OutputsCurrent(P("main.sym"), P("main.hex"), &asked));
            return compile.empty();
        }
        Project(true, {P("main.c (main)"), P("b.c")});
        CollectBuildUnits(P("main.pjt"), hex, compile, false, objs, links, true, nullptr, nullptr,
                          &asked);
        const TCompileSettings unit = UnitSettings(asked);
        EXPECT_EQ(compile.empty(), OutputsCurrent(P("b.osym"), P("b.o"), &unit));
        return compile.empty();
    }
};

// A unit's outputs are current only for a build that asks for every
// setting its last compile was asked, as its build record keeps them; the
// table changes each setting in turn (the compiler, each debug file kind to
// each other, a define added, changed and removed, an include folder, code
// for the debugger, every other option), as a build changes it: a build
// with other settings compiles the unit, a build with the same settings
// compiles nothing. The slip of one setting left out of the comparison
// fails its row.
TEST_F(BuildRecords, AUnitCompiledWithOtherSettingsThanTheBuildAsksIsNotCurrent) {
    struct Row {
        std::string why;
        std::function<void(TCompileSettings&)> change;
    };
    std::vector<Row> rows = {
        {"another compiler", [](auto& s) { s.compiler = "ferix"; }},
        {"another install folder", [](auto& s) { s.baseDir = "/opt/zuv2/"; }},
        {"an include folder added", [](auto& s) { s.includeDirs += ";/home/u/inc"; }},
        {"the include folders cleared", [](auto& s) { s.includeDirs.clear(); }},
        {"a define added", [](auto& s) { s.globalDefines += "DEBUG_LED=1\t"; }},
        {"a define's value changed", [](auto& s) { s.globalDefines = "LED=2\t"; }},
        {"the define removed", [](auto& s) { s.globalDefines.clear(); }},
        {"a source of another kind", [](auto& s) { s.sourceExt = "asm"; }},
        {"another program extension", [](auto& s) { s.outputMode = "bin"; }},
        {"another object format", [](auto& s) { s.objectFormat = 1; }},
        {"no listing", [](auto& s) { s.listFormat = 255; }},
        {"another optimisation level", [](auto& s) { s.yLevel = 5; }},
        {"code for the debugger", [](auto& s) { s.optionBits |= COMPILE_FOR_DEBUG; }},
        {"a call tree", [](auto& s) { s.optionBits |= COMPILE_KEEP_TRE; }},
        {"no statistics",
         [](auto& s) { s.optionBits &= static_cast<uint16_t>(~COMPILE_KEEP_STA); }},
        {"the scratch files kept", [](auto& s) { s.optionBits |= COMPILE_KEEP_SCRATCH; }},
        {"zuvc's -J", [](auto& s) { s.optionBits |= 16; }},
    };
    // None, standard COD, MAP, expanded COD, COFF, +D6: each to each other.
    for (uint16_t from = 0; from <= 5; ++from)
        for (uint16_t to = 0; to <= 5; ++to)
            if (from != to)
                rows.push_back(
                    {"debug format " + std::to_string(from) + " to " + std::to_string(to),
                     [from, to](auto& s) {
                         EXPECT_EQ(s.debugFormat, from);
                         s.debugFormat = to;
                     }});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        TCompileSettings built = SomeSettings();
        if (row.why.starts_with("debug format ")) built.debugFormat = row.why[13] - '0';
        TCompileSettings asked = built;
        row.change(asked);
        ASSERT_FALSE(asked == built);
        for (const bool separate : {false, true}) {
            SCOPED_TRACE(separate ? "a unit of a separately linked project" : "a whole compile");
            // A unit's compile makes an object whatever the program's
            // extension.
            if (separate && UnitSettings(asked) == UnitSettings(built)) continue;
            const auto compiled = [&](const TCompileSettings& settings) {
                Compiled("main", separate, settings);
                if (separate) Compiled("b", true, settings);
            };
            compiled(built);
            EXPECT_FALSE(Current(asked, separate)) << "compiled with other settings";
            EXPECT_TRUE(Current(built, separate)) << "the same settings";
            // The build compiles it with what it asks: the next one finds it
            // current.
            compiled(asked);
            EXPECT_TRUE(Current(asked, separate)) << "compiled as asked";
            EXPECT_FALSE(Current(built, separate)) << "and back";
        }
    }
}

// What the compiler lists in the symbol file is its word on the program,
// which the source changes too ("#device ICD=TRUE" gives ICD provisions
// whatever the build asked): the build judges by what its compile was
// asked, so such a unit is current for the same settings, and one that
// names no record at all is compiled.
TEST_F(BuildRecords, TheSymbolFilesOwnSettingsDoNotJudgeTheUnit) {
    const TCompileSettings asked = SomeSettings();
    Compiled("main", false, asked);
    WriteText(P("main.sym"), ReadText(P("main.sym")) +
                                 "\r\nCompiler Settings:\r\n    Compiler:       brisa\r\n"
                                 "    Debug/COFF:     Yes\r\n    ICD Provisions: Yes\r\n");
    WriteText(P("main.made"), ReadText(P("main.made")));  // written after the symbol file
    EXPECT_TRUE(Current(asked, false));
    fs::remove(P("main.made"));
    EXPECT_FALSE(Current(asked, false)) << "no record: how it was compiled is not known";
}

// Every output the settings ask for is there, as make takes a missing
// target for one to make: the listing, the statistics, a debug file the
// last compile wrote; one the engine wrote none of (a program without debug
// information) is no missing output.
TEST_F(BuildRecords, AUnitWhoseOutputAskedForIsMissingIsNotCurrent) {
    const TCompileSettings asked = SomeSettings();
    for (const char* gone : {"main.lst", "main.sta", "main.cod", "main.sym", "main.hex"}) {
        SCOPED_TRACE(gone);
        Compiled("main", false, asked);
        EXPECT_TRUE(Current(asked, false));
        fs::remove(P(gone));
        EXPECT_FALSE(Current(asked, false));
    }
    for (const char* gone : {"b.o", "b.osym", "b.sta"}) {
        SCOPED_TRACE(gone);
        Compiled("main", true, asked);
        Compiled("b", true, asked);
        EXPECT_TRUE(Current(asked, true));
        fs::remove(P(gone));
        EXPECT_FALSE(Current(asked, true));
    }
    fs::remove(P("main.cod"));
    Compiled("main", false, asked, false);
    EXPECT_FALSE(fs::exists(P("main.cod")));
    EXPECT_TRUE(Current(asked, false)) << "the engine wrote no debug file, nor would it now";
    // A program another tool wrote as "main.HEX" is the program.
    fs::rename(P("main.hex"), P("main.HEX"));
    EXPECT_TRUE(OutputsCurrent(P("main.sym"), P("main.HEX"), &asked));
}

// A record is the build's own file beside the outputs, which a user may
// copy, cut or edit: whatever is not a record its writer wrote, whole and
// after the symbol file, is none, and the unit is compiled again.
TEST_F(BuildRecords, ADamagedRecordIsNone) {
    const TCompileSettings asked = SomeSettings();
    Compiled("main", false, asked);
    const std::string good = ReadText(P("main.made"));
    ASSERT_TRUE(ParseBuildRecord(good));
    EXPECT_TRUE(Current(asked, false));
    const std::string cut = good.substr(0, good.size() - 1);
    std::string crlf;
    for (char c : good) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string otherCase = good;
    otherCase.replace(otherCase.find("Compiler: calvo"), 15, "compiler: calvo");
    const struct {
        const char* why;
        std::string text;
    } cases[] = {
        {"cut short", cut},
        {"cut after a line", good.substr(0, good.find('\n', good.find("Output mode")) + 1)},
        {"empty", ""},
        {"another version", "qel build record 2" + good.substr(good.find('\n'))},
        {"CR LF line ends", crlf},
        {"a key in another case", otherCase},
        {"a number spelled otherwise",
         std::string(good).replace(good.find("Debug format: 3"), 15, "Debug format: 03")},
        {"a written file in another folder", good + "Written: ../main.hex\n"},
        {"a written file no output of it", good + "Written: main.c\n"},
        {"an escape it does not write", good + "Written: main\\q\n"},
        {"a line too many", good + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        WriteText(P("main.made"), c.text);
        EXPECT_FALSE(Current(asked, false));
    }
    WriteText(P("main.made"), good);
    EXPECT_TRUE(Current(asked, false));
    // One older than the symbol file was not written by the compile that
    // wrote it.
    Age(P("main.made"), -50);
    EXPECT_FALSE(Current(asked, false));
    // No file: a folder, a named pipe (which no read may wait on), one far
    // larger than a record.
    fs::remove(P("main.made"));
    fs::create_directory(P("main.made"));
    EXPECT_FALSE(Current(asked, false));
    fs::remove(P("main.made"));
    ASSERT_EQ(::mkfifo(P("main.made").c_str(), 0644), 0);
    EXPECT_FALSE(Current(asked, false));
    fs::remove(P("main.made"));
    WriteText(P("main.made"), good + std::string(kMaxBuildRecordBytes, '#'));
    EXPECT_FALSE(Current(asked, false));
}

// Every value comes back as it was written, whatever bytes it holds (a
// folder named with a line end, a define's Tab, a backslash, UTF-8).
TEST(BuildRecord, EveryValueComesBackWhole) {
    TBuildRecord record{SomeSettings(),
                        {"main.hex", "main.lst", "m\\n.cod", "\xC3\xA9t\xC3\xA9.sym"}};
    record.settings.includeDirs = "/home/u/a\nb;/home/u/c\\d;\x7F\x01";
    record.settings.globalDefines = "A=\"x y\"\tB=\\n\t";
    record.settings.optionBits = 0xFFFF;
    record.settings.yLevel = 65535;
    const std::string text = BuildRecordText(record);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 12 + 4) << text;
    const std::optional<TBuildRecord> back = ParseBuildRecord(text);
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == record);
    EXPECT_EQ(BuildRecordFileOf("/p/main.sym"), "/p/main.made");
    EXPECT_EQ(BuildRecordFileOf("/p.d/unit.osym"), "/p.d/unit.omade");
}

TEST_F(BuildProject, SeparateLinkCompilesOnlyUnitsThatNeedIt) {
    for (auto u : {"main", "b", "c"}) UpToDateUnit(u, true);
    fs::remove(P("c.o"));            // object missing
    WriteText(P("b.c"), "changed");  // source newer than its .osym
    Project(true, {P("main.c (main)"), P("b.c"), P("c.c")});
    Collect(false);
    EXPECT_EQ(links, (TStringList{P("main"), P("b"), P("c")}));
    EXPECT_EQ(compile, (TStringList{P("b.c"), P("c.c")}));
    EXPECT_NE(ReadText(P("main.pjt")).find("Link=1"), std::string::npos);
}

// A count beyond the units the file holds reads the units there are; a
// negative or non-numeric one reads none, as an empty project.
TEST_F(BuildProject, ADamagedUnitCountReadsTheUnitsThereAre) {
    for (auto u : {"main", "b"}) UpToDateUnit(u, true);
    struct Case {
        const char* count;
        TStringList objects;
    } cases[] = {
        {"2147483647", {P("main.o"), P("b.o")}},
        {"-1", {P("main")}},
        {"x", {P("main")}},
    };
    for (const auto& c : cases) {
        WriteText(P("main.pjt"), "[Units]\r\nCount=" + std::string(c.count) + "\r\nLink=1\r\n1=" +
                                     P("main.c") + " (main)\r\n2=" + P("b.c") + "\r\n");
        Collect(false);
        EXPECT_EQ(objs, c.objects) << c.count;
    }
}

TEST_F(BuildProject, AProjectWithoutUnitsIsMarkedAsNotSeparatelyLinked) {
    // Its first build must not turn every later Compile into a unit compile
    // that makes no program.
    for (const std::string text : {"[PROJECT]\r\nProcessor=0x0000\r\n", "[Units]\r\nCount=0\r\n"}) {
        WriteText(P("main.pjt"), text);
        Collect(false);
        EXPECT_NE(ReadText(P("main.pjt")).find("Link=0"), std::string::npos) << text;
        EXPECT_EQ(platform::TIniFile(P("main.pjt")).ReadBool("Units", "Link", true), false) << text;
        EXPECT_TRUE(links.empty()) << text;
        EXPECT_EQ(compile, TStringList{P("main.c")}) << text;
    }
}

// A project whose Link value cannot be brought up to date (the disk is
// full; a member of its group may read it, not write it) still tells its
// units, unchanged, and why it was not written; without a place for the
// reason the failure is thrown as before.
TEST_F(BuildProject, AProjectThatCannotBeWrittenStillTellsItsUnits) {
    const std::string text = "[PROJECT]\r\nProcessor=0x0000\r\n";
    WriteText(P("main.pjt"), text);
    std::string why;
    {
        qeltest::TFileSizeLimit limit(8);
        CollectBuildUnits(P("main.pjt"), hex, compile, false, objs, links, true, nullptr, &why);
        EXPECT_EQ(compile, TStringList{P("main.c")});
        EXPECT_EQ(hex, P("main.hex"));
        EXPECT_THROW(Collect(false), EInOutError);
    }
    EXPECT_EQ(why, "Unable to write to " + P("main.pjt") + ": File too large");
    EXPECT_EQ(ReadText(P("main.pjt")), text);
    why.clear();
    CollectBuildUnits(P("main.pjt"), hex, compile, false, objs, links, true, nullptr, &why);
    EXPECT_EQ(why, "");
    EXPECT_NE(ReadText(P("main.pjt")).find("Link=0"), std::string::npos);
}

TEST_F(BuildProject, TheLinkValueIsTheOnlyChangeToTheProjectFile) {
    UpToDateUnit("main", false);
    struct Case {
        std::string before, after;
    };
    const std::string units = "[Units]\nCount=1\n1=" + P("main.c (main)");
    const std::string plain = "[Units]\nCount=1\n1=" + P("main.c");
    const Case cases[] = {
        // LF line ends, comments, odd spacing and no last line end are kept.
        {"; mine\n[Project]\nName = x\n" + plain + "\nlink = 0\n[Other]\nA=1",
         "; mine\n[Project]\nName = x\n" + plain + "\nlink =1\n[Other]\nA=1"},
        // A missing key goes after the section's last key, with its line end.
        {units + "\n\n[Other]\r\nA=1\r\n", units + "\nLink=0\n\n[Other]\r\nA=1\r\n"},
        {units, units + "\nLink=0\n"},
        // A file that holds the value already is left alone.
        {units + "\nLink=0", units + "\nLink=0"},
    };
    for (const auto& c : cases) {
        WriteText(P("main.pjt"), c.before);
        Collect(false);
        EXPECT_EQ(ReadText(P("main.pjt")), c.after) << c.before;
    }
}

TEST_F(BuildProject, ReadOnlyProjectThatNeedsNoChangeStillBuilds) {
    UpToDateUnit("main", false);
    WriteText(P("main.pjt"), "[Units]\r\nCount=1\r\n1=" + P("main.c (main)") + "\r\nLink=0\r\n");
    fs::permissions(P("main.pjt"), fs::perms::owner_read);
    EXPECT_NO_THROW(Collect(false));
    EXPECT_EQ(objs, TStringList{P("main.o")});
    fs::permissions(P("main.pjt"), fs::perms::owner_all);
}

TEST_F(BuildProject, AProjectNamedWithUpperCaseExtensionIsFound) {
    for (auto u : {"main", "b"}) UpToDateUnit(u, true);
    WriteText(P("main.PJT"), "[Units]\r\nCount=2\r\nLink=1\r\n1=" + P("main.c (main)") +
                                 "\r\n2=" + P("b.c") + "\r\n");
    CollectBuildUnits(P("main.PJT"), hex, compile, false, objs, links);
    EXPECT_EQ(objs, (TStringList{P("main.o"), P("b.o")}));
    EXPECT_FALSE(fs::exists(P("main.pjt")));
}

TEST(BuildUnits, AUnitWithoutAFolderOfItsOwnLiesBesideTheProject) {
    struct Case {
        const char* project;
        const char* unit;
        const char* path;
    } cases[] = {
        {"/p/main.pjt", "main.c", "/p/main.c"},
        {"/p/main.pjt", "lib/util.c", "/p/lib/util.c"},
        {"/p/main.pjt", "../shared/util.c", "/p/../shared/util.c"},
        {"/p/main.pjt", "/q/util.c", "/q/util.c"},
        {"proj/main.pjt", "main.c", "proj/main.c"},
        {"main.pjt", "main.c", "main.c"},
        {"/p/main.pjt", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnitBesideProject(c.project, c.unit), c.path) << c.project << " " << c.unit;
}

// A build started from another folder, as a make file or another tool
// starts one, finds the units the project names beside it.
TEST_F(BuildProject, UnitsAreFoundBesideTheProjectFromAnyFolder) {
    for (auto u : {"main", "c"}) UpToDateUnit(u, true);
    fs::create_directories(dir / "lib");
    UpToDateUnit("lib/b", true);
    WriteText(P("lib/b.c"), "changed");
    Project(true, {"main.c (main)", "lib/b.c", P("c.c")});
    const fs::path cwd = fs::current_path();
    fs::create_directories(dir / "elsewhere");
    fs::current_path(dir / "elsewhere");
    Collect(false);
    EXPECT_EQ(objs, (TStringList{P("main.o"), P("lib/b.o"), P("c.o")}));
    EXPECT_EQ(compile, TStringList{P("lib/b.c")});
    // The project named by a relative path: the units keep that road.
    fs::current_path(dir.Path().parent_path());
    const std::string project = (dir.Path().filename() / "main.pjt").string();
    CollectBuildUnits(project, hex, compile, false, objs, links);
    fs::current_path(cwd);
    const std::string folder = dir.Path().filename().string() + "/";
    EXPECT_EQ(objs, (TStringList{folder + "main.o", folder + "lib/b.o", P("c.o")}));
    EXPECT_EQ(hex, folder + "main.hex");
}

TEST_F(BuildProject, WithoutProjectFileTheSymbolFileOrTheBaseDecides) {
    UpToDateUnit("main", false);
    Sym(P("main.sym"), {P("main.c")}, {P("lib.o")});
    Collect(false);
    EXPECT_EQ(objs, (TStringList{P("main"), P("lib")}));
    // Two units: the main one always, the import for want of its .osym.
    EXPECT_EQ(compile, (TStringList{P("main.c"), P("lib.c")}));

    fs::remove(P("main.sym"));
    Collect(false);
    EXPECT_EQ(objs, TStringList{P("main")});
    EXPECT_EQ(compile, TStringList{P("main.c")});

    UpToDateUnit("main", false);
    Sym(P("main.sym"), {P("main.c")});
    Age(P("main.c"), -100);
    Collect(false);
    EXPECT_TRUE(compile.empty());
    Collect(true);
    EXPECT_EQ(compile, TStringList{P("main.c")});
}

}  // namespace
