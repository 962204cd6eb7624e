// The family frame's signal threads on the simulated ICD, with the Qt
// message pump registered as a host's is (the driver's idle hook then runs
// on the worker and serves the worker's events alone): started and stopped
// 30 times each with only the stop button enabled and the window refusing
// to close meanwhile; the RB6/RB7 thread counting correct reads while its
// texts reach the window; a pulled cable ending the square wave with an
// error box.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTest>
#include <chrono>
#include <functional>

#include "platform/pump/qelpump.h"
#include "platform/qtui/qtui.h"
#include "tests/icd/advframestest.h"
#include "tests/support/hangbound.h"

namespace {

class SignalThreadsOnTheSimulatedIcd : public icdtest::TFramesOnTheSimulatedIcd {
 protected:
    void SetUp() override {
        TFramesOnTheSimulatedIcd::SetUp();
        platform::ui::RegisterQtMessagePump();
    }
    void TearDown() override {
        qel_pump_register(nullptr);
        TFramesOnTheSimulatedIcd::TearDown();
    }
    // The threads run until the user stops them, reading at the pace of the
    // real clock; on a virtual one the device ID thread outruns its texts.
    qeltest::ScopedEnv steadyClock_{"QEL_SIMICD_CLOCK", "steady"};
    // Serves the events until done() holds; false when only a hang explains
    // that it does not.
    bool ServeUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + qeltest::kHang;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }
    // The enabled buttons of the window and its frame.
    std::vector<std::string> EnabledButtons() {
        std::vector<std::string> names;
        for (auto* b : form_->findChildren<QAbstractButton*>())
            if (b->isEnabled() && b->isVisibleTo(form_.get()) && !b->objectName().isEmpty())
                names.push_back(b->objectName().toStdString());
        return names;
    }
    std::string LastLine() {
        const std::string r = Result();
        return r.substr(r.rfind('\n') + 1);
    }
};

TEST_F(SignalThreadsOnTheSimulatedIcd, EachThreadStartsAndStops30TimesWithOnlyItsButton) {
    ShowFrame("pic16frame");
    struct Thread {
        const char* button;
        const char* firstLine;
    } threads[] = {{"squarewave", "Now generating a 13v square wave on MCLR."},
                   {"continuous", "Now generating a signal on B6 and B7."}};
    for (const auto& t : threads) {
        for (int cycle = 0; cycle < 30; ++cycle) {
            SCOPED_TRACE(std::string(t.button) + " cycle " + std::to_string(cycle));
            Press(t.button);
            ASSERT_TRUE(form_->Busy());
            EXPECT_EQ(EnabledButtons(), std::vector<std::string>{t.button});
            // Stopped at once, or once the thread has said what it does.
            if (cycle % 3 != 0) {
                EXPECT_TRUE(ServeUntil([&] { return Result().rfind(t.firstLine, 0) == 0; }))
                    << Result();
            }
            EXPECT_FALSE(form_->close());
            QTest::keyClick(form_.get(), Qt::Key_Escape);
            EXPECT_TRUE(form_->isVisible());
            if (cycle == 1) icdtest::Picture(*form_, std::string("pic16frame_") + t.button);
            Press(t.button);
            ASSERT_FALSE(form_->Busy());
            EXPECT_TRUE(Child(form_->Frame(), "vpp")->isEnabled());
            EXPECT_TRUE(Child(form_.get(), "okbutton")->isEnabled());
        }
        if (std::string(t.button) == "squarewave")
            EXPECT_EQ(Result(), "Operation complete");
        else
            EXPECT_EQ(LastLine(), "A valid device ID could not be found") << Result();
    }
    EXPECT_EQ(ui_.HistoryText(), "") << "no error on the way";
    // The driver answers the window again.
    Press("singleshot");
    EXPECT_EQ(Result(), "Device ID: 0E23");
}

TEST_F(SignalThreadsOnTheSimulatedIcd, TheDeviceIdThreadCountsCorrectReadsWhileItsTextsArrive) {
    ShowFrame("pic16frame");
    Press("continuous");
    EXPECT_TRUE(ServeUntil([&] {
        return Result().find("Device ID: 00000E23 Correct count: 2 ") != std::string::npos;
    })) << Result();
    EXPECT_TRUE(form_->Busy());
    Press("continuous");
    EXPECT_FALSE(form_->Busy());
    const std::string last = LastLine();
    EXPECT_EQ(last.rfind("Device ID: 00000E23 Correct count: ", 0), 0u) << last;
    EXPECT_NE(last.find(" Incorrect count: 0 Percentage correct: 100.00"), std::string::npos)
        << last;
    EXPECT_EQ(Result().rfind("Now generating a signal on B6 and B7.\n", 0), 0u) << Result();
}

TEST_F(SignalThreadsOnTheSimulatedIcd, APulledCableEndsTheSquareWaveWithAnErrorBox) {
    ShowFrame("pic18frame");
    Press("squarewave");
    ASSERT_TRUE(ServeUntil([&] { return !Result().empty(); }));
    plug_(0);
    ASSERT_TRUE(ServeUntil([&] { return !ui_.History().empty(); })) << Result();
    ASSERT_EQ(ui_.History().size(), 1u) << ui_.HistoryText();
    EXPECT_EQ(ui_.History()[0].caption, "ICD Error");
    EXPECT_TRUE(form_->Busy()) << "until its button is pressed";
    Press("squarewave");
    EXPECT_FALSE(form_->Busy());
    EXPECT_EQ(Result(), ui_.History()[0].text);
}

}  // namespace
