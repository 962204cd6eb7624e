// The modeless notice offscreen.
#include "icd/displaymessage.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScreen>

#include "tests/icd/icduitest.h"
#include "tests/support/textfit.h"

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

// The notice shows its whole title, the program's name after it; before
// the main window shows it stands in the middle of the screen, then in the
// middle of the main window.
TEST(NoticeWindow, ShowsItsWholeTitleCentredOnTheShownParentElseTheScreen) {
    icdtest::TApp app;
    QWidget main;
    main.resize(640, 480);
    icd::Tdisplaymessage form(&main);
    icd::SetNoticeWindow(&form);
    icd::ShowDisplayMessage("ICD", "Connecting to ICD");
    EXPECT_GE(form.width(),
              qeltest::TitleRoom(QString("ICD \u2014 ") + icdtest::TApp::kDisplayName));
    const QPoint screen = form.screen()->availableGeometry().center();
    EXPECT_LE((form.frameGeometry().center() - screen).manhattanLength(), 4)
        << form.frameGeometry().center().x() << "," << form.frameGeometry().center().y();
    icdtest::Picture(form, "notice_title");
    icd::HideDisplayMessage();

    main.move(30, 40);
    main.show();
    icd::ShowDisplayMessage("ICD", "The program should now be running");
    EXPECT_LE((form.frameGeometry().center() - main.frameGeometry().center()).manhattanLength(), 4)
        << form.frameGeometry().center().x() << "," << form.frameGeometry().center().y();
    icd::HideDisplayMessage();
    icd::SetNoticeWindow(nullptr);
}
