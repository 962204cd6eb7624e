// Check COMM against both driver builds when the ICD did not connect: the
// simulated ICD silenced, or a foreign device on the port the settings
// name. From the main window, and from the connection dialog that a failed
// connection leaves the user in, the communication test runs on that port
// and its report, naming the step that failed, reaches the user. And once
// connected, the main window tests the port connected.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "icd/controlwnd_model.h"
#include "standins/serial/seriallines_control.h"
#include "tests/icd/icdprogtest.h"

namespace fs = std::filesystem;

namespace {

enum class TBuild { Usb, Serial };

struct TCase {
    TBuild build;
    bool foreign;  // a foreign device, else the ICD silenced
};

std::string CaseName(const ::testing::TestParamInfo<TCase>& info) {
    return std::string(info.param.build == TBuild::Usb ? "Usb" : "Serial") +
           (info.param.foreign ? "Foreign" : "Silent");
}

class CheckCommWithoutAConnection : public ::testing::TestWithParam<TCase> {
 protected:
    void SetUp() override {
        icdtest::ResetProgramState();
        pc_dirs::ResetForTest("");
        const std::string base = QEL_TEST_BASE;
        ASSERT_TRUE(lines_.TryLoad(base + "/standins/seriallines.so"));
        lines_.Function<decltype(&qel_serial_reset)>("qel_serial_reset")();
        ASSERT_TRUE(usb_.TryLoad(base + "/standins/libftd2xx.so"));
        usb_.Function<decltype(&qel_ftd2xx_reset)>("qel_ftd2xx_reset")();
        ASSERT_TRUE(icd::LoadDriverLibraries());
        ASSERT_TRUE(icd::SelectDriver(usb() ? icd::kUsbDriver : icd::kSerialDriver))
            << ui_.HistoryText();
    }
    void TearDown() override {
        icdtest::ResetProgramState();
        usb_.Function<decltype(&qel_ftd2xx_reset)>("qel_ftd2xx_reset")();
        lines_.Function<decltype(&qel_serial_reset)>("qel_serial_reset")();
    }
    bool usb() const { return GetParam().build == TBuild::Usb; }
    // The connection with these settings; its error text.
    std::string Establish(const std::string& settings) {
        const std::string file = (dir_ / "qel.ini").string();
        qeltest::WriteText(file, settings);
        TShortString ini = {}, err = {};
        ini[0] = static_cast<uint8_t>(file.size());
        std::memcpy(ini + 1, file.data(), file.size());
        icd::Driver().DBG_SET_DIRECTORY();
        if (icd::Driver().DBG_ESTABLISH_COMMUNICATION(ini, err, 255)) return "";
        return icdtest::Short(err);
    }

    // Silences the ICD (or attaches the foreign device) as the case says;
    // the settings that name its port, and the port as the dialog lists it.
    void Arrange(std::string& settings, std::string& port) {
        if (usb()) {
            // The foreign device: another of the maker's, with no ICD behind it.
            int index = 0;
            if (GetParam().foreign)
                index = usb_.Function<decltype(&qel_ftd2xx_add_device)>("qel_ftd2xx_add_device")(
                    0x0403, 0xF9D0, "ZUV Umbo", "X1");
            else
                usb_.Function<decltype(&qel_ftd2xx_silence)>("qel_ftd2xx_silence")(1);
            port = index == 0 ? "ZUV Umbo40" : "ZUV Umbo" + std::to_string(index);
            settings = "[VED-IDO]\r\nPORT=" + port + "\r\n";
        } else {
            const bool foreign = GetParam().foreign;
            if (!foreign) {
                ASSERT_EQ(lines_.Function<decltype(&qel_serial_mute)>("qel_serial_mute")(1, 1000),
                          1);
            }
            settings = std::string("[ZER-IZIVUR]\r\nPORT=") + (foreign ? "Com4" : "Com1") + "\r\n";
            port = foreign ? "COM4" : "COM1";
        }
    }

    qeltest::TempDir dir_;
    qeltest::ScopedEnv home_{"HOME", (dir_ / "home").string()};
    qeltest::ScopedEnv xdgState_{"XDG_STATE_HOME", (dir_ / "state").string()};
    qeltest::ScopedEnv xdgConfig_{"XDG_CONFIG_HOME", (dir_ / "config").string()};
    // What is tested is not the time the driver waits: the process runs on
    // a virtual clock, and its delays and timeouts cost nothing.
    qeltest::ScopedEnv clock_{"QEL_SIMICD_CLOCK", "virtual"};
    qeltest::ScopedEnv library_{"QEL_FTD2XX",
                                std::string(QEL_TEST_BASE) + "/standins/libftd2xx.so"};
    qeltest::ScopedEnv description_{"QEL_FTD2XX_DESCRIPTION", "ZUV Umbo40"};
    qeltest::ScopedEnv serialLines_{"QEL_SERIAL_LINES",
                                    std::string(QEL_TEST_BASE) + "/standins/seriallines.so"};
    qeltest::ScopedEnv ports_{"QEL_SERIAL_PORTS",
                              GetParam().build == TBuild::Usb ? "" : "1=icd,4=foreign"};
    qeltest::ScopedEnv state_{"QEL_SIMICD_STATE", ""};
    qeltest::ScopedEnv target_{"QEL_SIMICD_TARGET", "PIC16F877A"};
    platform::ui::TScriptedUi ui_;
    platform::TDynamicLibrary lines_;
    platform::TDynamicLibrary usb_;
    icd::TControlWndModel model_;
};

}  // namespace

TEST_P(CheckCommWithoutAConnection, TheTestsRunOnThePortAndTheReportIsShown) {
    std::string settings, port;
    Arrange(settings, port);
    ASSERT_NE(Establish(settings), "");
    model_.Connection.Port = port;
    ui_.ClearHistory();
    model_.CheckCommClick();
    ASSERT_EQ(ui_.History().size(), 1u) << ui_.HistoryText();
    const auto& box = ui_.History()[0];
    EXPECT_EQ(box.caption, "ICD Interface Program") << "the report in a plain box";
    EXPECT_EQ(box.text.rfind("Port result: ok\r\nReset result: ", 0), 0u) << box.text;
    EXPECT_NE(box.text.find("Baud result: COMM test failed: "), std::string::npos) << box.text;
    EXPECT_EQ(model_.ResultText().rfind("Check COMM on " + port + " failed: Reset result: ", 0), 0u)
        << model_.ResultText();
    EXPECT_FALSE(model_.Busy());
}

namespace {

// The connection dialog after the automatic connection failed: the user
// chooses the port and presses Check COMM, then Abort.
class TDialog final : public icd::TCntdlgModel {
 public:
    std::string port;
    int shown = 0;

 protected:
    bool ShowDialog() override {
        ++shown;
        SelectPort(port);
        CheckCommClick();
        return false;
    }
};

}  // namespace

TEST_P(CheckCommWithoutAConnection, TheConnectionDialogTestsItsPortAfterAFailedConnection) {
    std::string settings, port;
    Arrange(settings, port);
    fs::create_directories(dir_ / "home");
    qeltest::WriteText(dir_ / "home" / "qel.ini",
                       settings + "[Tavi-DEBUGGER]\r\nICD-KIND=" + (usb() ? "1" : "0") + "\r\n");
    pc_dirs::ResetForTest("");
    ASSERT_EQ(pc_dirs::IniFilePath(), (dir_ / "home" / "qel.ini").string());
    TDialog dialog;
    dialog.port = port;
    dialog.FormCreate();
    ASSERT_NE(std::find(dialog.Ports().begin(), dialog.Ports().end(), port), dialog.Ports().end())
        << port << " in " << ::testing::PrintToString(dialog.Ports());
    icd::Tconnectioninfo info;
    ui_.ClearHistory();
    dialog.ConnectFromSettings(true, info);
    EXPECT_FALSE(info.Connected);
    EXPECT_EQ(dialog.shown, 1);
    ASSERT_EQ(ui_.History().size(), 1u) << ui_.HistoryText();
    const auto& box = ui_.History()[0];
    EXPECT_EQ(box.caption, "ICD Interface Program") << "the report in a plain box";
    // A foreign device on a COM port answers wrongly, a silent ICD or a
    // USB device without one not at all: the port chosen was the one tested.
    const std::string reset = GetParam().foreign && !usb()
                                  ? "Reset result: Bad response from the ICD."
                                  : "Reset result: No response from the device.";
    const std::string kind = usb() ? " (a USB ICD)" : " (a serial port of this computer)";
    // The port as the settings spell it, which the dialog shows and keeps.
    const std::string stored = usb() ? port : "Com" + port.substr(3);
    EXPECT_EQ(box.text.rfind(
                  "Port tested: " + stored + kind + "\r\nPort result: ok\r\n" + reset + "\r\n", 0),
              0u)
        << box.text;
    EXPECT_TRUE(dialog.ControlsEnabled());
    EXPECT_EQ(dialog.Message().rfind("Could not connect to the ICD on " + stored, 0), 0u)
        << dialog.Message();
}

// The settings name the USB build, whose ICD is not there: the dialog says
// so, and Check COMM on a COM port the user chooses tests that port, with
// the serial build and no connection attempt, and says what it tested.
TEST_P(CheckCommWithoutAConnection, AFailedUsbConnectionThenAComPortChosenInTheDialog) {
    if (usb() || GetParam().foreign) GTEST_SKIP() << "one row: an ICD on COM1";
    usb_.Function<decltype(&qel_ftd2xx_plug)>("qel_ftd2xx_plug")(0);
    fs::create_directories(dir_ / "home");
    qeltest::WriteText(dir_ / "home" / "qel.ini",
                       "[VED-IDO]\r\nPORT=Umbo40\r\n[Tavi-DEBUGGER]\r\nICD-KIND=1\r\n");
    pc_dirs::ResetForTest("");
    TDialog dialog;
    dialog.port = "COM1";
    dialog.FormCreate();
    ASSERT_EQ(dialog.Ports(), (std::vector<std::string>{"COM1", "COM4"}));
    icd::Tconnectioninfo info;
    ui_.ClearHistory();
    dialog.ConnectFromSettings(true, info);
    EXPECT_FALSE(info.Connected);
    // The serial ports listed are named, with the way to an ICD on one.
    EXPECT_EQ(dialog.Message(),
              std::string(icd::kNoUsbIcdFound) +
                  " The ports listed are serial ports of this computer (COM1, COM4): for an ICD "
                  "on one of them, choose its port and press Connect.");
    ASSERT_EQ(ui_.History().size(), 1u) << ui_.HistoryText();
    EXPECT_EQ(ui_.History()[0].text,
              "Port tested: COM1 (a serial port of this computer)\r\nPort result: ok\r\nReset "
              "result: ok\r\nPacket result: ok\r\nBaud result: ok for all rates\r\n");
    EXPECT_EQ(icd::SelectedDriver(), icd::kSerialDriver);
}

INSTANTIATE_TEST_SUITE_P(Builds, CheckCommWithoutAConnection,
                         ::testing::Values(TCase{TBuild::Usb, false}, TCase{TBuild::Usb, true},
                                           TCase{TBuild::Serial, false},
                                           TCase{TBuild::Serial, true}),
                         CaseName);

// Connected, the main window tests the port connected: a USB ICD listed
// second, behind "ZUV Umbo" (the driver lists no device it holds open, so
// its entry cannot be looked up again), or a COM port named with a zero.
using CheckCommWhenConnected = CheckCommWithoutAConnection;

TEST_P(CheckCommWhenConnected, TheMainWindowTestsThePortConnected) {
    std::string port;
    if (usb()) {
        usb_.Function<decltype(&qel_ftd2xx_add_device_first)>("qel_ftd2xx_add_device_first")(
            0x0403, 0xF9D0, "ZUV Umbo", "X1");
        port = "ZUV Umbo401";
    } else {
        port = "COM01";
    }
    ASSERT_EQ(
        Establish(std::string(usb() ? "[VED-IDO]" : "[ZER-IZIVUR]") + "\r\nPORT=" + port + "\r\n"),
        "");
    model_.Connection.Port = port;
    ui_.ClearHistory();
    model_.CheckCommClick();
    ASSERT_EQ(ui_.History().size(), 1u) << ui_.HistoryText();
    EXPECT_EQ(ui_.History()[0].text,
              "Port result: ok\r\nReset result: ok\r\nPacket result: ok\r\nBaud result: ok for "
              "all rates\r\n");
    EXPECT_EQ(model_.ResultText(), "Check COMM on " + port + " done");
}

INSTANTIATE_TEST_SUITE_P(Builds, CheckCommWhenConnected,
                         ::testing::Values(TCase{TBuild::Usb, false}, TCase{TBuild::Serial, false}),
                         CaseName);
