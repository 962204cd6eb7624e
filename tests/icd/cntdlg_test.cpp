// The "Start Connection" dialog offscreen, against the scripted driver as
// both builds: its port list and the baud combo following the port, Connect
// closing it with the connection made, a failed Connect keeping it open,
// Check COMM testing the chosen port with the dialog left open, and Abort;
// and against the serial build on the serial-lines stand-in, a stored port
// that names no port or one not listed, shown, tested and kept as it is.
// Pictures go to screenshots/.
#include "icd/cntdlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "icd/displaymessage.h"
#include "platform/inifile.h"
#include "standins/serial/seriallines_control.h"
#include "tests/icd/icdprogtest.h"
#include "tests/icd/icduitest.h"
#include "tests/support/textfit.h"

namespace {

class ConnectionDialog : public icdtest::TStubBase {
 protected:
    // Made once the drivers are loaded, as the program makes it.
    void SetUp() override {
        TStubBase::SetUp();
        form_ = std::make_unique<icd::Tcntdlg>();
    }
    template <typename T>
    T* Child(const char* name) {
        auto* c = form_->findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // The baud combo as the user sees it.
    std::string Baud() {
        auto* b = Child<QComboBox>("baudrate");
        return b->currentText().toStdString() + (b->isEditable() ? " editable" : " list") +
               (b->isEnabled() ? "" : " disabled");
    }

    icdtest::TApp app_;
    std::unique_ptr<icd::Tcntdlg> form_;
    icd::Tconnectioninfo info_;
};

}  // namespace

TEST_F(ConnectionDialog, ThePortDecidesTheBaudRateAndConnectClosesTheDialog) {
    std::vector<std::string> ports;
    std::string usbBaud, comBaud;
    int width = 0;
    // The notice of the automatic connection stands behind no question.
    icd::Tdisplaymessage notice;
    icd::SetNoticeWindow(&notice);
    icd::ShowDisplayMessage("ICD", "Connecting to ICD");
    bool noticeShown = true;
    icdtest::WhenShown(form_.get(), [&] {
        width = form_->width();
        noticeShown = notice.isVisible();
        auto* port = Child<QComboBox>("comport");
        for (int i = 0; i < port->count(); ++i) ports.push_back(port->itemText(i).toStdString());
        usbBaud = Baud();
        icdtest::Picture(*form_, "cntdlg_usb");
        port->setCurrentIndex(port->findText("COM3"));
        comBaud = Baud();
        icdtest::Picture(*form_, "cntdlg_com");
        port->setCurrentIndex(port->findText("ZUV Umbo40"));
        Child<QPushButton>("Button1")->click();
    });
    icdtest::Deadline(form_.get(), "connection dialog");
    form_->ConnectFromSettings(false, info_);
    icd::SetNoticeWindow(nullptr);

    EXPECT_FALSE(noticeShown);
    EXPECT_GE(width, qeltest::TitleRoom(QString("Start Connection \u2014 ") +
                                        icdtest::TApp::kDisplayName));
    EXPECT_EQ(ports, (std::vector<std::string>{"ZUV Umbo40", "COM3"}))
        << "the USB devices, then the COM ports the serial build finds";
    EXPECT_EQ(usbBaud, "250000 list") << "a USB ICD's line may need a lower rate";
    EXPECT_EQ(comBaud, "115200 list");
    EXPECT_EQ(usb_->CallsOf("DBG_DISCONNECT"), "\n\n")
        << "showing the dialog disconnects, and so does Connect choosing the build";
    ASSERT_TRUE(info_.Connected) << ui_.HistoryText();
    EXPECT_EQ(info_.Port, "ZUV Umbo40");
    EXPECT_EQ(info_.Firmware, "ZUV 2.05");
    EXPECT_EQ(info_.BaudRate, 250000);
    EXPECT_FALSE(form_->isVisible());
}

TEST_F(ConnectionDialog, AFailedConnectKeepsTheDialogOpenAndAbortEndsIt) {
    usb_->fail("DBG_ESTABLISH_COMMUNICATION", "No response from icd");
    bool stillOpen = false, enabled = false, aborted = false;
    form_->OnAbort = [&] { aborted = true; };
    icdtest::WhenShown(form_.get(), [&] {
        Child<QPushButton>("Button1")->click();
        stillOpen = form_->isVisible();
        enabled =
            Child<QPushButton>("Button1")->isEnabled() && Child<QComboBox>("comport")->isEnabled();
        Child<QPushButton>("abortbutton")->click();
    });
    icdtest::Deadline(form_.get(), "connection dialog");
    form_->ConnectFromSettings(false, info_);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(enabled) << "the controls are enabled again";
    EXPECT_TRUE(aborted);
    EXPECT_FALSE(info_.Connected);
    EXPECT_EQ(ui_.HistoryText(), "Connection: Could not connect: No response from icd\n");
}

TEST_F(ConnectionDialog, CheckCommTestsTheChosenPortAndTheDialogStaysOpen) {
    // An ICD that does not connect: the test is where the user now stands.
    usb_->fail("DBG_ESTABLISH_COMMUNICATION", "No response from icd");
    bool stillOpen = false, enabled = false;
    icdtest::WhenShown(form_.get(), [&] {
        auto* port = Child<QComboBox>("comport");
        port->setCurrentIndex(port->findText("ZUV Umbo40"));
        Child<QPushButton>("checkcomm")->click();
        stillOpen = form_->isVisible();
        enabled = Child<QPushButton>("checkcomm")->isEnabled() &&
                  Child<QPushButton>("Button1")->isEnabled();
        icdtest::Picture(*form_, "cntdlg_checkcomm");
        Child<QPushButton>("abortbutton")->click();
    });
    icdtest::Deadline(form_.get(), "connection dialog");
    form_->ConnectFromSettings(false, info_);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(enabled) << "the controls are enabled again";
    EXPECT_FALSE(info_.Connected);
    EXPECT_EQ(usb_->CallsOf("DBG_TEST_COMM"), "0\n") << "the chosen device's index";
    ASSERT_EQ(ui_.History().size(), 1u) << ui_.HistoryText();
    EXPECT_EQ(ui_.History()[0].caption, "ICD Interface Program") << "the report in a plain box";
}

// The automatic connection failed at the USB ICD's own speed: the dialog
// opens saying why, with the lower rates to choose from.
TEST_F(ConnectionDialog, ItOpensWithWhyTheAutomaticConnectionFailed) {
    const char* why = "The ICD does not communicate at 250000 baud, choose a lower baud rate";
    usb_->fail("DBG_ESTABLISH_COMMUNICATION", why);
    platform::TIniFile(File("zorvu/qel.ini")).WriteInteger("Tavi-DEBUGGER", "ICD-KIND", 1);
    std::string message, rates;
    bool messageShown = false, baudEnabled = false;
    icdtest::WhenShown(form_.get(), [&] {
        auto* label = Child<QLabel>("message");
        messageShown = label->isVisible();
        message = label->text().toStdString();
        auto* baud = Child<QComboBox>("baudrate");
        baudEnabled = baud->isEnabled();
        for (int i = 0; i < baud->count(); ++i) rates += baud->itemText(i).toStdString() + " ";
        icdtest::Picture(*form_, "cntdlg_failed");
        Child<QPushButton>("abortbutton")->click();
    });
    icdtest::Deadline(form_.get(), "connection dialog");
    form_->ConnectFromSettings(true, info_);
    EXPECT_TRUE(messageShown);
    EXPECT_EQ(message, std::string("Could not connect to the ICD on ZUV Umbo40: ") + why);
    EXPECT_TRUE(baudEnabled);
    EXPECT_EQ(rates, "9600 19200 38400 57600 115200 250000 ");
    EXPECT_FALSE(info_.Connected);
}

namespace {

// The serial build of the base the test program runs in, on the
// serial-lines stand-in: the simulated ICD on COM3, a loop-back plug on
// COM1; no USB device. qel.ini is the user's own, in a home of the test's.
class ConnectionDialogOnComPorts : public ::testing::Test {
 protected:
    void SetUp() override {
        icdtest::ResetProgramState();
        ASSERT_TRUE(lines_.TryLoad(std::string(QEL_TEST_BASE) + "/standins/seriallines.so"));
        lines_.Function<decltype(&qel_serial_reset)>("qel_serial_reset")();
        std::filesystem::create_directories(dir_ / "home");
        pc_dirs::ResetForTest("");
        ASSERT_TRUE(icd::LoadDriverLibraries());
    }
    void TearDown() override {
        icdtest::ResetProgramState();
        lines_.Function<decltype(&qel_serial_reset)>("qel_serial_reset")();
    }
    std::filesystem::path IniPath() const { return dir_ / "home" / "qel.ini"; }
    std::string StoredPort() const {
        return platform::TIniFile(IniPath()).ReadString("ZER-IZIVUR", "PORT", "<none>");
    }

    qeltest::TempDir dir_;
    qeltest::ScopedEnv home_{"HOME", (dir_ / "home").string()};
    qeltest::ScopedEnv xdgState_{"XDG_STATE_HOME", (dir_ / "state").string()};
    qeltest::ScopedEnv xdgConfig_{"XDG_CONFIG_HOME", (dir_ / "config").string()};
    qeltest::ScopedEnv clock_{"QEL_SIMICD_CLOCK", "virtual"};
    qeltest::ScopedEnv noUsb_{"QEL_FTD2XX", (dir_ / "none.so").string()};
    qeltest::ScopedEnv serialLines_{"QEL_SERIAL_LINES",
                                    std::string(QEL_TEST_BASE) + "/standins/seriallines.so"};
    qeltest::ScopedEnv ports_{"QEL_SERIAL_PORTS", "1=loopback,3=icd"};
    qeltest::ScopedEnv state_{"QEL_SIMICD_STATE", ""};
    qeltest::ScopedEnv target_{"QEL_SIMICD_TARGET", "PIC16F877A"};
    platform::ui::TScriptedUi ui_;
    platform::TDynamicLibrary lines_;
    icdtest::TApp app_;
};

}  // namespace

// A stored port the ICD on COM3 is not reached by ("COM-3", "COMx3": no
// port at all; COM13: a port not there): the failed connection leaves it
// shown and named, Check COMM tests it or says it is no port, never COM3
// or COM1 in its place, and Connect keeps it. COM3, chosen, connects.
TEST_F(ConnectionDialogOnComPorts, AStoredPortIsShownTestedAndKeptAsItIs) {
    const struct {
        const char* stored;
        const char* checked;  // the start of what Check COMM says
    } rows[] = {
        {"COM-3", "ICD: Port tested: COM-3\r\nCOMM port does not exist"},
        {"COMx3", "ICD: Port tested: COMx3\r\nCOMM port does not exist"},
        {"COM13",
         "ICD Interface Program: Port tested: COM13 (a serial port of this computer)\r\nPort "
         "result: Port number: 13 is not avalible\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        qeltest::WriteText(IniPath(), std::string("[ZER-IZIVUR]\r\nPORT=") + row.stored +
                                          "\r\n[Tavi-DEBUGGER]\r\nICD-KIND=0\r\n");
        ui_.ClearHistory();
        icd::Tcntdlg form;
        std::string shown, said, checked, refused, kept;
        bool stillOpen = false;
        icdtest::WhenShown(&form, [&] {
            auto* port = form.findChild<QComboBox*>("comport");
            shown = port->currentText().toStdString();
            said = form.findChild<QLabel*>("message")->text().toStdString();
            if (row.stored == std::string("COM-3")) icdtest::Picture(form, "cntdlg_no_port");
            form.findChild<QPushButton*>("checkcomm")->click();
            checked = ui_.HistoryText();
            ui_.ClearHistory();
            form.findChild<QPushButton*>("Button1")->click();
            refused = ui_.HistoryText();
            kept = StoredPort();
            stillOpen = form.isVisible();
            port->setCurrentIndex(port->findText("COM3"));
            form.findChild<QPushButton*>("Button1")->click();
        });
        icdtest::Deadline(&form, "connection dialog");
        icd::Tconnectioninfo info;
        form.ConnectFromSettings(true, info);

        EXPECT_EQ(shown, row.stored);
        EXPECT_EQ(said, std::string("Could not connect to the ICD on ") + row.stored +
                            ": COMM port does not exist");
        EXPECT_EQ(checked.rfind(row.checked, 0), 0u) << checked;
        EXPECT_EQ(refused, "Connection: Could not connect: COMM port does not exist\n");
        EXPECT_EQ(kept, row.stored);
        EXPECT_TRUE(stillOpen);
        ASSERT_TRUE(info.Connected) << ui_.HistoryText();
        EXPECT_EQ(info.Port, "COM3");
        EXPECT_EQ(info.Firmware, "ZUV 2.05");
        EXPECT_EQ(StoredPort(), "COM3");
        icd::UnloadDrivers();
        ASSERT_TRUE(icd::LoadDriverLibraries());
    }
}
