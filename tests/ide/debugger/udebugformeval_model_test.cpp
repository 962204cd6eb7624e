// The Eval and RTOS Tasks windows through the real driver and watch library
// at a halt of the simulated 16F877A.
#include "ide/debugger/udebugformeval_model.h"

#include "tests/ide/debugger/watchsession.h"

using namespace debugger;
using namespace watchsession;

namespace {

using EvalWindow = WatchSession;

TEST_F(EvalWindow, AnAssignmentChangesTheDisplayOnlyOrWithSideEffectsTheTarget) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Poke(kX, {1});
    ASSERT_TRUE(ram_->ReadAll(true));
    TDebugFormEvalModel m(*model_);
    m.Memory = [this] { return memory_.get(); };
    m.Expression = "  x = 5 ";
    m.Evaluate();
    EXPECT_EQ(m.Result, "5");
    EXPECT_EQ(Shown(kX), 5) << "the RAM window shows the new value";
    EXPECT_EQ(Shown(kX, TDebugFormRAMModel::bkPrevious), 1) << "in red";
    EXPECT_EQ(Peek(kX), 1) << "the target keeps its byte";

    m.KeepSideEffects = true;
    m.Expression = "x = 6";
    m.Evaluate();
    EXPECT_EQ(Peek(kX), 6) << "written to the target";
    EXPECT_EQ(Errors(), "");

    // Blank: nothing happens.
    m.Expression = "   ";
    m.Result = "kept";
    m.Evaluate();
    EXPECT_EQ(m.Result, "kept");
}

TEST_F(EvalWindow, SideEffectsWriteOnlyTheBytesTheEvaluationChanged) {
    // y stands for a timer: the target changes it while the target is
    // halted, before and after the evaluation reads it. Only x, which the
    // expression assigned, may be written back.
    ASSERT_NO_FATAL_FAILURE(Start());
    Poke(kX, {0});
    Poke(kY, {7});
    ASSERT_TRUE(ram_->ReadAll(true));
    ram_->MarkStale();
    PokeQuietly(kY, {9});
    bool ticked = false;
    ram_->Changed = [&] {
        // The merge shows the evaluation's reads; the timer ticks on.
        if (!ticked) PokeQuietly(kY, {11});
        ticked = true;
    };
    TDebugFormEvalModel m(*model_);
    m.Memory = [this] { return memory_.get(); };
    m.KeepSideEffects = true;
    m.Expression = "x = y + 1";
    m.Evaluate();
    EXPECT_EQ(m.Result, "10");
    EXPECT_EQ(Peek(kX), 10);
    EXPECT_EQ(Peek(kY), 11) << "a byte only read was written back over the target's value";
}

TEST_F(EvalWindow, NothingLoadedIsReportedWithTheExpression) {
    // Before any session the watch library has nothing loaded.
    ASSERT_NO_FATAL_FAILURE(Start());
    model_->WatchProxy()->ZUVWATCH_LOAD_COD(2, (work_ / "none.cod").c_str());
    TDebugFormEvalModel m(*model_);
    m.Memory = [this] { return memory_.get(); };
    m.Expression = "x = 5";
    m.Evaluate();
    EXPECT_EQ(Errors(), "Error evaluating the expression: x = 5\n");
    EXPECT_EQ(m.Result, "");
}

TEST_F(EvalWindow, SettingsRoundTrip) {
    TDebugFormEvalModel m(*model_);
    m.Expression = "p1.a";
    m.KeepSideEffects = true;
    {
        platform::TIniFile ini(shell_.base + ".pjt");
        m.SaveSettings(ini);
    }
    TDebugFormEvalModel back(*model_);
    back.LoadSettings(platform::TIniFile(shell_.base + ".pjt"));
    EXPECT_EQ(back.Expression, "p1.a");
    EXPECT_TRUE(back.KeepSideEffects);
}

using TasksWindow = WatchSession;

TEST_F(TasksWindow, ThreeTasksTheirBlocksAndTheCurrentOne) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Poke(kTask1, {0, 1, 2, 3, 4, 5, 6});
    Poke(kTask2, {128, 10, 20, 30, 40, 50, 60});
    Poke(kTask3, {0x40, 1, 1, 1, 1, 1, 1});
    Poke(kCurrent, {0});
    TDebugFormTasksModel m(*model_);
    m.Memory = [this] { return memory_.get(); };
    m.Started();
    EXPECT_EQ(m.Items, (std::vector<std::string>{"Task 1", "Task 2", "Task 3"}));
    EXPECT_TRUE(m.ListVisible);
    EXPECT_EQ(m.Selected, 0);
    m.RefreshData();
    EXPECT_EQ(
        m.Text,
        "Process State:Ready\r\nLower Minor Cycle Per Run:1\r\nUpper Minor Cycle Per Run:2\r\n"
        "Lower Minor Cycle Counter:3\r\nUpper Minor Cycle Counter:4\r\nLower PC:5\r\n"
        "Upper PC:6\r\n");
    EXPECT_EQ(m.Current, "1") << "task 0 is the first in the list";
    m.Selected = 1;
    m.TaskSelectionChange();
    EXPECT_EQ(m.Text.rfind("Process State:Disabled\r\nLower Minor Cycle Per Run:10\r\n", 0), 0u);
    // A state that is neither: the six counter lines alone.
    m.Selected = 2;
    Poke(kCurrent, {2});
    m.TaskSelectionChange();
    EXPECT_EQ(m.Text.find("Process State"), std::string::npos);
    EXPECT_EQ(std::count(m.Text.begin(), m.Text.end(), '\n'), 6);
    EXPECT_EQ(m.Current, "3");
    EXPECT_EQ(Errors(), "");
}

TEST_F(TasksWindow, AProgramWithoutTasksSaysSo) {
    ASSERT_NO_FATAL_FAILURE(Start(false));
    TDebugFormTasksModel m(*model_);
    m.Memory = [this] { return memory_.get(); };
    m.Started();
    EXPECT_TRUE(m.Items.empty());
    EXPECT_FALSE(m.ListVisible);
    EXPECT_EQ(m.Text, "No RTOS Tasks");
    m.RefreshData();
    EXPECT_EQ(m.Text, "No RTOS Tasks");
    EXPECT_EQ(Errors(), "");
}

}  // namespace
