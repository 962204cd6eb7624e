#include "compiler/buildunits.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>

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

// A unit's program is current only for a build that asks for what its last
// compile was asked for: code for the debugger or not, the debug format,
// and the compiler, each as its symbol file lists it. A symbol file that
// lists no settings (or no compiler) tells nothing against it.
TEST_F(BuildProject, AUnitCompiledWithOtherSettingsThanTheBuildAsksIsNotCurrent) {
    const std::string calvoIcdCoff =
        "    Compiler:       calvo\r\n    Processor:      0x877A\r\n"
        "    Debug/COFF:     Yes\r\n    ICD Provisions: Yes\r\n";
    const std::string calvoCoff =
        "    Compiler:       calvo\r\n    Debug/COFF:     Yes\r\n    ICD Provisions: No\r\n";
    const std::string ecod = "    Debug/eCOD:     Yes\r\n    ICD Provisions: No\r\n";
    const TCompileSettings calvo{"Calvo", 4, false}, calvoIcd{"Calvo", 4, true},
        ferix{"Ferix", 4, false}, calvoEcod{"Calvo", 3, false}, calvoNone{"Calvo", 0, false};
    struct Case {
        const char* why;
        std::optional<std::string> settings;  // none: no "Compiler Settings:"
        const TCompileSettings* asked;
        bool current;
    } cases[] = {
        {"a debug compile, a build without the debugger", calvoIcdCoff, &calvo, false},
        {"a debug compile, a build for the debugger", calvoIcdCoff, &calvoIcd, true},
        {"a plain compile, a build for the debugger", calvoCoff, &calvoIcd, false},
        {"a plain compile, a plain build", calvoCoff, &calvo, true},
        {"another compiler", calvoCoff, &ferix, false},
        {"the compiler's name in another case", calvoCoff, &calvo, true},
        {"COFF, the build asks expanded COD", calvoCoff, &calvoEcod, false},
        {"COFF, the build asks no debug file", calvoCoff, &calvoNone, false},
        {"expanded COD, the build asks COFF", ecod, &ferix, false},
        {"no compiler listed", ecod, &calvoEcod, true},
        {"no settings listed", std::nullopt, &calvoIcd, true},
        {"nothing asked: the times alone", calvoIcdCoff, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const auto listSettings = [&](const std::string& sym) {
            if (c.settings)
                WriteText(sym, ReadText(sym) + "\r\nCompiler Settings:\r\n" + *c.settings);
        };
        UpToDateUnit("main", false);
        listSettings(P("main.sym"));
        EXPECT_EQ(OutputsCurrent(P("main.sym"), P("main.hex"), c.asked), c.current);
        // A build of the project asks through the same judgement, and so
        // do the units of a separately linked one.
        Project(false, {P("main.c (main)")});
        CollectBuildUnits(P("main.pjt"), hex, compile, false, objs, links, true, nullptr, nullptr,
                          c.asked);
        EXPECT_EQ(compile.size(), c.current ? 0u : 1u);
        for (auto u : {"main", "b"}) UpToDateUnit(u, true);
        listSettings(P("b.osym"));
        Project(true, {P("main.c (main)"), P("b.c")});
        CollectBuildUnits(P("main.pjt"), hex, compile, false, objs, links, true, nullptr, nullptr,
                          c.asked);
        EXPECT_EQ(compile, c.current ? TStringList{} : TStringList{P("b.c")});
    }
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
