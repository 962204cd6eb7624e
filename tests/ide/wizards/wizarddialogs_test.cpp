// The wizards' code window and Enter Number dialog offscreen, shown modally
// as the wizards show them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "ide/wizards/enternumber.h"
#include "ide/wizards/qelpopup.h"
#include "tests/ide/shell/modaltest.h"
#include "widgets/fnpnumericedit.h"

using wizards::TFenternumber;
using wizards::Tfqelpopup;

namespace {

int argc = 1;
char appName[] = "wizards_ui_test";
char* argv[] = {appName, nullptr};

void Picture(QWidget& w, const char* name) {
    QDir().mkpath(QEL_TEST_SCREENSHOTS);
    EXPECT_TRUE(w.grab().save(QString(QEL_TEST_SCREENSHOTS) + "/" + name)) << name;
}

class WizardDialogs : public ::testing::Test {
 protected:
    WizardDialogs() { QLocale::setDefault(QLocale::c()); }
    QApplication app{argc, argv};
};

}  // namespace

TEST_F(WizardDialogs, CodeWindowShowsTheTextInABoldAquaMemo) {
    for (const char* text : {"#include <16F877A.h>\r\n#use delay(clock=20000000)\r\n", ""}) {
        bool seen = false;
        shelltest::OnModal<Tfqelpopup>([&](Tfqelpopup& w) {
            seen = true;
            EXPECT_EQ(w.windowTitle(), "Code");
            EXPECT_EQ(w.size(), QSize(528, 361));
            EXPECT_EQ(w.Memo()->toPlainText(), QString(text).replace("\r\n", "\n"));
            EXPECT_TRUE(w.Memo()->font().bold());
            EXPECT_EQ(w.Memo()->font().pixelSize(), 13);
            EXPECT_EQ(w.Memo()->palette().color(QPalette::Base), QColor(0, 255, 255));
            if (*text) Picture(w, "code.png");
            w.close();
        });
        wizards::show_code_popup(text);
        EXPECT_TRUE(seen);
    }
}

TEST_F(WizardDialogs, EnterNumberReturnsTheFieldHoweverTheDialogCloses) {
    struct Case {
        const char* typed;
        bool ok;
        int want;
    };
    for (const Case& c : {Case{"42", true, 42}, Case{"1x5.7", false, 157}, Case{"-", false, 0}}) {
        shelltest::OnModal<TFenternumber>([&](TFenternumber& w) {
            EXPECT_EQ(w.windowTitle(), "Enter Number");
            EXPECT_EQ(w.Prompt()->text(), "PWM frequency (Hz):");
            EXPECT_EQ(w.Number()->Decimals(), 0);
            EXPECT_EQ(w.Number()->text(), "0");
            QTest::keyClicks(w.Number(), c.typed);
            if (c.ok) {
                Picture(w, "enternumber.png");
                QTest::mouseClick(w.OkButton(), Qt::LeftButton);
            } else {
                w.close();  // the close box
            }
        });
        EXPECT_EQ(wizards::enter_number("PWM frequency (Hz):"), c.want) << c.typed;
    }
}
