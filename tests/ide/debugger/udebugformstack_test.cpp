// The Stack window through the USB driver and the simulated 16F877A: a
// program that pushes return addresses through the user stream, its frames
// named by the watch library from a COD file of the test's own, the error
// line when the library cannot interpret the stack, and the name and line
// rules as tables.
#include "ide/debugger/udebugformstack.h"

#include <QDir>
#include <QListWidget>

#include "ide/debugger/udbgproxy.h"
#include "ide/debugger/uwatchproxy.h"
#include "tests/ide/debugger/simsession.h"
#include "tests/ide/debugger/stackcod.h"

using namespace debugger;
using sessiontest::WriteStackCod;

namespace {

class StackWindow : public sessiontest::TSimSessionTest {
 protected:
    void SetUp() override {
        TSimSessionTest::SetUp();
        sessiontest::MakeProject(dir_ / "work", "f877a_stack");
        stack_ = std::make_unique<TDebugFormStack>(nullptr, *model_);
        stack_->resize(300, 200);
        stack_->show();
        model_->SetWindows({stack_.get()});
    }
    void TearDown() override {
        TSimSessionTest::TearDown();
        stack_.reset();
    }
    // Runs the program to the hardware breakpoint at its loop.
    void RunToLoop() {
        TShortString err = {};
        int32_t pc = 0;
        uint8_t w = 0, kind = 0;
        bool ok = false;
        model_->WithDriver([&](TDbgProxy& p) {
            ok = p.SetBreak(0x20, err, 255) && p.Go(pc, w, kind, err, 255, 1);
        });
        ASSERT_TRUE(ok) << std::string(reinterpret_cast<char*>(err + 1), err[0]);
        model_->PC = pc;
    }
    std::vector<std::string> Items() const {
        std::vector<std::string> out;
        for (int i = 0; i < stack_->List()->count(); ++i)
            out.push_back(stack_->List()->item(i)->text().toStdString());
        return out;
    }

    std::unique_ptr<TDebugFormStack> stack_;
};

}  // namespace

TEST_F(StackWindow, ThePushedReturnAddressesAreNamedFromTheCodFile) {
    model_->EnableDebugger();
    ASSERT_EQ(model_->State(), dsReady) << ui_.HistoryText();
    // The project's COFF file carries none of our compilers' records: the
    // library cannot interpret the stack.
    EXPECT_EQ(Items(), std::vector<std::string>{"Error getting the stack information"});

    RunToLoop();
    EXPECT_EQ(model_->PC, 0x21);
    ASSERT_EQ(model_->WatchProxy()->ZUVWATCH_LOAD_COD(2, WriteStackCod(dir_ / "prog.cod").c_str()),
              1);
    stack_->RefreshData();
    // The program counter's function, then the entries from the last pushed.
    EXPECT_EQ(Items(), (std::vector<std::string>{"main()", "deeper()", "sub()"}));
    EXPECT_TRUE(ui_.History().empty()) << ui_.HistoryText();
    QDir().mkpath(QEL_TEST_SCREENSHOTS);
    EXPECT_TRUE(stack_->grab().save(QString(QEL_TEST_SCREENSHOTS) + "/stack_window.png"));

    // A double click opens the function's line.
    shell_.shownLines.clear();
    stack_->List()->setCurrentRow(2);
    emit stack_->List()->itemDoubleClicked(stack_->List()->item(2));
    ASSERT_EQ(shell_.shownLines.size(), 1u);
    EXPECT_EQ(shell_.shownLines[0], std::to_string(shell_.active) + ":30 focus select");
    EXPECT_EQ(shell_.pages.at(size_t(shell_.active)).file,
              (dir_ / "work" / "f877a_stack.asm").string());
    // A name the library does not know does nothing.
    stack_->Model().Items = {"nothing()"};
    stack_->Model().GotoItemSource(0);
    EXPECT_EQ(shell_.shownLines.size(), 1u);
}

// What the host does from its message loop while a run waits.
std::function<void()> onMessages;

TEST_F(StackWindow, ADriverFailureIsReportedAndLeavesTheListEmpty) {
    model_->EnableDebugger();
    ASSERT_EQ(model_->State(), dsReady) << ui_.HistoryText();
    // While the program runs the driver refuses the stack.
    bool refreshed = false;
    onMessages = [&] {
        if (!refreshed) {
            refreshed = true;
            stack_->RefreshData();
        }
        TShortString err = {};
        model_->DbgProxy()->Stop(err, 255);
    };
    qel_pump_register(+[] {
        if (onMessages) onMessages();
    });
    TShortString err = {};
    int32_t pc = 0;
    uint8_t w = 0, kind = 0;
    model_->WithDriver([&](TDbgProxy& p) { p.Go(pc, w, kind, err, 255, 1); });
    qel_pump_register(nullptr);
    onMessages = nullptr;
    ASSERT_TRUE(refreshed);
    EXPECT_TRUE(Items().empty());
    ASSERT_EQ(model_->ErrorLog().size(), 1u);
    EXPECT_NE(model_->ErrorLog()[0].find("still executing the last command"), std::string::npos)
        << model_->ErrorLog()[0];
}

TEST(StackLines, TheFunctionNameIsTheLeadingRunOfNameCharacters) {
    const struct {
        const char* item;
        const char* name;
    } cases[] = {
        {"main()", "main"}, {"@X_1", "@X_1"},           {"a[", "a"},   {"`x", ""},
        {"f(3,'a')", "f"},  {"isr() Interrupt", "isr"}, {"Z9^", "Z9"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDebugFormStackModel::FunctionName(c.item), c.name) << c.item;
}

TEST(StackLines, LinesEndAtLineBreaksOutsideQuotes) {
    EXPECT_EQ(TDebugFormStackModel::SplitLines("  main()\r\n\r\n   \nf('a\nb', \"x\ry\")\nlast"),
              (std::vector<std::string>{"main()", "f('a\nb', \"x\ry\")", "last"}));
    EXPECT_TRUE(TDebugFormStackModel::SplitLines("").empty());
}
