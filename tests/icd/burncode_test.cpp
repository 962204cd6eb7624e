// The "Download to Taget Prompt" offscreen: a wanted number that is no
// number keeps it open, Ok closes it, and closing it otherwise answers
// nothing.
#include "icd/burncode.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/ui.h"
#include "tests/icd/icduitest.h"

namespace {

class BurnPrompt : public ::testing::Test {
 protected:
    QLineEdit* Edit() { return form_.findChild<QLineEdit*>("Edit1"); }
    QPushButton* Ok() { return form_.findChild<QPushButton*>("Button1"); }

    icdtest::TApp app_;
    platform::ui::TScriptedUi ui_;
    icd::Tburncode form_;
};

}  // namespace

TEST_F(BurnPrompt, ANumberIsRequiredWhenAskedAndOkHandsTheTextBack) {
    ASSERT_NE(Edit(), nullptr);
    ASSERT_NE(Ok(), nullptr);
    EXPECT_EQ(form_.windowTitle().toStdString(), "Download to Taget Prompt");
    EXPECT_TRUE(Ok()->isDefault());
    int refusals = 0;
    icdtest::WhenShown(&form_, [&] {
        EXPECT_EQ(form_.findChild<QLabel*>("promptlabel")->text().toStdString(), "Unit number");
        EXPECT_EQ(Edit()->text().toStdString(), "5");
        icdtest::Picture(form_, "burn_prompt");
        for (const char* bad : {"12a", ""}) {
            Edit()->setText(bad);
            Ok()->click();
            refusals += form_.isVisible() ? 1 : 0;
        }
        Edit()->setText("1234");
        Ok()->click();
    });
    icdtest::Deadline(&form_, "burn prompt");
    std::string value;
    EXPECT_TRUE(form_.Prompt("Unit number", "5", value, true));
    EXPECT_EQ(value, "1234");
    EXPECT_EQ(refusals, 2);
    EXPECT_EQ(ui_.HistoryText(),
              "Invalid number: Please enter a decimal number\n"
              "Invalid number: Please enter a decimal number\n");

    // Text is taken as it is when no number is wanted.
    icdtest::WhenShown(&form_, [&] {
        Edit()->setText("AB-7");
        Ok()->click();
    });
    EXPECT_TRUE(form_.Prompt("Serial", "", value, false));
    EXPECT_EQ(value, "AB-7");
}

TEST_F(BurnPrompt, ClosedWithoutOkIsNoAnswer) {
    icdtest::WhenShown(&form_, [&] { form_.reject(); });
    std::string value;
    EXPECT_FALSE(form_.Prompt("Unit number", "5", value, true));
}
