// The driver's warning dialog offscreen: Continue and Stop, and the
// "Show Warnings" box whose unchecking is confirmed.
#include "icd/warningdlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "icd/targetstate.h"
#include "platform/ui.h"
#include "tests/icd/icduitest.h"

namespace {

class WarningDialog : public ::testing::Test {
 protected:
    QCheckBox* Box() { return form_.findChild<QCheckBox*>("showwarnings"); }
    QPushButton* Button(const char* name) { return form_.findChild<QPushButton*>(name); }

    icdtest::TApp app_;
    platform::ui::TScriptedUi ui_;
    icd::Twarningdlg form_;
};

}  // namespace

TEST_F(WarningDialog, ContinueOrStopAndTheConfirmedShowWarningsBox) {
    ASSERT_NE(Box(), nullptr);
    icdtest::WhenShown(&form_, [&] {
        EXPECT_EQ(form_.windowTitle().toStdString(), "ICD Warning");
        EXPECT_EQ(form_.findChild<QPlainTextEdit*>("warningtext")->toPlainText().toStdString(),
                  "The code protect fuse is set.");
        EXPECT_TRUE(form_.findChild<QPlainTextEdit*>("warningtext")->isReadOnly());
        icdtest::Picture(form_, "driver_warning");
        ui_.Answer(platform::ui::qrNo);
        Box()->click();
        EXPECT_TRUE(Box()->isChecked()) << "No keeps the warnings";
        Button("continuebutton")->click();
    });
    icdtest::Deadline(&form_);
    bool show = true;
    EXPECT_TRUE(form_.Execute("The code protect fuse is set.", "ICD Warning", show));
    EXPECT_TRUE(show);
    ASSERT_EQ(ui_.History().size(), 1u);
    EXPECT_EQ(ui_.History()[0].caption, "ICD Warning");

    icdtest::WhenShown(&form_, [&] {
        ui_.Answer(platform::ui::qrYes);
        Box()->click();
        Button("stopbutton")->click();
    });
    EXPECT_FALSE(form_.Execute("Again", "ICD Warning", show));
    EXPECT_FALSE(show) << "the user agreed to switch warnings off";

    // Opening with warnings off asks nothing.
    ui_.ClearHistory();
    icdtest::WhenShown(&form_, [&] { Button("continuebutton")->click(); });
    EXPECT_TRUE(form_.Execute("Once more", "ICD Warning", show));
    EXPECT_TRUE(ui_.History().empty());
}

TEST_F(WarningDialog, TheDriversCallbackShowsItAndStoresTheChoice) {
    icd::TargetState() = icd::TTargetState{};
    icd::TargetState().SetShowWarnings(true);
    icd::SetWarningDialog(&form_);
    icdtest::WhenShown(&form_, [&] {
        ui_.Answer(platform::ui::qrYes);
        Box()->click();
        Button("continuebutton")->click();
    });
    EXPECT_FALSE(icd::ShowDriverWarning("Fuse", "ICD Warning")) << "Continue goes on";
    EXPECT_FALSE(icd::TargetState().ShowWarnings());
    icd::SetWarningDialog(nullptr);
    icd::TargetState() = icd::TTargetState{};
}
