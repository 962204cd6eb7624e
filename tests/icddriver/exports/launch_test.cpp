// Handing the ICD to the icd program through DBG_LAUNCH_CONFIGURATION, in
// both driver builds loaded as the hosts load them: a stand-in icd in a
// temporary folder writes down how it was started, the driver's port is
// let go of while it runs and taken again afterwards, and the connection
// comes back from tavi.ini.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pump/qelpump.h"
#include "standins/ftd2xx/ftd2xx_control.h"
#include "standins/serial/seriallines_control.h"
#include "tests/icddriver/exports/driverlib.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using drivertest::Text;
using drivertest::TShort;

const std::string kBase = QEL_TEST_BASE;

// What the host does from its message loop while the call waits.
std::function<void()> onMessages;
void Pump() {
    if (onMessages) onMessages();
}

enum class TBuild { Usb, Serial };

std::string BuildName(const ::testing::TestParamInfo<TBuild>& info) {
    return info.param == TBuild::Usb ? "Usb" : "Serial";
}

class LaunchIcd : public ::testing::TestWithParam<TBuild> {
 protected:
    void SetUp() override {
        auto env = [&](const char* name, const std::string& value) {
            env_.push_back(std::make_unique<qeltest::ScopedEnv>(name, value));
        };
        env("QEL_SIMICD_STATE", "");
        env("QEL_SIMICD_TARGET", "PIC16F877A");
        if (GetParam() == TBuild::Usb) {
            env("QEL_FTD2XX", kBase + "/standins/libftd2xx.so");
            env("QEL_FTD2XX_DESCRIPTION", "ZUV Umbo40");
            standIn_.TryLoad(kBase + "/standins/libftd2xx.so");
            standIn_.Function<decltype(&qel_ftd2xx_reset)>("qel_ftd2xx_reset")();
            settings_ = "[VED-IDO]\r\nPORT=Umbo40\r\nBAUD_RATE=115200\r\n";
            driverFile_ = kBase + "/debuggers/ZUVUSB/zuvusb.so";
        } else {
            env("QEL_FTD2XX", (dir_ / "none.so").string());
            env("QEL_SERIAL_LINES", kBase + "/standins/seriallines.so");
            env("QEL_SERIAL_PORTS", "1=icd");
            standIn_.TryLoad(kBase + "/standins/seriallines.so");
            standIn_.Function<decltype(&qel_serial_reset)>("qel_serial_reset")();
            settings_ = "[ZER-IZIVUR]\r\nPORT=Com1\r\nBAUD_RATE=57600\r\n";
            driverFile_ = kBase + "/debuggers/ZUVICD/zuvicd.so";
        }
        onMessages = nullptr;
        qel_pump_register(Pump);
        driver_ = std::make_unique<drivertest::TDriver>(driverFile_);
        d_ = driver_.get();
    }
    void TearDown() override {
        qel_pump_register(nullptr);
        onMessages = nullptr;
        driver_.reset();
    }
    bool Connect() {
        EXPECT_EQ(d_->DBG_SET_DIRECTORY_(), 1);
        qeltest::WriteText(dir_ / "qel.ini", settings_);
        TShort ini((dir_ / "qel.ini").string());
        return d_->DBG_ESTABLISH_COMMUNICATION_(ini.buf, err_, 255) != 0;
    }
    // Whether the driver holds the ICD's port now, as the stand-in sees it.
    bool PortHeld() {
        if (GetParam() == TBuild::Serial)
            return standIn_.Function<decltype(&qel_serial_is_open)>("qel_serial_is_open")(1) == 1;
        // The USB stand-in tells the calls made since recording started:
        // the port is held unless it was closed and not opened since.
        char calls[8192] = {};
        standIn_.Function<decltype(&qel_ftd2xx_calls)>("qel_ftd2xx_calls")(calls, sizeof calls);
        std::istringstream log(calls);
        bool held = true;
        for (std::string call; log >> call;) {
            if (call == "FT_Close") held = false;
            if (call == "FT_Open" || call == "FT_OpenEx") held = true;
        }
        return held;
    }
    void RecordUsbCalls() {
        if (GetParam() == TBuild::Usb)
            standIn_.Function<decltype(&qel_ftd2xx_record_calls)>("qel_ftd2xx_record_calls")(1);
    }
    // A stand-in icd in folder that writes down its argument count and its
    // working folder beside itself.
    fs::path StandInIcd(const std::string& folder) {
        const fs::path where = dir_ / folder;
        qeltest::WriteText(where / "icd",
                           "#!/bin/sh\n"
                           "here=$(dirname \"$0\")\n"
                           "echo \"$#\" > \"$here/args.txt\"\n"
                           "pwd -P > \"$here/cwd.txt\"\n");
        ::chmod((where / "icd").c_str(), 0755);
        return where;
    }
    uint8_t Launch(const fs::path& folder, TConnectionSettings& settings) {
        TShort dir(folder.string());
        err_[0] = 0;
        return d_->DBG_LAUNCH_CONFIGURATION_(dir.buf, &settings, err_, 255);
    }
    std::string Error() const { return Text(err_); }

    qeltest::TempDir dir_;
    std::vector<std::unique_ptr<qeltest::ScopedEnv>> env_;
    platform::TDynamicLibrary standIn_;
    std::string settings_;
    std::string driverFile_;
    std::unique_ptr<drivertest::TDriver> driver_;
    drivertest::TDriver* d_ = nullptr;
    TShortString err_ = {};
};

}  // namespace

TEST_P(LaunchIcd, IcdRunsInTheHostsFolderWhileThePortIsLetGo) {
    ASSERT_TRUE(Connect()) << Error();
    const fs::path folder = StandInIcd("icdhome");
    qeltest::WriteText(folder / "tavi.ini", "[CONNECTION]\r\nPort=3\r\nBaud=57600\r\n");
    RecordUsbCalls();
    bool heldDuringRun = false, seen = false;
    onMessages = [&] {
        seen = true;
        heldDuringRun = heldDuringRun || PortHeld();
    };
    TConnectionSettings settings{};
    ASSERT_EQ(Launch(folder, settings), 1) << Error();
    onMessages = nullptr;
    EXPECT_TRUE(seen) << "the host's messages were served during the run";
    EXPECT_FALSE(heldDuringRun);
    EXPECT_TRUE(PortHeld()) << "the port is taken again";
    EXPECT_EQ(settings.Port, 3);
    EXPECT_EQ(settings.Baud, 57600);
    EXPECT_EQ(qeltest::ReadText(folder / "args.txt"), "0\n") << "no arguments";
    EXPECT_EQ(qeltest::ReadText(folder / "cwd.txt"),
              fs::canonical("/proc/self/exe").parent_path().string() + "\n")
        << "the host's own folder";

    // The driver goes on where it was.
    TShortString name = {};
    ASSERT_EQ(d_->DBG_GET_TARGET_NAME_(name, 255, 0, err_, 255), 1) << Error();
    EXPECT_EQ(Text(name), "PIC16F877A");
    EXPECT_EQ(d_->DBG_DISCONNECT_(err_, 255), 1) << Error();
}

TEST_P(LaunchIcd, AFolderWithoutIcdLeavesThePortLetGo) {
    ASSERT_TRUE(Connect()) << Error();
    RecordUsbCalls();
    TConnectionSettings settings{7, 7};
    EXPECT_EQ(Launch(dir_.Path(), settings), 0);
    EXPECT_EQ(Error(),
              "Could not run " + dir_.Path().string() + "/icd: Could not start the program");
    EXPECT_EQ(settings.Port, 7) << "nothing is returned";
    EXPECT_FALSE(PortHeld());
    EXPECT_EQ(d_->DBG_DISCONNECT_(err_, 255), 1) << Error();
}

TEST_P(LaunchIcd, WithoutAConnectionTheSettingsAreStillRead) {
    struct Case {
        const char* tavi;  // nullptr: no tavi.ini
        int32_t port, baud;
    } cases[] = {
        {nullptr, 1, 19200},
        {"[CONNECTION]\r\nBaud=9600\r\n", 1, 9600},
        {"[connection]\r\nport=4\r\n", 4, 19200},
        // What the connection offers: the ICD's rates and COM1-COM9.
        {"[CONNECTION]\r\nPort=9\r\nBaud=250000\r\n", 9, 250000},
        {"[CONNECTION]\r\nPort=10\r\nBaud=12345\r\n", 1, 19200},
        {"[CONNECTION]\r\nPort=0\r\nBaud=-9600\r\n", 1, 19200},
        {"[CONNECTION]\r\nPort=-1\r\nBaud=2147483647\r\n", 1, 19200},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tavi ? c.tavi : "no tavi.ini");
        const fs::path folder = StandInIcd("icd" + std::to_string(n++));
        if (c.tavi) qeltest::WriteText(folder / "tavi.ini", c.tavi);
        TConnectionSettings settings{};
        ASSERT_EQ(Launch(folder, settings), 1) << Error();
        EXPECT_EQ(settings.Port, c.port);
        EXPECT_EQ(settings.Baud, c.baud);
        EXPECT_TRUE(fs::exists(folder / "args.txt")) << "icd ran";
    }
}

TEST_P(LaunchIcd, ARunningLockedCallRefusesTheLaunch) {
    const fs::path folder = StandInIcd("icdhome");
    std::string refusal;
    uint8_t launched = 2;
    onMessages = [&] {
        if (launched != 2) return;
        TShort dir(folder.string());
        TConnectionSettings settings{};
        TShortString e = {};
        launched = d_->DBG_LAUNCH_CONFIGURATION_(dir.buf, &settings, e, 255);
        refusal = Text(e);
    };
    ASSERT_TRUE(Connect()) << Error();
    onMessages = nullptr;
    EXPECT_EQ(launched, 0);
    EXPECT_EQ(refusal,
              "Cannot perform command, the ICD is still executing the last command: "
              "DBG_ESTABLISH_COMMUNICATION");
    EXPECT_FALSE(fs::exists(folder / "args.txt")) << "icd did not run";
    EXPECT_EQ(d_->DBG_DISCONNECT_(err_, 255), 1) << Error();
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, LaunchIcd, ::testing::Values(TBuild::Usb, TBuild::Serial),
                         BuildName);
