// The serial build's port holder as a line on the far end sees it: the
// ICD's reset pulse, which closes and reopens the port before pulsing DTR,
// and the unload that lets the port go, both put into the shared frame in
// place of the common steps.
#include "icddriver/serial/comholder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "icddriver/link/applicationinfo.h"
#include "icddriver/link/comdeviceu.h"
#include "platform/clock.h"

namespace {

// A line that writes down, with the time, every call it takes.
class TRecordingLine final : public comport::TSerialLine {
 public:
    // Logs open on construction and close on destruction, so the holder closing and reopening its
    // line shows up as a line object being destroyed and made.
    explicit TRecordingLine(std::vector<std::string>& log) : log_(log) { Note("open"); }
    ~TRecordingLine() override { Note("close"); }
    TRecordingLine(const TRecordingLine&) = delete;
    TRecordingLine& operator=(const TRecordingLine&) = delete;

    bool SetQueues(int, int) override { return true; }
    bool SetupLine(int baud) override { return Note("setup " + std::to_string(baud)); }
    bool GetTimeouts() override { return true; }
    bool SetReadsReturnAtOnce() override { return true; }
    bool ChangeBaudRate(int baud) override { return Note("baud " + std::to_string(baud)); }
    int Read(std::span<uint8_t>) override { return 0; }
    int Write(std::span<const uint8_t> bytes) override { return static_cast<int>(bytes.size()); }
    bool PurgeRx() override { return Note("purge rx"); }
    bool PurgeTx() override { return Note("purge tx"); }
    bool SetDtr(bool on) override { return Note(on ? "dtr on" : "dtr off"); }
    bool SetRts(bool on) override { return Note(on ? "rts on" : "rts off"); }
    bool GetCts(bool& cts) override {
        cts = false;
        return true;
    }

 private:
    // Stamps each entry with the installed clock's milliseconds and returns true, so every
    // override can return it as success.
    bool Note(const std::string& what) {
        log_.push_back(std::to_string(platform::Clock().NowMs()) + " " + what);
        return true;
    }
    std::vector<std::string>& log_;
};

class TRecordingSystem final : public comport::TSerialSystem {
 public:
    std::unique_ptr<comport::TSerialLine> Open(const std::string& name) override {
        // Only the device name for port 4 opens; any other name yields nullptr.
        if (name != "\\\\.\\COM4") return nullptr;
        return std::make_unique<TRecordingLine>(log);
    }
    std::vector<std::string> log;
};

class ComHolderTest : public ::testing::Test {
 protected:
    // Routes comdeviceu's reset and shutdown hooks to comholder and opens port 4 at 115200. The
    // log is cleared last, so each test sees only its own calls.
    void SetUp() override {
        comdeviceu::InitComDevice();
        applicationinfo::ApplicationInfo().SetIdleCallback([] {});
        comport::SetSerialSystem(&system_);
        comdeviceu::SetResetPulse(comholder::PulseIcdReset);
        comdeviceu::SetPortShutdown(comholder::ShutdownIcdPort);
        auto port = std::make_unique<comport::TComPort>();
        port->SetPortNumber(4);
        port->SetBaudRate(115200);
        port->SetActive(true);
        comdeviceu::SetIcdPort(std::move(port));
        system_.log.clear();
    }
    void TearDown() override {
        comdeviceu::InitComDevice();
        comdeviceu::FreeIcdPort();
        comport::SetSerialSystem(nullptr);
        // Port 4 is unmarked here, so a mark left by a test does not reach the next one.
        comport::PortTracker().Unmark(4);
        applicationinfo::FreeApplicationInfo();
    }

    // The clock is declared before the scope that installs it, so it exists when scoped_ is built
    // and is destroyed after it.
    platform::TVirtualClock clock_;
    platform::TScopedClock scoped_{clock_};
    TRecordingSystem system_;
};

TEST_F(ComHolderTest, TheResetPulseReopensThePortAtNineteenThousandTwoHundredBaud) {
    clock_.Advance(1000);
    comdeviceu::PulseIcdReset();
    // At 1000 ms come purges, the switch to 19200, purges again, then a close and a reopen at
    // 19200 with DTR raised. DTR drops at 1100 and comes back at 1200 after an RX purge.
    const std::vector<std::string> expected = {
        "1000 purge tx", "1000 purge rx", "1000 baud 19200", "1000 purge tx",
        "1000 purge rx", "1000 close",    "1000 open",       "1000 setup 19200",
        "1000 dtr on",   "1100 dtr off",  "1200 purge rx",   "1200 dtr on",
    };
    EXPECT_EQ(system_.log, expected);
    auto* port = comholder::ComIcdPort();
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(port->Active());
    EXPECT_EQ(port->BaudRate(), 19200);
    EXPECT_TRUE(comport::PortTracker().IsMarked(4)) << "the port is still ours";
}

TEST_F(ComHolderTest, TheUnloadClosesThePortBeforeItIsFreed) {
    clock_.Advance(1000);
    comdeviceu::ShutdownComDevice();
    EXPECT_EQ(system_.log, std::vector<std::string>{"1000 close"});
    EXPECT_EQ(comdeviceu::IcdPort(), nullptr);
    EXPECT_FALSE(comport::PortTracker().IsMarked(4));
    // 200 ms pass in total around the freeing, and only one close is logged.
    EXPECT_EQ(clock_.NowMs(), 1200) << "the line settles before and after the port is freed";
    // Without a port there is nothing to close and nothing to reset.
    comdeviceu::ShutdownComDevice();
    comdeviceu::PulseIcdReset();
    EXPECT_EQ(system_.log.size(), 1u);
}

}  // namespace
