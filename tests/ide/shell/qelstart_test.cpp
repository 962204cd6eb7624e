#include "ide/shell/qelstart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ide/shell/printfile_model.h"
#include "tests/support/tempdir.h"

using namespace shell;
using qeltest::ReadText;

namespace {

// Each case starts with no trace and no print-lines override, its trace
// file in a folder of its own.
class CommandLine : public ::testing::Test {
 protected:
    CommandLine() {
        SetDebugLogLevel(kTraceOff);
        set_print_lines(0);
    }
    ~CommandLine() override {
        SetDebugLogLevel(kTraceOff);
        set_print_lines(0);
    }
    std::string Trace() const { return ReadText(dir / "qel" / "qeldbg.txt"); }

    qeltest::TempDir dir;
    qeltest::ScopedEnv state{"XDG_STATE_HOME", dir.Path().string()};
};

TEST_F(CommandLine, ParametersByTable) {
    const struct Case {
        std::vector<std::string> params;
        std::string startFile;
        int level;
        int printLines;
        bool traceFile;
    } cases[] = {
        {{}, "", kTraceOff, 0, false},
        {{"+debug"}, "", kTraceFile, 0, true},
        {{"+DEBUG", "-TOOLBAR"}, "", kTraceCancelled, 0, true},
        {{"+DEBUGLOG", "+DEBUG"}, "", kTraceFile, 0, true},
        {{"+DEBUG", "+DEBUGLOG"}, "", kTraceCommLog, 0, true},
        {{"+DEBUGLOG"}, "", kTraceCommLog, 0, false},
        {{"PRINTLINES=66"}, "", kTraceOff, 66, false},
        {{"PRINTLINES=123"}, "", kTraceOff, 12, false},
        {{"printlines=9"}, "", kTraceOff, 9, false},
        {{"PRINTLINES=AB"}, "", kTraceOff, 0, false},
        {{"PRINTLINES=1X"}, "", kTraceOff, 0, false},
        {{"PRINTLINES="}, "", kTraceOff, 0, false},
        {{"/w/proj/Blink.PJT", "/w/src/main.c"}, "/w/src/main.c", kTraceOff, 0, false},
        {{"/w/src/main.c", "blink.pjt"}, "blink.pjt", kTraceOff, 0, false},
        {{"dump.cod"}, "dump.cod", kTraceOff, 0, false},
        {{"notes.txt"}, "", kTraceOff, 0, false},
        {{"/home/u/.cache/x.txt"}, "", kTraceOff, 0, false},
        {{"/home/u/.config/qel/main.c"}, "/home/u/.config/qel/main.c", kTraceOff, 0, false},
        {{"/w/.PJT-files/readme"}, "", kTraceOff, 0, false},
    };
    for (const auto& c : cases) {
        SetDebugLogLevel(kTraceOff);
        set_print_lines(0);
        std::filesystem::remove(dir / "qel" / "qeldbg.txt");
        std::string params;
        for (const auto& p : c.params) params += p + " ";
        EXPECT_EQ(ReadCommandLine(c.params), c.startFile) << params;
        EXPECT_EQ(DebugLogLevel(), c.level) << params;
        EXPECT_EQ(print_lines(), c.printLines) << params;
        EXPECT_EQ(std::filesystem::exists(dir / "qel" / "qeldbg.txt"), c.traceFile) << params;
        if (c.traceFile) {
            EXPECT_EQ(Trace(), "QEL debug file\n") << "only the header: " << params;
        }
    }
}

TEST_F(CommandLine, TracePointsReachTheFileOnlyAtLevelOne) {
    ReadCommandLine({"+DEBUG"});
    DebugLog("A");
    DebugLog("MB");
    EXPECT_EQ(Trace(), "QEL debug file\nA\nMB\n");
    EXPECT_TRUE(DebugLogLevelIs(kTraceFile));
    ReadCommandLine({"-TOOLBAR"});
    DebugLog("Z");
    EXPECT_EQ(Trace(), "QEL debug file\nA\nMB\n") << "a cancelled trace writes nothing more";
    ReadCommandLine({"+DEBUG"});
    EXPECT_EQ(Trace(), "QEL debug file\n") << "the file is made anew";
}

TEST_F(CommandLine, AnUnwritableTraceNeverStopsTheStart) {
    // The state folder is a file, so the trace file can be neither made nor
    // opened.
    qeltest::WriteText(dir / "blocked", "");
    qeltest::ScopedEnv blocked("XDG_STATE_HOME", (dir / "blocked").string());
    EXPECT_NO_THROW(ReadCommandLine({"+DEBUG"}));
    EXPECT_NO_THROW(DebugLog("A"));
    EXPECT_TRUE(DebugLogLevelIs(kTraceFile));
}

}  // namespace
