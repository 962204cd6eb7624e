// The Technical Support Information form: the mails it prepares, and the
// form offscreen handing them over through its buttons.
#include "ide/editor/qelsupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "ide/editor/qelsupport_model.h"

#include "tests/support/hangbound.h"

using namespace editor;

namespace {

// Kept at namespace scope because QApplication holds on to argc and argv while it lives.
int appArgc = 1;
char appArgv0[] = "editor_dialogs_test";
char* appArgv[] = {appArgv0, nullptr};

// Only a start mail with tracking gets the "{?}" subject. The status mail has a fixed body and no
// review. MailtoUrl percent-encodes subject and body ("{" gives %7B, space gives %20, "&" gives
// %26). A newline becomes %0D%0A, and an empty subject or body is left out of the URL.
TEST(SupportMail, TheButtonsPrepareTheirMailsForTheSupportAddress) {
    const struct {
        const char* what;
        TSupportMail mail;
        const char* subject;
        bool review;
        const char* url;
    } cases[] = {
        {"start", StartEmailMail(false), "", true, "mailto:support@zuv-inc.example"},
        {"start with tracking", StartEmailMail(true), "{?}", true,
         "mailto:support@zuv-inc.example?subject=%7B%3F%7D"},
        {"status", StatusReportMail(), "{*}", false,
         "mailto:support@zuv-inc.example?subject=%7B%2A%7D&body=Request%20for%20trouble%20report%"
         "20status"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.mail.Recipient, kSupportAddress) << c.what;
        EXPECT_EQ(c.mail.Subject, c.subject) << c.what;
        EXPECT_EQ(c.mail.Review, c.review) << c.what;
        EXPECT_EQ(MailtoUrl(c.mail), c.url) << c.what;
    }
    EXPECT_EQ(MailtoUrl({"a@b.example", "x&y=z", "line 1\nline 2", true}),
              "mailto:a@b.example?subject=x%26y%3Dz&body=line%201%0D%0Aline%202");
}

// Each case uses a fresh form whose OpenUrl is a recorder returning true. The case passes when
// exec returns Accepted and exactly one URL was handed over.
TEST(SupportForm, EachButtonHandsItsMailOverAndCloses) {
    QApplication app(appArgc, appArgv);
    const struct {
        const char* button;
        bool tracking;
        const char* url;
    } cases[] = {
        {"StartEmail", false, "mailto:support@zuv-inc.example"},
        {"StartEmail", true, "mailto:support@zuv-inc.example?subject=%7B%3F%7D"},
        {"StatusReport", true,
         "mailto:support@zuv-inc.example?subject=%7B%2A%7D&body=Request%20for%20trouble%20report%"
         "20status"},
    };
    for (const auto& c : cases) {
        Tfqelsupport form;
        std::vector<std::string> opened;
        form.OpenUrl = [&](const std::string& url) {
            opened.push_back(url);
            return true;
        };
        EXPECT_EQ(form.windowTitle(), "Technical Support Information");
        auto* memo = form.findChild<QPlainTextEdit*>("Memo");
        ASSERT_NE(memo, nullptr);
        EXPECT_TRUE(memo->isReadOnly());
        auto* tracking = form.findChild<QCheckBox*>("Tracking");
        ASSERT_NE(tracking, nullptr);
        EXPECT_EQ(tracking->text(), "An immediate response with tracking number is requested.");
        EXPECT_EQ(form.findChild<QPushButton*>("StartEmail")->text(), "Start e-mail software");
        EXPECT_EQ(form.findChild<QPushButton*>("StatusReport")->text(), "Status Report");
        // A zero-delay timer fires once exec's event loop runs, so the box is set and the button
        // clicked while the dialog is open.
        QTimer::singleShot(0, [&] {
            tracking->setChecked(c.tracking);
            form.findChild<QPushButton*>(c.button)->click();
        });
        QTimer::singleShot(qeltest::kHangMs, &form, &QDialog::reject);  // a hang
        EXPECT_EQ(form.exec(), QDialog::Accepted) << c.button;
        EXPECT_EQ(opened, std::vector<std::string>{c.url}) << c.button;
    }

    // Shown without exec, only so its image can be saved to the screenshot folder.
    Tfqelsupport form;
    form.show();
    QDir().mkpath(QEL_TEST_SCREENSHOTS);
    EXPECT_TRUE(form.grab().save(QString(QEL_TEST_SCREENSHOTS) + "/qelsupport.png"));
}

}  // namespace
