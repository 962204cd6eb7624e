// icd's main window offscreen, its real controls pressed, against the
// scripted driver: the controls each kind of ICD and an "MCP250XX" target
// allow, the status bar after a declined firmware update, F2, F7 and
// closing refused while a download runs and working again afterwards, the
// recent files' menu, the "targets supported" message with "%T", and the
// display configuration's Apply, Cancel and Ok. Then Download To Target
// against the USB driver library and the simulated ICD, with the windows
// the program makes: a file for a part that cannot be detected, on a chip
// of another part.
// Pictures go to screenshots/.
#include "icd/controlwnd.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include "icd/firmwareselectionwnd.h"
#include "icd/firmwareselectionwnd_model.h"
#include "icd/icdwindows.h"
#include "icd/imageconfigure.h"
#include "icd/progressview_model.h"
#include "icd/splitfwwnd_model.h"
#include "icd/targetloadsup.h"
#include "platform/inifile.h"
#include "standins/simicd/simicdstate.h"
#include "tests/icd/icdprogtest.h"
#include "tests/icd/icduitest.h"
#include "tests/support/bigfile.h"
#include "tests/support/hangbound.h"
#include "tests/support/icdtest.h"

namespace fs = std::filesystem;

namespace {

// A progress window that runs an action at its second call, while the
// driver is still downloading.
class TProgress final : public icd::TProgressView {
 public:
    std::function<void()> during;

 protected:
    void ViewChanged() override {
        if (++calls_ == 2 && during) during();
    }

 private:
    int calls_ = 0;
};

class MainWindow : public icdtest::TStubBase {
 protected:
    void SetUp() override {
        TStubBase::SetUp();
        platform::TIniFile(IniPath()).WriteInteger("Tavi-DEBUGGER", "ICD-KIND", 1);
        fs::copy_file(fs::path(QEL_TEST_BASE) / "icd/spbu.bmp", File("icd/spbu.bmp"));
        dialog_.FormCreate();
        form_ = std::make_unique<icd::Tcontrolwnd>();
        form_->ConnectionDialog = &dialog_;
        icd::TargetState().AddListener(form_.get());
        usb_->reset();
        ui_.ClearHistory();
    }
    void TearDown() override {
        form_.reset();
        TStubBase::TearDown();
    }
    fs::path IniPath() const { return File("zorvu/qel.ini"); }

    template <typename T = QWidget>
    T* Child(QWidget& w, const char* name) {
        auto* c = w.findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Which buttons can be pressed, in the window's order.
    std::string Buttons() {
        std::string s;
        for (const char* name :
             {"downloadbutton", "mrubutton", "testtarget", "runprogram", "updatefirmware",
              "testicd", "configureport", "checkcomm", "advanced", "BitBtn1"})
            s += Child(*form_, name)->isEnabled() ? '1' : '0';
        return s;
    }
    std::string PanelText(int p) {
        return Child<QLabel>(*form_, ("panel" + std::to_string(p)).c_str())->text().toStdString();
    }
    // Keys go to the active window; a dialog that closed leaves none active.
    void ShowActive() {
        form_->show();
        form_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form_.get(), qeltest::kHangMs))
            << "the window is not active";
    }

    icdtest::TApp app_;
    icd::TCntdlgModel dialog_;
    std::unique_ptr<icd::Tcontrolwnd> form_;
};

}  // namespace

TEST_F(MainWindow, TheControlsFollowTheKindOfIcdAndTheTarget) {
    ASSERT_TRUE(form_->Connect(true)) << ui_.HistoryText();
    form_->EnableControls(true);
    ShowActive();
    EXPECT_EQ(form_->windowTitle().toStdString(), "ICD Control Program   V???");
    EXPECT_EQ(Buttons(), "1111111111");
    EXPECT_EQ(PanelText(0), "PIC16F877A");
    EXPECT_EQ(PanelText(3), "ZUV 2.05 Rev #35 for PIC16 PIC18");
    EXPECT_EQ(PanelText(4), "USB - 250000");
    icdtest::Picture(*form_, "controlwnd");

    struct Case {
        uint8_t kind;
        const char* processor;
        // Download Recent Target Run Firmware Icd Port Comm Advanced Help
        const char* buttons;
    } cases[] = {
        {icd::ikMicrochip, "PIC16F877A", "1100101001"},
        {icd::ikOwn, "MCP250XX", "1110111111"},
        {icd::ikNeedsReload, "", "0000101001"},
    };
    for (const auto& c : cases) {
        form_->Connection.IcdKind = c.kind;
        form_->Connection.Processor = c.processor;
        form_->EnableControls(false);
        EXPECT_EQ(Buttons(), c.buttons) << int(c.kind) << " " << c.processor;
    }
    form_->DisableControls();
    EXPECT_EQ(Buttons(), "0000000001") << "help stays";

    // The firmware button takes the update road: it connects again, and
    // without a firmware window to choose in nothing more happens.
    form_->Connection.IcdKind = icd::ikOwn;
    form_->EnableControls(false);
    usb_->reset();
    Child<QAbstractButton>(*form_, "updatefirmware")->click();
    EXPECT_EQ(usb_->CallsOf("DBG_ESTABLISH_COMMUNICATION").empty(), false) << usb_->calls();
    EXPECT_EQ(usb_->CallsOf("DBG_UPDATE_FIRMWARE"), "");
    EXPECT_FALSE(form_->Busy());
    EXPECT_EQ(Buttons(), "1111111111");
}

// The messages that send the user to a firmware update name controls he
// finds: icd's "Update ICD Firmware" button and, in the window it opens,
// the list of the latest compatible versions.
TEST_F(MainWindow, TheFirmwareMessagesNameControlsThatExist) {
    std::string notice;
    for (int i = 0; i < icd::kSplitFwNoticeLines; ++i) notice += icd::kSplitFwNotice[i];
    usb_->fail("DBG_GET_TARGET_NAME", "Could not detect target chip");
    std::string name;
    EXPECT_FALSE(icd::CheckTarget(icdtest::Pic16Fixture("f877a.hex"), true, name, 255));
    ASSERT_EQ(ui_.History().size(), 1u) << ui_.HistoryText();
    const std::string detection = ui_.History()[0].text;

    icd::Tfirmwareselectionwnd firmware;
    const auto buttonOf = [](QWidget& w, const std::string& text) {
        for (auto* b : w.findChildren<QAbstractButton*>())
            if (b->text().toStdString() == text) return true;
        return false;
    };
    const auto groupOf = [](QWidget& w, const std::string& title) {
        for (auto* g : w.findChildren<QGroupBox*>())
            if (g->title().toStdString() == title) return true;
        return false;
    };
    const struct {
        const char* message;
        const std::string* text;
    } messages[] = {{"the split firmware notice", &notice}, {"a chip not detected", &detection}};
    for (const auto& m : messages) {
        SCOPED_TRACE(m.message);
        EXPECT_NE(m.text->find("use the Update ICD Firmware button"), std::string::npos) << *m.text;
        EXPECT_NE(m.text->find("the Latest Compatible Versions list"), std::string::npos)
            << *m.text;
    }
    EXPECT_TRUE(buttonOf(*form_, "Update ICD Firmware"));
    EXPECT_TRUE(groupOf(firmware, "Latest Compatible Versions"));
}

namespace {

// The firmware window, where it would be shown: Ok on what it offers.
class TFirmwareOk final : public icd::TFirmwareSelectionModel {
 protected:
    bool ShowModal() override { return true; }
};

}  // namespace

TEST_F(MainWindow, DecliningTheFirmwareUpdatePutsTheStatusBarBack) {
    qeltest::WriteText(File("zorvu/umbo63.hex"),
                       ";$\r\n;FIRMWARE_MAJOR=0x02\r\n;FIRMWARE_MINOR=0x08\r\n"
                       ";FIRMWARE_TYPES=0x63\r\n;TARGET_TYPES=1\r\n\r\n" +
                           qeltest::ReadText(icdtest::Fixture("fw.hex")));
    usb_->set("revision", "0x63");
    TFirmwareOk chooser;
    form_->Views.FirmwareSelection = &chooser;
    ASSERT_TRUE(form_->Connect(true)) << ui_.HistoryText();
    form_->EnableControls(true);
    ShowActive();
    ui_.Answer(platform::ui::qrNo);
    Child<QAbstractButton>(*form_, "updatefirmware")->click();
    EXPECT_EQ(ui_.HistoryText(), "ICD: Are you sure you want to update your firmware to: " +
                                     File("zorvu/umbo63.hex").string() + "?\n");
    EXPECT_EQ(PanelText(0), "PIC16F877A");
    EXPECT_EQ(PanelText(4), "USB - 250000");
    EXPECT_EQ(usb_->CallsOf("DBG_UPDATE_FIRMWARE"), "");
    EXPECT_EQ(Buttons(), "1111111111");
    icdtest::Picture(*form_, "controlwnd_firmware_declined");
    form_->Views.FirmwareSelection = nullptr;
}

TEST_F(MainWindow, PanesAreAsWideAsTheirTextsAndADownloadSaysHowItEnded) {
    ASSERT_TRUE(form_->Connect(true)) << ui_.HistoryText();
    form_->EnableControls(true);
    // Set before the window is first shown, as the start does: a text a
    // little wider than its pane's designed width (the panes together still
    // narrower than a window's first size) and a long one.
    auto* firmware = Child<QLabel>(*form_, "panel3");
    std::string text = "ZUV 2.05 Rev #37 for PIC16";
    while (firmware->fontMetrics().horizontalAdvance(QString::fromStdString(text)) < 270)
        text += " PIC";
    const auto panesWhole = [&](const char* when) {
        for (int p = 0; p < icd::spPanelCount; ++p) {
            auto* pane = Child<QLabel>(*form_, ("panel" + std::to_string(p)).c_str());
            EXPECT_GE(pane->contentsRect().width(),
                      pane->fontMetrics().horizontalAdvance(pane->text()))
                << when << ": pane " << p << " cuts " << pane->text().toStdString();
            EXPECT_LE(pane->mapTo(form_.get(), QPoint(pane->width(), 0)).x(), form_->width())
                << when << ": pane " << p << " runs off the window under the next";
        }
    };
    form_->SetPanel(icd::spIcdType, text);
    ShowActive();
    panesWhole("first shown");
    form_->SetPanel(icd::spIcdType, "ZUV 2.05 Rev #37 for PIC16 PIC18 DSPIC and much more besides");
    QTest::qWait(20);
    panesWhole("a longer text while shown");

    // The dialog opens in the folder of the newest recent file, the masks
    // its file-type filter and its name field empty.
    const std::string hex = icdtest::Pic16Fixture("f877a.hex");
    form_->RecentFiles.Add(hex);
    QString folder, name, filter;
    icdtest::AnswerFileDialog(hex, [&](QFileDialog& dialog) {
        folder = dialog.directory().absolutePath();
        if (auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit")) name = edit->text();
        filter = dialog.selectedNameFilter();
        icdtest::Picture(dialog, "download_dialog");
    });
    Child<QAbstractButton>(*form_, "downloadbutton")->click();
    EXPECT_EQ(folder.toStdString(), fs::path(hex).parent_path().string());
    EXPECT_EQ(name, "");
    EXPECT_TRUE(filter.startsWith("COFF or HEX files")) << filter.toStdString();
    EXPECT_EQ(usb_->CallsOf("DBG_DOWNLOAD_TO_TARGET"), hex + " debug=0\n") << ui_.HistoryText();
    auto* result = Child<QLabel>(*form_, "resultpane");
    EXPECT_EQ(result->text(), "f877a.hex programmed and verified");
    panesWhole("after the download");
    icdtest::Picture(*form_, "controlwnd_downloaded");

    usb_->fail("DBG_DOWNLOAD_TO_TARGET", "Target not responding");
    ui_.ClearHistory();
    form_->ProgramTarget(hex);
    EXPECT_EQ(result->text(), "f877a.hex not programmed: Target not responding");
}

TEST_F(MainWindow, WhileADownloadRunsTheKeysAndClosingDoNothing) {
    ASSERT_TRUE(form_->Connect(true)) << ui_.HistoryText();
    form_->EnableControls(true);
    ShowActive();
    const std::string hex = icdtest::Pic16Fixture("f877a.hex");

    TProgress progress;
    form_->Views.Progress = &progress;
    bool closed = true;
    std::string during;
    progress.during = [&] {
        ShowActive();
        QTest::keyClick(form_.get(), Qt::Key_F7);
        QTest::keyClick(form_.get(), Qt::Key_F2);
        closed = form_->close();
        during = usb_->calls();
        icdtest::Picture(*form_, "controlwnd_busy");
    };
    icdtest::AnswerFileDialog(hex);
    QTest::keyClick(form_.get(), Qt::Key_F7);
    EXPECT_EQ(usb_->CallsOf("DBG_DOWNLOAD_TO_TARGET"), hex + " debug=0\n") << ui_.HistoryText();
    EXPECT_FALSE(closed) << "closing is refused while busy";
    EXPECT_TRUE(form_->isVisible());
    EXPECT_EQ(during.find("DBG_RUN"), std::string::npos) << "F2 did nothing";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "F7 opened no second dialog";
    EXPECT_FALSE(form_->Busy());

    // Afterwards F2 runs the target, and the recent files' menu offers the file.
    ShowActive();
    QTest::keyClick(form_.get(), Qt::Key_F2);
    EXPECT_EQ(usb_->CallsOf("DBG_RUN"), "\n");
    EXPECT_EQ(Child<QAbstractButton>(*form_, "runprogram")->text().toStdString(), "Stop Program");
    progress.during = nullptr;
    std::vector<std::string> offered;
    QTimer::singleShot(0, form_.get(), [&] {
        const auto deadline = std::chrono::steady_clock::now() + qeltest::kHang;
        while (form_->RecentMenu() == nullptr && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents();
        QMenu* menu = form_->RecentMenu();
        ASSERT_NE(menu, nullptr) << "no recent files' menu";
        for (QAction* a : menu->actions()) offered.push_back(a->text().toStdString());
        QTest::mouseClick(menu, Qt::LeftButton, {},
                          menu->actionGeometry(menu->actions().front()).center());
    });
    usb_->reset();
    Child<QAbstractButton>(*form_, "mrubutton")->click();
    EXPECT_EQ(offered, std::vector<std::string>{hex});
    EXPECT_EQ(usb_->CallsOf("DBG_DOWNLOAD_TO_TARGET"), hex + " debug=0\n");

    EXPECT_TRUE(form_->close());
    EXPECT_EQ(platform::TIniFile(IniPath()).ReadString("ICDMRU", "Item0", ""), hex);
    EXPECT_EQ(platform::TIniFile(IniPath()).ReadString("ICD Paths", "Last Path", ""),
              fs::path(hex).parent_path().string());
}

TEST_F(MainWindow, TheMessageNamesTheTargetsAndConfigureAppliesOrCancels) {
    platform::TIniFile(IniPath()).WriteString("VED-IDO", "Target Message Text", "Targets: %T");
    ASSERT_TRUE(form_->Connect(true)) << ui_.HistoryText();
    form_->EnableControls(true);
    ShowActive();
    auto* label = Child<QLabel>(*form_, "fwlabel");
    EXPECT_EQ(label->text().toStdString(), "Targets: PIC16 and PIC18");
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->pos(), QPoint(208, 114));
    EXPECT_FALSE(label->wordWrap()) << "one line where it fits";
    EXPECT_LE(label->geometry().right(), Child(*form_, "Panel1")->width());
    // Legible on the dark picture: its letters are light.
    const QImage shot = label->grab().toImage();
    int light = 0;
    for (int x = 0; x < shot.width(); ++x)
        for (int y = 0; y < shot.height(); ++y) light += shot.pixelColor(x, y).lightness() > 200;
    EXPECT_GT(light, 20) << "no light letters on the picture";

    icd::Timageconfigure configure(form_.get());
    form_->SetImageConfigure(&configure);
    // Apply with a picture that is not there, then a good one; then Cancel.
    std::string afterApply;
    bool visibleAfterApply = true;
    QPoint placeAfterApply;
    icdtest::WhenShown(&configure, [&] {
        icdtest::Picture(configure, "imageconfigure");
        Child<QLineEdit>(configure, "imagefile")->setText(QString::fromStdString(File("no.bmp")));
        Child<QCheckBox>(configure, "visible")->setChecked(false);
        EXPECT_FALSE(Child(configure, "messagetext")->isEnabled()) << "Visible enables the text";
        Child<QAbstractButton>(configure, "applybutton")->click();
        EXPECT_EQ(ui_.HistoryText(),
                  "ICD Interface Program: " + File("no.bmp").string() + " is not a valid file\n");
        // A file far larger than a picture: refused unread.
        const std::filesystem::path huge = File("huge.bmp");
        qeltest::MakeSparseFile(huge);
        Child<QLineEdit>(configure, "imagefile")->setText(QString::fromStdString(huge.string()));
        ui_.ClearHistory();
        Child<QAbstractButton>(configure, "applybutton")->click();
        EXPECT_EQ(ui_.HistoryText(), "ICD Interface Program: " + huge.string() + " is " +
                                         std::to_string(qeltest::kHugeFileBytes) +
                                         " bytes; a background picture holds at most 16777216 "
                                         "bytes\n");
        Child<QLineEdit>(configure, "imagefile")
            ->setText(QString::fromStdString(File("icd/spbu.bmp")));
        Child<QCheckBox>(configure, "visible")->setChecked(true);
        Child<QLineEdit>(configure, "messagetext")->setText("Now %t");
        Child<QSpinBox>(configure, "messagex")->setValue(20);
        Child<QSpinBox>(configure, "messagey")->setValue(30);
        Child<QAbstractButton>(configure, "applybutton")->click();
        afterApply = label->text().toStdString();
        visibleAfterApply = label->isVisible();
        placeAfterApply = label->pos();
        Child<QAbstractButton>(configure, "cancelbutton")->click();
    });
    icdtest::Deadline(&configure, "display configuration");
    QTest::mouseDClick(Child(*form_, "Panel1"), Qt::LeftButton);
    EXPECT_EQ(afterApply, "Now PIC16 and PIC18") << "Apply shows at once";
    EXPECT_TRUE(visibleAfterApply);
    EXPECT_EQ(placeAfterApply, QPoint(20, 30));
    EXPECT_EQ(label->text().toStdString(), "Targets: PIC16 and PIC18") << "Cancel puts it back";
    EXPECT_EQ(label->pos(), QPoint(208, 114));

    // Ok keeps what the fields say, and closing saves it for the connection.
    icdtest::WhenShown(&configure, [&] {
        Child<QCheckBox>(configure, "visible")->setChecked(false);
        Child<QAbstractButton>(configure, "okbutton")->click();
    });
    icdtest::Deadline(&configure, "display configuration");
    form_->ConfigureDisplay();
    EXPECT_FALSE(label->isVisible());
    EXPECT_FALSE(icd::TargetState().MessageVisible());
    icdtest::Picture(*form_, "controlwnd_nomessage");
    EXPECT_TRUE(form_->close());
    EXPECT_EQ(platform::TIniFile(IniPath()).ReadString("VED-IDO", "Target Message Visible", ""),
              "0");
}

namespace {

// The main window with the windows the program makes beside it, on the USB
// driver library and the simulated ICD (a PIC16F877A on its cable).
class MainWindowOnTheSimulatedIcd : public icdtest::TSimulatedIcd {
 protected:
    void SetUp() override {
        TSimulatedIcd::SetUp();
        form_ = std::make_unique<icd::Tcontrolwnd>();
        windows_ = std::make_unique<icd::TIcdWindows>(true, form_.get());
        form_->Views = windows_->Views();
        form_->Connection.IcdKind = icd::ikOwn;
        form_->Connection.Port = "ZUV Umbo40";
        icd::TargetState().AddListener(form_.get());
    }
    void TearDown() override {
        icd::TargetState().ClearListeners();
        windows_.reset();
        form_.reset();
        TSimulatedIcd::TearDown();
    }
    template <typename T = QWidget>
    T* Child(QWidget& w, const char* name) {
        auto* c = w.findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // The program memory of the chip, from the state file the stand-in
    // writes when the driver lets it go; connected again afterwards.
    std::vector<uint16_t> ChipProgram() {
        icd::UnloadDrivers();
        simicd::TSimIcd icd;
        EXPECT_TRUE(icd.AttachTarget("PIC16F877A"));
        simicd::TSimStateInfo info;
        EXPECT_TRUE(simicd::LoadStateFile(stateFile_, icd, info));
        Reconnect();
        return icd.Target()->State().program;
    }

    icdtest::TApp app_;
    std::unique_ptr<icd::Tcontrolwnd> form_;
    std::unique_ptr<icd::TIcdWindows> windows_;
};

}  // namespace

// Download To Target with a PIC10F200's file on a PIC16F877A that holds a
// program of its own: whether or not the part is assigned, the user is
// asked about the PIC16F877A, and a No leaves its program as it was.
TEST_F(MainWindowOnTheSimulatedIcd, DownloadToTargetAsksAboutAChipOfAnotherPart) {
    ASSERT_TRUE(form_->ProgramTarget(icdtest::Pic16Fixture("f877a.hex"))) << ui_.HistoryText();
    const std::vector<uint16_t> before = ChipProgram();
    ASSERT_EQ(before.at(0x0010), 0x3055);
    const std::string p10 = (dir_ / "p10.hex").string();
    qeltest::WriteText(
        p10, ";$\r\n\r\n;PIC10F200\r\n" + qeltest::ReadText(icdtest::Pic16Fixture("f10f200.hex")));
    const std::string assign =
        "ICD: The code's target cannot be automatically detected. Would you like to assign the "
        "device?\n";
    const std::string other =
        "ICD: The detected target name: PIC16F877A does not match the code's target: PIC10F200. "
        "Do you want to continue anyway?\n";
    form_->EnableControls(true);
    form_->show();
    for (const int answer : {platform::ui::qrNo, platform::ui::qrYes}) {
        SCOPED_TRACE(answer == platform::ui::qrYes ? "assigned" : "not assigned");
        ui_.ClearHistory();
        ui_.Answer(answer);
        ui_.Answer(platform::ui::qrNo);
        icdtest::AnswerFileDialog(p10);
        Child<QAbstractButton>(*form_, "downloadbutton")->click();
        EXPECT_EQ(ui_.HistoryText(), assign + other);
        EXPECT_EQ(Child<QLabel>(*form_, "resultpane")->text().toStdString(),
                  "p10.hex not programmed: the target was not confirmed");
        EXPECT_TRUE(Child(*form_, "downloadbutton")->isEnabled());
        icdtest::Picture(*form_, "controlwnd_other_part_declined");
        EXPECT_EQ(ChipProgram(), before) << "the chip was written";
    }
}
