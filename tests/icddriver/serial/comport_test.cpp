// The serial port: against the simulated ICD and a loop-back plug through
// the serial-line interface, and over termios on a pseudo-terminal.
#include "icddriver/serial/comport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "icddriver/link/applicationinfo.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/mccommands.h"
#include "icddriver/link/mcll.h"
#include "icddriver/link/zuvll.h"
#include "platform/clock.h"
#include "standins/simicd/simicd.h"
#include "tests/icddriver/serial/serialtestsupport.h"
#include "tests/support/tempdir.h"

namespace {

using comport::TComException;
using comport::TComPort;
using icdtransport::TBytes;
using namespace serialtest;

// Each test gets a virtual clock, fake serial devices keyed by device name, one set of failure
// switches read by every line, and a simulated ICD.
class ComPortTest : public ::testing::Test {
 protected:
    void SetUp() override {
        comdeviceu::InitComDevice();
        applicationinfo::ApplicationInfo().SetIdleCallback([] {});
        comport::SetSerialSystem(&system);
        // Clears every mark the tracker can hold, so marks from another test are not seen here.
        for (int n = 0; n < 100; ++n) comport::PortTracker().Unmark(n);
    }
    void TearDown() override {
        comdeviceu::FreeIcdPort();
        comport::SetSerialSystem(nullptr);
        applicationinfo::FreeApplicationInfo();
    }
    void AddLoop(int n) {
        // Registers a loop-back line for COM n. The device's held flag goes to the line, which is
        // how tests see whether the device is open.
        system.devices["\\\\.\\COM" + std::to_string(n)].make = [this](bool& held) {
            return std::make_unique<TLoopLine>(failures, held);
        };
    }
    TLoopLine& Loop(int n) {
        return static_cast<TLoopLine&>(*system.devices.at("\\\\.\\COM" + std::to_string(n)).line);
    }
    // Only TComException is caught; a missing throw gives a text that fails the comparison with
    // the expected message.
    static std::string Message(const std::function<void()>& fn) {
        try {
            fn();
        } catch (const TComException& e) {
            return e.what();
        }
        return "(no exception)";
    }

    platform::TVirtualClock clock;
    platform::TScopedClock scoped{clock};
    TTestSystem system;
    TFailures failures;
    simicd::TSimIcd icd;
};

TEST_F(ComPortTest, TalksToTheIcdThroughItsLines) {
    // No port number is set, so the port opens COM1, raising DTR and marking port 1.
    system.devices["\\\\.\\COM1"].make = [this](bool& held) {
        return std::make_unique<TSimLine>(icd, failures, held);
    };
    auto owned = std::make_unique<TComPort>();
    TComPort& port = *owned;
    port.SetActive(true);
    EXPECT_TRUE(port.Active());
    EXPECT_TRUE(port.Dtr());
    EXPECT_TRUE(icd.HostDtr()) << "opening raises DTR";
    EXPECT_TRUE(comport::PortTracker().IsMarked(1));
    // comdeviceu owns the port from here; the reference stays usable until TearDown frees it.
    comdeviceu::SetIcdPort(std::move(owned));
    comdeviceu::PulseIcdReset();
    comdeviceu::Delay(500);
    EXPECT_EQ(zuvll::WaitForIcdAnnouncement(), 0x90);
    zuvll::ZUVPacket request, reply;
    zuvll::BuildPacket(request, 0x10);
    zuvll::SendExpectResponse(request, 0x90, 500, reply);
    port.SetRts(true);
    EXPECT_TRUE(icd.HostRts());
    port.SetActive(false);
    EXPECT_FALSE(comport::PortTracker().IsMarked(1));
}

TEST_F(ComPortTest, CarriesMicrochipsIcdWithItsRtsHandshake) {
    // Initialisation over the Microchip personality's RTS handshake ends with just the one 0x6300
    // command and no ACK outstanding.
    icd.SetPersonality(simicd::TPersonality::MicrochipIcd);
    system.devices["\\\\.\\COM2"].make = [this](bool& held) {
        return std::make_unique<TSimLine>(icd, failures, held);
    };
    auto owned = std::make_unique<TComPort>();
    owned->SetPortNumber(2);
    owned->SetActive(true);
    comdeviceu::SetIcdPort(std::move(owned));
    mcll::ResetMcLink();
    mccommands::ResetMcAddresses();
    mccommands::McSetBaudRate(19200);
    mccommands::McInitializeIcd(500);
    EXPECT_EQ(icd.Mc().Commands(), (std::vector<uint16_t>{0x6300}));
    EXPECT_FALSE(icd.Mc().AwaitingAck());
}

TEST_F(ComPortTest, AFailedOpenNamesTheStepAndLeavesThePortClosed) {
    struct Case {
        // A member pointer picks which failure switch a case sets.
        bool TFailures::*step;
        const char* message;
    } cases[] = {
        {&TFailures::queues, "Could not set up COMM buffer"},
        {&TFailures::setup, "Could not setup COMM device"},
        {&TFailures::getTimeouts, "Could not modify timeouts"},
        {&TFailures::setTimeouts, "Could not set timeouts"},
        {&TFailures::dtr, "Error changing DTR"},
    };
    AddLoop(1);
    for (const auto& c : cases) {
        // Resetting failures makes only one step fail per case. The checks after the throw show
        // that a failed open is undone: the port is inactive and unmarked, and the device is
        // closed again.
        failures = {};
        failures.*c.step = true;
        TComPort port;
        EXPECT_EQ(Message([&] { port.SetActive(true); }), c.message);
        EXPECT_FALSE(port.Active()) << c.message;
        EXPECT_FALSE(comport::PortTracker().IsMarked(1)) << c.message;
        EXPECT_FALSE(system.devices["\\\\.\\COM1"].held) << c.message << ": the device stays open";
    }
    TComPort missing;
    missing.SetDeviceName("\\\\.\\COM9");
    // A device the system cannot open is named in the message.
    EXPECT_EQ(Message([&] { missing.SetActive(true); }), "Could not open device: \\\\.\\COM9");
    EXPECT_FALSE(missing.Active());
}

TEST_F(ComPortTest, PortNumbersSelectExistingPortsOnly) {
    AddLoop(1);
    AddLoop(3);
    TComPort port;
    port.SetPortNumber(3);
    EXPECT_EQ(port.DeviceName(), "\\\\.\\COM3");
    // Number 7 has no device, so the change is refused and the name stays COM3.
    EXPECT_EQ(Message([&] { port.SetPortNumber(7); }), "Invalid com port number: 7");
    EXPECT_EQ(port.DeviceName(), "\\\\.\\COM3");
    port.SetActive(true);
    // A second port of this process may take the port the first one holds.
    TComPort second;
    // A port held by this process still counts as available.
    EXPECT_TRUE(comport::IsComPortAvailable(3));
    second.SetPortNumber(3);
    EXPECT_EQ(second.DeviceName(), "\\\\.\\COM3");
    // An open port moves: closed on the old number, opened on the new one.
    port.SetPortNumber(1);
    EXPECT_TRUE(port.Active());
    // The move opened COM1 once and let COM3 go, and the marks followed.
    EXPECT_EQ(system.devices["\\\\.\\COM1"].opens, 1);
    EXPECT_FALSE(system.devices["\\\\.\\COM3"].held);
    EXPECT_TRUE(comport::PortTracker().IsMarked(1));
    EXPECT_FALSE(comport::PortTracker().IsMarked(3));
    EXPECT_FALSE(comport::IsComPortAvailable(7));
}

// A port freed while open lets go of its mark as well as its line: once
// someone else holds the line, the port is no longer offered.
TEST_F(ComPortTest, APortFreedWhileOpenIsNoLongerMarked) {
    AddLoop(4);
    auto port = std::make_unique<TComPort>();
    port->SetPortNumber(4);
    port->SetActive(true);
    ASSERT_TRUE(comport::PortTracker().IsMarked(4));
    port.reset();
    EXPECT_FALSE(comport::PortTracker().IsMarked(4));
    // held stands for another party holding the line, which the availability check sees.
    system.devices["\\\\.\\COM4"].held = true;
    EXPECT_FALSE(comport::IsComPortAvailable(4));
}

TEST_F(ComPortTest, PortNumberIsTheNumberAfterCom) {
    struct Case {
        const char* name;
        int number;
    } cases[] = {{"\\\\.\\COM12", 12}, {"\\\\.\\COM1", 1}, {"\\\\.\\LPT1", 0},
                 {"\\\\.\\COM", 0},    {"\\\\.\\COMx", 0}, {"/dev/ttyUSB0", 0}};
    // The number is the digits right after COM; no digits or another prefix gives 0.
    for (const auto& c : cases) {
        TComPort port;
        port.SetDeviceName(c.name);
        EXPECT_EQ(port.PortNumber(), c.number) << c.name;
    }
}

TEST_F(ComPortTest, TheTrackerKeepsPortsBelowOneHundred) {
    auto& t = comport::PortTracker();
    t.Mark(99);
    // 100 is outside the tracker's range, so marking it has no effect.
    t.Mark(100);
    EXPECT_TRUE(t.IsMarked(99));
    EXPECT_FALSE(t.IsMarked(100));
    t.Unmark(99);
    EXPECT_FALSE(t.IsMarked(99));
}

TEST_F(ComPortTest, TheReceiveRingHoldsFourThousandNinetySevenBytesAndWraps) {
    AddLoop(1);
    TComPort port;
    port.SetActive(true);
    TBytes bytes(5000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    // 5000 bytes go out on the loop. A Fill takes only as many as the ring has room for, so 903
    // stay pending in the line.
    port.WriteString(bytes);
    port.Fill();
    EXPECT_EQ(port.Count(), 4097);
    port.Fill();
    EXPECT_EQ(port.Count(), 4097) << "a full ring takes nothing more";
    EXPECT_EQ(port.ReadByte(), bytes[0]);
    port.Fill();
    EXPECT_EQ(port.Count(), 4097) << "one byte taken, one more fits";
    // Read position 4000 with 200 bytes held: byte 150 lies at ring index 52.
    port.PurgeRx();
    port.WriteString(TBytes(4000, 0xEE));
    while (port.ReadPos() < 4000) port.ReadByte();  // purging keeps the read position
    // With the ring empty, the purge keeps position 4000. The 200 new bytes fill ring indexes 4000
    // to 4096, then wrap to 0 through 102.
    port.PurgeRx();
    ASSERT_EQ(port.ReadPos(), 4000);
    TBytes next(200);
    for (size_t i = 0; i < next.size(); ++i) next[i] = static_cast<uint8_t>(i);
    port.WriteString(next);
    EXPECT_EQ(port.Available(200), 200);
    // PeekByte counts from 1: PeekByte(150) is next[149], at ring index (4000 + 149) mod 4097 =
    // 52.
    EXPECT_EQ(port.PeekByte(150), 149);
    EXPECT_EQ(port.PeekByte(200), 199) << "the last byte held can be looked at";
}

TEST_F(ComPortTest, ReadingMoreThanIsThereRaises) {
    AddLoop(1);
    TComPort port;
    port.SetActive(true);
    // ReadByte on an empty ring raises. PeekByte(n) raises when fewer than n bytes are held, and
    // otherwise looks without taking.
    EXPECT_EQ(Message([&] { port.ReadByte(); }), "No data on COM port");
    port.WriteByte(0x41);
    EXPECT_EQ(Message([&] { port.PeekByte(2); }), "The COM buffer is too small");
    EXPECT_EQ(port.PeekByte(1), 0x41);
    EXPECT_TRUE(port.HasData());
    EXPECT_EQ(port.ReadByte(), 0x41);
    EXPECT_FALSE(port.HasData());
}

TEST_F(ComPortTest, WritesFailLoudlyExceptAStringToAClosedPort) {
    AddLoop(1);
    TComPort port;
    port.WriteString(TBytes{1, 2, 3});  // closed: nothing, and no failure
    EXPECT_EQ(Message([&] { port.WriteByte(1); }), "Could not output to COM port");
    port.SetActive(true);
    // With failures.writeLimit at 2, the three-byte string fails with the device name in the
    // message, while a failing single byte keeps the generic text.
    failures.writeLimit = 2;
    EXPECT_EQ(Message([&] {
                  port.WriteString(TBytes{1, 2, 3});
              }),
              "Could not output to \\\\.\\COM1");
    failures.writeLimit = 0;
    EXPECT_EQ(Message([&] { port.WriteByte(1); }), "Could not output to COM port");
}

TEST_F(ComPortTest, ModemLinesNeedAnOpenPortAndReportFailures) {
    AddLoop(1);
    TComPort port;
    // DTR, RTS and CTS on a closed port raise the not-open text, whereas a purge on a closed port
    // raises the purge failure instead.
    EXPECT_EQ(Message([&] { port.SetDtr(true); }), "The com port is not open");
    EXPECT_EQ(Message([&] { port.SetRts(true); }), "The com port is not open");
    EXPECT_EQ(Message([&] { port.GetCts(); }), "The com port is not open");
    EXPECT_EQ(Message([&] { port.PurgeRx(); }), "Could not purge buffers");
    port.SetActive(true);
    port.SetRts(false);
    EXPECT_FALSE(port.GetCts()) << "loop-back: RTS off, CTS off";
    port.SetRts(true);
    EXPECT_TRUE(port.GetCts());
    EXPECT_TRUE(port.Rts());
    failures.rts = true;
    EXPECT_EQ(Message([&] { port.SetRts(false); }), "Error changing RTS");
    EXPECT_TRUE(port.Rts()) << "the state stays as it was";
    failures.dtr = true;
    EXPECT_EQ(Message([&] { port.SetDtr(false); }), "Error changing DTR");
    failures.cts = true;
    EXPECT_EQ(Message([&] { port.GetCts(); }), "Could not get COM port state");
    failures.purge = true;
    EXPECT_EQ(Message([&] { port.PurgeTx(); }), "Could not purge buffers");
}

TEST_F(ComPortTest, BaudRateChangesPurgeTheLineAndAreKeptWhileClosed) {
    AddLoop(1);
    TComPort port;
    // The default rate is 19200, and a rate set while closed is kept for the open.
    EXPECT_EQ(port.BaudRate(), 19200);
    port.SetBaudRate(57600);
    EXPECT_EQ(port.BaudRate(), 57600);
    port.SetActive(true);
    port.WriteString(TBytes{1, 2});
    port.Fill();
    port.WriteString(TBytes{3});
    // Changing the rate of an open port discards both the bytes already in the ring and the one
    // still pending in the loop.
    port.SetBaudRate(115200);
    EXPECT_EQ(port.Count(), 0);
    EXPECT_TRUE(Loop(1).pending.empty());
    failures.baud = true;
    // A failed change leaves the rate as it was.
    EXPECT_EQ(Message([&] { port.SetBaudRate(9600); }), "Could not change baud rate");
    EXPECT_EQ(port.BaudRate(), 115200);
}

TEST(ComDevicePath, ComPortsComeFromThePortsSectionOrTheFirstSerialDevices) {
    qeltest::TempDir dir;
    const std::string ini = (dir / "qel.ini").string();
    // The ini maps COM3 under [Ports], and lookups ignore case and the device prefix. Without an
    // entry COMn becomes /dev/ttyS(n-1), other paths pass through unchanged, and COM0 stays as
    // given.
    qeltest::WriteText(ini, "[Ports]\r\nCOM3=/dev/ttyUSB0\r\n");
    struct Case {
        const char* name;
        const char* path;
    } cases[] = {
        {"\\\\.\\COM3", "/dev/ttyUSB0"}, {"COM3", "/dev/ttyUSB0"},
        {"com3", "/dev/ttyUSB0"},        {"\\\\.\\COM1", "/dev/ttyS0"},
        {"\\\\.\\COM12", "/dev/ttyS11"}, {"/dev/pts/4", "/dev/pts/4"},
        {"\\\\.\\COM0", "\\\\.\\COM0"},
    };
    for (const auto& c : cases) EXPECT_EQ(comport::ComDevicePath(c.name, ini), c.path) << c.name;
    // An empty ini path uses the default numbering alone.
    EXPECT_EQ(comport::ComDevicePath("COM3", ""), "/dev/ttyS2");
}

// --- termios on a pseudo-terminal: the plumbing alone ---

class PtyTest : public ::testing::Test {
 protected:
    void SetUp() override {
        // No test system is installed, so the port goes through termios on the real pty.
        comport::SetSerialSystem(nullptr);
        // The master is non-blocking so Wait can poll it with read.
        master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        slave = ptsname(master);
    }
    void TearDown() override { ::close(master); }
    // Waits (briefly, in real time) for the pty to pass bytes on.
    static bool Wait(const std::function<bool()>& ready) {
        // Polls up to 2000 times with 1 ms sleeps, then checks once more, so a slow pty gets about
        // two seconds.
        for (int i = 0; i < 2000; ++i) {
            if (ready()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return ready();
    }
    int master = -1;
    std::string slave;
};

TEST_F(PtyTest, OpensWithoutModemLinesAndCarriesBytesBothWays) {
    TComPort port;
    port.SetDeviceName(slave);
    ASSERT_NO_THROW(port.SetActive(true)) << "a pty has no DTR; opening must not fail for it";
    EXPECT_NO_THROW(port.SetRts(true));
    EXPECT_FALSE(port.GetCts());
    port.SetBaudRate(115200);
    // Both rate changes, including 250000, must go through on a pty.
    port.SetBaudRate(250000);
    port.WriteString(TBytes{'h', 'i'});
    port.WriteByte('!');
    std::string got;
    ASSERT_TRUE(Wait([&] {
        char buf[16];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<size_t>(n));
        return got.size() >= 3;
    }));
    EXPECT_EQ(got, "hi!") << "raw: no translation of the bytes";
    // In cooked mode a terminal could alter or swallow 0x04, CR, LF, 0x00 or 0xFF, so each must
    // come back byte for byte.
    const uint8_t reply[] = {0x04, 0x0D, 0x0A, 0x00, 0xFF};
    ASSERT_EQ(::write(master, reply, sizeof reply), static_cast<ssize_t>(sizeof reply));
    ASSERT_TRUE(Wait([&] { return port.Available(5) >= 5; }));
    for (uint8_t b : reply) EXPECT_EQ(port.ReadByte(), b);
    port.PurgeRx();
    port.PurgeTx();
}

TEST_F(PtyTest, ADeviceHeldOpenOrNoTerminalIsRefused) {
    TComPort first;
    first.SetDeviceName(slave);
    first.SetActive(true);
    TComPort second;
    second.SetDeviceName(slave);
    // A second open of a device the first port holds is refused, with the device named in the
    // message.
    try {
        second.SetActive(true);
        FAIL() << "opened twice";
    } catch (const TComException& e) {
        EXPECT_EQ(std::string(e.what()), "Could not open device: " + slave);
    }
    first.SetActive(false);
    EXPECT_NO_THROW(second.SetActive(true)) << "free again once closed";
    TComPort notATerminal;
    notATerminal.SetDeviceName("/dev/null");
    // /dev/null is no terminal, so the open is refused.
    EXPECT_THROW(notATerminal.SetActive(true), TComException);
}

}  // namespace
