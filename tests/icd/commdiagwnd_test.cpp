// The "ICD Serial Tests" window: the sub-commands each test sends, against
// the scripted driver, which records them; and the real controls offscreen
// against the serial driver build with the simulated ICD on COM1 of the
// serial-lines stand-in. Pictures go to screenshots/.
#include "icd/commdiagwnd.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "tests/icd/icdprogtest.h"
#include "tests/icd/icduitest.h"
#include "tests/icd/serialicdtest.h"
#include "tests/support/hangbound.h"

namespace {

using TLines = std::vector<std::string>;

class SerialTestCommands : public icdtest::TStubBase {
 protected:
    void SetUp() override {
        TStubBase::SetUp();
        model_.SetPortNumber(7);
        usb_->reset();
    }
    icd::TCommDiagModel model_;
};

const std::string kPort7 = "Port=7\\x0A\\x0DBaud=19200";

}  // namespace

// The scripted driver answers every read with nothing, so every rate fails
// both ways: each is still tried, and the ICD is reset to the line's speed
// before the next.
TEST_F(SerialTestCommands, EveryRateIsTriedWithItsCodeAndAFailureResetsTheIcd) {
    model_.BaudRateClick();
    std::string calls = "2 " + kPort7 + "\n4 " + kPort7 + "\n";
    TLines lines;
    for (const auto& [rate, code] : {std::pair{"9600", "00"},
                                     {"19200", "01"},
                                     {"38400", "02"},
                                     {"57600", "03"},
                                     {"115200", "06"}}) {
        const std::string command = std::string("\\x11\\x") + code;
        calls += "5 " + command + "\n7 " + command + "\n2 " + kPort7 + "\n4 " + kPort7 + "\n";
        lines.push_back(std::string("Baud ") + rate + ": No ack for baud rate command: ");
        lines.push_back(std::string("Baud ") + rate + ": Bad rsp for baud rate command: ");
    }
    calls += "3 " + kPort7 + "\n";
    EXPECT_EQ(usb_->CallsOf("DBG_SEND_LL_COMMAND"), calls);
    EXPECT_EQ(model_.Results(), lines);
    EXPECT_FALSE(model_.Busy());
}

TEST_F(SerialTestCommands, FailingCommandsAreListedAndTheTestGoesOn) {
    usb_->fail("DBG_SEND_LL_COMMAND", "Invalid com port number: 7");
    model_.ResetClick();
    EXPECT_EQ(usb_->CallsOf("DBG_SEND_LL_COMMAND"),
              "2 " + kPort7 + "\n4 " + kPort7 + "\n3 " + kPort7 + "\n");
    EXPECT_EQ(model_.Results(), TLines(3, "Invalid com port number: 7"));

    // A baud rate command that cannot be sent ends that rate alone.
    model_.BaudRateClick();
    ASSERT_EQ(model_.Results().size(), 8u);
    EXPECT_EQ(model_.Results()[2], "Baud 9600: Invalid com port number: 7");
    EXPECT_EQ(model_.Results()[6], "Baud 115200: Invalid com port number: 7");

    // Showing and hiding lend the driver's port and take it back.
    usb_->reset();
    model_.FormShow();
    model_.FormHide();
    EXPECT_EQ(usb_->CallsOf("DBG_SEND_LL_COMMAND"), "0 \n1 \n");
    EXPECT_EQ(model_.Results(), TLines{"Troubleshooter closed"});
}

namespace {

class SerialTestsWindow : public icdtest::TSerialIcd {
 protected:
    void SetUp() override {
        TSerialIcd::SetUp();
        form_ = std::make_unique<icd::Tcommdiagwnd>();
    }
    void TearDown() override {
        if (form_) form_->close();
        form_.reset();
        TSerialIcd::TearDown();
    }
    // Shows the window and waits for its start to finish.
    void Show() {
        form_->show();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !form_->Results().empty() && !form_->Busy(); },
                                    qeltest::kHangMs))
            << "the troubleshooter did not start";
        EXPECT_EQ(Memo(), TLines{"Troubleshooter initialized"});
    }
    TLines Memo() const {
        TLines lines;
        const QString text = form_->findChild<QPlainTextEdit*>("Memo1")->toPlainText();
        for (const QString& l : text.split('\n')) lines.push_back(l.toStdString());
        return lines;
    }
    void Press(const char* name) {
        QTest::mouseClick(form_->findChild<QToolButton*>(name), Qt::LeftButton);
    }
    bool Held(int port) {
        return Lines<decltype(&qel_serial_is_open)>("qel_serial_is_open")(port) == 1;
    }

    icdtest::TApp app_;
    std::unique_ptr<icd::Tcommdiagwnd> form_;
};

class SerialTestsWindowMuted : public SerialTestsWindow {
 protected:
    std::string BaudFault() const override { return "38400:mute"; }
};

}  // namespace

TEST_F(SerialTestsWindow, ACleanPortTestLeavesOneLineAndCloseWaitsForIt) {
    Show();
    bool refused = false, disabled = false;
    // While the test runs (its results flash for half a second, the
    // messages flowing) the window stays and its buttons are off: looked at
    // at the first pass of the messages that finds it busy.
    QTimer whileBusy;
    QObject::connect(&whileBusy, &QTimer::timeout, form_.get(), [&] {
        if (!form_->Busy()) return;
        whileBusy.stop();
        disabled = !form_->findChild<QToolButton*>("baudbutton")->isEnabled();
        form_->close();
        refused = form_->isVisible() && form_->Busy();
    });
    whileBusy.start(0);
    Press("portbutton");
    whileBusy.stop();
    EXPECT_TRUE(refused) << "closed while busy";
    EXPECT_TRUE(disabled);
    EXPECT_EQ(Memo(), TLines{"Port test finished sucessfully"});
    EXPECT_FALSE(Held(1));
    EXPECT_TRUE(form_->findChild<QToolButton*>("baudbutton")->isEnabled());

    Press("resetbutton");
    EXPECT_EQ(Memo(), TLines{"Reset test finished sucessfully"});
    icdtest::Picture(*form_, "commdiagwnd");

    form_->close();
    EXPECT_FALSE(form_->isVisible());
    EXPECT_EQ(Memo(), TLines{"Troubleshooter closed"});
}

TEST_F(SerialTestsWindow, AMissingPortIsListedAndTheResultsCanBeSaved) {
    Show();
    form_->findChild<QSpinBox*>("SpinEdit1")->setValue(5);
    Press("portbutton");
    const TLines memo = Memo();
    ASSERT_EQ(memo.size(), 1u) << "closing a port never opened passes";
    EXPECT_EQ(memo[0], "Invalid com port number: 5");

    const auto file = dir_ / "results.txt";
    icdtest::AnswerFileDialog(file.string());
    QTest::mouseClick(form_->findChild<QPushButton*>("savebutton"), Qt::LeftButton);
    EXPECT_EQ(qeltest::ReadText(file), "Invalid com port number: 5\r\n");
}

TEST_F(SerialTestsWindow, AHealthyIcdPassesEveryBaudRate) {
    Show();
    Press("baudbutton");
    EXPECT_EQ(Memo(), TLines{"Baud rate test finished sucessfully"});
    EXPECT_FALSE(Held(1));
}

// The ICD takes the command for 38400 and switches, then says nothing at
// that speed: the rate is listed under its own number, and the ICD is
// brought back for the later rates, which pass.
TEST_F(SerialTestsWindowMuted, AnIcdSilentAt38400FailsThatRateOnly) {
    Show();
    Press("baudbutton");
    EXPECT_EQ(Memo(), (TLines{"Baud 38400: No ack for baud rate command: ",
                              "Baud 38400: Bad rsp for baud rate command: "}));
}
