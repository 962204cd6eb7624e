// The "Update Firmware" window offscreen, its real controls pressed: the
// firmware update road against the scripted driver through the windows icd
// makes for a run, with an archive member picked in "Firmware Selection";
// and the description of the other file, typed or browsed, on the
// description timer. Pictures go to screenshots/.
#include "icd/firmwareselectionwnd.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "common/fwfinder.h"
#include "icd/archivesel.h"
#include "icd/controlwnd_model.h"
#include "icd/icdwindows.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "tests/icd/icdprogtest.h"
#include "tests/icd/icduitest.h"
#include "tests/support/hangbound.h"
#include "tests/support/icdtest.h"

namespace fs = std::filesystem;

namespace {

template <typename T>
T* Child(QWidget* w, const char* name) {
    // A missing child is recorded as a non-fatal failure and nullptr is still returned, so the
    // caller's next use stops the test.
    auto* c = w->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Every image here has version 2.08; only the firmware and target types vary.
void Image(const fs::path& file, const std::string& types, const std::string& targets) {
    icdtest::WriteFirmware(file, {"FIRMWARE_MAJOR=0x02", "FIRMWARE_MINOR=0x08",
                                  "FIRMWARE_TYPES=" + types, "TARGET_TYPES=" + targets});
}

class FirmwareWindow : public icdtest::TStubBase {
 protected:
    void SetUp() override {
        TStubBase::SetUp();
        // The temporary folder that TMPDIR points at below, where extracted archive members are
        // copied.
        fs::create_directories(File("tmp"));
        platform::TIniFile(File("zorvu/qel.ini")).WriteInteger("Tavi-DEBUGGER", "ICD-KIND", 1);
        dialog_.FormCreate();
        // The control model works through the connection dialog and the views of the windows made
        // for this run.
        model_.ConnectionDialog = &dialog_;
        model_.Views = windows_.Views();
        // Driver calls and messages from the setup are dropped, so each test checks only its own.
        usb_->reset();
        ui_.ClearHistory();
    }
    void TearDown() override {
        // Releases the extracted copies before the base teardown removes the test files.
        icd::FWArchiveAccess().CleanUp();
        TStubBase::TearDown();
    }

    icdtest::TApp app_;
    // Sends temporary copies into the test tree, so the update call's path can be checked against
    // File("tmp").
    qeltest::ScopedEnv tmp_{"TMPDIR", File("tmp").string()};
    icd::TIcdWindows windows_{true};
    icd::TCntdlgModel dialog_;
    icd::TControlWndModel model_;
};

}  // namespace

TEST_F(FirmwareWindow, TheUserPicksAnArchiveMemberAsTheOtherFile) {
    usb_->set("revision", "0x63");
    // Two installed images for revision 0x63 with different target types give the two radio items
    // and the two combo entries.
    Image(File("zorvu/umbo63.hex"), "0x63", "1");
    Image(File("zorvu/umbo63b.hex"), "0x63", "2");
    Image(File("stage/a.hex"), "0x63", "1");
    // b.hex is for 0x60, so only a.hex and c.hex are expected in "Firmware Selection".
    Image(File("stage/b.hex"), "0x60", "1");
    Image(File("stage/c.hex"), "0x63", "2");
    const std::string archive = File("fw/set.fw").string();
    fs::create_directories(File("fw"));
    icdtest::RunTool("tar", {"--format=ustar", "-cf", archive, "a.hex", "b.hex", "c.hex"},
                     File("stage"));
    auto* window = dynamic_cast<icd::Tfirmwareselectionwnd*>(model_.Views.FirmwareSelection);
    ASSERT_NE(window, nullptr);
    auto* archiveWindow = dynamic_cast<icd::Tarchivesel*>(window->ArchiveSelection);
    ASSERT_NE(archiveWindow, nullptr) << "the firmware window opens the archive window";

    std::string offered;
    bool stayedOpen = false;
    icdtest::WhenShown(
        window,
        [&] {
            auto* group = Child<QGroupBox>(window, "RadioGroup1");
            EXPECT_TRUE(group->isVisible());
            const auto items = group->findChildren<QRadioButton*>();
            ASSERT_EQ(items.size(), 2);
            EXPECT_TRUE(items[0]->isChecked()) << "the first latest version";
            EXPECT_FALSE(Child<QRadioButton>(window, "RadioButton1")->isChecked());
            EXPECT_FALSE(Child<QComboBox>(window, "ComboBox1")->isEnabled());
            EXPECT_EQ(Child<QComboBox>(window, "ComboBox1")->count(), 2);
            EXPECT_FALSE(Child<QRadioButton>(window, "RadioButton2")->isEnabled())
                << "no MPLAB firmware for this ICD";
            icdtest::Picture(*window, "firmwareselectionwnd");

            // RadioButton3 is Other: it clears the radio item and enables the other-file panel.
            Child<QRadioButton>(window, "RadioButton3")->click();
            EXPECT_FALSE(items[0]->isChecked());
            EXPECT_TRUE(Child<QWidget>(window, "otherPanel")->isEnabled());
            auto* edit = Child<QLineEdit>(window, "FirmwareEdit");
            // A missing file: Ok must leave the window open and give the first error in the
            // history.
            QTest::keyClicks(edit, QString::fromStdString(File("fw/missing.fw").string()));
            Child<QPushButton>(window, "Button2")->click();
            stayedOpen = window->isVisible();
            edit->clear();
            QTest::keyClicks(edit, QString::fromStdString(archive));
            Child<QPushButton>(window, "Button2")->click();
        },
        "Update Firmware");
    icdtest::Deadline(window, "Update Firmware");
    icdtest::WhenShown(
        archiveWindow,
        [&] {
            auto* combo = Child<QComboBox>(archiveWindow, "ComboBox1");
            for (int i = 0; i < combo->count(); ++i)
                offered += combo->itemText(i).toStdString() + "\n";
            icdtest::Picture(*archiveWindow, "archivesel");
            // Down moves from a.hex to c.hex, the member the test finally expects as the selected
            // file.
            QTest::keyClick(combo, Qt::Key_Down);
            Child<QPushButton>(archiveWindow, "Button1")->click();
        },
        "Firmware Selection");
    icdtest::Deadline(archiveWindow, "Firmware Selection");

    // Answers are used in order: OK for the error, Yes for the member's notice, and Yes for the
    // update confirmation.
    ui_.Answer(platform::ui::qrOK);
    ui_.Answer(platform::ui::qrYes);  // the member's notice
    ui_.Answer(platform::ui::qrYes);
    model_.UpdateFirmwareClick();
    EXPECT_TRUE(stayedOpen) << "Ok with a missing file leaves the window open";
    EXPECT_EQ(offered, icd::FirmwareFinder().Describe(archive + "|a.hex") + "\n" +
                           icd::FirmwareFinder().Describe(archive + "|c.hex") + "\n")
        << "the members for this ICD";
    EXPECT_EQ(ui_.HistoryText(),
              "ICD Error: Please select a valid firmware file.\n"
              "ICD: ZUV firmware\r\rAre you sure you want to continue?\n"
              "ICD: Are you sure you want to update your firmware to: " +
                  archive + "?\nICD: Firmware update completed. The ICD runs ZUV 2.05.\n");
    const std::string update = usb_->CallsOf("DBG_UPDATE_FIRMWARE");
    // The update gets a copy of the member under TMPDIR, not a path inside the archive.
    EXPECT_EQ(update.rfind(File("tmp").string(), 0), 0u) << update;
    EXPECT_NE(update.find(" present"), std::string::npos) << update;
    // The first word of the call is the copy's path, which must be deleted after the update.
    EXPECT_FALSE(fs::exists(update.substr(0, update.find(' ')))) << "the copy is gone afterwards";
    EXPECT_FALSE(model_.Busy());
    EXPECT_EQ(window->GetSelectedFile(), archive + "|c.hex");
}

TEST_F(FirmwareWindow, WithNoFirmwareToChooseOkIsOffAndTheWindowSaysSo) {
    usb_->set("revision", "0x25");
    auto* window = dynamic_cast<icd::Tfirmwareselectionwnd*>(model_.Views.FirmwareSelection);
    ASSERT_NE(window, nullptr);
    // A half-downloaded archive is all there is: the window names it.
    qeltest::WriteText(File("zorvu/cut.fw"), std::string(700, 'x'));
    bool okWhenEmpty = true, okForOther = false;
    QString said, skipped;
    icdtest::WhenShown(
        window,
        [&] {
            okWhenEmpty = Child<QPushButton>(window, "Button2")->isEnabled();
            auto* note = Child<QLabel>(window, "nofirmware");
            said = note->isVisible() ? note->text() : QString();
            auto* damaged = Child<QLabel>(window, "skippedArchives");
            skipped = damaged->isVisible() ? damaged->text() : QString();
            icdtest::Picture(*window, "firmwareselectionwnd_none");
            // Choosing Other must enable Ok even when no firmware was found.
            Child<QRadioButton>(window, "RadioButton3")->click();
            okForOther = Child<QPushButton>(window, "Button2")->isEnabled();
            // Button3 closes the window without any message or update call.
            Child<QPushButton>(window, "Button3")->click();
        },
        "Update Firmware");
    icdtest::Deadline(window, "Update Firmware");
    model_.UpdateFirmwareClick();
    EXPECT_FALSE(okWhenEmpty) << "nothing to choose";
    EXPECT_TRUE(said.startsWith("No ZUV firmware for this ICD was found in "))
        << said.toStdString();
    EXPECT_TRUE(skipped.startsWith(QString::fromStdString("Cannot read the firmware archive " +
                                                          File("zorvu/cut.fw").string())))
        << skipped.toStdString();
    EXPECT_TRUE(okForOther) << "another file can still be given";
    EXPECT_TRUE(ui_.History().empty()) << ui_.HistoryText();
    EXPECT_EQ(usb_->CallsOf("DBG_UPDATE_FIRMWARE"), "");
    EXPECT_FALSE(model_.Busy());
}

TEST_F(FirmwareWindow, TheOtherFileIsDescribedAtTheNextTick) {
    platform::TVirtualClock clock;
    platform::TScopedClock scoped(clock);
    const fs::path typed = File("zorvu/typed.hex");
    const fs::path browsed = File("zorvu/browsed.hex");
    Image(typed, "0x60", "1");
    // This header lists two firmware types, so its description differs from the typed file's.
    Image(browsed, "0x60,0x61", "2");
    icd::Tfirmwareselectionwnd window;
    window.show();
    auto* label = Child<QLabel>(&window, "Label4");
    window.ButtonClick(icd::fbOther);

    QTest::keyClicks(Child<QLineEdit>(&window, "FirmwareEdit"),
                     QString::fromStdString(typed.string()));
    // Real time passes so the poll timer runs several times, but the virtual clock stays put, so
    // no tick is due.
    QTest::qWait(4 * icd::Tfirmwareselectionwnd::kPollMs);
    EXPECT_EQ(label->text(), "") << "not when typed";
    clock.Advance(icd::TFirmwareSelectionModel::kDescriptionTimerMs);
    // Waits in real time, up to the hang bound, for the next poll to see that the virtual tick has
    // passed.
    QTRY_COMPARE_WITH_TIMEOUT(label->text().toStdString(),
                              icd::FirmwareFinder().Describe(typed.string()), qeltest::kHangMs);

    // Queues the path as the answer to the browse dialog that FirmwareButton opens.
    icdtest::AnswerFileDialog(browsed.string());
    Child<QPushButton>(&window, "FirmwareButton")->click();
    EXPECT_EQ(Child<QLineEdit>(&window, "FirmwareEdit")->text().toStdString(), browsed.string());
    clock.Advance(icd::TFirmwareSelectionModel::kDescriptionTimerMs);
    QTRY_COMPARE_WITH_TIMEOUT(label->text().toStdString(),
                              icd::FirmwareFinder().Describe(browsed.string()), qeltest::kHangMs);
    icdtest::Picture(window, "firmwareselectionwnd_other");
}
