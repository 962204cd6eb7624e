// The "Start Connection" dialog offscreen, against the scripted driver as
// both builds: its port list and the baud combo following the port, Connect
// closing it with the connection made, a failed Connect keeping it open,
// Check COMM testing the chosen port with the dialog left open, and Abort.
// Pictures go to screenshots/.
#include "icd/cntdlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "icd/displaymessage.h"
#include "platform/inifile.h"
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
