// The icd message box and its error file, the driver's warning callback,
// and pictures of icd's boxes through the Qt ui offscreen.
#include "icd/xmessagebox.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstring>
#include <filesystem>

#include "common/pc_dirs.h"
#include "icd/targetstate.h"
#include "platform/qtui/qtui.h"
#include "platform/ui.h"
#include "tests/icd/icdprogtest.h"
#include "tests/support/otheruser.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;
using namespace platform::ui;

namespace {

// An install base whose icd folder takes error.txt, and per-user folders.
class IcdMessages : public ::testing::Test {
 protected:
    void SetUp() override {
        icdtest::ResetProgramState();
        fs::create_directories(dir_ / "dll");
        fs::create_directories(dir_ / "icd");
        pc_dirs::ResetForTest((dir_ / "icd" / "icd").string());
    }
    void TearDown() override {
        icdtest::ResetProgramState();
        pc_dirs::ResetForTest("");
    }
    fs::path IcdErrorFile() const { return dir_ / "icd" / "error.txt"; }
    fs::path UserErrorFile() const { return dir_ / "state" / "qel" / "error.txt"; }

    qeltest::TempDir dir_;
    qeltest::ScopedEnv state_{"XDG_STATE_HOME", (dir_ / "state").string()};
    TScriptedUi ui_;
};

class TDialog final : public icd::TWarningDialog {
 public:
    TDialog(bool goOn, bool keepShowing) : goOn_(goOn), keepShowing_(keepShowing) {}
    bool Execute(const std::string& text, const std::string& caption, bool& show) override {
        seen += caption + ": " + text + (show ? " [x]" : " [ ]");
        show = keepShowing_;
        return goOn_;
    }
    std::string seen;

 private:
    bool goOn_, keepShowing_;
};

}  // namespace

TEST_F(IcdMessages, ButtonsMapToTheUisFlagsAndErrorsGoToTheFileOnlyWhenAsked) {
    struct Case {
        const char* caption;
        uint8_t buttons;
        bool toFile;  // "+L"
        int uiFlags;  // -1: no window
        int uiAnswer, answer;
    } cases[] = {
        {"ICD Error", icd::imbOK, false, mbOK, qrOK, icd::imrOK},
        {"ICD", icd::imbYesNo, false, mbYes | mbNo, qrYes, icd::imrYes},
        {"ICD", icd::imbYesNo, false, mbYes | mbNo, qrNo, icd::imrNo},
        {"ICD", icd::imbYes | icd::imbNo | icd::imbCancel, false, mbYes | mbNo | mbCancel, qrCancel,
         icd::imrCancel},
        {"ICD", icd::imbOK | icd::imbCancel, false, mbOK | mbCancel, qrCancel, icd::imrCancel},
        {"ICD Error", icd::imbOK, true, -1, 0, icd::imrOK},
        {"ICD Error", 0, true, -1, 0, icd::imrOK},  // no button is an OK box
        {"ICD", icd::imbOK, true, mbOK, qrOK, icd::imrOK},
        {"icd error", icd::imbOK, true, mbOK, qrOK, icd::imrOK},
        {"ICD Error", icd::imbYesNo, true, mbYes | mbNo, qrYes, icd::imrYes},
    };
    for (const auto& c : cases) {
        ui_.ClearHistory();
        ui_.Answer(c.uiAnswer);
        icd::SetErrorsToFile(c.toFile);
        const std::string where =
            std::string(c.caption) + " " + std::to_string(c.buttons) + (c.toFile ? " +L" : "");
        EXPECT_EQ(icd::IcdMessageBox("text", c.caption, c.buttons), c.answer) << where;
        if (c.uiFlags < 0) {
            EXPECT_TRUE(ui_.History().empty()) << where << ": no window";
            ui_.SetDefaultAnswer(qrOther);
            // The queued answer was not taken.
            EXPECT_EQ(ui_.QueryBox("", "", 0, TBoxKind::Question), c.uiAnswer);
        } else {
            ASSERT_EQ(ui_.History().size(), 1u) << where;
            EXPECT_EQ(ui_.History()[0].buttons, c.uiFlags) << where;
            EXPECT_EQ(ui_.History()[0].caption, c.caption) << where;
        }
    }
    EXPECT_EQ(qeltest::ReadText(IcdErrorFile()), "text\ntext\n");
}

TEST_F(IcdMessages, AnErrorBeforeOpenErrorFileOpensItAndEachLineIsOnDiskAtOnce) {
    qeltest::WriteText(IcdErrorFile(), "an earlier run\n");
    icd::SetErrorsToFile(true);
    icd::IcdMessageBox("Could not connect", "ICD Error", icd::imbOK);
    EXPECT_EQ(icd::ErrorFilePath(), IcdErrorFile());
    EXPECT_EQ(qeltest::ReadText(IcdErrorFile()), "Could not connect\n")
        << "the first line empties the file of the last run and is flushed";
    icd::OpenErrorFile();
    icd::IcdMessageBox("Download failed", "ICD Error", icd::imbOK);
    EXPECT_EQ(qeltest::ReadText(IcdErrorFile()), "Could not connect\nDownload failed\n")
        << "opening again keeps what the run wrote";
    EXPECT_TRUE(ui_.History().empty());
}

TEST_F(IcdMessages, AMessageOfSeveralLinesIsOneLineOfTheFile) {
    icd::SetErrorsToFile(true);
    icd::IcdMessageBox("No target\n\nThe firmware may not\r\nsupport it\n", "ICD Error",
                       icd::imbOK);
    icd::IcdMessageBox("\nBad file", "ICD Error", icd::imbOK);
    EXPECT_EQ(qeltest::ReadText(IcdErrorFile()),
              "No target The firmware may not support it\nBad file\n");
}

TEST_F(IcdMessages, AnIcdFolderThatCannotTakeTheFileSendsItToTheUserStateFolder) {
    // A folder in the file's place stands for a folder that cannot be written.
    fs::create_directories(IcdErrorFile());
    icd::OpenErrorFile();
    EXPECT_EQ(icd::ErrorFilePath(), UserErrorFile());
    icd::SetErrorsToFile(true);
    icd::IcdMessageBox("No target", "ICD Error", icd::imbOK);
    EXPECT_EQ(qeltest::ReadText(UserErrorFile()), "No target\n");
}

TEST_F(IcdMessages, AnErrorFileThatLeadsBelowAFileGoesToTheUserStateFolder) {
    // No process, root included, writes a file below a file: what stands
    // for an icd folder nobody may write in.
    qeltest::WriteText(dir_ / "plain", "");
    fs::create_symlink(dir_ / "plain" / "error.txt", IcdErrorFile());
    icd::SetErrorsToFile(true);
    icd::IcdMessageBox("No target", "ICD Error", icd::imbOK);
    EXPECT_EQ(icd::ErrorFilePath(), UserErrorFile());
    EXPECT_EQ(qeltest::ReadText(UserErrorFile()), "No target\n");
}

// An icd folder that belongs to another user, as an installed one does.
TEST_F(IcdMessages, AReadOnlyIcdFolderSendsTheFileToTheUserStateFolder) {
    fs::permissions(dir_.Path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    fs::create_directories(dir_ / "state");
    qeltest::GiveToOtherUser(dir_ / "state");
    qeltest::MakeReadOnlyTree(dir_ / "icd");
    const std::string failure = qeltest::AsOtherUser([this]() -> std::string {
        icd::OpenErrorFile();
        if (icd::ErrorFilePath() != UserErrorFile())
            return "the error file is \"" + icd::ErrorFilePath().string() + "\"";
        return "";
    });
    fs::permissions(dir_ / "icd", fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(fs::exists(UserErrorFile()));
    EXPECT_FALSE(fs::exists(IcdErrorFile()));
}

TEST_F(IcdMessages, DriverWarningsAskTheDialogOnlyWhileWarningsAreOn) {
    struct Case {
        bool warningsOn;
        bool dialog, goOn, keepShowing;
        bool stop;       // the callback's answer
        bool showAfter;  // ShowWarnings afterwards
        bool dialogSeen;
    } cases[] = {
        {false, true, false, true, false, false, false},
        {true, true, true, true, false, true, true},
        {true, true, false, true, true, true, true},
        {true, true, true, false, false, false, true},
        // No display: nobody can say "Continue".
        {true, false, false, false, true, true, false},
    };
    for (const auto& c : cases) {
        icd::TargetState().SetShowWarnings(c.warningsOn);
        TDialog dialog(c.goOn, c.keepShowing);
        icd::SetWarningDialog(c.dialog ? &dialog : nullptr);
        TShortString text = {}, caption = {};
        text[0] = 4;
        std::memcpy(text + 1, "Fuse", 4);
        caption[0] = 11;
        std::memcpy(caption + 1, "ICD Warning", 11);
        const int at = static_cast<int>(&c - cases);
        EXPECT_EQ(icd::DriverWarningCallback(text, caption), c.stop ? 1 : 0) << "case " << at;
        EXPECT_EQ(icd::TargetState().ShowWarnings(), c.showAfter) << "case " << at;
        EXPECT_EQ(dialog.seen, c.dialogSeen ? "ICD Warning: Fuse [x]" : "") << "case " << at;
    }
}

TEST_F(IcdMessages, DisablingWarningsIsConfirmedAndNoticesNeedNoWindow) {
    ui_.Answer(qrNo);
    EXPECT_FALSE(icd::ConfirmDisableWarnings());
    ui_.Answer(qrYes);
    EXPECT_TRUE(icd::ConfirmDisableWarnings());
    ASSERT_EQ(ui_.History().size(), 2u);
    EXPECT_EQ(ui_.History()[0].caption, "ICD Warning");
    EXPECT_EQ(ui_.History()[0].buttons, mbYes | mbNo);
    EXPECT_EQ(ui_.History()[0].text,
              "This will disable this warning message. To reenable, use the options menu in the "
              "advanced screen. Are you sure you want to disable warnings?");
    // Without a notice window the notice goes to standard error.
    icd::ShowDisplayMessage("ICD", "Connecting to ICD");
    icd::HideDisplayMessage();
}

TEST(IcdMessageBoxes, PicturesOfAnErrorAndAQuestion) {
    int argc = 1;
    char name[] = "icd_ui_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    TQtUi qt;
    SetUi(&qt);
    fs::create_directories(QEL_SCREENSHOT_DIR);
    struct Case {
        const char* picture;
        const char* text;
        const char* caption;
        uint8_t buttons;
        QMessageBox::StandardButton press;
        int answer;
    } cases[] = {
        {"icd_box_error",
         "Could not load function: DBG_VORKA_PRODUCTION_TEST. Make sure you are "
         "running the latest version.",
         "ICD Error", icd::imbOK, QMessageBox::Ok, icd::imrOK},
        {"icd_box_question",
         "The detected target name: PIC16F877A does not match the code's target: PIC16F877a. Do "
         "you want to continue anyway?",
         "ICD", icd::imbYesNo, QMessageBox::No, icd::imrNo},
    };
    for (const auto& c : cases) {
        QString shownTitle;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            shownTitle = box->windowTitle();
            box->grab().save(QString(QEL_SCREENSHOT_DIR) + "/" + c.picture + ".png");
            box->button(c.press)->click();
        });
        EXPECT_EQ(icd::IcdMessageBox(c.text, c.caption, c.buttons), c.answer) << c.picture;
        EXPECT_EQ(shownTitle.toStdString(), c.caption);
    }
    SetUi(nullptr);
}
