// The Break Log window's model without a target: its controls as the
// breakpoint count changes, and saving the results.
#include "ide/debugger/udebugformlog_model.h"

#include <gtest/gtest.h>

#include "platform/ui.h"
#include "tests/ide/debugger/sessionfakes.h"
#include "tests/support/tempdir.h"

using namespace debugger;

namespace {

// Members are declared in the order they depend on each other. Both the shell and the view exist
// before the session that refers to them, and the session exists before the log.
struct BreakLog : ::testing::Test {
    platform::ui::TScriptedUi ui;
    qeltest::TempDir dir;
    sessiontest::TFakeShell shell;
    sessiontest::TFakeView view;
    TDbgFormModel session{shell, view};
    TDebugFormLogModel log{session};
};

TEST_F(BreakLog, TheControlsFollowTheBreakpointCount) {
    struct Case {
        int count;
        bool enabled;
        int max;
        bool readOnly;
    } cases[] = {{3, true, 3, false}, {1, true, 1, true}, {0, false, 1, true}};
    log.LogOn = true;
    // BreakNo starts at 3 so the later cases show it being brought down to the new maximum.
    log.BreakNo = 3;
    for (const Case& c : cases) {
        log.SetBreakCount(c.count);
        EXPECT_EQ(log.LogEnabled, c.enabled) << c.count;
        EXPECT_EQ(log.BreakMax, c.max) << c.count;
        EXPECT_EQ(log.BreakReadOnly, c.readOnly) << c.count;
        EXPECT_LE(log.BreakNo, c.max) << c.count;
    }
    // The count reaching zero is what turned LogOn off.
    EXPECT_FALSE(log.LogOn) << "no breakpoints: logging off";
    EXPECT_FALSE(log.WantsBreak(0x12)) << "logging off wants no break";
}

TEST_F(BreakLog, SaveWritesEveryLineAndSaysWhenItCannot) {
    log.Expressions = "%TIME;%X";
    log.LogBreak();
    log.LogBreak();
    ASSERT_EQ(log.Lines().size(), 2u);
    // The line is compared from its sixth character on, past what %TIME wrote, and %X produces the
    // error text.
    EXPECT_EQ(log.Lines()[0].substr(5), "\t[Error: unsupported flag]");
    const auto file = dir / "log.txt";
    ASSERT_TRUE(log.Save(file.string()));
    // Each line is written with a CR LF ending, the last one included.
    EXPECT_EQ(qeltest::ReadText(file), log.Lines()[0] + "\r\n" + log.Lines()[1] + "\r\n");
    EXPECT_TRUE(ui.History().empty());

    // A directory path cannot be opened as a file. The message names the path and the system's
    // reason.
    EXPECT_FALSE(log.Save(dir.Path().string()));
    ASSERT_EQ(ui.History().size(), 1u);
    EXPECT_EQ(ui.History()[0].text, "Error saving the logging information to " +
                                        dir.Path().string() + ": Is a directory");

    int cleared = 0;
    // Cleared runs once for each Clear.
    log.Cleared = [&] { ++cleared; };
    log.Clear();
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(cleared, 1) << "the snapshot's count of logged lines goes back";
}

}  // namespace
