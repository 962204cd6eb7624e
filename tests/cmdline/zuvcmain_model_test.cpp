/*
 * Tests of the command-line compiler's driver: how a source name is split, how a build list or
 * project file decides which units compile and whether a link follows, how a unit's error file is
 * judged, the prompt for a missing source name, and the list of installed compilers. The build
 * tests run against an install base whose engine writes a log beside each source, one key=value
 * line per setting of each call, which Logged reads back. DoIt does its work once per reset, so
 * the fixture clears the options and that state before and after each test.
 */
#include "cmdline/zuvcmain_model.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cmdline/zuvcopts.h"
#include "compiler/qelcomp_model.h"
#include "platform/filelimit.h"
#include "platform/ui.h"
#include "tests/support/bigfile.h"
#include "tests/support/shelltest.h"

using namespace zuvc;
using qeltest::ReadText;
using qeltest::WriteText;
namespace fs = std::filesystem;

namespace {

// The split uses the last dot only when it comes after the last separator, slash or backslash; the
// extension keeps at most three characters, so a.b.cpp1 gives a.b and cpp, and a trailing dot
// leaves an empty extension.
TEST(ZuvcSource, SplitsAtTheLastDotOrSeparator) {
    struct Case {
        const char* source;
        const char* base;
        const char* ext;
    };
    const Case cases[] = {
        {"main.c", "main", "c"},          {"dir.x\\main", "dir.x\\main", ""},
        {"dir.x/main", "dir.x/main", ""}, {"a.b.cpp1", "a.b", "cpp"},
        {"noext", "noext", ""},           {"x.", "x", ""},
    };
    for (const auto& c : cases) {
        std::string base, ext;
        SplitSource(c.source, base, ext);
        EXPECT_EQ(base, c.base) << c.source;
        EXPECT_EQ(ext, c.ext) << c.source;
    }
}

// One value of every engine call logged beside a source, in call order.
std::vector<std::string> Logged(const fs::path& log, const std::string& key) {
    std::vector<std::string> values;
    std::istringstream in(ReadText(log));
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0) values.push_back(line.substr(key.size() + 1));
    return values;
}

class ZuvcBuild : public ::testing::Test {
 protected:
    ZuvcBuild() {
        ResetOptions();
        ResetDoIt();
        // The compile status window is shared, so a fresh model keeps one test's status from
        // reaching the next.
        shell::CompileStatusWindow() = shell::TCompileStatusModel();
    }
    ~ZuvcBuild() override {
        ResetOptions();
        ResetDoIt();
    }

    std::string P(const std::string& name) const { return base.Src(name).string(); }

    // The units of the list compiled by a build with the options as they
    // start, whose logs then go: their outputs, and the build's record of
    // each compile, stand for their sources.
    void Compiled(const std::vector<std::string>& units) {
        for (const auto& u : units) Stale(u);
        List(units);
        Build();
        ASSERT_FALSE(Failed()) << ReadText(P("prog.err"));
        // Deleting the logs leaves each test only the engine calls of its own build; options and
        // DoIt are reset because Build set BuildFile and DoIt works once.
        for (const auto& u : units) fs::remove(P(u + ".enginelog"));
        fs::remove(P("prog.enginelog"));
        ResetOptions();
        ResetDoIt();
    }
    void Stale(const std::string& u) {
        // An empty .engine file beside the source gives a clean compile, as Compiled's assertion
        // needs; the failed-unit test puts an error line there instead.
        WriteText(P(u + ".c"), "int y;\n");
        WriteText(P(u + ".engine"), "");
    }
    void List(const std::vector<std::string>& units) {
        std::string text;
        // One full source path per line, each ended by CRLF.
        for (const auto& u : units) text += P(u + ".c") + "\r\n";
        WriteText(P("prog.txt"), text);
    }
    void Build() {
        Options().BuildFile = P("prog.txt");
        ASSERT_TRUE(DoIt());
    }

    platform::ui::TScriptedUi ui;
    shelltest::TInstallBase base;
};

TEST_F(ZuvcBuild, OneUpToDateUnitCompilesNothing) {
    Compiled({"main"});
    Build();
    // Nothing is stale after Compiled, so no engine call is made and no log appears.
    EXPECT_FALSE(fs::exists(P("main.enginelog")));
    EXPECT_FALSE(fs::exists(P("prog.enginelog")));
}

TEST_F(ZuvcBuild, OneStaleUnitIsCompiledWholeIntoTheBuildErrorFile) {
    Compiled({"main"});
    // Deleting the symbol file is enough to make the unit stale again.
    fs::remove(P("main.sym"));
    List({"main"});
    Build();
    // A lone unit compiles straight to hex rather than to an object, and its error file name
    // starts with >>, so it adds to the build's error file; with one object nothing is linked.
    EXPECT_EQ(Logged(P("main.enginelog"), "OutputMode"), std::vector<std::string>{"hex"});
    EXPECT_EQ(Logged(P("main.enginelog"), "ErrorFileName"),
              std::vector<std::string>{">>" + P("prog.err")});
    EXPECT_NE(ReadText(P("prog.err")).find("0 Errors"), std::string::npos);
    EXPECT_FALSE(fs::exists(P("prog.enginelog"))) << "one object needs no link";
}

TEST_F(ZuvcBuild, StaleUnitsOfSeveralAreCompiledAndAllAreLinked) {
    Compiled({"a", "b", "c"});
    Stale("b");
    // An hour in the future puts b.c after every output, so only b is out of date.
    fs::last_write_time(P("b.c"), fs::file_time_type::clock::now() + std::chrono::hours(1));
    WriteText(P("b.err"), "old");
    WriteText(P("prog.err"), "*** Error from the last build\r\n");
    List({"a", "b", "c"});
    // 0xC0 is what +P sets; after the build it is expected to be 0x40, the value +PE gives.
    Options().WindowFlags = 0xC0;
    Build();
    EXPECT_FALSE(fs::exists(P("a.enginelog")));
    EXPECT_FALSE(fs::exists(P("c.enginelog")));
    // A unit of several compiles with OutputMode E and option bits 0x0004, the same pair +EXPORT
    // sets; the link then names every object in list order after the hex file.
    EXPECT_EQ(Logged(P("b.enginelog"), "OutputMode"), std::vector<std::string>{"E"});
    EXPECT_EQ(Logged(P("b.enginelog"), "OptionBits"), std::vector<std::string>{"0x0004"});
    EXPECT_FALSE(fs::exists(P("b.err"))) << "a unit's own error file goes before its compile";
    EXPECT_EQ(Logged(P("prog.enginelog"), "OutputMode"),
              std::vector<std::string>{"L" + P("prog.hex") + "=" + P("a.o") + "," + P("b.o") + "," +
                                       P("c.o")});
    EXPECT_EQ(Options().WindowFlags, 0x40) << "a unit of several holds the window on error only";
    // The build's error file starts empty, so the line from the earlier build is gone.
    EXPECT_EQ(ReadText(P("prog.err")).find("last build"), std::string::npos);
}

TEST_F(ZuvcBuild, AFailedUnitStopsTheBuildBeforeEarlierUnitsAndTheLink) {
    // There is no Compiled here, so every unit is stale; compiles run from the last unit back, so
    // the error in c stops the build before b or a is reached.
    for (auto u : {"a", "b", "c"}) Stale(u);
    WriteText(P("c.engine"), "error||1|1|2|12|Undefined identifier\n");
    List({"a", "b", "c"});
    Build();
    EXPECT_TRUE(fs::exists(P("c.enginelog")));
    EXPECT_FALSE(fs::exists(P("b.enginelog")));
    EXPECT_FALSE(fs::exists(P("a.enginelog")));
    EXPECT_FALSE(fs::exists(P("prog.enginelog")));
    EXPECT_NE(ReadText(P("prog.err")).find("Undefined identifier"), std::string::npos);
    EXPECT_TRUE(Failed());
}

// Refused before any file is touched: the error file of the list's name
// is not made, nor one there changed.
TEST_F(ZuvcBuild, AnEmptyOrMissingListIsReportedAndNothingRuns) {
    for (bool exists : {true, false}) {
        // DoIt works once per reset, so each pass resets it.
        ResetDoIt();
        fs::remove(P("prog.txt"));
        if (exists) WriteText(P("prog.txt"), "\r\n");
        Options().OptionBits = obStdErr;
        Build();
        EXPECT_FALSE(fs::exists(P("prog.err"))) << exists;
        EXPECT_TRUE(Failed());
    }
}

TEST_F(ZuvcBuild, AProjectFileBuildsItsUnitsAndLinksThem) {
    for (auto u : {"main", "b"}) Stale(u);
    // Count gives the number of units and Link=1 asks for a link; the first unit's path is
    // followed by a name in parentheses, yet its compile is still logged beside main.c.
    const std::string pjt =
        "[Units]\r\nCount=2\r\nLink=1\r\n1=" + P("main.c (main)") + "\r\n2=" + P("b.c") + "\r\n";
    WriteText(P("main.PJT"), pjt);
    Options().BuildFile = P("main.PJT");
    ASSERT_TRUE(DoIt());
    // The unit compile, then the link named after the build base.
    EXPECT_EQ(
        Logged(P("main.enginelog"), "OutputMode"),
        (std::vector<std::string>{"E", "L" + P("main.hex") + "=" + P("main.o") + "," + P("b.o")}));
    EXPECT_EQ(Logged(P("b.enginelog"), "OutputMode"), std::vector<std::string>{"E"});
    // Project units add to the error file named after the build base, main.err.
    EXPECT_EQ(Logged(P("b.enginelog"), "ErrorFileName"),
              std::vector<std::string>{">>" + P("main.err")});
    EXPECT_EQ(ReadText(P("main.PJT")), pjt) << "the project already says Link=1";
    EXPECT_FALSE(Failed());
    EXPECT_FALSE(DoIt()) << "the idle handler works once";
}

TEST_F(ZuvcBuild, ASingleCompileWritesTheSourcesErrorFile) {
    Stale("main");
    Options().Source = P("main.c");
    ASSERT_TRUE(DoIt());
    // A single compile writes main.err itself, with no >> in front, unlike a unit of a build.
    EXPECT_EQ(Logged(P("main.enginelog"), "ErrorFileName"),
              std::vector<std::string>{P("main.err")});
    EXPECT_EQ(Logged(P("main.enginelog"), "OutputMode"), std::vector<std::string>{"hex"});
    EXPECT_TRUE(fs::exists(P("main.err")));
}

TEST(ZuvcBuildErrors, LinesStartingWithAStarOrErrorFailAUnit) {
    qeltest::TempDir dir;
    const struct {
        const char* text;
        bool failed;
    } cases[] = {
        {"      0 Errors,  0 Warnings.\r\n", false},
        {"Error#12 Undefined\r\n", true},
        {"  Error\r\n", false},
        {">>> Warning 203\r\n\r\n*** Error 12\r\n", true},
        {"error in lower case\n", false},
        {"", false},
    };
    // Only a line that begins with * or with Error in exactly that case marks a failure; leading
    // blanks or lower case do not, and an empty file passes.
    for (const auto& c : cases) {
        WriteText(dir / "b.err", c.text);
        EXPECT_EQ(ErrorFileHoldsError((dir / "b.err").string()), c.failed) << c.text;
    }
    // A missing error file counts as a failure.
    EXPECT_TRUE(ErrorFileHoldsError((dir / "none.err").string()));
    // One far larger than an error file can be is refused, not scanned.
    qeltest::MakeSparseFile(dir / "huge.err");
    EXPECT_THROW(ErrorFileHoldsError((dir / "huge.err").string()), platform::EFileTooLarge);
}

TEST(ZuvcSourceName, IsAskedForOnlyWhenNeitherSourceNorBuildIsGiven) {
    ResetOptions();
    platform::ui::TScriptedUi ui;
    ui.AnswerInput("blink.c");
    // The scripted answer stands for the typed name; asking also sets WindowFlags to 0xC0, the
    // value +P gives.
    EXPECT_TRUE(AskSourceName());
    ASSERT_EQ(ui.History().size(), 1u);
    EXPECT_EQ(ui.History()[0].caption, "Enter filename");
    EXPECT_EQ(ui.History()[0].text, "Enter file to compile: ");
    EXPECT_EQ(Options().Source, "blink.c");
    EXPECT_EQ(Options().WindowFlags, 0xC0);

    ResetOptions();
    ui.ClearHistory();
    // With no scripted answer the prompt counts as cancelled: the default name stays and false
    // comes back.
    EXPECT_FALSE(AskSourceName()) << "cancelled";
    EXPECT_EQ(Options().Source, "NONAME.C");

    ResetOptions();
    ui.ClearHistory();
    Options().BuildFile = "prog.txt";
    EXPECT_TRUE(AskSourceName());
    EXPECT_TRUE(ui.History().empty());
    ResetOptions();
}

TEST(ZuvcVersions, ListsInstalledCompilersInTableOrder) {
    {
        // Ferix is installed first but Brisa leads the text, so the order comes from the compiler
        // table; entries are separated by CRLF, and a family that is not installed, such as Calvo,
        // is left out.
        shelltest::TInstallBase base({"ferix", "brisa"});
        const std::string text = VersionListText();
        EXPECT_EQ(text.find("Brisa version "), 0u) << text;
        EXPECT_NE(text.find("\r\nFerix version "), std::string::npos) << text;
        EXPECT_EQ(text.find("Calvo"), std::string::npos) << text;
    }
    // With nothing installed, one box is still shown, with empty text.
    shelltest::TInstallBase none(std::vector<std::string>{});
    platform::ui::TScriptedUi ui;
    ShowVersionList();
    ASSERT_EQ(ui.History().size(), 1u);
    EXPECT_EQ(ui.History()[0].text, "");
}

}  // namespace
