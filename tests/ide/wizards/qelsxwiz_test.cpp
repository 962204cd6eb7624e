// The SX Wizard's window offscreen, run as the main window runs it: the
// save dialog answered by the test, the real controls clicked and typed.
#include "ide/wizards/qelsxwiz.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "ide/wizards/qelpopup.h"
#include "platform/ui.h"
#include "tests/ide/shell/modaltest.h"
#include "tests/ide/wizards/picwizardfixture.h"
#include "tests/ide/wizards/wizarduitest.h"

using namespace wizards;
using qeltest::ReadText;
namespace fs = std::filesystem;

namespace {

using wizardtest::Child;
using wizardtest::Click;
using wizardtest::Picture;
using wizardtest::Radio;

void ClickTab(Tfqelsxwiz& w, const char* caption) { wizardtest::ClickTab(w.TabSet(), caption); }

class SxWizardWindow : public ::testing::Test {
 protected:
    SxWizardWindow() { QLocale::setDefault(QLocale::c()); }

    wizardtest::TWizardApp app;
    wizardtest::TPicWizardBase base;
    platform::ui::TScriptedUi ui;
};

TEST_F(SxWizardWindow, OkWritesWhatThePagesSetAndCancelWritesNothing) {
    Tfqelsxwiz form;
    ASSERT_EQ(Tfqelsxwiz::Instance(), &form);
    EXPECT_EQ(form.windowTitle(), "New project");
    EXPECT_EQ(form.TabSet()->count(), kSxPageCount);
    ui.AnswerFile((base.Work() / "robot").string());
    bool driven = false;
    shelltest::OnModal<Tfqelsxwiz>([&](Tfqelsxwiz& w) {
        driven = true;
        EXPECT_EQ(Child<QLabel>(w, "MAIN_NAME")->text().toStdString(),
                  (base.Work() / "robot.c").string());
        auto* device = Child<QComboBox>(w, "NP_DEVICE");
        EXPECT_EQ(device->currentText(), "SX28AC");
        device->setFocus();
        QTest::keyClick(device, Qt::Key_Down);
        EXPECT_EQ(device->currentText(), "SX52BD");
        Picture(w, "sxwizard.png");

        ClickTab(w, "Timers");
        EXPECT_EQ(w.Notebook()->currentIndex(), 2);
        Click(Radio(w, "WDT", 2));  // 36 ms
        EXPECT_TRUE(Radio(w, "res", 0)->isChecked());
        EXPECT_TRUE(Radio(w, "res", 0)->isEnabled());
        EXPECT_FALSE(Radio(w, "res", 1)->isEnabled());
        Click(Radio(w, "WDT", 0));  // back to none: "1" goes
        EXPECT_TRUE(Radio(w, "res", 1)->isChecked());
        EXPECT_FALSE(Radio(w, "res", 0)->isEnabled());
        EXPECT_EQ(Radio(w, "res", 1)->text(), ".4 us");
        Picture(w, "sxwizard-timers.png");

        ClickTab(w, "Other");
        ASSERT_TRUE(Child<QGroupBox>(w, "t1_box")->isVisible());
        Click(Radio(w, "t1mode", 1));  // PWM
        EXPECT_EQ(Child<QLabel>(w, "desc11")->text(), "PWM - Freq = 1000000 Hz,  Duty = 50.00%");
        EXPECT_EQ(Child<QLabel>(w, "desc12")->text(), "High for 500 ns, Low for 500 ns");
        QTest::mouseClick(Child<QToolButton>(w, "SpinButton1Down"), Qt::LeftButton);
        EXPECT_EQ(Child<QLabel>(w, "c1z")->text(), "B0,ON");
        Picture(w, "sxwizard-other.png");

        ClickTab(w, "Interrupts");
        Click(Child<QCheckBox>(w, "intrb3"));
        Click(Child<QCheckBox>(w, "intrb3f"));

        ClickTab(w, "I/O Pins");
        QTableView* table = w.pintable();
        ASSERT_EQ(table->model()->rowCount(), 40);
        EXPECT_EQ(table->model()->headerData(2, Qt::Horizontal).toString(), "PU");
        const QModelIndex b3 = table->model()->index(11, 3);
        EXPECT_EQ(b3.data().toString(), "PIN_B3,(EXTINT)");
        EXPECT_EQ(table->model()->index(14, 3).data().toString(), "PIN_B6,(PWM1)");
        EXPECT_TRUE(table->model()->setData(b3, "LED,(EXTINT)", Qt::EditRole));
        EXPECT_TRUE(table->model()->setData(table->model()->index(8, 2), Qt::Checked,
                                            Qt::CheckStateRole));  // B0's pull-up
        // Another tab and back: what was typed and ticked stays.
        ClickTab(w, "Timers");
        ClickTab(w, "I/O Pins");
        EXPECT_EQ(table->model()->index(11, 3).data().toString(), "LED,(EXTINT)");
        EXPECT_EQ(table->model()->index(8, 2).data(Qt::CheckStateRole).toInt(), Qt::Checked);
        Picture(w, "sxwizard-pins.png");

        shelltest::OnModal<Tfqelpopup>([](Tfqelpopup& code) {
            const QString text = code.Memo()->toPlainText();
            EXPECT_TRUE(text.contains("#define LED   51")) << text.toStdString();
            EXPECT_TRUE(text.contains("   set_mode_B(")) << text.toStdString();
            code.close();
        });
        QTest::mouseClick(w.RzButton1(), Qt::LeftButton);
        QTest::mouseClick(w.OKBtn(), Qt::LeftButton);
    });
    std::string c, h;
    form.Run(c, h);
    ASSERT_TRUE(driven);
    EXPECT_EQ(c, (base.Work() / "robot.c").string());
    EXPECT_EQ(h, (base.Work() / "robot.h").string());
    const std::string header = ReadText(base.Work() / "robot.h");
    EXPECT_EQ(header.substr(0, 22), "#include <SX52BD.h>\r\n#");
    EXPECT_NE(header.find("#define LED   51\r\n"), std::string::npos);
    const std::string main = ReadText(c);
    EXPECT_NE(main.find("   setup_counters(RTCC_INTERNAL,RTCC_DIV_2);\r\n"), std::string::npos);
    EXPECT_NE(main.find("   setup_timer_1(tPWM,DIV_BY_1,10,10);\r\n"), std::string::npos);
    EXPECT_NE(main.find("   read_comp(COMP_ENABLE|CMP_RB0);\r\n"), std::string::npos);
    EXPECT_NE(main.find("   setup_miwu(miwuOFF,miwuOFF,miwuOFF,miwuOFF,miwuH2L,"),
              std::string::npos);
    EXPECT_NE(main.find(",mTTLIN|mPULLUP);\r\n"), std::string::npos) << main;
    EXPECT_NE(main.find("   set_mode_C(mTTLIN,mOUTPUT,"), std::string::npos) << "C6 transmits";
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();

    // Cancel after a file name was chosen.
    ui.AnswerFile((base.Work() / "never").string());
    shelltest::OnModal<Tfqelsxwiz>([](Tfqelsxwiz& w) {
        EXPECT_EQ(w.TabSet()->currentIndex(), 0) << "a run starts on the first page";
        QTest::mouseClick(w.CancelBtn(), Qt::LeftButton);
    });
    c = "old";
    form.Run(c, h);
    EXPECT_EQ(c, "");
    EXPECT_EQ(h, "");
    EXPECT_FALSE(fs::exists(base.Work() / "never.c"));
}

// OK refuses an emptied baud rate and a clock of 0, naming the field on its
// page, and a folder the project cannot be written to; the wizard stays
// open with what was typed until the user's next OK writes it.
TEST_F(SxWizardWindow, WhatOkRefusesLeavesTheWizardOpenWithItsEntries) {
    Tfqelsxwiz form;
    const fs::path gone = base.Work() / "gone";
    ui.AnswerFile((gone / "robot").string());
    bool driven = false;
    shelltest::OnModal<Tfqelsxwiz>([&](Tfqelsxwiz& w) {
        driven = true;
        w.activateWindow();
        ClickTab(w, "Communications");
        auto* baud = Child<QLineEdit>(w, "np_rs232_b");
        baud->setFocus();
        baud->selectAll();
        QTest::keyClick(baud, Qt::Key_Backspace);
        ClickTab(w, "General");
        w.OKBtn()->setFocus();  // the focus leaves the field, as a click on a tab takes it
        EXPECT_EQ(w.Model().communications.np_rs232_b.value, 0);
        auto* clock = Child<QLineEdit>(w, "np_clock");
        clock->selectAll();
        QTest::keyClicks(clock, "0");
        QTest::keyClick(clock, Qt::Key_Return);  // OK, the default button
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(ui.HistoryText(),
                  "New project: Oscillator Frequency: enter the clock in Hz, such as 20000000.\n");
        EXPECT_EQ(w.TabSet()->tabText(w.TabSet()->currentIndex()), "General");
        clock->selectAll();
        QTest::keyClicks(clock, "4000000");
        ui.ClearHistory();
        QTest::keyClick(clock, Qt::Key_Return);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(ui.HistoryText(),
                  "New project: Baud: enter the rate in bits per second, such as 9600.\n");
        EXPECT_EQ(w.TabSet()->tabText(w.TabSet()->currentIndex()), "Communications");
        QTest::keyClicks(baud, "19200");
        ui.ClearHistory();
        ui.CancelFile();
        QTest::keyClick(baud, Qt::Key_Return);
        EXPECT_TRUE(w.isVisible()) << "open after the refused write";
        EXPECT_EQ(ui.HistoryText(), "New project: Unable to write to " +
                                        (gone / "robot.c").string() +
                                        ": No such file or directory\nChoose another folder "
                                        "for the project.\n");
        EXPECT_EQ(clock->text().remove(',').toStdString(), "4000000");
        Picture(w, "sxwizard-refused.png");
        ui.AnswerFile((base.Work() / "robot").string());
        QTest::mouseClick(w.OKBtn(), Qt::LeftButton);
    });
    std::string c, h;
    form.Run(c, h);
    ASSERT_TRUE(driven);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(c, (base.Work() / "robot.c").string());
    const std::string header = ReadText(base.Work() / "robot.h");
    EXPECT_NE(header.find("#use delay(clock=4000000)"), std::string::npos) << header;
    EXPECT_NE(header.find("#use rs232(baud=19200,"), std::string::npos) << header;
}

TEST_F(SxWizardWindow, WithoutAFormMadeAtStartTheCallMakesOne) {
    ASSERT_EQ(Tfqelsxwiz::Instance(), nullptr);
    ui.CancelFile();
    std::string c = "as passed", h = "too";
    RunSxWizard(c, h);
    EXPECT_EQ(c, "");
    EXPECT_EQ(h, "");
    EXPECT_EQ(Tfqelsxwiz::Instance(), nullptr);
}

}  // namespace
