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

    // A step of the connection under it: the notice widens to show it whole.
    const std::string step =
        "Connecting to ICD\nReading the target families the firmware supports ...";
    icd::ShowDisplayMessage("ICD", step);
    auto* label = form.findChild<QLabel*>("Label1");
    EXPECT_EQ(label->text().toStdString(), step);
    for (const QString& line : label->text().split('\n'))
        EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(line))
            << line.toStdString();
    icdtest::Picture(form, "notice_connecting_step");
    icd::HideDisplayMessage();
    EXPECT_FALSE(form.isVisible());
    icd::SetNoticeWindow(nullptr);
}
