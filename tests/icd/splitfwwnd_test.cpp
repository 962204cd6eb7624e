// The "Firmware Message" offscreen: shown when due, a close within the
// reading time refused once with a reminder, and the user's choice stored.
#include "icd/splitfwwnd.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "platform/inifile.h"
#include "tests/icd/icdprogtest.h"
#include "tests/icd/icduitest.h"

namespace {

// Finds the form's continue button and check box by object name; usb_ and ui_ come from the stub
// base.
class SplitFirmwareNotice : public icdtest::TStubBase {
 protected:
    QPushButton* Continue() { return form_.findChild<QPushButton*>("continuebutton"); }
    QCheckBox* Box() { return form_.findChild<QCheckBox*>("showonstartup"); }
    // Reads the choice back from the ini file and returns "-" when the key is absent, so a test
    // can tell a value never written from "False".
    std::string Stored() {
        return platform::TIniFile(pc_dirs::IniFilePath())
            .ReadString("Global Warnings", "SplitFW", "-");
    }

    // Declared before form_, so it is constructed before the form and destroyed after it.
    icdtest::TApp app_;
    icd::Tsplitfwwnd form_;
};

}  // namespace

// With revision 0x23 the form is shown. In the shown callback the first Continue is refused and
// the form stays visible, so closes stays 0. The close() that follows hides it and counts 1. One
// reminder box, holding kSplitFwReminder, records the refusal.
TEST_F(SplitFirmwareNotice, AnEarlyCloseIsRefusedOnceAndTheSecondCloses) {
    usb_->set("revision", "0x23");
    int closes = 0;
    icdtest::WhenShown(&form_, [&] {
        EXPECT_EQ(form_.windowTitle().toStdString(), "Firmware Message");
        const std::string text = form_.findChild<QLabel*>("noticetext")->text().toStdString();
        EXPECT_EQ(text.substr(0, text.find('\n')),
                  "**Important Message for tavi, tavi20 and umbo users***");
        EXPECT_TRUE(form_.findChild<QLabel*>("noticetext")->font().bold());
        icdtest::Picture(form_, "split_firmware_notice");
        Continue()->click();
        closes += form_.isVisible() ? 0 : 1;
        EXPECT_TRUE(form_.isVisible()) << "refused within eight seconds";
        form_.close();
        closes += form_.isVisible() ? 0 : 1;
    });
    icdtest::Deadline(&form_);
    // ShowIfNeeded returns true when the form was shown, and the box left checked is stored as
    // "True".
    EXPECT_TRUE(form_.ShowIfNeeded());
    EXPECT_EQ(closes, 1);
    ASSERT_EQ(ui_.History().size(), 1u);
    EXPECT_EQ(ui_.History()[0].text, icd::kSplitFwReminder);
    EXPECT_EQ(Stored(), "True");
}

// Clicking the box unchecks it. The first Continue then closes at once, with no reminder box.
TEST_F(SplitFirmwareNotice, UncheckingEndsTheReadingTimeAndIsStored) {
    icdtest::WhenShown(&form_, [&] {
        Box()->click();
        Continue()->click();
    });
    icdtest::Deadline(&form_);
    EXPECT_TRUE(form_.ShowIfNeeded());
    EXPECT_TRUE(ui_.History().empty());
    EXPECT_EQ(Stored(), "False");
    // Switched off, the notice is not shown again; nor for one-firmware units.
    EXPECT_FALSE(form_.ShowIfNeeded());
    // Switched back on, so the revision 0x61 set next is what keeps the form hidden.
    platform::TIniFile(pc_dirs::IniFilePath()).WriteString("Global Warnings", "SplitFW", "TRUE");
    usb_->set("revision", "0x61");
    EXPECT_FALSE(form_.ShowIfNeeded());
}
