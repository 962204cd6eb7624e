// Connections one after another in one process, in both driver builds loaded
// as the hosts load them (the simulated ICD behind the USB-serial stand-in,
// or on COM1 of the serial-lines stand-in): nothing of one session reaches
// the next, a file the target cannot take is refused in the loader's own
// words, and a line that fails at the speed the settings ask for is no
// connection.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/pump/qelpump.h"
#include "standins/ftd2xx/ftd2xx_control.h"
#include "standins/serial/seriallines_control.h"
#include "tests/icddriver/exports/driverlib.h"
#include "tests/support/tempdir.h"

namespace {

using drivertest::Text;
using drivertest::TShort;

const std::string kBase = QEL_TEST_BASE;

std::string Fixture(const std::string& folder, const std::string& name) {
    return (std::filesystem::path(QEL_TEST_FIXTURES) / folder / name).string();
}

enum class TBuild { Usb, Serial };

std::string BuildName(const ::testing::TestParamInfo<TBuild>& info) {
    return info.param == TBuild::Usb ? "Usb" : "Serial";
}

// A run that does not halt by itself within this is stopped and fails.
constexpr std::chrono::seconds kHaltDeadline{20};
std::chrono::steady_clock::time_point deadline;
drivertest::TDriver* running = nullptr;
void StopLateRuns() {
    if (!running || std::chrono::steady_clock::now() < deadline) return;
    TShortString err = {};
    running->DBG_STOP_(err, 255);
    running = nullptr;
}

class Sessions : public ::testing::TestWithParam<TBuild> {
 protected:
    void SetUp() override {
        qel_pump_register(StopLateRuns);
        // What is tested is not the time the driver waits: the process runs on
        // a virtual clock, and its delays and timeouts cost nothing.
        env("QEL_SIMICD_CLOCK", "virtual");
        env("QEL_SIMICD_STATE", "");
        env("QEL_SIMICD_TARGET", "PIC16F877A");
        env("QEL_SIMICD_BAUD_FAULT", "");
        if (usb()) {
            env("QEL_FTD2XX", kBase + "/standins/libftd2xx.so");
            env("QEL_FTD2XX_DESCRIPTION", "ZUV Umbo40");
            env("QEL_SERIAL_PORTS", "");
            standIn_.TryLoad(kBase + "/standins/libftd2xx.so");
            Settings(115200);
        } else {
            env("QEL_FTD2XX", (dir_ / "none.so").string());
            env("QEL_SERIAL_LINES", kBase + "/standins/seriallines.so");
            env("QEL_SERIAL_PORTS", "1=icd");
            standIn_.TryLoad(kBase + "/standins/seriallines.so");
            Settings(57600);
        }
        Restart();
        driver_ = std::make_unique<drivertest::TDriver>(
            kBase + (usb() ? "/debuggers/ZUVUSB/zuvusb.so" : "/debuggers/ZUVICD/zuvicd.so"));
        d_ = driver_.get();
        ASSERT_EQ(d_->DBG_SET_DIRECTORY_(), 1);
    }
    void TearDown() override {
        driver_.reset();
        qel_pump_register(nullptr);
    }

    bool usb() const { return GetParam() == TBuild::Usb; }
    void env(const char* name, const std::string& value) {
        env_.push_back(std::make_unique<qeltest::ScopedEnv>(name, value));
    }
    // The settings file names the build's own port at this speed.
    void Settings(int baud) {
        qeltest::WriteText(dir_ / "qel.ini", std::string(usb() ? "[VED-IDO]\r\nPORT=Umbo40"
                                                               : "[ZER-IZIVUR]\r\nPORT=Com1") +
                                                 "\r\nBAUD_RATE=" + std::to_string(baud) + "\r\n");
    }
    // The stand-in starts again from the environment, as in a new process.
    void Restart() {
        if (usb())
            standIn_.Function<decltype(&qel_ftd2xx_reset)>("qel_ftd2xx_reset")();
        else
            standIn_.Function<decltype(&qel_serial_reset)>("qel_serial_reset")();
    }
    // DBG_ESTABLISH_COMMUNICATION's answer; its text in Error().
    uint8_t Establish() {
        TShort ini((dir_ / "qel.ini").string());
        err_[0] = 0;
        return d_->DBG_ESTABLISH_COMMUNICATION_(ini.buf, err_, 255);
    }
    std::string Error() const { return Text(err_); }
    // DBG_GO1 until the target halts by itself; the program counter, or -1.
    int32_t RunToHalt() {
        int32_t pc = -1;
        uint8_t value = 0, result = 0;
        deadline = std::chrono::steady_clock::now() + kHaltDeadline;
        running = d_;
        const uint8_t ok = d_->DBG_GO1_(&pc, &value, &result, err_, 255, 1);
        const bool stopped = running == nullptr;
        running = nullptr;
        EXPECT_FALSE(stopped) << "no halt within " << kHaltDeadline.count() << " s";
        EXPECT_EQ(ok, 1) << Error();
        EXPECT_EQ(result, 1) << "halted by itself";
        return ok && result == 1 ? pc : -1;
    }

    qeltest::TempDir dir_;
    std::vector<std::unique_ptr<qeltest::ScopedEnv>> env_;
    platform::TDynamicLibrary standIn_;
    std::unique_ptr<drivertest::TDriver> driver_;
    drivertest::TDriver* d_ = nullptr;
    TShortString err_ = {};
};

}  // namespace

// A host that connects again without unloading the driver: the second
// session's breakpoint is its only one, though the first left its own set,
// and a verification report a session left unfetched goes with it.
TEST_P(Sessions, ASecondSessionKeepsNothingOfTheFirst) {
    const struct {
        int32_t breakpoint;
        int32_t haltPc;  // one instruction past the breakpoint
    } sessions[] = {{0x20, 0x21}, {0x10, 0x11}};
    TShort hex(Fixture("pic16", "f877a_dbg.hex"));
    for (const auto& s : sessions) {
        SCOPED_TRACE("breakpoint " + std::to_string(s.breakpoint));
        ASSERT_EQ(Establish(), 1) << Error();
        uint8_t debug = 1;
        ASSERT_EQ(d_->DBG_DOWNLOAD_TO_TARGET_(hex.buf, &debug, nullptr, err_, 255), 1) << Error();
        ASSERT_EQ(d_->DBG_RESET_(err_, 255), 1) << Error();
        ASSERT_EQ(d_->DBG_SEND_TARGET_INPUT_('x', err_, 255), 1) << Error();
        ASSERT_EQ(d_->DBG_SET_BREAK_(s.breakpoint, err_, 255), 1) << Error();
        EXPECT_EQ(RunToHalt(), s.haltPc);
        // A file the chip does not hold: its differences wait to be fetched.
        TShort other(Fixture("pic16", "f877a.hex"));
        ASSERT_EQ(d_->DBG_VERIFY_HEX_FILE_(other.buf, nullptr, err_, 255), 1) << Error();
        uint32_t size = 0;
        ASSERT_EQ(d_->DBG_GET_VERIFICATION_RESULTS_(nullptr, 0, &size, err_), 1) << Error();
        ASSERT_NE(size, 0u) << "the verify found the debug program";
        // The session ends with its breakpoint still set.
        ASSERT_EQ(d_->DBG_DISCONNECT_(err_, 255), 1) << Error();
        ASSERT_EQ(d_->DBG_GET_VERIFICATION_RESULTS_(nullptr, 0, &size, err_), 1) << Error();
        EXPECT_EQ(size, 0u) << "the report of the session that ended";
    }
}

// The host learns why the file cannot go to the part, in the words of the
// loader that refused it.
TEST_P(Sessions, ADownloadTheTargetCannotTakeIsRefusedInTheLoadersWords) {
    qeltest::WriteText(dir_ / "cut.hex", ":10000000FFFF");
    const struct {
        const char* target;
        std::string file;
        std::string error;  // the start of it
    } cases[] = {
        {"DSPIC30F2010", Fixture("pic16", "f877a.hex"),
         "f877a.hex holds data at 0x400E, outside the memories of the DSPIC30F2010 (program "
         "memory 0x0000-"},
        {"PIC16F877A", (dir_ / "cut.hex").string(),
         "Bad file format or checksum: Record cut short by the end of the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        env("QEL_SIMICD_TARGET", c.target);
        Restart();
        ASSERT_EQ(Establish(), 1) << Error();
        TShort hex(c.file);
        uint8_t debug = 0;
        EXPECT_EQ(d_->DBG_DOWNLOAD_TO_TARGET_(hex.buf, &debug, nullptr, err_, 255), 0);
        EXPECT_EQ(Error().rfind(c.error, 0), 0u) << Error();
        ASSERT_EQ(d_->DBG_DISCONNECT_(err_, 255), 1) << Error();
    }
}

// A COFF file built for another part names both parts, and the chip keeps
// what it held; the right file programs it, in a folder whose name reads
// like another kind of file too.
TEST_P(Sessions, ACoffFileBuiltForAnotherPartLeavesTheChipAsItWas) {
    ASSERT_EQ(Establish(), 1) << Error();
    TShort hex(Fixture("pic16", "f877a.hex"));
    uint8_t debug = 0;
    ASSERT_EQ(d_->DBG_DOWNLOAD_TO_TARGET_(hex.buf, &debug, nullptr, err_, 255), 1) << Error();
    // Whether the chip holds file, as a verification finds it.
    const auto holds = [&](TShort& file) {
        uint32_t size = 7;
        EXPECT_EQ(d_->DBG_VERIFY_HEX_FILE_(file.buf, nullptr, err_, 255), 1) << Error();
        EXPECT_EQ(d_->DBG_GET_VERIFICATION_RESULTS_(nullptr, 0, &size, err_), 1) << Error();
        return size == 0;
    };

    // Another part the database holds, and one it does not (whose code
    // would land at other addresses).
    const std::pair<const char*, std::string> others[] = {
        {"p18.cof", "p18.cof was built for the PIC18F452, not for the PIC16F877A that is attached"},
        {"p876.cof",
         "p876.cof was built for processor type 0x876A, which the device database does not "
         "hold"}};
    for (const auto& [name, refused] : others) {
        SCOPED_TRACE(name);
        TShort other(Fixture("coff", name));
        EXPECT_EQ(d_->DBG_DOWNLOAD_TO_TARGET_(other.buf, &debug, nullptr, err_, 255), 0);
        EXPECT_EQ(Error(), refused);
        EXPECT_TRUE(holds(hex)) << "the chip was erased or written";
        EXPECT_EQ(d_->DBG_VERIFY_HEX_FILE_(other.buf, nullptr, err_, 255), 0);
        EXPECT_EQ(Error(), refused);
    }

    const auto folder = dir_ / "v1.hex" / "my.obj";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(Fixture("pic16", "f877a.cof"), folder / "f877a.cof");
    TShort coff((folder / "f877a.cof").string());
    EXPECT_EQ(d_->DBG_DOWNLOAD_TO_TARGET_(coff.buf, &debug, nullptr, err_, 255), 1) << Error();
    EXPECT_TRUE(holds(coff));
    ASSERT_EQ(d_->DBG_DISCONNECT_(err_, 255), 1) << Error();
}

// A line that carries the ICD's talk at the speeds it starts at but fails
// at the one the settings ask for: the connection is refused, saying so and
// leaving no port; at a speed the line holds it is made.
TEST_P(Sessions, ALineThatFailsAtTheSettingsSpeedIsNoConnection) {
    for (const std::string fault : {"250000:drop", "250000:mute"}) {
        SCOPED_TRACE(fault);
        env("QEL_SIMICD_BAUD_FAULT", fault);
        Restart();
        Settings(250000);
        EXPECT_EQ(Establish(), 0);
        EXPECT_EQ(Error(),
                  "The ICD does not communicate at 250000 baud, choose a lower baud rate: RS232 "
                  "link test failed: Did not ack message 12");
        TShortString name = {};
        EXPECT_EQ(d_->DBG_GET_TARGET_NAME_(name, 255, 0, err_, 255), 0);
        EXPECT_EQ(Error(), "No communication has been established");

        Settings(115200);
        ASSERT_EQ(Establish(), 1) << Error();
        EXPECT_EQ(Error(), "");
        ASSERT_EQ(d_->DBG_GET_TARGET_NAME_(name, 255, 0, err_, 255), 1) << Error();
        EXPECT_EQ(Text(name), "PIC16F877A");
        ASSERT_EQ(d_->DBG_DISCONNECT_(err_, 255), 1) << Error();
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, Sessions, ::testing::Values(TBuild::Usb, TBuild::Serial),
                         BuildName);
