// The PIC Wizard's window offscreen, run as the main window runs it: the
// save dialog answered by the test, the real controls clicked.
#include "ide/wizards/qelwizard.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <functional>
#include <map>

#include "ide/wizards/enternumber.h"
#include "ide/wizards/fuseselection.h"
#include "ide/wizards/qelpopup.h"
#include "platform/ui.h"
#include "tests/ide/shell/modaltest.h"
#include "tests/ide/wizards/picwizardfixture.h"
#include "tests/ide/wizards/wizarduitest.h"
#include "tests/support/wheel.h"
#include "widgets/fnpnumericedit.h"

using namespace wizards;
using qeltest::ReadText;
namespace fs = std::filesystem;

namespace {

// Forwards every box to the scripted interface, noting what label shows as
// each message box is up; installed for its lifetime.
class TLabelAtEachBox final : public platform::ui::TUserInterface {
 public:
    TLabelAtEachBox(QLabel* label, platform::ui::TScriptedUi& inner)
        : label_(label), inner_(inner) {
        platform::ui::SetUi(this);
    }
    ~TLabelAtEachBox() override { platform::ui::SetUi(&inner_); }
    int QueryBox(const std::string& text, const std::string& caption, int buttons,
                 platform::ui::TBoxKind kind) override {
        return inner_.QueryBox(text, caption, buttons, kind);
    }
    void MessageBox(const std::string& text, const std::string& caption,
                    platform::ui::TBoxKind kind) override {
        shown.push_back(label_->text().toStdString());
        inner_.MessageBox(text, caption, kind);
    }
    bool InputQuery(const std::string& caption, const std::string& prompt,
                    std::string& value) override {
        return inner_.InputQuery(caption, prompt, value);
    }
    bool SaveFileDialog(platform::ui::TFileDialog& dialog) override {
        return inner_.SaveFileDialog(dialog);
    }
    bool OpenFileDialog(platform::ui::TFileDialog& dialog) override {
        return inner_.OpenFileDialog(dialog);
    }
    std::vector<std::string> shown;

 private:
    QLabel* label_;
    platform::ui::TScriptedUi& inner_;
};

using wizardtest::Child;
using wizardtest::Click;
using wizardtest::Picture;
using wizardtest::Radio;

void ClickTab(Tfqelwizard& w, const char* caption) { wizardtest::ClickTab(w.TabSet(), caption); }

// Clicks the Fuses frame's box whose checked keyword is fuse, as the user
// does, from checked to unchecked; false when the frame has none.
bool UncheckFuseBox(Tfqelwizard& w, const std::string& fuse) {
    ClickTab(w, "General");
    const auto& model = w.Model().general.OtherFusesFrame1;
    const auto controls = w.OtherFusesFrame1()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (size_t i = 0; i < model.Controls().size() && i < size_t(controls.size()); ++i) {
        auto* box = qobject_cast<QCheckBox*>(controls[qsizetype(i)]);
        if (box == nullptr || model.Names[model.Controls()[i].FirstName] != fuse) continue;
        EXPECT_TRUE(box->isChecked()) << fuse;
        QTest::mouseClick(box, Qt::LeftButton);
        return true;
    }
    return false;
}

// Unchecks the General page's box of name: one of the page's own (by its
// object name) or a fuse's in the frame.
bool UncheckGeneralBox(Tfqelwizard& w, const std::string& name) {
    auto* box = w.findChild<QCheckBox*>(QString::fromStdString(name));
    if (box == nullptr) return UncheckFuseBox(w, name);
    ClickTab(w, "General");
    EXPECT_TRUE(box->isChecked()) << name;
    QTest::mouseClick(box, Qt::LeftButton);
    return true;
}

// Sets the form's device before its run, as a device chosen in an earlier
// run stays.
void StartOn(Tfqelwizard& form, const std::string& device) {
    auto& devices = form.Model().general.NP_DEVICE;
    devices.itemIndex = -1;
    for (size_t i = 0; i < devices.items.size(); ++i)
        if (devices.items[i] == device) devices.itemIndex = int(i);
}

// Types text over pin's identifiers in the pin grid, as the user does; the
// pin's row, or -1 for none.
int TypeIdentifiers(Tfqelwizard& w, const QString& pin, const QString& text) {
    // The editor of the last cell typed in goes first, so the one found is
    // this cell's.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTableView* grid = w.pintable();
    int at = -1;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        if (grid->model()->index(row, 0).data().toString() == pin) at = row;
    if (at < 0) return at;
    grid->setCurrentIndex(grid->model()->index(at, 2));
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    EXPECT_NE(editor, nullptr);
    if (editor == nullptr) return at;
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    return at;
}

// Every choice the window's controls hold, by the control (its name, or
// its named group's and its caption): the lists' items chosen, the boxes
// and buttons ticked, the texts typed, the numbers set.
std::map<std::string, std::string> Choices(QWidget& w) {
    std::map<std::string, std::string> choices;
    for (QWidget* child : w.findChildren<QWidget*>()) {
        std::string name = child->objectName().toStdString();
        if (auto* button = qobject_cast<QAbstractButton*>(child); name.empty() && button) {
            for (QWidget* up = child->parentWidget(); up != nullptr && name.empty();
                 up = up->parentWidget())
                name = up->objectName().toStdString();
            name += "/" + button->text().toStdString();
        }
        // A list's item by its place: its caption may show a time the clock
        // gives.
        if (auto* list = qobject_cast<QComboBox*>(child))
            choices[name] = list->currentIndex() < 0 ? "" : std::to_string(list->currentIndex());
        else if (auto* button = qobject_cast<QAbstractButton*>(child);
                 button && button->isCheckable())
            choices[name] = button->isChecked() ? "on" : "off";
        else if (auto* edit = qobject_cast<QLineEdit*>(child))
            choices[name] = edit->text().toStdString();
        else if (auto* spin = qobject_cast<QSpinBox*>(child))
            choices[name] = std::to_string(spin->value());
    }
    return choices;
}

// That no choice of before differs in after; a list that had none may
// have one now.
void ExpectSameChoices(const std::map<std::string, std::string>& before,
                       const std::map<std::string, std::string>& after, const std::string& what) {
    for (const auto& [control, chosen] : before) {
        const auto at = after.find(control);
        if (at != after.end() && !chosen.empty()) {
            EXPECT_EQ(at->second, chosen) << what << ": " << control;
        }
    }
}

class PicWizardWindow : public ::testing::Test {
 protected:
    PicWizardWindow() { QLocale::setDefault(QLocale::c()); }

    wizardtest::TWizardApp app;
    wizardtest::TPicWizardBase base;
    platform::ui::TScriptedUi ui;
};

TEST_F(PicWizardWindow, OkWritesWhatTheControlsSetAndCancelWritesNothing) {
    Tfqelwizard form;
    ASSERT_EQ(Tfqelwizard::Instance(), &form);
    EXPECT_EQ(form.windowTitle(), "New project");
    EXPECT_EQ(form.TabSet()->count(), kPageCount);
    EXPECT_EQ(form.TabSet()->shape(), QTabBar::RoundedSouth);

    ui.AnswerFile((base.Work() / "panel").string());
    bool driven = false;
    shelltest::OnModal<Tfqelwizard>([&](Tfqelwizard& w) {
        driven = true;
        EXPECT_EQ(Child<QLabel>(w, "MAIN_NAME")->text().toStdString(),
                  (base.Work() / "panel.c").string());
        auto* device = Child<QComboBox>(w, "NP_DEVICE");
        EXPECT_EQ(device->currentText(), "PIC16C74");
        const int fusesBefore = int(w.Model().general.OtherFusesFrame1.Controls().size());
        device->setCurrentIndex(device->findText("PIC18F4520"));
        emit device->activated(device->currentIndex());
        EXPECT_EQ(w.Model().record.Name(), "PIC18F4520");
        EXPECT_NE(int(w.Model().general.OtherFusesFrame1.Controls().size()), fusesBefore);
        EXPECT_EQ(w.OtherFusesFrame1()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(),
                  qsizetype(w.Model().general.OtherFusesFrame1.Controls().size()))
            << "the frame shows the new device's fuses";

        auto* icd = Child<QCheckBox>(w, "enableicd");
        EXPECT_TRUE(icd->isEnabled());
        Click(icd);
        EXPECT_TRUE(w.Model().general.enableicd.checked);
        auto* style = Child<QGroupBox>(w, "functiongenoptions");
        Click(style->findChildren<QRadioButton*>()[1]);
        EXPECT_TRUE(w.Model().sameLineBraces);
        Picture(w, "picwizard.png");

        ClickTab(w, "Timers");
        EXPECT_EQ(w.Notebook()->currentIndex(), w.TabSet()->currentIndex());
        auto* nowdt = Child<QCheckBox>(w, "nowdt");
        Click(nowdt);
        EXPECT_TRUE(Child<QGroupBox>(w, "wdtsbox")->isEnabled()) << "the handler ran";
        const auto res = Child<QGroupBox>(w, "t0resbox")->findChildren<QRadioButton*>();
        ASSERT_EQ(res.size(), 9);
        EXPECT_EQ(res[1]->text(), ".4 us");
        auto* period = Child<QSpinBox>(w, "t2p");
        EXPECT_TRUE(Child<QGroupBox>(w, "timer2")->isEnabled());
        Click(Child<QCheckBox>(w, "t2enabled"));
        period->setValue(99);
        EXPECT_EQ(Child<QLabel>(w, "t2ptime")->text(), "20.0 us");
        Picture(w, "picwizard-timers.png");

        // The code view of the page shown.
        bool viewed = false;
        shelltest::OnModal<Tfqelpopup>([&](Tfqelpopup& popup) {
            viewed = true;
            EXPECT_NE(popup.Memo()->toPlainText().indexOf("setup_timer_2(T2_DIV_BY_1,99,1);"), -1)
                << popup.Memo()->toPlainText().toStdString();
            popup.close();
        });
        QTest::mouseClick(w.np_view(), Qt::LeftButton);
        EXPECT_TRUE(viewed);

        ClickTab(w, "Drivers");
        auto* drivers = Child<QListWidget>(w, "driverlist");
        ASSERT_EQ(drivers->count(), 8);
        drivers->item(4)->setCheckState(Qt::Checked);
        EXPECT_TRUE(w.Model().driversPage.driverlist.Checked(4));

        ClickTab(w, "I/O Pins");
        QTableView* grid = w.pintable();
        ASSERT_EQ(grid->model()->rowCount(), 36);
        EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal).toString(), "Identifiers");
        // The comparators, off, leave A0 to A3: the LEDs take the first free
        // pins.
        EXPECT_EQ(grid->model()->index(0, 2).data().toString(), "PIN_A0,LED_RED");
        EXPECT_EQ(grid->model()->index(0, 1).data().toString(), "Input/Output");
        grid->model()->setData(grid->model()->index(8, 2), "PIN_B0,HORN");
        grid->model()->setData(grid->model()->index(8, 1), 1);
        EXPECT_EQ(w.Model().pins.pins[8].identifiers, "PIN_B0,HORN");
        EXPECT_EQ(w.Model().pins.pins[8].direction, pdOutput);
        // A direction opens as soon as its cell is current; the wheel over it
        // scrolls the pins and changes no direction.
        grid->setCurrentIndex(grid->model()->index(8, 1));
        auto* direction = grid->viewport()->findChild<QComboBox*>();
        ASSERT_NE(direction, nullptr);
        const int scrolled = grid->verticalScrollBar()->value();
        qeltest::TurnWheel(*direction, -120);
        EXPECT_EQ(direction->currentIndex(), 1) << "the wheel changed B0's direction";
        EXPECT_GT(grid->verticalScrollBar()->value(), scrolled) << "the pins did not scroll";
        grid->setCurrentIndex(grid->model()->index(8, 0));
        EXPECT_EQ(w.Model().pins.pins[8].direction, pdOutput);
        // Typed into the cell, which edits as soon as it is current; Enter
        // moves on.
        const QModelIndex b1 = grid->model()->index(9, 2);
        grid->setCurrentIndex(b1);
        auto* editor = grid->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClicks(editor, ",MOTOR");
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(w.Model().pins.pins[9].identifiers, "PIN_B1,MOTOR");
        EXPECT_NE(grid->currentIndex(), b1);
        Picture(w, "picwizard-pins.png");
        QTest::mouseClick(w.OKBtn(), Qt::LeftButton);
    });
    std::string c, h;
    form.Run(c, h, "/inc/;");
    ASSERT_TRUE(driven);
    EXPECT_EQ(c, (base.Work() / "panel.c").string());
    const std::string header = ReadText(base.Work() / "panel.h");
    EXPECT_EQ(header.substr(0, 24), "#include <18F4520.h>\r\n#d");
    EXPECT_NE(header.find("#device ICD=TRUE\r\n"), std::string::npos);
    EXPECT_NE(header.find("#define HORN   PIN_B0\r\n#define MOTOR   PIN_B1\r\n"),
              std::string::npos);
    const std::string main = ReadText(c);
    EXPECT_NE(main.find("void main() {\r\n"), std::string::npos);
    EXPECT_NE(main.find("   setup_wdt(WDT_ON);\r\n"), std::string::npos);
    EXPECT_NE(main.find("#include <status_leds.c>\r\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(base.Work() / "panel.pjt"));

    // Cancel after a file name was chosen.
    ui.AnswerFile((base.Work() / "never").string());
    shelltest::OnModal<Tfqelwizard>([](Tfqelwizard& w) {
        EXPECT_EQ(w.TabSet()->currentIndex(), 0) << "a run starts on the first page";
        EXPECT_EQ(w.Notebook()->currentIndex(), 0);
        QTest::mouseClick(w.CancelBtn(), Qt::LeftButton);
    });
    c = "old";
    form.Run(c, h, "");
    EXPECT_EQ(c, "");
    EXPECT_EQ(h, "");
    EXPECT_FALSE(fs::exists(base.Work() / "never.c"));
    EXPECT_FALSE(fs::exists(base.Work() / "never.h"));
    EXPECT_FALSE(fs::exists(base.Work() / "never.pjt"));
}

TEST_F(PicWizardWindow, ThePeripheralPagesDriveTheirLinesAndMoreOptionsAsksForAFrequency) {
    Tfqelwizard form;
    ui.AnswerFile((base.Work() / "robot").string());
    bool driven = false;
    shelltest::OnModal<Tfqelwizard>([&](Tfqelwizard& w) {
        driven = true;
        auto* device = Child<QComboBox>(w, "NP_DEVICE");
        device->setCurrentIndex(device->findText("PIC18F4520"));
        emit device->activated(device->currentIndex());

        ClickTab(w, "Communications");
        auto* baud = Child<QLineEdit>(w, "np_rs232_b");
        baud->selectAll();
        QTest::keyClicks(baud, "38400");
        QTest::keyClicks(Child<QLineEdit>(w, "np_rs232_stream"), "PC");
        EXPECT_EQ(w.Model().rs232Texts[0],
                  "#use rs232(baud=38400,parity=N,xmit=PIN_C6,rcv=PIN_C7,bits=9,stream=PC)\r\n");
        Click(Child<QCheckBox>(w, "NP_I2C"));
        EXPECT_TRUE(Child<QComboBox>(w, "np_I2C_sda")->isEnabled());
        EXPECT_FALSE(Child<QLineEdit>(w, "np_i2c_add")->isEnabled()) << "a master has no address";
        Click(Radio(w, "np_i2c_mode", 1));
        EXPECT_TRUE(Child<QLineEdit>(w, "np_i2c_add")->isEnabled());
        Picture(w, "picwizard-communications.png");

        ClickTab(w, "SPI and LCD");
        EXPECT_FALSE(Child<QCheckBox>(w, "NP_LCD")->isEnabled()) << "no LCD module";
        EXPECT_FALSE(Child<QComboBox>(w, "SPI_Ports")->isEnabled()) << "one SPI port";
        Picture(w, "picwizard-spilcd.png");

        ClickTab(w, "Analog");
        auto* clock = Child<QComboBox>(w, "adcclock");
        EXPECT_EQ(clock->itemText(5), "Clock 6.4 us");
        EXPECT_EQ(clock->currentText().toStdString(), " Internal RC, 1.2-5 us");
        Picture(w, "picwizard-analog.png");

        ClickTab(w, "Other");
        // The modes wait for a module.
        EXPECT_FALSE(Child<QGroupBox>(w, "ccp1mode")->isEnabled());
        EXPECT_TRUE(Radio(w, "ccp1mode", 0)->isChecked());
        auto* module = Child<QComboBox>(w, "ccpx");
        module->setCurrentIndex(0);
        emit module->activated(0);
        EXPECT_TRUE(Child<QGroupBox>(w, "ccp1mode")->isEnabled());
        Click(Radio(w, "ccp1mode", 3));
        EXPECT_TRUE(w.ccp1new()->isVisibleTo(&w));
        EXPECT_FALSE(Child<QGroupBox>(w, "ccp1match")->isVisibleTo(&w));
        // The enhanced module's full bridge drives P1B to P1D besides its
        // own pin, as the page says; the single output its pin alone.
        EXPECT_EQ(Child<QLabel>(w, "ccp1l3")->text(),
                  "Pulse Width Modulator Outputs on C2, D5, D6, D7 (full bridge)");
        EXPECT_TRUE(Child<QGroupBox>(w, "eccp_out")->isEnabled());
        Click(Radio(w, "eccp_out", 3));
        EXPECT_EQ(Child<QLabel>(w, "ccp1l3")->text(), "Pulse Width Modulator Output on C2");
        Click(Radio(w, "eccp_out", 0));
        bool asked = false;
        shelltest::OnModal<TFenternumber>([&](TFenternumber& dialog) {
            asked = true;
            EXPECT_EQ(dialog.Prompt()->text(), "Frequency in HZ:");
            dialog.Number()->selectAll();
            QTest::keyClicks(dialog.Number(), "19531");
            QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
        });
        QTest::mouseClick(w.ccp1new(), Qt::LeftButton);
        EXPECT_TRUE(asked);
        EXPECT_EQ(Radio(w, "ccp1pwm", 0)->text(), "19.531 Khz, Duty=0 to 1024");
        Click(Radio(w, "ccp1pwm", 1));
        EXPECT_EQ(w.Model().timers.t2resolution.itemIndex, 1);
        EXPECT_EQ(w.Model().timers.t2p.value, 63);
        QTest::mouseClick(Child<QPushButton>(w, "np_spinUp"), Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(w, "np_spinUp"), Qt::LeftButton);
        EXPECT_EQ(Child<QLabel>(w, "c1z")->text(), "C1OUT");
        Picture(w, "picwizard-other.png");

        ClickTab(w, "Interrupts");
        auto* ints = Child<QListWidget>(w, "intchecklist");
        ASSERT_GT(ints->count(), 1);
        ints->item(0)->setCheckState(Qt::Checked);
        Picture(w, "picwizard-interrupts.png");

        ClickTab(w, "High/Low Voltage");
        EXPECT_FALSE(Child<QCheckBox>(w, "lvd_enable")->isEnabled());
        Click(Child<QCheckBox>(w, "hlvd_enable"));
        EXPECT_TRUE(Child<QGroupBox>(w, "hlvd_volt")->isEnabled());
        Picture(w, "picwizard-voltage.png");

        ClickTab(w, "Intr Oscillator Config");
        Click(Child<QCheckBox>(w, "osc_enable"));
        EXPECT_TRUE(Child<QGroupBox>(w, "osc_clock2")->isVisibleTo(&w));
        EXPECT_FALSE(Child<QGroupBox>(w, "osc_clock1")->isVisibleTo(&w));
        EXPECT_TRUE(Child<QCheckBox>(w, "osc_idle")->isEnabled());
        Picture(w, "picwizard-oscillator.png");

        ClickTab(w, "Header Files");
        Click(Child<QCheckBox>(w, "stdlib.h"));
        Picture(w, "picwizard-headers.png");

        // The slave address left empty, then the baud rate: OK is refused
        // with a message that names the field, on the page that holds it.
        ui.ClearHistory();
        QTest::mouseClick(w.OKBtn(), Qt::LeftButton);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.TabSet()->tabText(w.TabSet()->currentIndex()), "Communications");
        EXPECT_EQ(w.Notebook()->currentIndex(), w.TabSet()->currentIndex());
        ASSERT_EQ(ui.History().size(), 1u);
        EXPECT_EQ(ui.History()[0].text,
                  "Slave Address: enter the I2C address in hexadecimal, such as A0 or 0xA0.");
        QTest::keyClicks(Child<QLineEdit>(w, "np_i2c_add"), "0x50");
        auto* rate = Child<QLineEdit>(w, "np_rs232_b");
        rate->selectAll();
        QTest::keyClick(rate, Qt::Key_Backspace);
        QTest::keyClick(rate, Qt::Key_Return);
        EXPECT_TRUE(w.isVisible());
        ASSERT_EQ(ui.History().size(), 2u);
        EXPECT_EQ(ui.History()[1].text,
                  "Baud (RS232#1): enter the rate in bits per second, such as 9600.");
        Picture(w, "picwizard-refused.png");
        QTest::keyClicks(rate, "38400");
        QTest::mouseClick(w.OKBtn(), Qt::LeftButton);
    });
    std::string c, h;
    form.Run(c, h, "");
    ASSERT_TRUE(driven);
    EXPECT_FALSE(form.isVisible());
    const std::string header = ReadText(base.Work() / "robot.h");
    EXPECT_NE(header.find("#use rs232(baud=38400,parity=N,xmit=PIN_C6,rcv=PIN_C7,bits=9,stream=PC)"
                          "\r\n#use i2c(Slave,Fast,sda=PIN_C4,scl=PIN_C3,address=0x50)"),
              std::string::npos)
        << header;
    const std::string main = ReadText(base.Work() / "robot.c");
    for (const char* line :
         {"  #include <stdlib.h>\r\n", "#int_RTCC\r\nRTCC_isr() \r\n{\r\n",
          "   setup_ccp1(CCP_PWM_FULL_BRIDGE|CCP_SHUTDOWN_AC_L|CCP_SHUTDOWN_BD_L);\r\n",
          "   setup_comparator(A0_A3_A1_A2);\r\n",
          "   setup_low_volt_detect(LVD_LVDIN|LVD_TRIGGER_ABOVE);\r\n",
          "   setup_oscillator(OSC_8MHZ|OSC_TIMER1);\r\n"})
        EXPECT_NE(main.find(line), std::string::npos) << line << main;
}

// The oscillator takes the pins of the mode the Fuses frame chooses: on the
// PIC12F675 RC puts its clock out on A4, so a stream sending there is
// refused at OK; the internal oscillator without its clock output frees A4.
TEST_F(PicWizardWindow, TheOscillatorsModeTakesItsPinsFromTheOtherPages) {
    Tfqelwizard form;
    ui.AnswerFile((base.Work() / "tiny").string());
    bool driven = false;
    shelltest::OnModal<Tfqelwizard>([&](Tfqelwizard& w) {
        driven = true;
        auto* device = Child<QComboBox>(w, "NP_DEVICE");
        device->setCurrentIndex(device->findText("PIC12F675"));
        emit device->activated(device->currentIndex());
        ClickTab(w, "Communications");
        auto* xmit = Child<QComboBox>(w, "np_rs232_x");
        ASSERT_GE(xmit->findText("A4"), 0);
        xmit->setCurrentIndex(xmit->findText("A4"));
        emit xmit->activated(xmit->currentIndex());

        ui.ClearHistory();
        QTest::mouseClick(w.OKBtn(), Qt::LeftButton);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.TabSet()->tabText(w.TabSet()->currentIndex()), "Communications");
        ASSERT_EQ(ui.History().size(), 1u);
        EXPECT_EQ(ui.History()[0].text,
                  "Transmit (RS232#1): pin A4 is also the oscillator's clock output with the RC "
                  "fuse; a pin can serve one of them. To free it, choose \"Resistor/capacitor "
                  "oscillator, OSC2 is an I/O pin\" among the General page's fuses.");

        // The oscillator's list in the Fuses frame, as the user picks from it.
        ClickTab(w, "General");
        const auto& model = w.Model().general.OtherFusesFrame1;
        const auto controls =
            w.OtherFusesFrame1()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        bool chosen = false;
        for (size_t i = 0; i < model.Controls().size() && i < size_t(controls.size()); ++i) {
            auto* list = qobject_cast<QComboBox*>(controls[qsizetype(i)]);
            const auto& control = model.Controls()[i];
            for (size_t item = 0; list != nullptr && item < control.Items.size(); ++item) {
                if (model.Names[control.FirstName + item] != "INTRC_IO") continue;
                list->setCurrentIndex(int(item));
                emit list->activated(int(item));
                chosen = true;
            }
        }
        ASSERT_TRUE(chosen) << "no INTRC_IO in the frame";
        ClickTab(w, "I/O Pins");
        // The stream's mark alone on A4, none on A5.
        EXPECT_EQ(w.pintable()->model()->index(4, 2).data().toString().toStdString(),
                  "PIN_A4,(RS232_XMIT1)");
        EXPECT_EQ(w.pintable()->model()->index(5, 2).data().toString().toStdString(), "PIN_A5");
        QTest::mouseClick(w.OKBtn(), Qt::LeftButton);
    });
    std::string c, h;
    form.Run(c, h, "");
    ASSERT_TRUE(driven);
    EXPECT_FALSE(form.isVisible());
    const std::string header = ReadText(base.Work() / "tiny.h");
    EXPECT_NE(header.find("#FUSES INTRC_IO "), std::string::npos) << header;
    EXPECT_NE(header.find(",xmit=PIN_A4,rcv=PIN_A0,"), std::string::npos) << header;
}

// A fuse that gives a pin to the chip's own function takes it from the
// pages and drivers: with the MCLR fuse the reset input takes GP3, where a
// stream receives; while LVP is on, as the part comes erased, the PGM pin
// RB3 is the programming input's, where the keypad has its column 2;
// debugged in circuit ("Enable Integrated Chip Debugging" ticked, DEBUG left
// off) the debugger has RB6 and RB7, the keypad's rows 2 and 3. OK refuses
// before anything is written, naming both and the box that frees the pin by
// its caption, and shows the page of the field that picked the pin, or of
// that box where the pin is a driver's; that box unchecked frees the pin.
TEST_F(PicWizardWindow, TheResetAndProgrammingFusesTakeTheirPinsFromOtherRoles) {
    const struct {
        const char* device;
        const char* file;
        std::function<void(Tfqelwizard&)> take;  // gives the pin another role
        int row;                                 // the pin's row in the table
        const char* taken;                       // its identifiers then
        const char* page;                        // where OK leaves the user
        const char* refused;
        const char* box;    // the General page's box that frees the pin
        const char* freed;  // the pin's identifiers then
        std::vector<std::string> written;
        const char* picture;
    } cases[] = {
        {"PIC12F675",
         "reset",
         [](Tfqelwizard& w) {
             // The defaults receive elsewhere.
             ClickTab(w, "I/O Pins");
             EXPECT_EQ(w.pintable()->model()->index(0, 2).data().toString().toStdString(),
                       "PIN_A0,(RS232_RCV1)");
             ClickTab(w, "Communications");
             auto* rcv = Child<QComboBox>(w, "np_rs232_r");
             ASSERT_GE(rcv->findText("A3"), 0);
             rcv->setCurrentIndex(rcv->findText("A3"));
             emit rcv->activated(rcv->currentIndex());
         },
         3,
         "PIN_A3,(MCLR),(RS232_RCV1)",
         "Communications",
         "Receive (RS232#1): pin A3 is also the master clear input (MCLR); a pin can serve one "
         "of them. To free it, untick \"Master clear pin enabled\" among the General page's "
         "fuses.",
         "MCLR",
         "PIN_A3,(RS232_RCV1)",
         {"#FUSES NOMCLR ", ",xmit=PIN_A2,rcv=PIN_A3,"},
         "qelwizard_mclr_refused.png"},
        {"PIC16F877A",
         "keys",
         [](Tfqelwizard& w) {
             ClickTab(w, "Drivers");
             auto* drivers = Child<QListWidget>(w, "driverlist");
             const auto keypad =
                 drivers->findItems("Keypad, 4 rows and 3 columns on port B", Qt::MatchExactly);
             ASSERT_EQ(keypad.size(), 1);
             keypad[0]->setCheckState(Qt::Checked);
         },
         9,
         "PIN_B3,(PGM),KEY_COL2",
         "General",
         "Keypad, 4 rows and 3 columns on port B: pin B3 is also the low-voltage programming "
         "input (PGM) while LVP is on; a pin can serve one of them. To free it, untick \"Low "
         "voltage programming enabled\" among the General page's fuses.",
         "LVP",
         "PIN_B3,KEY_COL2",
         {"#FUSES NOLVP ", "#define KEY_COL2   PIN_B3"},
         "qelwizard_lvp_refused.png"},
        {"PIC18F4520",
         "debugged",
         [](Tfqelwizard& w) {
             ASSERT_TRUE(UncheckFuseBox(w, "LVP")) << "RB5 is the keypad's row 1";
             Click(Child<QCheckBox>(w, "enableicd"));
             ClickTab(w, "Drivers");
             auto* drivers = Child<QListWidget>(w, "driverlist");
             const auto keypad =
                 drivers->findItems("Keypad, 4 rows and 3 columns on port B", Qt::MatchExactly);
             ASSERT_EQ(keypad.size(), 1);
             keypad[0]->setCheckState(Qt::Checked);
         },
         14,
         "PIN_B6,(PGC),KEY_ROW2",
         "General",
         "Keypad, 4 rows and 3 columns on port B: pin B6 is also the in-circuit debugger's clock "
         "pin (PGC) while Enable Integrated Chip Debugging (ICD) is ticked; a pin can serve one "
         "of them. To free it, untick \"Enable Integrated Chip Debugging (ICD)\" on the General "
         "page.",
         "enableicd",
         "PIN_B6,KEY_ROW2",
         {"#FUSES NOLVP ", "#FUSES NODEBUG ", "#define KEY_ROW2   PIN_B6",
          "#define KEY_ROW3   PIN_B7"},
         "qelwizard_icd_refused.png"},
    };
    for (const auto& c : cases) {
        Tfqelwizard form;
        ui.AnswerFile((base.Work() / c.file).string());
        bool driven = false;
        shelltest::OnModal<Tfqelwizard>([&](Tfqelwizard& w) {
            driven = true;
            auto* device = Child<QComboBox>(w, "NP_DEVICE");
            device->setCurrentIndex(device->findText(c.device));
            emit device->activated(device->currentIndex());
            c.take(w);
            ClickTab(w, "I/O Pins");
            const auto identifiers = [&w, &c] {
                return w.pintable()->model()->index(c.row, 2).data().toString().toStdString();
            };
            EXPECT_EQ(identifiers(), c.taken) << c.device;

            ui.ClearHistory();
            QTest::mouseClick(w.OKBtn(), Qt::LeftButton);
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(w.TabSet()->tabText(w.TabSet()->currentIndex()).toStdString(), c.page);
            ASSERT_EQ(ui.History().size(), 1u) << c.device;
            EXPECT_EQ(ui.History()[0].text, c.refused);
            EXPECT_FALSE(fs::exists(base.Work() / (std::string(c.file) + ".h")));
            Picture(w, c.picture);

            ASSERT_TRUE(UncheckGeneralBox(w, c.box)) << "no " << c.box << " box";
            ClickTab(w, "I/O Pins");
            EXPECT_EQ(identifiers(), c.freed) << c.device;
            QTest::mouseClick(w.OKBtn(), Qt::LeftButton);
        });
        std::string cFile, hFile;
        form.Run(cFile, hFile, "");
        ASSERT_TRUE(driven) << c.device;
        EXPECT_FALSE(form.isVisible());
        const std::string header = ReadText(base.Work() / (std::string(c.file) + ".h"));
        for (const std::string& text : c.written)
            EXPECT_NE(header.find(text), std::string::npos) << c.device << "\n" << header;
    }
}

// The potentiometer reads a pin the Analog page makes analog. With the
// defaults none is: OK says so and opens the Analog page, where a click on
// AN0 (or, on the PIC12F675, its box for GP1, GP0 receiving) gives it one.
TEST_F(PicWizardWindow, ThePotentiometerAsksTheAnalogPageForItsPin) {
    const struct {
        const char* device;
        const char* file;
        const char* choice;  // the Analog page's radio item, or a box
        const char* written;
        const char* picture;
    } cases[] = {
        {"PIC18F4520", "pot", "AN0", "#define POT_IN   PIN_A0", "qelwizard_pot_refused.png"},
        {"PIC12F675", "tinypot", "CheckBox2", "#define POT_IN   PIN_A1", nullptr},
    };
    for (const auto& c : cases) {
        Tfqelwizard form;
        ui.AnswerFile((base.Work() / c.file).string());
        bool driven = false;
        shelltest::OnModal<Tfqelwizard>([&](Tfqelwizard& w) {
            driven = true;
            auto* device = Child<QComboBox>(w, "NP_DEVICE");
            device->setCurrentIndex(device->findText(c.device));
            emit device->activated(device->currentIndex());
            ClickTab(w, "Drivers");
            const auto pot =
                Child<QListWidget>(w, "driverlist")
                    ->findItems("Potentiometer, on any free analog pin", Qt::MatchExactly);
            ASSERT_EQ(pot.size(), 1);
            pot[0]->setCheckState(Qt::Checked);

            ui.ClearHistory();
            const std::map<std::string, std::string> chosen = Choices(w);
            QTest::mouseClick(w.OKBtn(), Qt::LeftButton);
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(w.TabSet()->tabText(w.TabSet()->currentIndex()).toStdString(), "Analog");
            // A refused OK changes none of the choices: the A/D clock still
            // runs the converter.
            ExpectSameChoices(chosen, Choices(w), c.device);
            EXPECT_NE(Child<QComboBox>(w, "adcclock")->currentText().indexOf("Internal RC"), -1)
                << c.device;
            EXPECT_EQ(ui.HistoryText(),
                      "New project: Potentiometer, on any free analog pin: POT_IN needs a pin the "
                      "Analog page's \"Analog Pins\" make analog and nothing else takes, and none "
                      "is free; choose there pins that give it one, or leave the driver "
                      "analog_in.c out.\n")
                << c.device;
            EXPECT_FALSE(fs::exists(base.Work() / (std::string(c.file) + ".h")));
            if (c.picture != nullptr) {
                // The choices the device change put in lay out first.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                Picture(w, c.picture);
            }

            if (std::string(c.choice).rfind("CheckBox", 0) == 0) {
                Click(Child<QCheckBox>(w, c.choice));
            } else {
                const auto& names = w.Model().analog.pinNames;
                const auto at = std::find(names.begin(), names.end(), c.choice);
                ASSERT_NE(at, names.end()) << c.choice;
                Click(Radio(w, "adc_pinsrb", int(at - names.begin())));
            }
            ui.ClearHistory();
            QTest::mouseClick(w.OKBtn(), Qt::LeftButton);
        });
        std::string cFile, hFile;
        form.Run(cFile, hFile, "");
        ASSERT_TRUE(driven) << c.device;
        EXPECT_FALSE(form.isVisible());
        EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
        const std::string header = ReadText(base.Work() / (std::string(c.file) + ".h"));
        EXPECT_NE(header.find(c.written), std::string::npos) << c.device << "\n" << header;
        const std::string main = ReadText(base.Work() / (std::string(c.file) + ".c"));
        EXPECT_NE(main.find("   setup_adc(ADC_CLOCK_INTERNAL"), std::string::npos)
            << c.device << "\n"
            << main;
    }
}

// A team's own drivers.dat: a relay driven on the PIC12F675's GP3, which the
// part can only read, is refused whatever MCLR does, naming the driver and
// where to leave it out; a sensor read there is written once MCLR is off.
TEST_F(PicWizardWindow, ATeamsOwnDriverDrivingAnInputOnlyPinIsRefused) {
    wizardtest::TPicWizardBase team(
        "relay.c|relay_init();|Relay on GP3|1A3RELAY\r\n"
        "sense.c|sense_init();|Sensor on GP3|0A3SENSE\r\n");
    Tfqelwizard form;
    StartOn(form, "PIC12F675");
    ui.AnswerFile((team.Work() / "relay").string());
    bool driven = false;
    shelltest::OnModal<Tfqelwizard>([&](Tfqelwizard& w) {
        driven = true;
        ClickTab(w, "Drivers");
        auto* drivers = Child<QListWidget>(w, "driverlist");
        ASSERT_EQ(drivers->count(), 2);
        EXPECT_EQ(drivers->item(0)->text(), "Relay on GP3");
        drivers->item(0)->setCheckState(Qt::Checked);
        for (const bool mclr : {true, false}) {
            if (!mclr) {
                ASSERT_TRUE(UncheckFuseBox(w, "MCLR"));
            }
            ui.ClearHistory();
            QTest::mouseClick(w.OKBtn(), Qt::LeftButton);
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(ui.HistoryText(),
                      "New project: Relay on GP3: pin A3 is an input only on this part (it "
                      "shares the reset input MCLR); leave the driver relay.c out on the Drivers "
                      "page.\n")
                << "MCLR " << mclr;
            EXPECT_EQ(w.TabSet()->tabText(w.TabSet()->currentIndex()), "Drivers");
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        Picture(w, "qelwizard_team_driver_refused.png");
        drivers->item(0)->setCheckState(Qt::Unchecked);
        drivers->item(1)->setCheckState(Qt::Checked);
        ui.ClearHistory();
        QTest::mouseClick(w.OKBtn(), Qt::LeftButton);
    });
    std::string cFile, hFile;
    form.Run(cFile, hFile, "");
    ASSERT_TRUE(driven);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
    const std::string header = ReadText(team.Work() / "relay.h");
    for (const char* written : {"#FUSES NOMCLR ", "#define SENSE   PIN_A3"})
        EXPECT_NE(header.find(written), std::string::npos) << written << "\n" << header;
    EXPECT_NE(ReadText(team.Work() / "relay.c").find("#include <sense.c>"), std::string::npos);
}

// A device change leaves no CCP module chosen: its mode shows Off and waits
// for one, and nothing is written for the old device's PWM.
TEST_F(PicWizardWindow, AfterADeviceChangeTheCcpModeShownIsTheOneWritten) {
    Tfqelwizard form;
    ui.AnswerFile((base.Work() / "motor").string());
    bool driven = false;
    shelltest::OnModal<Tfqelwizard>([&](Tfqelwizard& w) {
        driven = true;
        auto* device = Child<QComboBox>(w, "NP_DEVICE");
        device->setCurrentIndex(device->findText("PIC16F877A"));
        emit device->activated(device->currentIndex());
        ClickTab(w, "Other");
        auto* module = Child<QComboBox>(w, "ccpx");
        module->setCurrentIndex(0);
        emit module->activated(0);
        Click(Radio(w, "ccp1mode", 3));
        EXPECT_EQ(Child<QLabel>(w, "ccp1l3")->text(), "Pulse Width Modulator Output on C2");

        ClickTab(w, "General");
        device->setCurrentIndex(device->findText("PIC18F4520"));
        emit device->activated(device->currentIndex());
        ClickTab(w, "Other");
        EXPECT_EQ(module->currentIndex(), -1);
        EXPECT_TRUE(Radio(w, "ccp1mode", 0)->isChecked());
        EXPECT_FALSE(Radio(w, "ccp1mode", 3)->isChecked());
        EXPECT_FALSE(Child<QGroupBox>(w, "ccp1mode")->isEnabled());
        EXPECT_FALSE(Child<QGroupBox>(w, "eccp_out")->isEnabled());
        EXPECT_EQ(Child<QLabel>(w, "ccp1l3")->text(), "");
        Picture(w, "picwizard-other-device-changed.png");
        ui.ClearHistory();
        QTest::mouseClick(w.OKBtn(), Qt::LeftButton);
        EXPECT_EQ(ui.HistoryText(), "");
    });
    std::string c, h;
    form.Run(c, h, "");
    ASSERT_TRUE(driven);
    const std::string main = ReadText(base.Work() / "motor.c");
    EXPECT_NE(main.find("void main()"), std::string::npos);
    EXPECT_EQ(main.find("setup_ccp"), std::string::npos) << main;
}

// The Fuses frame shows every description whole in the wizard as narrow as
// it goes, the PIC18F4550's long ones too.
TEST_F(PicWizardWindow, TheFuseDescriptionsShowWhole) {
    Tfqelwizard form;
    ui.AnswerFile((base.Work() / "usb").string());
    bool driven = false;
    shelltest::OnModal<Tfqelwizard>([&](Tfqelwizard& w) {
        driven = true;
        auto* device = Child<QComboBox>(w, "NP_DEVICE");
        device->setCurrentIndex(device->findText("PIC18F4550"));
        emit device->activated(device->currentIndex());
        // As narrow as the wizard goes, which a small screen shows whole.
        w.resize(w.minimumSizeHint());
        QApplication::processEvents();
        ASSERT_EQ(w.size(), w.minimumSizeHint());
        EXPECT_LE(w.width(), wizardtest::kSmallScreenWidth);
        fuseselection::TOtherFusesFrame* frame = w.OtherFusesFrame1();
        auto* viewport = frame->parentWidget();
        const auto controls = frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(controls.size(), qsizetype(w.Model().general.OtherFusesFrame1.Controls().size()));
        QStringList texts;
        for (QWidget* control : controls) {
            EXPECT_GE(control->width(), control->sizeHint().width())
                << control->metaObject()->className();
            EXPECT_LE(control->geometry().right(), viewport->width())
                << "no scrolling needed at this width";
            if (auto* box = qobject_cast<QCheckBox*>(control)) texts << box->text();
            if (auto* list = qobject_cast<QComboBox*>(control))
                for (int i = 0; i < list->count(); ++i) texts << list->itemText(i);
        }
        for (const char* description : {"PLL prescaler divides by 12 (48 MHz input)",
                                        "Dedicated in-circuit debug and programming port enabled"})
            EXPECT_TRUE(texts.contains(description)) << description;
        Picture(w, "picwizard-fuses-18f4550.png");
        QTest::mouseClick(w.CancelBtn(), Qt::LeftButton);
    });
    std::string c, h;
    form.Run(c, h, "");
    ASSERT_TRUE(driven);
}

// What OK refuses leaves the wizard open with every entry: a field no
// compiler takes, named, on its page; a folder the project cannot be written
// to, named with the reason, the save dialog offering another. The user's
// next OK writes where he chooses.
TEST_F(PicWizardWindow, WhatOkRefusesLeavesTheWizardOpenWithItsEntries) {
    Tfqelwizard form;
    const fs::path gone = base.Work() / "gone";
    ui.AnswerFile((gone / "robot").string());
    const std::string refused = "New project: Unable to write to " + (gone / "robot.c").string() +
                                ": No such file or directory\nChoose another folder for the "
                                "project.\n";
    const std::string refusedHalf = "New project: Unable to write to " +
                                    (gone / "half.c").string() +
                                    ": No such file or directory\nChoose another folder for the "
                                    "project.\n";
    bool driven = false;
    shelltest::OnModal<Tfqelwizard>([&](Tfqelwizard& w) {
        driven = true;
        auto* clock = Child<QLineEdit>(w, "np_clock");
        clock->selectAll();
        QTest::keyClick(clock, Qt::Key_Backspace);
        QTest::keyClick(clock, Qt::Key_Return);  // OK, the default button
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(ui.HistoryText(),
                  "New project: Oscilator Frequency: enter the clock in Hz, such as 20000000.\n");
        EXPECT_EQ(w.TabSet()->tabText(w.TabSet()->currentIndex()), "General");

        // A clock past the field is kept as typed and named, not cut to fit.
        clock->selectAll();
        QTest::keyClicks(clock, "123456789012");
        ui.ClearHistory();
        QTest::keyClick(clock, Qt::Key_Return);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(ui.HistoryText(),
                  "New project: Oscilator Frequency: 123456789012 is more than the field takes; "
                  "enter the clock in Hz, at most 99999999.\n");
        EXPECT_EQ(clock->text(), "123456789012");

        // A field of the stream not shown: the wizard shows that stream with
        // its own values.
        ClickTab(w, "Communications");
        auto* streams = Child<QComboBox>(w, "np_rs232x");
        auto* baud = Child<QLineEdit>(w, "np_rs232_b");
        streams->setCurrentIndex(1);
        emit streams->activated(1);
        baud->selectAll();
        QTest::keyClicks(baud, "96OO");
        auto* invert = Child<QCheckBox>(w, "np_rs232_invert");
        Click(invert);
        streams->setCurrentIndex(0);
        emit streams->activated(0);
        EXPECT_EQ(baud->text(), "9600") << "RS232#1's own rate";
        EXPECT_FALSE(invert->isChecked());
        ClickTab(w, "General");
        clock->selectAll();
        QTest::keyClicks(clock, "4000000");
        ui.ClearHistory();
        QTest::keyClick(clock, Qt::Key_Return);
        EXPECT_EQ(ui.HistoryText(),
                  "New project: Baud (RS232#2): \"96OO\" is not a rate in bits per second; enter a "
                  "whole number such as 9600.\n");
        EXPECT_EQ(streams->currentText(), "RS232#2");
        EXPECT_EQ(baud->text(), "96OO");
        EXPECT_TRUE(invert->isChecked());
        baud->selectAll();
        QTest::keyClicks(baud, "9600");
        streams->setCurrentIndex(0);
        emit streams->activated(0);

        ClickTab(w, "Communications");
        auto* stream = Child<QLineEdit>(w, "np_rs232_stream");
        QTest::keyClicks(stream, "my stream");
        ClickTab(w, "General");
        clock->selectAll();
        QTest::keyClicks(clock, "4000000");
        ui.ClearHistory();
        QTest::keyClick(clock, Qt::Key_Return);
        EXPECT_EQ(w.Model().general.np_clock.value, 4000000);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(ui.HistoryText(),
                  "New project: Stream (RS232#1): \"my stream\" is not a name for the code; start "
                  "it with a letter or _ and use only letters, digits and _.\n");
        EXPECT_EQ(w.TabSet()->tabText(w.TabSet()->currentIndex()), "Communications");
        EXPECT_EQ(w.Notebook()->currentIndex(), w.TabSet()->currentIndex());
        stream->selectAll();
        QTest::keyClicks(stream, "PC");

        ui.ClearHistory();
        ui.CancelFile();
        QTest::mouseClick(w.OKBtn(), Qt::LeftButton);
        EXPECT_TRUE(w.isVisible()) << "open after the refused write";
        EXPECT_EQ(ui.HistoryText(), refused);
        EXPECT_EQ(Child<QLabel>(w, "MAIN_NAME")->text().toStdString(), (gone / "robot.c").string());
        EXPECT_EQ(stream->text(), "PC");
        EXPECT_EQ(w.Model().general.np_clock.value, 4000000);
        Picture(w, "picwizard-write-refused.png");

        // Another folder chosen, refused too: as its box shows, the label
        // shows the name the box speaks of, and keeps it once the user
        // cancels.
        ui.ClearHistory();
        ui.AnswerFile((gone / "half").string());
        ui.CancelFile();
        TLabelAtEachBox labels(Child<QLabel>(w, "MAIN_NAME"), ui);
        QTest::mouseClick(w.OKBtn(), Qt::LeftButton);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(ui.HistoryText(), refused + refusedHalf);
        EXPECT_EQ(labels.shown, (std::vector<std::string>{(gone / "robot.c").string(),
                                                          (gone / "half.c").string()}));
        EXPECT_EQ(Child<QLabel>(w, "MAIN_NAME")->text().toStdString(), (gone / "half.c").string());

        ui.ClearHistory();
        ui.AnswerFile((base.Work() / "robot").string());
        QTest::mouseClick(w.OKBtn(), Qt::LeftButton);
    });
    std::string c, h;
    form.Run(c, h, "");
    ASSERT_TRUE(driven);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(ui.HistoryText(), refusedHalf)
        << "the same folder refused again, then another chosen";
    EXPECT_EQ(c, (base.Work() / "robot.c").string());
    const std::string header = ReadText(base.Work() / "robot.h");
    EXPECT_NE(header.find("#use delay(clock=4000000)"), std::string::npos) << header;
    EXPECT_NE(header.find(",stream=PC)"), std::string::npos) << header;
    EXPECT_NE(header.find("#use rs232(baud=9600,parity=N,xmit=PIN_C6,rcv=PIN_C7,bits=9,invert)"),
              std::string::npos)
        << header;
    EXPECT_FALSE(fs::exists(gone));
}

// A name typed into the pin grid is taken whole however long, and OK names
// the limit; a pin the Communications page sends on while the Other page's
// CCP1 drives it is refused on the Communications page. The wizard stays
// open with the entries until they are put right.
TEST_F(PicWizardWindow, ALongNameAndAPinOfTwoPagesAreRefusedWhereTheyAreMended) {
    Tfqelwizard form;
    StartOn(form, "PIC16F877A");
    ui.AnswerFile((base.Work() / "long").string());
    const QString name(200, QChar('T'));
    bool driven = false;
    shelltest::OnModal<Tfqelwizard>([&](Tfqelwizard& w) {
        driven = true;
        ClickTab(w, "I/O Pins");
        QTableView* grid = w.pintable();
        const int c6 = TypeIdentifiers(w, "C6", name);
        ASSERT_GE(c6, 0);
        EXPECT_EQ(w.Model().pins.PinIdentifier("C6"), name.toStdString());
        QTest::mouseClick(w.OKBtn(), Qt::LeftButton);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(ui.HistoryText(),
                  "New project: I/O Pins, pin C6: the names are 200 characters long; a pin's names "
                  "take at most 150 characters, commas included.\n");
        EXPECT_EQ(w.TabSet()->tabText(w.TabSet()->currentIndex()), "I/O Pins");
        grid->model()->setData(grid->model()->index(c6, 2), "TX");

        ClickTab(w, "Other");
        auto* module = Child<QComboBox>(w, "ccpx");
        module->setCurrentIndex(0);
        emit module->activated(0);
        Click(Radio(w, "ccp1mode", 3));  // PWM
        ClickTab(w, "Communications");
        auto* xmit = Child<QComboBox>(w, "np_rs232_x");
        // As a click on the list's item chooses it.
        const auto choose = [xmit](const char* pin) {
            const int item = xmit->findText(pin);
            xmit->setCurrentIndex(item);
            emit xmit->activated(item);
        };
        choose("C2");
        ui.ClearHistory();
        QTest::mouseClick(w.OKBtn(), Qt::LeftButton);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(ui.HistoryText(),
                  "New project: Transmit (RS232#1): pin C2 is also the PWM output of CCP1; a pin "
                  "can serve one of them. To free it, set CCP1's \"Mode\" to Off on the Other "
                  "page.\n");
        EXPECT_EQ(w.TabSet()->tabText(w.TabSet()->currentIndex()), "Communications");
        Picture(w, "picwizard-two-roles.png");
        choose("C6");
        ui.ClearHistory();
        QTest::mouseClick(w.OKBtn(), Qt::LeftButton);
    });
    std::string c, h;
    form.Run(c, h, "");
    ASSERT_TRUE(driven);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
    const std::string header = ReadText(base.Work() / "long.h");
    EXPECT_NE(header.find("#use rs232(baud=9600,parity=N,xmit=TX,rcv=PIN_C7,bits=9)"),
              std::string::npos)
        << header;
    EXPECT_NE(ReadText(base.Work() / "long.c").find("   setup_ccp1(CCP_PWM);"), std::string::npos);
}

// A name typed in the pin grid gives the pin a use: on the PIC16F877A's
// RB3, the programming input PGM while LVP is on as erased, OK refuses it
// naming the name, PGM and LVP, and shows the I/O Pins page; LVP's box
// unchecked, the name is written. A stream named as a fuse (debug) is
// written all along.
TEST_F(PicWizardWindow, ANameOnAPinAFuseHoldsIsRefusedAndAStreamMayBeNamedAsAFuse) {
    Tfqelwizard form;
    StartOn(form, "PIC16F877A");
    ui.AnswerFile((base.Work() / "held").string());
    bool driven = false;
    shelltest::OnModal<Tfqelwizard>([&](Tfqelwizard& w) {
        driven = true;
        ClickTab(w, "Communications");
        QTest::keyClicks(Child<QLineEdit>(w, "np_rs232_stream"), "debug");
        ClickTab(w, "I/O Pins");
        EXPECT_EQ(w.Model().pins.Find("B3")->identifiers, "PIN_B3,(PGM)");
        ASSERT_GE(TypeIdentifiers(w, "B3", "PIN_B3,LED"), 0);

        ui.ClearHistory();
        QTest::mouseClick(w.OKBtn(), Qt::LeftButton);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(ui.HistoryText(),
                  "New project: I/O Pins, pin B3: \"LED\" names a pin that is also the "
                  "low-voltage programming input (PGM) while LVP is on; a pin can serve one of "
                  "them. Give the name another pin, or, to free this one, untick \"Low voltage "
                  "programming enabled\" among the General page's fuses.\n");
        EXPECT_EQ(w.TabSet()->tabText(w.TabSet()->currentIndex()), "I/O Pins");
        Picture(w, "picwizard-name-on-pgm.png");

        ASSERT_TRUE(UncheckFuseBox(w, "LVP"));
        ui.ClearHistory();
        QTest::mouseClick(w.OKBtn(), Qt::LeftButton);
    });
    std::string c, h;
    form.Run(c, h, "");
    ASSERT_TRUE(driven);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
    const std::string header = ReadText(base.Work() / "held.h");
    for (const char* written : {"#FUSES NOLVP ", "#define LED   PIN_B3", ",stream=debug)"})
        EXPECT_NE(header.find(written), std::string::npos) << written << "\n" << header;
}

// A name typed in the grid is the user's job for the pin: the Status LEDs
// ticked after it take other pins, and a driver's fixed pin given a name
// (ALARM on the keypad's B4) is refused naming both and reopens on the
// grid; the name moved, the project is written.
TEST_F(PicWizardWindow, APinTheUserNamedIsHisAndADriversFixedPinRefusesTheName) {
    Tfqelwizard form;
    StartOn(form, "PIC16F877A");
    ui.AnswerFile((base.Work() / "named").string());
    bool driven = false;
    shelltest::OnModal<Tfqelwizard>([&](Tfqelwizard& w) {
        driven = true;
        ASSERT_TRUE(UncheckFuseBox(w, "LVP"));
        ClickTab(w, "I/O Pins");
        ASSERT_GE(TypeIdentifiers(w, "A0", "PIN_A0,RELAY"), 0);
        ASSERT_GE(TypeIdentifiers(w, "B4", "PIN_B4,ALARM"), 0);
        ClickTab(w, "Drivers");
        auto* drivers = Child<QListWidget>(w, "driverlist");
        for (const char* caption :
             {"Status LEDs, on any two free pins", "Keypad, 4 rows and 3 columns on port B"}) {
            const auto items = drivers->findItems(caption, Qt::MatchExactly);
            ASSERT_EQ(items.size(), 1) << caption;
            items[0]->setCheckState(Qt::Checked);
        }
        ClickTab(w, "I/O Pins");
        QTableView* grid = w.pintable();
        EXPECT_EQ(grid->model()->index(0, 2).data().toString(), "PIN_A0,RELAY");
        EXPECT_EQ(grid->model()->index(1, 2).data().toString(), "PIN_A1,LED_RED");

        ui.ClearHistory();
        const std::map<std::string, std::string> chosen = Choices(w);
        QTest::mouseClick(w.OKBtn(), Qt::LeftButton);
        EXPECT_TRUE(w.isVisible());
        ExpectSameChoices(chosen, Choices(w), "a refused OK changes none of the choices");
        EXPECT_EQ(ui.HistoryText(),
                  "New project: I/O Pins, pin B4: \"ALARM\" names a pin that is also KEY_ROW0 of "
                  "the driver keypad4x3.c; a pin can serve one of them. Give the name another "
                  "pin, or, to free this one, leave the driver keypad4x3.c out on the Drivers "
                  "page.\n");
        EXPECT_EQ(w.TabSet()->tabText(w.TabSet()->currentIndex()), "I/O Pins");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        Picture(w, "qelwizard_name_on_driver_pin.png");
        ASSERT_GE(TypeIdentifiers(w, "B4", "PIN_B4,KEY_ROW0"), 0);
        ASSERT_GE(TypeIdentifiers(w, "B0", "PIN_B0,ALARM"), 0);
        ui.ClearHistory();
        QTest::mouseClick(w.OKBtn(), Qt::LeftButton);
    });
    std::string c, h;
    form.Run(c, h, "");
    ASSERT_TRUE(driven);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
    const std::string header = ReadText(base.Work() / "named.h");
    for (const char* written :
         {"#define RELAY   PIN_A0\r\n#define LED_RED   PIN_A1\r\n#define LED_GREEN   PIN_A2\r\n",
          "#define ALARM   PIN_B0\r\n", "#define KEY_ROW0   PIN_B4\r\n"})
        EXPECT_NE(header.find(written), std::string::npos) << written << "\n" << header;
    EXPECT_EQ(header.find("ALARM   PIN_B4"), std::string::npos) << header;
}

// A refusal's way on is one the user can take where it says, and what it
// writes does what the pages say: the PIC18F4520's full bridge meets the
// LCD driver on port D, and "Single Output" frees it; the PIC16F1937's LCD
// in 1:4 mux meets the keypad on port B, and unticking Hardware LCD frees it.
TEST_F(PicWizardWindow, ARefusalsWayOnIsTakenWhereItSays) {
    const struct {
        const char* device;
        const char* file;
        const char* driver;
        std::function<void(Tfqelwizard&)> choose;  // on the pages
        const char* refused;
        const char* page;
        std::function<void(Tfqelwizard&)> wayOn;
        std::vector<const char*> written;  // into the main file, then the header
    } cases[] = {
        {"PIC18F4520",
         "bridge",
         "Character LCD, 4-bit bus on port D",
         [](Tfqelwizard& w) {
             ClickTab(w, "Other");
             auto* module = Child<QComboBox>(w, "ccpx");
             module->setCurrentIndex(0);
             emit module->activated(0);
             Click(Radio(w, "ccp1mode", 3));
         },
         "Character LCD, 4-bit bus on port D: pin D5 is also the bridge output P1B of CCP1; a pin "
         "can serve one of them. To free it, choose \"Single Output\" for the \"Output Config\" of "
         "the Other page's ECCP Settings.",
         "Other",
         [](Tfqelwizard& w) {
             Click(Radio(w, "eccp_out", 3));
             EXPECT_EQ(Child<QLabel>(w, "ccp1l3")->text(), "Pulse Width Modulator Output on C2");
         },
         {"   setup_ccp1(CCP_PWM|CCP_SHUTDOWN_AC_L|CCP_SHUTDOWN_BD_L);",
          "#define LCD_D5   PIN_D5"}},
        {"PIC16F1937",
         "lcd",
         "Keypad, 4 rows and 3 columns on port B",
         [](Tfqelwizard& w) {
             ClickTab(w, "SPI and LCD");
             Click(Child<QCheckBox>(w, "NP_LCD"));
             Click(Radio(w, "lcd_type2", 3));
         },
         "Keypad, 4 rows and 3 columns on port B: pin B4 is also the LCD's common line COM0 (4 "
         "common lines in the mode chosen); a pin can serve one of them. To free it, untick "
         "\"Hardware LCD\" on the SPI and LCD page.",
         "SPI and LCD",
         [](Tfqelwizard& w) { Click(Child<QCheckBox>(w, "NP_LCD")); },
         {"   setup_lcd(LCD_DISABLED);", "#define KEY_ROW0   PIN_B4"}},
    };
    for (const auto& c : cases) {
        Tfqelwizard form;
        StartOn(form, c.device);
        ui.AnswerFile((base.Work() / c.file).string());
        bool driven = false;
        shelltest::OnModal<Tfqelwizard>([&](Tfqelwizard& w) {
            driven = true;
            c.choose(w);
            ClickTab(w, "Drivers");
            const auto items =
                Child<QListWidget>(w, "driverlist")->findItems(c.driver, Qt::MatchExactly);
            ASSERT_EQ(items.size(), 1) << c.driver;
            items[0]->setCheckState(Qt::Checked);
            ui.ClearHistory();
            const std::map<std::string, std::string> chosen = Choices(w);
            QTest::mouseClick(w.OKBtn(), Qt::LeftButton);
            EXPECT_TRUE(w.isVisible()) << c.device;
            EXPECT_EQ(ui.HistoryText(), "New project: " + std::string(c.refused) + "\n");
            EXPECT_EQ(w.TabSet()->tabText(w.TabSet()->currentIndex()).toStdString(), c.page);
            ExpectSameChoices(chosen, Choices(w), c.device);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            Picture(w, (std::string("qelwizard_way_on_") + c.file + ".png").c_str());
            c.wayOn(w);
            ui.ClearHistory();
            QTest::mouseClick(w.OKBtn(), Qt::LeftButton);
        });
        std::string cFile, hFile;
        form.Run(cFile, hFile, "");
        ASSERT_TRUE(driven) << c.device;
        EXPECT_FALSE(form.isVisible()) << c.device;
        EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
        const std::string main = ReadText(base.Work() / (std::string(c.file) + ".c"));
        const std::string header = ReadText(base.Work() / (std::string(c.file) + ".h"));
        EXPECT_NE(main.find(c.written[0]), std::string::npos) << c.device << "\n" << main;
        EXPECT_NE(header.find(c.written[1]), std::string::npos) << c.device << "\n" << header;
    }
}

TEST_F(PicWizardWindow, WithoutAFormMadeAtStartTheCallMakesOne) {
    ASSERT_EQ(Tfqelwizard::Instance(), nullptr);
    ui.CancelFile();
    std::string c = "as passed", h;
    RunPicWizard(c, h, "");
    EXPECT_EQ(c, "as passed");
    EXPECT_EQ(Tfqelwizard::Instance(), nullptr);
}

}  // namespace
