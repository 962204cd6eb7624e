// The signal threads: the reference device ID chosen from three reads, the
// percentage's separators, the RB6/RB7 thread's counting and its last line
// with a scripted reader, a failing read or an exception ending it, and the
// MCLR thread on the scripted driver.
#include "icd/signalthreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "tests/icd/icdprogtest.h"

namespace {

TEST(SignalThreads, TheReferenceIsTheValidIdReadMostOftenTheEarliestOnATie) {
    struct Case {
        std::vector<uint32_t> reads;
        bool found;
        uint32_t reference;
    } cases[] = {
        {{0x0F08, 0x3FFF, 0x0F08}, true, 0x0F08}, {{0x0F08, 0x0F09, 0x0F0A}, true, 0x0F08},
        {{0x0F08, 0x0E23, 0x0E23}, true, 0x0E23}, {{0x0E23, 0x0F08, 0x0E23}, true, 0x0E23},
        {{0x3FFF, 0x3FFF, 0x3FFF}, false, 0},     {{0, 0xFFFF, 0xFFFFFFFF}, false, 0},
        {{0xFFFF, 0x1234, 0}, true, 0x1234},
    };
    for (const auto& c : cases) {
        uint32_t reference = 0;
        EXPECT_EQ(icd::FindReference(c.reads, reference), c.found) << std::hex << c.reads[0];
        if (c.found) {
            EXPECT_EQ(reference, c.reference) << std::hex << c.reads[0];
        }
    }
}

TEST(SignalThreads, PercentagesHaveTwoDecimalsAndThousandsSeparators) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {{75, "75.00"},        {0, "0.00"},           {100, "100.00"},
                 {1234.5, "1,234.50"}, {999.999, "1,000.00"}, {1234567.891, "1,234,567.89"},
                 {66.666, "66.67"}};
    for (const auto& c : cases) EXPECT_EQ(icd::PercentText(c.value), c.text) << c.value;
}

// Device ID reads from a list: the last one waits until the test lets it
// go (after asking the thread to stop), so the counts are known.
class TScriptedReads {
 public:
    explicit TScriptedReads(std::vector<std::string> answers) : answers_(std::move(answers)) {}
    icd::TSqWaveICD::TIdReader Reader() {
        return [this](uint8_t flag, std::string& text, std::string& error) {
            std::unique_lock lock(mutex_);
            flags_.push_back(flag);
            const size_t n = reads_++;
            if (n + 1 >= answers_.size()) {
                waiting_ = true;
                changed_.notify_all();
                changed_.wait(lock, [this] { return released_; });
            }
            const std::string& a = answers_[std::min(n, answers_.size() - 1)];
            if (a.rfind("error:", 0) == 0) {
                error = a.substr(6);
                return false;
            }
            text = a;
            return true;
        };
    }
    void WaitForLastRead() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return waiting_; });
    }
    void Release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    std::vector<uint8_t> Flags() {
        std::lock_guard lock(mutex_);
        return flags_;
    }

 private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> answers_;
    std::vector<uint8_t> flags_;
    size_t reads_ = 0;
    bool waiting_ = false;
    bool released_ = false;
};

struct TRecorded {
    std::mutex mutex;
    std::vector<std::string> outputs, boxes;
    icd::TThreadSinks Sinks() {
        return {[this](const std::string& t) {
                    std::lock_guard lock(mutex);
                    outputs.push_back(t);
                },
                [this](const std::string& t) {
                    std::lock_guard lock(mutex);
                    boxes.push_back(t);
                }};
    }
};

std::string Pic16(const char* id) { return std::string("PIC16=") + id + "\r\n"; }

TEST(SignalThreads, StoppingAfterThreeCorrectAndOneIncorrectReadEndsWith75Percent) {
    TScriptedReads reads({Pic16("0F08"), Pic16("3FFF"), Pic16("0F08"), Pic16("0F08"), Pic16("1234"),
                          Pic16("0F08"), Pic16("0F08")});
    TRecorded out;
    icd::TSqWaveICD thread(out.Sinks(), 1, reads.Reader());
    reads.WaitForLastRead();
    thread.Terminate();
    reads.Release();
    thread.WaitFor();
    EXPECT_TRUE(thread.Finished());
    EXPECT_EQ(thread.Correct(), 3u);
    EXPECT_EQ(thread.Incorrect(), 1u);
    ASSERT_FALSE(out.outputs.empty());
    EXPECT_EQ(out.outputs.front(),
              "Now generating a signal on B6 and B7.\nClick on the same button again to stop\n");
    EXPECT_EQ(out.outputs[1],
              "Now generating a signal on B6 and B7.\nClick on the same button again to stop\n"
              "Device ID: 00000F08 Correct count: 0 Incorrect count: 0");
    EXPECT_EQ(out.outputs.back(),
              "Now generating a signal on B6 and B7.\nClick on the same button again to stop\n"
              "Device ID: 00000F08 Correct count: 3 Incorrect count: 1 Percentage correct: 75.00");
    EXPECT_TRUE(out.boxes.empty());
    EXPECT_EQ(reads.Flags(), std::vector<uint8_t>(7, 0x02)) << "PIC16 is bit 1";
}

TEST(SignalThreads, WithoutAValidIdCountingIsDisabledAndThePic18KeyIsRead) {
    // The text holds no PIC16 key: the PIC18 one is read.
    TScriptedReads reads({"PIC18=3FFF\r\n", "PIC18=3FFF\r\n", "PIC18=3FFF\r\n", "PIC18=1234\r\n"});
    TRecorded out;
    icd::TSqWaveICD thread(out.Sinks(), 2, reads.Reader());
    reads.WaitForLastRead();
    thread.Terminate();
    reads.Release();
    thread.WaitFor();
    EXPECT_FALSE(thread.HasReference());
    ASSERT_GE(out.outputs.size(), 3u);
    EXPECT_NE(
        out.outputs[1].find("\nCorrect result counting is disabled due to an incorrect device ID"),
        std::string::npos)
        << out.outputs[1];
    EXPECT_EQ(out.outputs.back().substr(out.outputs.back().rfind('\n') + 1),
              "A valid device ID could not be found");
    EXPECT_EQ(reads.Flags().front(), 0x04) << "PIC18 is bit 2";
}

TEST(SignalThreads, AFailingReadShowsItsErrorAndEndsTheThread) {
    for (size_t failing : {1u, 4u}) {
        std::vector<std::string> answers(failing, Pic16("0E23"));
        answers.push_back("error:No target found");
        answers.push_back(Pic16("0E23"));  // never read
        TScriptedReads reads(answers);
        reads.Release();
        TRecorded out;
        icd::TSqWaveICD thread(out.Sinks(), 1, reads.Reader());
        thread.WaitFor();
        EXPECT_EQ(out.boxes, std::vector<std::string>{"No target found"}) << failing;
        EXPECT_EQ(reads.Flags().size(), failing + 1) << "no read after the failure";
        const std::string last = failing < 3 ? "A valid device ID could not be found"
                                             : "Device ID: 00000E23 Correct count: 1 Incorrect "
                                               "count: 0 Percentage correct: 100.00";
        EXPECT_EQ(out.outputs.back(), "No target found\n" + last) << failing;
    }
}

// What the work throws, of whatever kind, is told as the thread's own
// errors are and ends the thread, never the program: no event dispatch is
// there to catch it.
TEST(SignalThreads, AnExceptionInTheWorkIsToldAndEndsOnlyTheThread) {
    const struct {
        const char* what;
        void (*raise)();
        const char* text;
    } cases[] = {
        {"a standard exception", [] { throw std::runtime_error("The driver went away"); },
         "The driver went away"},
        {"one of no standard kind", [] { throw 42; },
         "The command was stopped by an error of an unknown kind."},
    };
    for (const auto& c : cases) {
        TRecorded out;
        icd::TSqWaveICD thread(out.Sinks(), 1, [&c](uint8_t, std::string&, std::string&) -> bool {
            c.raise();
            return true;
        });
        thread.WaitFor();
        EXPECT_TRUE(thread.Finished()) << c.what;
        EXPECT_EQ(out.boxes, std::vector<std::string>{c.text}) << c.what;
        ASSERT_FALSE(out.outputs.empty()) << c.what;
        EXPECT_EQ(out.outputs.back(), c.text) << c.what;
    }
}

class SquareWaveOnTheStub : public icdtest::TStubBase {};

TEST_F(SquareWaveOnTheStub, TheVoltageGoesOnAndOffUntilStoppedAndAFailureEndsIt) {
    TRecorded out;
    {
        icd::TSqWaveMCLR thread(out.Sinks());
        // Two rounds of the wave.
        for (;;) {
            std::lock_guard lock(out.mutex);
            if (out.outputs.size() >= 3) break;
        }
        thread.Terminate();
        thread.WaitFor();
    }
    const std::string message =
        "Now generating a 13v square wave on MCLR.\nClick on the same button again to stop";
    ASSERT_GE(out.outputs.size(), 3u);
    EXPECT_EQ(out.outputs.front(), message);
    EXPECT_EQ(out.outputs[1], message);
    EXPECT_EQ(out.outputs.back(), "Operation complete");
    EXPECT_TRUE(out.boxes.empty());
    const std::string calls = usb_->CallsOf("DBG_SET_PROGRAMMING_VOLTAGE");
    EXPECT_EQ(calls.substr(0, 8), "1\n0\n1\n0\n");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), '\n') % 2, 0) << "on and off in pairs";

    usb_->fail("DBG_SET_PROGRAMMING_VOLTAGE", "Vpp is shorted");
    TRecorded failed;
    icd::TSqWaveMCLR thread(failed.Sinks());
    thread.WaitFor();
    EXPECT_EQ(failed.boxes, std::vector<std::string>{"Vpp is shorted"});
    EXPECT_EQ(failed.outputs, (std::vector<std::string>{message, "Vpp is shorted"}));
}

}  // namespace
