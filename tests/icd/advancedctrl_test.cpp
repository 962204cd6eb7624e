// The "ICD Advanced" window offscreen, its real controls pressed: against
// the scripted driver for showing and hiding, Assign and Redetect, the mode
// radio buttons, a part without ICD modes, the frame panel and the close
// refused while busy; against the USB driver library on the simulated ICD
// for writing a chip from a file and reading it back into one (compared
// with srecord's tools), the checksum, device ID, configuration,
// calibration and target-state buttons, and a part assigned by hand that
// holds through downloads until Redetect. Pictures go to screenshots/.
#include "icd/advancedctrl.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <map>

#include "common/pc_chipr.h"
#include "icd/burncode_model.h"
#include "icd/configfuses.h"
#include "icd/controlwnd_model.h"
#include "platform/pump/qelpump.h"
#include "platform/qtui/qtui.h"
#include "tests/icd/icdprogtest.h"
#include "tests/icd/icduitest.h"
#include "tests/support/icdtest.h"

namespace fs = std::filesystem;

namespace {

// What the window's tests look at.
class TWindowProbe {
 public:
    explicit TWindowProbe(QWidget& w) : w_(w) {}
    template <typename T>
    T* Child(const char* name) const {
        auto* c = w_.findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    void Press(const char* name) const { Child<QAbstractButton>(name)->click(); }
    bool Checked(const char* name) const { return Child<QAbstractButton>(name)->isChecked(); }
    std::string Result() const {
        return Child<QPlainTextEdit>("opResult")->toPlainText().toStdString();
    }
    std::string Device() const {
        return Child<QComboBox>("devicecombo")->currentText().toStdString();
    }
    bool DeviceRed() const {
        return Child<QComboBox>("devicecombo")->lineEdit()->palette().color(QPalette::Text) ==
               Qt::red;
    }
    QAction* MenuItem(const char* text) const {
        for (QAction* a : w_.findChild<QMenuBar*>()->findChildren<QAction*>())
            if (a->text() == text) return a;
        ADD_FAILURE() << "no menu item " << text;
        return nullptr;
    }

 private:
    QWidget& w_;
};

// A frame of the panel: a placeholder with one button.
QWidget* PlaceholderFrame(QWidget* parent, const char* name) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(frame);
    auto* button = new QPushButton(QString(name) + " test", frame);
    button->setObjectName("framebutton");
    layout->addWidget(button);
    layout->addStretch();
    return frame;
}

class AdvancedWindow : public icdtest::TStubBase {
 protected:
    void SetUp() override {
        TStubBase::SetUp();
        main_.Connection.IcdKind = icd::ikOwn;
        form_ = std::make_unique<icd::TAdvancedCtrl>(&main_);
        icd::TargetState().AddListener(form_.get());
        probe_ = std::make_unique<TWindowProbe>(*form_);
        usb_->reset();
        ui_.ClearHistory();
    }
    void TearDown() override {
        form_.reset();
        TStubBase::TearDown();
    }

    icdtest::TApp app_;
    icd::TControlWndModel main_;
    std::unique_ptr<icd::TAdvancedCtrl> form_;
    std::unique_ptr<TWindowProbe> probe_;
};

}  // namespace

TEST_F(AdvancedWindow, ShowingRedetectsAssignForcesTheDatabasesNameAndHidingDetectsAgain) {
    // A native window made before the first show must not keep the size
    // of an empty widget.
    form_->winId();
    form_->show();
    EXPECT_GE(form_->width(), form_->minimumSizeHint().width());
    EXPECT_GE(form_->height(), form_->minimumSizeHint().height()) << "more than its menu bar";
    EXPECT_EQ(usb_->CallsOf("DBG_FORCE_CHIP"), "\n") << "back to detection";
    EXPECT_EQ(usb_->CallsOf("DBG_GET_TARGET_NAME"), "\n");
    EXPECT_EQ(probe_->Result(), "PIC16F877A detected.");
    EXPECT_EQ(probe_->Device(), "PIC16F877A");
    EXPECT_FALSE(probe_->DeviceRed());
    EXPECT_TRUE(probe_->Checked("halt"));
    EXPECT_TRUE(probe_->Child<QAbstractButton>("calibrateicd")->isEnabled());
    EXPECT_FALSE(probe_->Child<QAbstractButton>("dspicframe")->isEnabled());
    EXPECT_FALSE(probe_->Child<QAbstractButton>("pic16frame")->isVisible()) << "no frame yet";
    EXPECT_FALSE(probe_->Child<QAbstractButton>("oneword")->isVisible()) << "no window yet";
    icdtest::Picture(*form_, "advanced");

    // Typed in lower case: forced under the database's spelling, shown as typed, in red.
    auto* edit = probe_->Child<QComboBox>("devicecombo")->lineEdit();
    edit->clear();
    QTest::keyClicks(edit, "pic16f877a");
    probe_->Press("assign");
    EXPECT_EQ(usb_->CallsOf("DBG_FORCE_CHIP"), "\nPIC16F877A\n");
    EXPECT_EQ(probe_->Device(), "pic16f877a");
    EXPECT_TRUE(probe_->DeviceRed());
    EXPECT_EQ(probe_->Result(),
              "The ICD software will now behave as if it detects the PIC16F877A. It will not try "
              "to redetect the chip until the redetect button is pressed.");
    icdtest::Picture(*form_, "advanced_assigned");

    edit->clear();
    QTest::keyClicks(edit, "PIC99X1");
    probe_->Press("assign");
    EXPECT_EQ(ui_.HistoryText(), "ICD: Please enter a valid device\n");
    EXPECT_EQ(probe_->Device(), "pic16f877a") << "back to the part in force";
    EXPECT_EQ(usb_->CallsOf("DBG_FORCE_CHIP"), "\nPIC16F877A\n");

    probe_->Press("redetect");
    EXPECT_EQ(usb_->CallsOf("DBG_FORCE_CHIP"), "\nPIC16F877A\n\n");
    EXPECT_EQ(probe_->Device(), "PIC16F877A");
    EXPECT_FALSE(probe_->DeviceRed());

    // The menu's items set the options.
    icd::TargetState().SetShowWarnings(false);
    probe_->MenuItem("Warn about CPU mode fuses")->trigger();
    EXPECT_TRUE(icd::TargetState().ShowWarnings());
    EXPECT_TRUE(probe_->MenuItem("Warn about CPU mode fuses")->isChecked());
    probe_->MenuItem("Microchip Firmware")->trigger();
    EXPECT_EQ(icd::TargetState().FirmwareSource(), icd::fsMicrochip);
    EXPECT_FALSE(probe_->MenuItem("User Select")->isChecked());

    icd::TargetState().SetRunning(true);
    EXPECT_TRUE(probe_->Checked("run"));
    probe_->Press("okbutton");
    EXPECT_FALSE(form_->isVisible());
    EXPECT_EQ(usb_->CallsOf("DBG_FORCE_CHIP"), "\nPIC16F877A\n\n\n") << "hidden: detection again";
    EXPECT_EQ(probe_->Result(), "");
    EXPECT_FALSE(icd::TargetState().Running());
}

TEST_F(AdvancedWindow, EachModeButtonSetsItsModeAndARefusalPutsTheButtonBack) {
    icd::TargetState().SetEraseMode(icd::deAlwaysErase);
    icd::TargetState().SetProgramMode(icd::pmEraseProgram);
    form_->show();
    usb_->reset();
    struct Case {
        const char* button;
        const char* call;  // erase program; empty: no call
        const char* status;
    } cases[] = {
        {"limitederase", "1 1\n", "Erase mode is changed to limited erase"},
        {"noerase", "2 1\n", "Erase mode is changed to no erase"},
        {"bulkerase", "0 1\n", "Erase mode is changed to bulk erase"},
        {"fastmode", "0 0\n", "Programming mode changed to programming only"},
        {"normalmode", "0 1\n", "Programming mode changed to erase program"},
        {"normalmode", "", "Programming mode changed to erase program"},
    };
    for (const auto& c : cases) {
        usb_->reset();
        probe_->Press(c.button);
        EXPECT_EQ(usb_->CallsOf("DBG_SET_ERASE_MODE"), c.call) << c.button;
        EXPECT_EQ(probe_->Result(), c.status) << c.button;
        EXPECT_TRUE(probe_->Checked(c.button)) << c.button;
    }
    EXPECT_EQ(icd::TargetState().EraseMode(), icd::deAlwaysErase);
    EXPECT_EQ(icd::TargetState().ProgramMode(), icd::pmEraseProgram);

    usb_->fail("DBG_SET_ERASE_MODE", "Not supported");
    for (const char* button : {"noerase", "fastmode"}) {
        ui_.ClearHistory();
        probe_->Press(button);
        EXPECT_FALSE(probe_->Checked(button)) << button << " is put back";
        EXPECT_EQ(ui_.HistoryText(), "ICD Error: Not supported\n") << button;
        EXPECT_EQ(probe_->Result(), "Not supported") << button;
    }
    EXPECT_TRUE(probe_->Checked("bulkerase"));
    EXPECT_TRUE(probe_->Checked("normalmode"));
    EXPECT_EQ(icd::TargetState().EraseMode(), icd::deAlwaysErase);
}

TEST_F(AdvancedWindow, APartWithoutIcdModesDisablesTheModeAndStateGroups) {
    usb_->set("target", "MCP250XX");
    form_->show();
    for (const char* group : {"EraseGroup", "OtherGroup", "ProgramGroup", "StateGroup"})
        EXPECT_FALSE(probe_->Child<QGroupBox>(group)->isEnabled()) << group;
    EXPECT_TRUE(probe_->Child<QGroupBox>("ReadGroup")->isEnabled());
    EXPECT_TRUE(probe_->Checked("fastmode"));
    EXPECT_TRUE(probe_->Checked("noerase"));
    icdtest::Picture(*form_, "advanced_mcp250xx");
}

TEST_F(AdvancedWindow, FrameButtonsShowReplaceAndRemoveTheirFrame) {
    form_->SetFrameFactory(icd::fkPic16, [](QWidget* p) { return PlaceholderFrame(p, "pic16"); });
    form_->SetFrameFactory(icd::fkEraseVerify,
                           [](QWidget* p) { return PlaceholderFrame(p, "eraseverify"); });
    form_->show();
    QApplication::processEvents();
    EXPECT_TRUE(probe_->Child<QAbstractButton>("pic16frame")->isVisible());
    EXPECT_FALSE(probe_->Child<QAbstractButton>("pic18frame")->isVisible()) << "no frame given";
    auto bold = [&](const char* name) {
        return probe_->Child<QAbstractButton>(name)->font().bold();
    };
    const int width = form_->width();

    probe_->Press("pic16frame");
    ASSERT_NE(form_->Frame(), nullptr);
    EXPECT_EQ(form_->Frame()->objectName(), "pic16");
    EXPECT_TRUE(probe_->Child<QWidget>("framepanel")->isVisible());
    EXPECT_EQ(form_->width(), width + icd::TAdvancedCtrl::kPanelWidth) << "widened";
    EXPECT_TRUE(bold("pic16frame"));
    icdtest::Picture(*form_, "advanced_frame");

    // While an operation runs the frame's controls wait too.
    auto* frameButton = form_->Frame()->findChild<QPushButton*>("framebutton");
    form_->BusyOn();
    EXPECT_FALSE(frameButton->isEnabled());
    form_->BusyOff();
    EXPECT_TRUE(frameButton->isEnabled());

    probe_->Press("eraseverifyframe");
    EXPECT_EQ(form_->Frame()->objectName(), "eraseverify");
    EXPECT_EQ(form_->width(), width + icd::TAdvancedCtrl::kPanelWidth) << "replaced in place";
    EXPECT_FALSE(bold("pic16frame"));
    EXPECT_TRUE(bold("eraseverifyframe"));

    probe_->Press("eraseverifyframe");
    EXPECT_EQ(form_->Frame(), nullptr);
    EXPECT_FALSE(probe_->Child<QWidget>("framepanel")->isVisible());
    EXPECT_EQ(form_->width(), width) << "back to its width";
    EXPECT_FALSE(bold("eraseverifyframe"));
}

TEST_F(AdvancedWindow, ClosingIsRefusedWhileAnOperationRuns) {
    form_->show();
    form_->BusyOn();
    EXPECT_FALSE(form_->close());
    QTest::keyClick(form_.get(), Qt::Key_Escape);
    EXPECT_TRUE(form_->isVisible());
    EXPECT_FALSE(probe_->Child<QAbstractButton>("okbutton")->isEnabled());
    form_->BusyOff();
    EXPECT_TRUE(form_->close());
}

// ---------------------------------------------------------------------------
// The USB driver library and the simulated ICD.

namespace {

class AdvancedOnTheSimulatedIcd : public icdtest::TSimulatedIcd {
 protected:
    void SetUp() override {
        TSimulatedIcd::SetUp();
        main_.Connection.IcdKind = icd::ikOwn;
        main_.Connection.Port = "ZUV Umbo40";
        form_ = std::make_unique<icd::TAdvancedCtrl>(&main_);
        icd::TargetState().AddListener(form_.get());
        probe_ = std::make_unique<TWindowProbe>(*form_);
        form_->show();
        ui_.ClearHistory();
    }
    void TearDown() override {
        form_.reset();
        TSimulatedIcd::TearDown();
    }
    icdtest::TApp app_;
    icd::TControlWndModel main_;
    std::unique_ptr<icd::TAdvancedCtrl> form_;
    std::unique_ptr<TWindowProbe> probe_;
};

// The configuration word (byte address 0x400E) of an Intel HEX file for a
// 14-bit part; -1 when it holds none (a reader of the test's own).
int ConfigWord(const std::string& file) {
    const std::string text = qeltest::ReadText(file);
    std::map<uint32_t, uint8_t> bytes;
    uint32_t upper = 0;
    for (size_t pos = text.find(':'); pos != std::string::npos; pos = text.find(':', pos + 1)) {
        auto byte = [&](size_t i) {
            return static_cast<uint8_t>(std::stoul(text.substr(pos + 1 + 2 * i, 2), nullptr, 16));
        };
        const uint8_t count = byte(0), type = byte(3);
        const uint32_t address = upper | uint32_t(byte(1)) << 8 | byte(2);
        if (type == 4) upper = uint32_t(byte(4) << 8 | byte(5)) << 16;
        if (type == 0)
            for (uint8_t i = 0; i < count; ++i) bytes[address + i] = byte(4 + i);
    }
    if (!bytes.count(0x400E) || !bytes.count(0x400F)) return -1;
    return bytes[0x400E] | bytes[0x400F] << 8;
}

uint16_t FuseMask() {
    pc_chipr::SetDeviceDb(std::string(QEL_TEST_BASE) + "/utils/devices.dat");
    pc_chipr::TDeviceRecord rec;
    EXPECT_TRUE(pc_chipr::FindDevice("PIC16F877A", rec));
    uint16_t mask = 0;
    for (uint8_t e = 1; e <= 50; ++e) mask |= pc_chipr::FuseMask(rec, e);
    return mask;
}

}  // namespace

TEST_F(AdvancedOnTheSimulatedIcd, AFileWrittenToTheChipIsReadBackIntoAHexFile) {
    const std::string hex = icdtest::Pic16Fixture("f877a.hex");
    icdtest::AnswerFileDialog(hex);
    probe_->Press("fromfile");
    ASSERT_EQ(probe_->Result(), hex + " was written to the target device") << ui_.HistoryText();

    const fs::path read = dir_ / "read.hex";
    icdtest::AnswerFileDialog(read.string());
    probe_->Press("tohexfile");
    ASSERT_EQ(probe_->Result(), "Target device memory was saved at: " + read.string())
        << ui_.HistoryText();
    EXPECT_FALSE(form_->Busy());

    // Cropped to the addresses the file holds, the chip is the file; its
    // configuration word differs only where no fuse is defined.
    const fs::path cropped = dir_ / "cropped.hex", expected = dir_ / "expected.hex";
    icdtest::RunTool("srec_cat",
                     {read.string(), "-intel", "-crop", "-within", hex, "-intel", "-exclude",
                      "0x400E", "0x4010", "-o", cropped.string(), "-intel"},
                     dir_.Path());
    icdtest::RunTool(
        "srec_cat",
        {hex, "-intel", "-exclude", "0x400E", "0x4010", "-o", expected.string(), "-intel"},
        dir_.Path());
    EXPECT_NO_THROW(icdtest::RunTool(
        "srec_cmp", {cropped.string(), "-intel", expected.string(), "-intel"}, dir_.Path()))
        << qeltest::ReadText(cropped) << "\nis not\n"
        << qeltest::ReadText(expected);
    const uint16_t mask = FuseMask();
    ASSERT_NE(mask, 0);
    const int want = ConfigWord(hex), got = ConfigWord(read.string());
    ASSERT_GE(got, 0) << qeltest::ReadText(read);
    EXPECT_EQ(got & mask, want & mask) << std::hex << got << " " << want;
}

TEST_F(AdvancedOnTheSimulatedIcd, ChecksumDeviceIdConfigurationCalibrationAndTheTargetState) {
    // The driver lets the window's messages through while it works: a close
    // tried each time it does (from its own pump, however quick the
    // checksum) is refused.
    static std::function<void()> afterMessages;
    int closeTries = 0, refused = 0;
    afterMessages = [&] {
        if (!form_->Busy()) return;
        ++closeTries;
        if (!form_->close()) ++refused;
    };
    qel_pump_register([] {
        QCoreApplication::processEvents();
        afterMessages();
    });
    probe_->Press("checksum");
    platform::ui::RegisterQtMessagePump();
    afterMessages = nullptr;
    ASSERT_EQ(ui_.History().size(), 1u) << ui_.HistoryText();
    const std::string checksum = ui_.History()[0].text;
    EXPECT_EQ(checksum.rfind("Checksum = ", 0), 0u) << checksum;
    EXPECT_EQ(checksum.size(), 15u) << "four hexadecimal digits";
    EXPECT_EQ(probe_->Result(), checksum);
    EXPECT_GT(closeTries, 0) << "the messages flowed while the checksum ran";
    EXPECT_EQ(refused, closeTries);
    EXPECT_TRUE(form_->isVisible());

    ui_.ClearHistory();
    probe_->Press("deviceid");
    ASSERT_EQ(ui_.History().size(), 1u) << ui_.HistoryText();
    const std::string ids = ui_.History()[0].text;
    EXPECT_EQ(ids.rfind("Pic16 Device ID: 0E", 0), 0u) << ids;
    EXPECT_NE(ids.find("\n\rPic18 Device ID: "), std::string::npos) << ids;
    EXPECT_EQ(form_->ResultText(), ids);

    auto* fuses = form_->findChild<icd::Tconfigfuses*>();
    ASSERT_NE(fuses, nullptr);
    std::string raw, names;
    icdtest::WhenShown(fuses, [&] {
        raw = fuses->findChild<QPlainTextEdit*>("Memo1")->toPlainText().toStdString();
        names = fuses->findChild<QPlainTextEdit*>("Memo2")->toPlainText().toStdString();
        icdtest::Picture(*fuses, "advanced_configfuses");
        fuses->accept();
    });
    icdtest::Deadline(fuses, "configuration fuses");
    probe_->Press("configuration");
    EXPECT_EQ(probe_->Result(), "Configuration fuses read") << ui_.HistoryText();
    EXPECT_EQ(raw, "3FFF ") << "an erased part's one configuration word, high byte first";
    EXPECT_FALSE(names.empty());
    EXPECT_EQ(names.find('\t'), std::string::npos) << "one name a line";

    ui_.ClearHistory();
    // A PIC16F877A has no oscillator to calibrate: the driver's reason is
    // shown as the result and in the error box.
    probe_->Press("calibrateicd");
    EXPECT_FALSE(probe_->Result().empty());
    EXPECT_EQ(ui_.HistoryText(), "ICD Error: " + probe_->Result() + "\n");

    ui_.ClearHistory();
    probe_->Press("run");
    EXPECT_EQ(probe_->Result(), "The target has been released from reset") << ui_.HistoryText();
    EXPECT_TRUE(icd::TargetState().Running());
    EXPECT_TRUE(probe_->Checked("run"));
    icdtest::Picture(*form_, "advanced_running");
    probe_->Press("halt");
    EXPECT_EQ(probe_->Result(), "Target halted") << ui_.HistoryText();
    EXPECT_FALSE(icd::TargetState().Running());
    EXPECT_TRUE(probe_->Checked("halt"));
}

// A part assigned by hand holds, as the window says, through every
// download, whatever answer a question would get, until Redetect: a file
// for the part is written without a question, another part's file is asked
// about as a chip detected as the part would be; Redetect that finds no
// chip shows the part let go, and a download then asks to assign it again.
// The result pane and the main window's status tell how each ended.
TEST_F(AdvancedOnTheSimulatedIcd, APartAssignedByHandHoldsThroughEveryDownloadUntilRedetect) {
    qeltest::ScopedEnv part("QEL_SIMICD_TARGET", "PIC10F200");
    qeltest::ScopedEnv state("QEL_SIMICD_STATE", (dir_ / "pic10f200.state").string());
    standIn_.Function<decltype(&qel_ftd2xx_reset)>("qel_ftd2xx_reset")();
    Reconnect();
    // The window's road: a user is there to answer.
    struct TNoValue final : icd::TBurnPrompt {
        bool Prompt(const std::string&, const std::string&, std::string&, bool) override {
            return false;
        }
    } prompt;
    main_.Views.BurnPrompt = &prompt;
    const std::string p10 = (dir_ / "p10.hex").string();
    qeltest::WriteText(
        p10, ";$\r\n\r\n;PIC10F200\r\n" + qeltest::ReadText(icdtest::Pic16Fixture("f10f200.hex")));
    const std::string other = (dir_ / "f877a.hex").string();
    qeltest::WriteText(
        other, ";$\r\n\r\n;PIC16F877A\r\n" + qeltest::ReadText(icdtest::Pic16Fixture("f877a.hex")));
    auto* edit = probe_->Child<QComboBox>("devicecombo")->lineEdit();
    edit->clear();
    QTest::keyClicks(edit, "PIC10F200");
    probe_->Press("assign");
    ASSERT_TRUE(probe_->DeviceRed()) << ui_.HistoryText();

    const std::string written = p10 + " was written to the target device";
    const std::string mismatch =
        "ICD: The detected target name: PIC10F200 does not match the code's target: PIC16F877A. "
        "Do you want to continue anyway?\n";
    const struct {
        const char* what;
        bool redetect;  // Redetect first
        std::string file;
        int answer;  // to every question
        std::string said;
        std::string result;
        bool red;
        const char* status;
    } rows[] = {
        {"the part's file, Yes at hand", false, p10, platform::ui::qrYes, "", written, true,
         "PIC10F200"},
        {"the part's file, No at hand", false, p10, platform::ui::qrNo, "", written, true,
         "PIC10F200"},
        {"another part's file, declined", false, other, platform::ui::qrNo, mismatch,
         "f877a.hex not programmed: the target was not confirmed", true, "PIC10F200"},
        {"the part's file after Redetect found no chip, No", true, p10, platform::ui::qrNo,
         "ICD Error: Could not detect target chip\n"
         "ICD: The code's target cannot be automatically detected. Would you like to assign the "
         "device?\n"
         "ICD Error: The code's target PIC10F200 cannot be detected automatically, so it is "
         "assigned: answer Yes when icd asks to assign the device. It was not assigned, and the "
         "ICD detected no chip (Could not detect target chip): " +
             p10 + " was not programmed, and the chip was left as it was\n",
         "p10.hex not programmed: the target was not confirmed", false, "Not Detected"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        ui_.ClearHistory();
        ui_.SetDefaultAnswer(r.answer);
        if (r.redetect) {
            probe_->Press("redetect");
            EXPECT_EQ(probe_->Device(), "") << "the part let go";
            EXPECT_FALSE(probe_->DeviceRed());
            icdtest::Picture(*form_, "advanced_released");
        }
        icdtest::AnswerFileDialog(r.file);
        probe_->Press("fromfile");
        EXPECT_EQ(ui_.HistoryText(), r.said);
        EXPECT_EQ(probe_->Result(), r.result);
        EXPECT_EQ(probe_->DeviceRed(), r.red);
        EXPECT_EQ(main_.Status(), r.status);
    }
    main_.Views.BurnPrompt = nullptr;
}
