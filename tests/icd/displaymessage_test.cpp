// The modeless notice offscreen.
#include "icd/displaymessage.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "tests/icd/icduitest.h"

TEST(NoticeWindow, ShowsItsCaptionAndLineWithoutWaiting) {
    icdtest::TApp app;
    icd::Tdisplaymessage form;
    icd::SetNoticeWindow(&form);
    icd::ShowDisplayMessage("ICD", "Connecting to ICD");
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isModal());
    EXPECT_EQ(form.windowTitle().toStdString(), "ICD");
    EXPECT_EQ(form.findChild<QLabel*>("Label1")->text().toStdString(), "Connecting to ICD");
    icdtest::Picture(form, "notice_connecting");
    icd::HideDisplayMessage();
    EXPECT_FALSE(form.isVisible());
    icd::SetNoticeWindow(nullptr);
}
