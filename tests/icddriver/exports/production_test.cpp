// The production test of an ICD through DBG_TEST_PRODUCTION in both driver
// builds, loaded as the hosts load them: the simulated ICD (behind the
// USB-serial stand-in or on COM1 of the serial-lines stand-in) and the test
// fixture on a COM port of its own, whose number QEL.INI beside the host
// keeps. Each build follows its own rules: the fixture's default port, the
// waits, the message of a failed pin test and the current limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/pump/qelpump.h"
#include "platform/userdirs.h"
#include "standins/ftd2xx/ftd2xx_control.h"
#include "standins/serial/seriallines_control.h"
#include "tests/icddriver/exports/driverlib.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using drivertest::Text;
using drivertest::TShort;

const std::string kBase = QEL_TEST_BASE;

enum class TBuild { Usb, Serial };

std::string BuildName(const ::testing::TestParamInfo<TBuild>& info) {
    return info.param == TBuild::Usb ? "Usb" : "Serial";
}

struct TStep {
    uint8_t ok = 0;
    std::string text, error;
    uint8_t current = 0, analog0 = 0, analog1 = 0;
};

class Production : public ::testing::TestWithParam<TBuild> {
 protected:
    void SetUp() override {
        qel_pump_register(nullptr);
        fs::remove(HostIni());
        // What is tested is not the time the driver waits: the process runs on
        // a virtual clock, and its delays and timeouts cost nothing.
        env("QEL_SIMICD_CLOCK", "virtual");
        env("QEL_SIMICD_STATE", "");
        env("QEL_SIMICD_TARGET", "PIC16F877A");
        env("QEL_SERIAL_LINES", kBase + "/standins/seriallines.so");
        lines_.TryLoad(kBase + "/standins/seriallines.so");
        if (usb()) {
            env("QEL_FTD2XX", kBase + "/standins/libftd2xx.so");
            env("QEL_FTD2XX_DESCRIPTION", "ZUV Umbo40");
            usb_.TryLoad(kBase + "/standins/libftd2xx.so");
            usb_.Function<decltype(&qel_ftd2xx_reset)>("qel_ftd2xx_reset")();
            settings_ = "[VED-IDO]\r\nPORT=Umbo40\r\nBAUD_RATE=250000\r\n";
            driverFile_ = kBase + "/debuggers/ZUVUSB/zuvusb.so";
        } else {
            env("QEL_FTD2XX", (dir_ / "none.so").string());
            settings_ = "[ZER-IZIVUR]\r\nPORT=Com1\r\nBAUD_RATE=57600\r\n";
            driverFile_ = kBase + "/debuggers/ZUVICD/zuvicd.so";
        }
        // Each build's own default fixture port.
        Fixture(DefaultPort());
    }
    void TearDown() override {
        driver_.reset();
        fs::remove(HostIni());
    }

    bool usb() const { return GetParam() == TBuild::Usb; }
    int DefaultPort() const { return usb() ? 1 : 2; }
    void env(const char* name, const std::string& value) {
        env_.push_back(std::make_unique<qeltest::ScopedEnv>(name, value));
    }
    static fs::path HostIni() {
        return fs::path(platform::ExecutablePath()).parent_path() / "QEL.INI";
    }
    template <typename F>
    F Lines(const char* name) {
        return lines_.Function<F>(name);
    }
    // The fixture sits on port n from now on (a fresh serial-lines stand-in).
    void Fixture(int n, const std::string& kind = "fixture", const std::string& icd = "icd") {
        fixturePort_ = n;
        std::string ports = usb() ? "" : "1=" + icd + ",";
        ports += std::to_string(n) + "=" + kind;
        env("QEL_SERIAL_PORTS", ports);
        Lines<decltype(&qel_serial_reset)>("qel_serial_reset")();
    }
    // The production programmer in place of the ICD (in the USB build the
    // stand-in's device presents itself as one), its fixture on port n.
    void Programmer(int n) {
        if (usb()) {
            env("QEL_FTD2XX_DESCRIPTION", "ZUV VORKA");
            usb_.Function<decltype(&qel_ftd2xx_reset)>("qel_ftd2xx_reset")();
            settings_ = "[VED-IDO]\r\nPORT=ZUV VORKA\r\nBAUD_RATE=250000\r\n";
        }
        Fixture(n, "vorka-fixture", "vorka");
    }
    void Script(const std::string& script) {
        ASSERT_EQ(Lines<decltype(&qel_serial_fixture_script)>("qel_serial_fixture_script")(
                      fixturePort_, script.c_str()),
                  1);
    }
    std::vector<uint8_t> FixtureGot() {
        auto received =
            Lines<decltype(&qel_serial_fixture_received)>("qel_serial_fixture_received");
        std::vector<uint8_t> bytes(
            static_cast<size_t>(std::max(received(fixturePort_, nullptr, 0), 0)));
        received(fixturePort_, bytes.data(), static_cast<int>(bytes.size()));
        return bytes;
    }
    int FixtureOpens() {
        return Lines<decltype(&qel_serial_fixture_opens)>("qel_serial_fixture_opens")(fixturePort_);
    }
    bool FixtureHeld() {
        return Lines<decltype(&qel_serial_is_open)>("qel_serial_is_open")(fixturePort_) == 1;
    }

    void Connect() {
        driver_ = std::make_unique<drivertest::TDriver>(driverFile_);
        d_ = driver_.get();
        ASSERT_EQ(d_->DBG_SET_DIRECTORY_(), 1);
        qeltest::WriteText(dir_ / "qel.ini", settings_);
        TShort ini((dir_ / "qel.ini").string());
        TShortString err = {};
        ASSERT_EQ(d_->DBG_ESTABLISH_COMMUNICATION_(ini.buf, err, 255), 1) << Text(err);
    }
    TStep Run(uint8_t test, uint8_t arg = 0, uint8_t analog0 = 0, uint8_t analog1 = 0) {
        TStep step;
        TShortString text = {}, err = {};
        step.analog0 = analog0;
        step.analog1 = analog1;
        step.ok = d_->DBG_TEST_PRODUCTION_(test, arg, text, 255, &step.current, &step.analog0,
                                           &step.analog1, err, 255);
        step.text = Text(text);
        step.error = Text(err);
        return step;
    }
    // The command frames (code and payload) the host sent the simulated ICD
    // behind the USB stand-in, in order.
    std::vector<std::vector<uint8_t>> UsbFrames() {
        auto transcript = usb_.Function<decltype(&qel_ftd2xx_transcript)>("qel_ftd2xx_transcript");
        std::vector<qel_ftd2xx_wire_byte> wire(static_cast<size_t>(transcript(0, nullptr, 0)));
        transcript(0, wire.data(), static_cast<int>(wire.size()));
        std::vector<uint8_t> toIcd;
        std::vector<std::vector<uint8_t>> frames;
        for (const auto& b : wire)
            if (b.toIcd) toIcd.push_back(b.value);
        // A frame: start 0x04, length, code, payload, checksum.
        for (size_t i = 0; i + 2 < toIcd.size();) {
            if (toIcd[i] != 0x04) {
                ++i;
                continue;
            }
            const size_t end = std::min(toIcd.size(), i + 2u + toIcd[i + 1]);
            frames.emplace_back(toIcd.begin() + static_cast<std::ptrdiff_t>(i + 2),
                                toIcd.begin() + static_cast<std::ptrdiff_t>(end));
            i += 2u + toIcd[i + 1] + 1u;
        }
        return frames;
    }
    std::vector<uint8_t> UsbCommands() {
        std::vector<uint8_t> codes;
        for (const auto& frame : UsbFrames()) codes.push_back(frame.front());
        return codes;
    }

    qeltest::TempDir dir_;
    std::vector<std::unique_ptr<qeltest::ScopedEnv>> env_;
    platform::TDynamicLibrary lines_;
    platform::TDynamicLibrary usb_;
    std::string settings_;
    std::string driverFile_;
    int fixturePort_ = 0;
    std::unique_ptr<drivertest::TDriver> driver_;
    drivertest::TDriver* d_ = nullptr;
};

}  // namespace

TEST_P(Production, TheSimulatedIcdPassesAllEightSteps) {
    Connect();
    // 0x45 selects no group; cleared to 0x40 it selects group 2.
    const uint8_t arg = 0x45;
    TStep step = Run(1, arg);
    ASSERT_EQ(step.ok, 1) << step.error;
    step = Run(2, arg);
    ASSERT_EQ(step.ok, 1) << step.error;
    EXPECT_EQ(step.text, "2.05");
    EXPECT_EQ(Run(3, arg).ok, 1) << Run(3, arg).error;
    EXPECT_EQ(Run(4, arg).ok, 1) << Run(4, arg).error;

    step = Run(5, arg);
    ASSERT_EQ(step.ok, 1) << step.error;
    EXPECT_EQ(step.analog0, 191) << "a 5 V target";
    EXPECT_EQ(step.analog1, 150) << "the programming voltage";
    EXPECT_EQ(FixtureGot(), std::vector<uint8_t>(5, 64)) << "five pin tests, each sent 64";
    const TStep analog = step;
    step = Run(6, arg, analog.analog0, analog.analog1);
    EXPECT_EQ(step.ok, 1) << step.error;
    step = Run(7, arg, analog.analog0, analog.analog1);
    EXPECT_EQ(step.ok, 1) << step.error;

    step = Run(8, arg);
    ASSERT_EQ(step.ok, 1) << step.error;
    EXPECT_EQ(step.current, 116) << "a count of 244";
    EXPECT_EQ(FixtureGot().back(), 'C');
    EXPECT_EQ(FixtureOpens(), 2) << "steps 5 and 8 open the fixture once each";
    EXPECT_FALSE(FixtureHeld());
    if (usb()) {
        EXPECT_EQ(qeltest::ReadText(HostIni()), "[Production Tests]\r\nPort=1\r\n")
            << "the current test keeps the port it used";
    } else {
        EXPECT_FALSE(fs::exists(HostIni()));
    }
}

TEST_P(Production, QelIniBesideTheHostNamesTheFixturePort) {
    Fixture(3);
    qeltest::WriteText(HostIni(), "[Production Tests]\r\nPort=3\r\n");
    Connect();
    TStep step = Run(8);
    EXPECT_EQ(step.ok, 1) << step.error;
    EXPECT_EQ(FixtureGot(), std::vector<uint8_t>{'C'});

    // A port with no fixture, and numbers no port has (4294967299 once
    // wrapped onto COM3 and its fixture).
    for (const char* port : {"7", "0", "-3", "256", "4294967299"}) {
        SCOPED_TRACE(port);
        qeltest::WriteText(HostIni(), std::string("[Production Tests]\r\nPort=") + port + "\r\n");
        step = Run(8);
        EXPECT_EQ(step.ok, 0);
        EXPECT_EQ(step.error.rfind("Could not set up COMM port: ", 0), 0u) << step.error;
        EXPECT_TRUE(step.error.ends_with(". Try modifying " + HostIni().string() +
                                         " ([Production Tests] Port)."))
            << step.error;
    }
    EXPECT_EQ(FixtureGot(), std::vector<uint8_t>{'C'}) << "no other test reached the fixture";
}

TEST_P(Production, AFailedPinTestSwitchesTheProgrammingVoltageOff) {
    Connect();
    // 0x01 cleared gives 0: group 0, and 0 is sent.
    Script("*HLUX");
    const TStep step = Run(5, 0x01);
    EXPECT_EQ(step.ok, 0);
    EXPECT_EQ(step.error, std::string("The test fixture provided an incorrect response: *HLUX for "
                                      "test #0 the response should have been *HLUL") +
                              (usb() ? " rev0" : ""));
    EXPECT_EQ(FixtureGot(), std::vector<uint8_t>{0});
    EXPECT_EQ(FixtureOpens(), 1);
    EXPECT_FALSE(FixtureHeld());
    if (usb()) {
        const auto codes = UsbCommands();
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.back(), 0x47) << "the last command switched the programming voltage off";
    }
}

TEST_P(Production, EachFailureHasItsText) {
    struct Case {
        const char* name;
        uint8_t test, arg;
        const char* script;
        uint8_t analog0, analog1;
        bool onUsb, onSerial;  // whether it fails in each build
        std::string message;   // "" where the builds differ in passing
        bool opensFixture;
    } cases[] = {
        {"a reply of garbage", 5, 100, "*LHUP|\x01\xFF\x7F?x", 0, 0, true, true,
         "The test fixture provided an incorrect response: \x01\xFF\x7F?x for test #1 the "
         "response should have been *HHUH",
         true},
        {"a fixture that says nothing to C", 8, 0, "|", 0, 0, true, true,
         "The test fixture did not respond to command \"C\"", true},
        {"C of 128", 8, 0, "128xx", 0, 0, true, true, "The current(C=128 1238 ma) is not in range",
         true},
        {"C of 200", 8, 0, "200\r\n", 0, 0, true, true, "The current(C=200 541 ma) is not in range",
         true},
        {"C of 242: 135 mA", 8, 0, "242\r\n", 0, 0, false, true,
         "The current(C=242 135 ma) is not in range", true},
        {"C above 256", 8, 0, "300\r\n", 0, 0, true, true,
         "The test fixture gave no current reading in its response to command \"C\": 300\r\n",
         true},
        {"C that is no number", 8, 0, "1a4\r\n", 0, 0, true, true,
         "The test fixture gave no current reading in its response to command \"C\": 1a4\r\n",
         true},
        {"analog input 0 of 163", 6, 0, "", 163, 200, true, true,
         "Analog input 0 (163) was not in range", false},
        {"analog input 0 of 164", 6, 0, "", 164, 0, false, false, "", false},
        {"analog input 1 of 89", 7, 0, "", 255, 89, true, true,
         "Analog input 1 (89) was not in range", false},
        {"analog input 1 of 90", 7, 0, "", 0, 90, false, false, "", false},
        {"test 9", 9, 0, "", 0, 0, true, true, "This test is not supported in this DLL", false},
        {"test 0", 0, 0, "", 0, 0, true, true, "This test is not supported in this DLL", false},
    };
    Connect();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Script(c.script);
        const int opens = FixtureOpens();
        const TStep step = Run(c.test, c.arg, c.analog0, c.analog1);
        const bool fails = usb() ? c.onUsb : c.onSerial;
        EXPECT_EQ(step.ok, fails ? 0 : 1) << step.error;
        if (fails) {
            // The USB build names the group of a failed pin test.
            EXPECT_EQ(step.error, c.message + (usb() && c.test == 5 ? " rev4" : ""));
        }
        EXPECT_EQ(FixtureOpens(), opens + (c.opensFixture ? 1 : 0));
        EXPECT_FALSE(FixtureHeld());
    }
}

// Steps 1, 3 and 4 against a broken ICD: a loop stuck at one level (the
// other loop still passes), and a line that goes dead once connected.
TEST_P(Production, ABrokenIcdFailsItsStepWithItsText) {
    const struct {
        const char* name;
        const char* stuck;  // QEL_SIMICD_STUCK_LOOP
        uint8_t test;
        const char* message;
        uint8_t passes;  // the other loop's step, 0 none
    } cases[] = {
        {"B4 stuck low", "B4:0", 3, "B4 did not reflect RTS when set high", 4},
        {"B4 stuck high", "B4:1", 3, "B4 did not reflect RTS when set low", 4},
        {"CTS stuck off", "CTS:0", 4, "CTS did not reflect B5 when set to high", 3},
        {"CTS stuck on", "CTS:1", 4, "CTS did not reflect B5 when set to low", 3},
        {"a dead line", "", 1, "The device did not reset correctly", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        driver_.reset();
        env("QEL_SIMICD_STUCK_LOOP", c.stuck);
        if (usb()) usb_.Function<decltype(&qel_ftd2xx_reset)>("qel_ftd2xx_reset")();
        Fixture(DefaultPort());
        Connect();
        if (c.test == 1) {
            // The serial build reopens its port for the reset: the line
            // stays dead for that opening too.
            if (usb())
                usb_.Function<decltype(&qel_ftd2xx_plug)>("qel_ftd2xx_plug")(0);
            else
                ASSERT_EQ(Lines<decltype(&qel_serial_mute)>("qel_serial_mute")(1, 2), 1);
        }
        const TStep step = Run(c.test);
        EXPECT_EQ(step.ok, 0);
        EXPECT_EQ(step.error, c.message);
        if (c.passes) {
            const TStep other = Run(c.passes);
            EXPECT_EQ(other.ok, 1) << other.error;
        }
    }
}

TEST_P(Production, APic12f675IsCalibratedAndTheWordKept) {
    env("QEL_SIMICD_TARGET", "PIC12F675");
    Connect();
    uint16_t value = 0;
    double mhz = 0;
    TShortString err = {};
    ASSERT_EQ(d_->DBG_CALIBRATE_TARGET_(&value, &mhz, err, 255, 0), 1) << Text(err);
    EXPECT_EQ(value & 0xFF03, 0x3400) << "a retlw with the low two bits clear";
    EXPECT_NEAR(mhz, 4.0, 0.05);
    uint16_t word = 0;
    ASSERT_EQ(d_->DBG_READ_ROM_(0, 0x3FF, 1, &word, err, 255), 1) << Text(err);
    EXPECT_EQ(word, value);
}

// Each calibration starts the part afresh, so one connection calibrates
// again and again, with the calibration program or the debug executive alone.
TEST_P(Production, CalibrationsFollowOneAnotherOnOneConnection) {
    env("QEL_SIMICD_TARGET", "PIC12F675");
    Connect();
    int n = 0;
    for (const uint8_t flag : {0, 0, 1, 0, 1}) {
        SCOPED_TRACE("calibration " + std::to_string(++n) + ", flag " + std::to_string(flag));
        uint16_t value = 0;
        double mhz = 0;
        TShortString err = {};
        ASSERT_EQ(d_->DBG_CALIBRATE_TARGET_(&value, &mhz, err, 255, flag), 1) << Text(err);
        EXPECT_NEAR(mhz, 4.0, 0.05);
        uint16_t word = 0;
        ASSERT_EQ(d_->DBG_READ_ROM_(0, 0x3FF, 1, &word, err, 255), 1) << Text(err);
        EXPECT_EQ(word, value);
    }
}

TEST_P(Production, APartWithoutACalibrationProgramIsRefused) {
    Connect();
    uint16_t value = 0x1234;
    double mhz = 0;
    TShortString err = {};
    EXPECT_EQ(d_->DBG_CALIBRATE_TARGET_(&value, &mhz, err, 255, 0), 0);
    EXPECT_EQ(Text(err), "Invalid file format. This format is not supported.");
    EXPECT_EQ(value, 0x1234);
}

// The USB build waits 10 s for a pin test's reply, the serial one 1 s.
TEST_P(Production, ASilentFixtureFailsAfterTheBuildsWait) {
    Connect();
    Script("|");
    const TStep step = Run(5, 96);
    EXPECT_EQ(step.ok, 0);
    // Only the USB build names the vector group the argument chose.
    EXPECT_EQ(step.error,
              "The test fixture did not provide enough data for test #0 the response should "
              "have been *UUUP" +
                  std::string(usb() ? " rev3" : ""));
}

TEST_P(Production, TheProgrammersFixtureTestPassesAndEachFailureHasItsText) {
    Programmer(3);
    qeltest::WriteText(HostIni(), "[VORKA Production Tests]\r\nPort=3\r\n");
    Connect();
    TShortString err = {};
    ASSERT_EQ(d_->DBG_VORKA_PRODUCTION_TEST_(err, 255), 1) << Text(err);
    std::string sent;
    for (const uint8_t b : FixtureGot()) sent += static_cast<char>(b);
    EXPECT_EQ(sent, "ETATBTCTDTETFTGTHTITJTKTLTMTNTOTPTQ") << "an echo, then pins A to Q";
    EXPECT_EQ(FixtureOpens(), 1);
    EXPECT_FALSE(FixtureHeld());

    const struct {
        const char* name;
        const char* script;
        std::string message;
    } cases[] = {
        {"no echo", "X",
         "VorkA Test Fixture didnot echo properly, expected an E got"
         "X"},
        {"a silent fixture", "|", "VorkA Test Fixture didnot echo properly, expected an E got"},
        {"pin C silent", "E|TA00|TB00|", "didnot receive response, expected TC00received nothing"},
        {"pin B shorted to pin 7 of group 2", "E|TA00|T207|P07 SHORT TO VDD",
         "expected TB00 received T207\n\rpin 07 in group 2 failed \n\rthe pin response is "
         "P07 SHORT TO V"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Script(c.script);
        const int opens = FixtureOpens();
        EXPECT_EQ(d_->DBG_VORKA_PRODUCTION_TEST_(err, 255), 0);
        EXPECT_EQ(Text(err), c.message);
        EXPECT_EQ(FixtureOpens(), opens + 1);
        EXPECT_FALSE(FixtureHeld());
    }
}

// The programmer comes up in its bootloader, which the driver tells to start
// its application; then each of its operations sends the programmer its
// request (the USB stand-in's line shows the frames; the link's
// reconnection check, 0x10, is left out).
TEST_P(Production, TheProgrammerConnectsThroughItsBootloaderAndTakesEachOperation) {
    Programmer(3);
    Connect();
    TShortString err = {};
    uint8_t revision = 0;
    ASSERT_EQ(d_->DBG_READ_REVISION_(&revision, err, 255), 1) << Text(err);
    EXPECT_EQ(revision, 0x25) << "the hardware revision its bootloader announced";

    using TFrames = std::vector<std::vector<uint8_t>>;
    double vdd = 0;
    uint8_t pressed = 7;
    const struct {
        const char* name;
        std::function<uint8_t()> call;
        TFrames frames;
    } calls[] = {
        {"set target",
         [&] { return d_->DBG_VORKA_SET_TARGET_('c', 500, err, 255); },
         {{0x22, 3}, {0x20, 2, 0xF4, 0x01}}},
        {"deactivate", [&] { return d_->DBG_VORKA_DEACTIVATE_(7, err, 255); }, {{0x21, 7}}},
        {"status", [&] { return d_->DBG_VORKA_SET_STATUS_(3, err, 255); }, {{0x23, 3}}},
        {"production", [&] { return d_->DBG_VORKA_PRODUCTION_(err, 255); }, {{0x41, 0x11}, {0x1C}}},
        {"button control", [&] { return d_->DBG_VORKA_BUTTON_CONTROL_(1, err, 255); }, {{0x25, 1}}},
        {"button", [&] { return d_->DBG_VORKA_BUTTON_PRESSED_(&pressed, err, 255); }, {}},
        {"supply", [&] { return d_->DBG_READ_VDD_(1, &vdd, err, 255); }, {{0x24, 1}}},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        const size_t before = usb() ? UsbFrames().size() : 0;
        err[0] = 0;
        ASSERT_EQ(c.call(), 1) << Text(err);
        if (!usb()) continue;
        TFrames sent;
        const TFrames all = UsbFrames();
        for (size_t i = before; i < all.size(); ++i)
            if (all[i] != std::vector<uint8_t>{0x10}) sent.push_back(all[i]);
        EXPECT_EQ(sent, c.frames);
    }
    EXPECT_EQ(pressed, 0) << "the button did not report itself";
    EXPECT_DOUBLE_EQ(vdd, 5.0) << "a 5 V target";
}

TEST_P(Production, TheProgrammersOperationsAreRefusedForAnIcd) {
    Connect();
    TShortString err = {};
    const std::vector<std::pair<const char*, std::function<uint8_t()>>> calls = {
        {"set target", [&] { return d_->DBG_VORKA_SET_TARGET_('c', 500, err, 255); }},
        {"deactivate", [&] { return d_->DBG_VORKA_DEACTIVATE_(1, err, 255); }},
        {"status", [&] { return d_->DBG_VORKA_SET_STATUS_(1, err, 255); }},
        {"production", [&] { return d_->DBG_VORKA_PRODUCTION_(err, 255); }},
        {"button control", [&] { return d_->DBG_VORKA_BUTTON_CONTROL_(1, err, 255); }},
        {"button",
         [&] {
             uint8_t pressed = 0;
             return d_->DBG_VORKA_BUTTON_PRESSED_(&pressed, err, 255);
         }},
        {"fixture test", [&] { return d_->DBG_VORKA_PRODUCTION_TEST_(err, 255); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        err[0] = 0;
        EXPECT_EQ(call(), 0);
        EXPECT_EQ(Text(err), "Current ICD type does not support this operation");
    }
    EXPECT_EQ(FixtureOpens(), 0);
}

INSTANTIATE_TEST_SUITE_P(Builds, Production, ::testing::Values(TBuild::Usb, TBuild::Serial),
                         BuildName);
