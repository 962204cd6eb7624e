// The communication test (DBG_TEST_COMM) and the low-level command processor
// (DBG_SEND_LL_COMMAND) in both driver builds, loaded as the hosts load
// them: the simulated ICD behind the USB-serial stand-in, or on COM1 of the
// serial-lines stand-in. The tests run on the stand-ins' virtual clock; the
// ICD is made silent, or its line made to fail at one speed, through the
// stand-ins.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/pump/qelpump.h"
#include "standins/ftd2xx/ftd2xx_control.h"
#include "standins/serial/seriallines_control.h"
#include "tests/icddriver/exports/driverlib.h"
#include "tests/support/tempdir.h"

namespace {

using drivertest::Text;
using drivertest::TShort;

const std::string kBase = QEL_TEST_BASE;
const std::string kNotConnected = "No communication has been established";

enum class TBuild { Usb, Serial };

std::string BuildName(const ::testing::TestParamInfo<TBuild>& info) {
    return info.param == TBuild::Usb ? "Usb" : "Serial";
}

struct TReport {
    uint8_t ok = 0;
    std::string text;
};

class CommDiag : public ::testing::TestWithParam<TBuild> {
 protected:
    void SetUp() override {
        qel_pump_register(nullptr);
        // What is tested is not the time the driver waits: the process runs on
        // a virtual clock, and its delays and timeouts cost nothing.
        env("QEL_SIMICD_CLOCK", "virtual");
        env("QEL_SIMICD_STATE", "");
        env("QEL_SIMICD_TARGET", "PIC16F877A");
        env("QEL_SIMICD_BAUD_FAULT", "");
        env("QEL_SERIAL_LINES", kBase + "/standins/seriallines.so");
        lines_.TryLoad(kBase + "/standins/seriallines.so");
        if (usb()) {
            env("QEL_FTD2XX", kBase + "/standins/libftd2xx.so");
            env("QEL_FTD2XX_DESCRIPTION", "ZUV Umbo40");
            env("QEL_SERIAL_PORTS", "");
            usb_.TryLoad(kBase + "/standins/libftd2xx.so");
            settings_ = "[VED-IDO]\r\nPORT=Umbo40\r\nBAUD_RATE=250000\r\n";
            driverFile_ = kBase + "/debuggers/ZUVUSB/zuvusb.so";
        } else {
            env("QEL_FTD2XX", (dir_ / "none.so").string());
            env("QEL_SERIAL_PORTS", "1=icd,3=loopback");
            settings_ = "[ZER-IZIVUR]\r\nPORT=Com1\r\nBAUD_RATE=57600\r\n";
            driverFile_ = kBase + "/debuggers/ZUVICD/zuvicd.so";
        }
        Restart();
    }
    void TearDown() override { driver_.reset(); }

    bool usb() const { return GetParam() == TBuild::Usb; }
    // The port the settings name: the first USB device, or COM1.
    int32_t IcdPortNumber() const { return usb() ? 0 : 1; }
    void env(const char* name, const std::string& value) {
        env_.push_back(std::make_unique<qeltest::ScopedEnv>(name, value));
    }
    // The stand-in of the build starts again from the environment.
    void Restart() {
        if (usb())
            usb_.Function<decltype(&qel_ftd2xx_reset)>("qel_ftd2xx_reset")();
        else
            lines_.Function<decltype(&qel_serial_reset)>("qel_serial_reset")();
    }
    // The ICD stops answering while its port stays.
    void SilenceIcd() {
        if (usb())
            usb_.Function<decltype(&qel_ftd2xx_silence)>("qel_ftd2xx_silence")(1);
        else
            ASSERT_EQ(lines_.Function<decltype(&qel_serial_mute)>("qel_serial_mute")(1, 1000), 1);
    }
    // The bytes the host sent the simulated ICD behind the USB stand-in.
    std::vector<uint8_t> UsbSent() {
        auto transcript = usb_.Function<decltype(&qel_ftd2xx_transcript)>("qel_ftd2xx_transcript");
        std::vector<qel_ftd2xx_wire_byte> wire(static_cast<size_t>(transcript(0, nullptr, 0)));
        transcript(0, wire.data(), static_cast<int>(wire.size()));
        std::vector<uint8_t> sent;
        for (const auto& b : wire)
            if (b.toIcd) sent.push_back(b.value);
        return sent;
    }
    bool SerialHeld(int port) {
        return lines_.Function<decltype(&qel_serial_is_open)>("qel_serial_is_open")(port) == 1;
    }

    void Connect() { ASSERT_EQ(Establish(), "") << "the connection failed"; }
    // The driver library, loaded as a host loads it.
    void Load() {
        driver_ = std::make_unique<drivertest::TDriver>(driverFile_);
        d_ = driver_.get();
    }
    // The connection's error text ("" when it was made).
    std::string Establish() {
        Load();
        EXPECT_EQ(d_->DBG_SET_DIRECTORY_(), 1);
        qeltest::WriteText(dir_ / "qel.ini", settings_);
        TShort ini((dir_ / "qel.ini").string());
        TShortString err = {};
        return d_->DBG_ESTABLISH_COMMUNICATION_(ini.buf, err, 255) == 1 ? "" : Text(err);
    }
    int Unplug(int port, int baud) {
        return lines_.Function<decltype(&qel_serial_unplug)>("qel_serial_unplug")(port, baud);
    }
    TReport TestComm(int32_t port, int32_t maxLen = 255) {
        TShortString report = {};
        TReport r;
        r.ok = d_->DBG_TEST_COMM_(port, report, maxLen);
        r.text = Text(report);
        return r;
    }
    // What DBG_TEST_ICD says: "" when it passes.
    std::string IcdTest() {
        TShortString err = {};
        return d_->DBG_TEST_ICD_(err, 255) ? "" : Text(err) + " ";
    }

    qeltest::TempDir dir_;
    std::vector<std::unique_ptr<qeltest::ScopedEnv>> env_;
    platform::TDynamicLibrary lines_;
    platform::TDynamicLibrary usb_;
    std::string settings_;
    std::string driverFile_;
    std::unique_ptr<drivertest::TDriver> driver_;
    drivertest::TDriver* d_ = nullptr;
};

const std::string kAllOk =
    "Port result: ok\r\nReset result: ok\r\nPacket result: ok\r\nBaud result: ok for all "
    "rates\r\n";

}  // namespace

TEST_P(CommDiag, AWorkingIcdPassesEveryTestAndKeepsTheTestedPort) {
    Connect();
    const TReport r = TestComm(IcdPortNumber());
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.text, kAllOk);
    EXPECT_EQ(IcdTest(), "");
}

// -1 is the driver's own port; the report is cut to the caller's room, and
// the driver goes on working.
TEST_P(CommDiag, TheCurrentPortIsTestedAndTheReportCutToMaxLen) {
    Connect();
    const TReport r = TestComm(-1, 20);
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.text, kAllOk.substr(0, 20));
    EXPECT_EQ(IcdTest(), "");
}

// The timeouts of a silent ICD pass on the virtual clock, in no real time
// to speak of: the driver and the stand-in wait on the process's clock.
TEST_P(CommDiag, ASilentIcdBehindAWorkingPortFailsEveryTestButThePortTest) {
    Connect();
    SilenceIcd();
    const auto realStart = std::chrono::steady_clock::now();
    const int64_t clockStart = platform::Clock().NowMs();
    const TReport r = TestComm(IcdPortNumber());
    const int64_t waitedMs = platform::Clock().NowMs() - clockStart;
    const auto realMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - realStart)
                            .count();
    EXPECT_NE(qel_clock_current(), nullptr) << "QEL_SIMICD_CLOCK=virtual installed no clock";
    EXPECT_GE(waitedMs, 1000) << "the driver's timeouts took no time on the process's clock";
    EXPECT_LT(realMs, waitedMs / 2)
        << "the timeouts of " << waitedMs << " ms took " << realMs << " ms of real time";
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.text,
              "Port result: ok\r\n"
              "Reset result: No response from the device.\r\n"
              "Packet result: No Acknowledgment\r\n"
              "Baud result: COMM test failed: No response from the device.\r\n");
}

// Connected at a speed the line holds, or not connected at all because the
// settings ask for the one it fails at: the report names that rate alone,
// though the USB build's tests open the port at it, where a muted line
// carries no answer to the first change of rate either.
TEST_P(CommDiag, AnIcdThatFailsAt250000BaudOnlyFailsThatRate) {
    const struct {
        const char* fault;
        bool connected;
    } rows[] = {{"250000:drop", true}, {"250000:mute", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.fault) + (row.connected ? ", connected" : ", not connected"));
        env("QEL_SIMICD_BAUD_FAULT", row.fault);
        Restart();
        settings_ = std::string(usb() ? "[VED-IDO]\r\nPORT=Umbo40" : "[ZER-IZIVUR]\r\nPORT=Com1") +
                    "\r\nBAUD_RATE=" + (row.connected ? "115200" : "250000") + "\r\n";
        if (row.connected)
            Connect();
        else
            ASSERT_NE(Establish(), "") << "no connection at 250000";
        const TReport r = TestComm(IcdPortNumber());
        EXPECT_EQ(r.ok, 1);
        EXPECT_EQ(r.text,
                  "Port result: ok\r\nReset result: ok\r\nPacket result: ok\r\n"
                  "Baud result: Baud rates that failed: 250000\r\n");
    }
}

// The port under test is missing, so the driver's own port is put back
// (and must still be there: the tests free every port they open).
TEST_P(CommDiag, AMissingPortFailsEveryTestAndTheDriversPortComesBack) {
    Connect();
    const TReport r = TestComm(5);
    EXPECT_EQ(r.ok, 1);
    const std::string port = r.text.substr(0, r.text.find("\r\n"));
    if (usb())
        EXPECT_EQ(
            port.rfind("Port result: Could not open com port: 5 Could not open the USB port. ", 0),
            0u)
            << port;
    else
        EXPECT_EQ(port, "Port result: Port number: 5 is not avalible");
    EXPECT_EQ(r.text.find("ok"), std::string::npos) << r.text;
    EXPECT_EQ(IcdTest(), "");
}

// The driver's own port comes back to an ICD that no longer answers: the
// report holds the lines so far and the exception that stopped it (cut to
// 255 characters, which the USB build's longer lines reach), and the driver
// is left without a port rather than with a freed one.
TEST_P(CommDiag, AnExceptionEndsTheReportWithItsClassName) {
    Connect();
    SilenceIcd();
    const TReport r = TestComm(5);
    EXPECT_EQ(r.ok, 0);
    const std::string open =
        usb() ? "Could not open the USB port. Device Not Found." : "Invalid com port number: 5";
    const std::string report =
        "Port result: " +
        (usb() ? "Could not open com port: 5 " + open : "Port number: 5 is not avalible") +
        "\r\nReset result: " + open + "\r\nPacket result: " + open +
        "\r\nBaud result: " + (usb() ? "COMM test failed: No response from the device." : open) +
        "\r\nInterrupted by exception: EICDZUVNoRsp";
    EXPECT_EQ(r.text, report.substr(0, 255));
    EXPECT_EQ(IcdTest(), kNotConnected + " ");
}

// The ICD would not connect (silent, or another device on its port): the
// tests open the port themselves, the one asked for or the one the settings
// name, and leave no port behind.
TEST_P(CommDiag, WithoutAConnectionTheTestsOpenThePortThemselvesAndFreeIt) {
    const std::string silent =
        "Port result: ok\r\n"
        "Reset result: No response from the device.\r\n"
        "Packet result: No Acknowledgment\r\n"
        "Baud result: COMM test failed: No response from the device.\r\n";
    // The serial build's foreign device greets with a packet of its own.
    const std::string foreign =
        usb() ? silent
              : "Port result: ok\r\n"
                "Reset result: Bad response from the ICD.\r\n"
                "Packet result: No Acknowledgment\r\n"
                "Baud result: COMM test failed: Bad response from the ICD.\r\n";
    const std::string silentRefusal =
        usb() ? "No response from icd" : "No response from icd, check connection and power to icd";
    const struct {
        const char* what;
        bool foreign;
        int32_t port;  // 0: the settings' own
        std::string connection;
        const std::string& report;
    } rows[] = {
        {"a silent ICD, port -1", false, -1, silentRefusal, silent},
        {"a silent ICD, its number", false, 0, silentRefusal, silent},
        {"a foreign device, port -1", true, -1,
         usb() ? "No response from icd" : "No response from icd, The firmware loaded is wrong ",
         foreign},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        int port = IcdPortNumber();
        if (row.foreign && usb()) {
            // Another of the maker's devices, with no ICD behind it.
            Restart();
            port = usb_.Function<decltype(&qel_ftd2xx_add_device)>("qel_ftd2xx_add_device")(
                0x0403, 0xF9D0, "ZUV Umbo", "X1");
            settings_ = "[VED-IDO]\r\nPORT=ZUV Umbo" + std::to_string(port) + "\r\n";
        } else if (row.foreign) {
            env("QEL_SERIAL_PORTS", "1=icd,4=foreign");
            Restart();
            port = 4;
            settings_ = "[ZER-IZIVUR]\r\nPORT=Com4\r\n";
        } else {
            Restart();
            SilenceIcd();
        }
        EXPECT_EQ(Establish(), row.connection);
        const TReport r = TestComm(row.port == 0 ? port : row.port);
        EXPECT_EQ(r.ok, 1);
        EXPECT_EQ(r.text, row.report);
        EXPECT_EQ(IcdTest(), kNotConnected + " ");
        if (!usb()) {
            EXPECT_FALSE(SerialHeld(port));
        }
    }
}

// Settings that name no port (or no settings, before any connection): the
// tests of the driver's own port say so, right after the attempt that
// failed as after a disconnection, and open no other port in its place
// (the first USB device, COM1, or the port of a digit in the name).
TEST_P(CommDiag, SettingsThatNameNoPortAreNoPortToTest) {
    const std::string none = "COMM port does not exist";
    const std::vector<const char*> ports =
        usb() ? std::vector<const char*>{nullptr, "COM13", "ZUV Umbo40x", "ZUV Umbo40-3", ""}
              : std::vector<const char*>{nullptr, "COM-3", "COMx3", ""};
    for (const char* port : ports)
        for (const bool disconnect : {false, true}) {
            if (port == nullptr && disconnect) continue;
            SCOPED_TRACE(std::string(port ? port : "no settings") +
                         (disconnect ? ", disconnected" : ", right after the attempt"));
            Restart();
            if (port == nullptr) {
                Load();
            } else {
                settings_ =
                    std::string(usb() ? "[VED-IDO]" : "[ZER-IZIVUR]") + "\r\nPORT=" + port + "\r\n";
                EXPECT_EQ(Establish(), none);
                TShortString err = {};
                if (disconnect) {
                    ASSERT_EQ(d_->DBG_DISCONNECT_(err, 255), 1) << Text(err);
                }
            }
            const TReport r = TestComm(-1);
            EXPECT_EQ(r.ok, 1);
            EXPECT_EQ(r.text, "Port result: " + none + "\r\nReset result: " + none +
                                  "\r\nPacket result: " + none + "\r\nBaud result: " + none +
                                  "\r\n");
            if (port == nullptr || disconnect) {
                EXPECT_EQ(IcdTest(), kNotConnected + " ");
            }
            if (usb()) {
                EXPECT_TRUE(UsbSent().empty()) << "a device was spoken to";
            }
            driver_.reset();
        }
}

// A serial port that fails under the tests: the report keeps its lines and
// says what failed, and the driver keeps its own port, which works again
// once the device is back. A second port failing in use (the loop-back plug
// on COM3 pulled out at its reset pulse) leaves the driver's own port
// working at once.
TEST_P(CommDiag, ASerialPortErrorEndsTheReportAndTheDriverKeepsItsPort) {
    if (usb()) GTEST_SKIP() << "only a serial port raises its own errors";
    const struct {
        const char* what;
        int pulled;        // the port whose device is pulled out
        int unplugAtBaud;  // 0: before the tests; -1: at its reset pulse
        int32_t port;
        std::string report;
    } rows[] = {
        {"while the baud test restarts the ICD", 1, 250000, 1,
         "Port result: ok\r\nReset result: ok\r\nPacket result: ok\r\n"
         "Interrupted by exception: Could not purge buffers"},
        {"while the driver's port is put back", 1, 0, 5,
         "Port result: Port number: 5 is not avalible\r\n"
         "Reset result: Invalid com port number: 5\r\n"
         "Packet result: Invalid com port number: 5\r\n"
         "Baud result: Invalid com port number: 5\r\n"
         "Interrupted by exception: Could not open device: \\\\.\\COM1"},
        {"while a second port is reset", 3, -1, 3,
         "Port result: ok\r\nInterrupted by exception: Error changing DTR"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Restart();
        Connect();
        if (row.unplugAtBaud < 0)
            ASSERT_EQ(lines_.Function<decltype(&qel_serial_unplug_at_reset)>(
                          "qel_serial_unplug_at_reset")(row.pulled),
                      1);
        else
            ASSERT_EQ(Unplug(row.pulled, row.unplugAtBaud), 1);
        const TReport r = TestComm(row.port);
        EXPECT_EQ(r.ok, 0);
        EXPECT_EQ(r.text, row.report);
        if (row.pulled != 1) {
            EXPECT_EQ(IcdTest(), "") << "the driver's own port is back";
        } else {
            EXPECT_NE(IcdTest(), kNotConnected + " ");
        }
        ASSERT_EQ(Unplug(row.pulled, -1), 1);
        EXPECT_EQ(TestComm(-1).text, kAllOk);
        EXPECT_EQ(IcdTest(), "") << "the tested port stays the driver's";
    }
}

TEST_P(CommDiag, TheLowLevelCommandsWorkTheDriversPort) {
    Connect();
    struct Row {
        const char* what;
        int32_t command;
        std::string params;
        uint8_t ok;
        std::string result;  // what Result holds afterwards ("-": left alone)
        std::string error;   // ErrBuf afterwards
        std::function<void()> then = {};
    };
    auto icdTest = [&](const std::string& expected) {
        return [this, expected] { EXPECT_EQ(IcdTest(), expected); };
    };
    const std::string none = "-";
    std::vector<Row> rows = {
        {"0x85 is an exchange", 0x85, "\x10", 1, "\x06", "",
         [&] {
             if (!usb()) return;
             const auto sent = UsbSent();
             ASSERT_GE(sent.size(), 4u);
             EXPECT_EQ(std::vector<uint8_t>(sent.end() - 4, sent.end()),
                       (std::vector<uint8_t>{0x04, 0x01, 0x10, 0x11}));
         }},
        {"8 reads the reply's first three bytes", 8, "TimeOut=100\n\rMaxChars=3", 1, "\x04\x04\x90",
         ""},
        {"7 reads the rest and acknowledges", 7, "TimeOut=100", 1, "\x02\x05\x25\xB6", "",
         [&] {
             if (usb()) {
                 EXPECT_EQ(UsbSent().back(), 0x06);
             }
         }},
        {"9 acknowledges", 9, "", 1, none, ""},
        {"10 purges", 10, "", 1, none, ""},
        {"5 needs a command code", 5, "", 0, none, "Internal error"},
        {"6 needs a command code", 6, "", 0, none, "Internal error"},
        {"an unknown sub-command", 11, "", 0, none, ""},
        {"0 lends the port to the host", 0, "", 1, none, "", icdTest(kNotConnected + " ")},
    };
    if (usb()) {
        rows.push_back({"2 only reads its parameters", 2, "Port=3\n\rBaud=19200", 1, none, "",
                        icdTest(kNotConnected + " ")});
    } else {
        rows.push_back({"2 opens the line named", 2, "Port=3\n\rBaud=19200", 1, none, "",
                        [&] { EXPECT_TRUE(SerialHeld(3)); }});
        rows.push_back({"3 closes it", 3, "Port=3\n\rBaud=19200", 1, none, "",
                        [&] { EXPECT_FALSE(SerialHeld(3)); }});
    }
    const std::vector<Row> rest = {
        {"4 without a port", 4, "", 0, none, "Cannot reset: the port was not opened"},
        {"1 takes the port back", 1, "", 1, none, "", icdTest("")},
        {"4 restarts the ICD", 4, "", 1, none, "", icdTest("")},
        {"3 closes the driver's port", 3, "", 1, none, "", icdTest(kNotConnected + " ")},
        {"1 without 0 leaves no port", 1, "", 1, none, "", icdTest(kNotConnected + " ")},
    };
    rows.insert(rows.end(), rest.begin(), rest.end());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TShort params(row.params);
        TShort result(none);
        TShortString err = {};
        EXPECT_EQ(d_->DBG_SEND_LL_COMMAND_(row.command, params.buf, result.buf, 255, err, 255),
                  row.ok);
        EXPECT_EQ(result.str(), row.result);
        EXPECT_EQ(Text(err), row.error);
        if (row.then) row.then();
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, CommDiag, ::testing::Values(TBuild::Usb, TBuild::Serial),
                         BuildName);
