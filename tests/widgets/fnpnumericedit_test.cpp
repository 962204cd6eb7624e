// The numeric edit field offscreen: QTest types into the real QLineEdit and
// the rules place the digits; paste, Delete, focus and leaving go through
// them too. The first case leaves a picture of the field in screenshots/.
#include "widgets/fnpnumericedit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "tests/support/hangbound.h"

using fnpnumericedit::TFnpNumericEdit;

namespace {

// QApplication holds on to argc and argv for its whole life, so they live at namespace scope.
int argc = 1;
char appName[] = "widgets_controls_test";
char* argv[] = {appName, nullptr};

class NumericEditField : public ::testing::Test {
 protected:
    // Every case starts under the C locale, so '.' is the separator; the destructor restores the
    // system locale, which also undoes the German default set by the last case.
    NumericEditField() { QLocale::setDefault(QLocale::c()); }
    ~NumericEditField() override { QLocale::setDefault(QLocale::system()); }

    QApplication app{argc, argv};
};

}  // namespace

TEST_F(NumericEditField, TypedKeysFollowTheRules) {
    struct Case {
        const char* text;
        int decimals;
        int caret;
        const char* keys;
        const char* want;
    };
    // Traced: "0.00", caret 0, keys "1x2.5": 1 overwrites the 0, x is dropped, 2 is inserted
    // before the separator ("12.00"), '.' moves the caret into the fraction and 5 overwrites its
    // first digit, giving "12.50". A key after the last decimal, or a separator with no decimals,
    // changes nothing.
    const Case cases[] = {
        {"12.34", 2, 0, "5", "52.34"},    {"12.34", 2, 2, "5", "125.34"},
        {"0.00", 2, 0, "1x2.5", "12.50"}, {"12.34", 2, 1, "-", "-12.34"},
        {"12.34", 2, 5, "9", "12.34"},    {"0", 0, 0, "42.", "42"},
    };
    for (const auto& c : cases) {
        TFnpNumericEdit edit;
        edit.SetDecimals(c.decimals);
        edit.setText(c.text);
        edit.setCursorPosition(c.caret);
        QTest::keyClicks(&edit, c.keys);
        EXPECT_EQ(edit.text().toStdString(), c.want)
            << c.text << " caret " << c.caret << " typing " << c.keys;
    }
}

TEST_F(NumericEditField, BackspaceDeleteAndPasteGoThroughTheRules) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new TFnpNumericEdit(&window);
    edit->setObjectName("number");
    layout->addWidget(edit);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qeltest::kHangMs));
    EXPECT_EQ(edit->text(), "0.00");
    EXPECT_EQ(TFnpNumericEdit().width(), 73) << "the field's first width";
    EXPECT_TRUE(edit->alignment() & Qt::AlignRight);

    edit->setText("12.34");
    edit->setCursorPosition(4);
    // Backspace at caret 4 removes the 3, and the fraction closes up and is padded to two
    // decimals: "12.34" becomes "12.40", with the caret at 3.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "12.40");
    EXPECT_EQ(edit->cursorPosition(), 3);
    edit->setCursorPosition(2);
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->text(), "12.40");
    EXPECT_EQ(edit->cursorPosition(), 3) << "Delete on the separator only moves past it";

    edit->SetValue(0);
    edit->setCursorPosition(0);
    QGuiApplication::clipboard()->setText("1a2");
    // Pasting "1a2" at caret 0 drops the letter and places 1 and 2 as typed keys would, so "0.00"
    // becomes "12.00".
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "12.00");

    edit->setSelection(0, 2);
    // Cutting the whole integer part leaves it empty, and the field puts a 0 back.
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "12");
    EXPECT_EQ(edit->text(), "0.00");
    // Undo would bring back text the rules did not make.
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "0.00");

    edit->setText("3.25");
    QDir().mkpath(QEL_TEST_SCREENSHOTS);
    EXPECT_TRUE(window.grab().save(QString(QEL_TEST_SCREENSHOTS) + "/numericedit.png"));
}

TEST_F(NumericEditField, FocusSelectsAllAndLeavingOutOfRangeIsReported) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new TFnpNumericEdit(&window);
    auto* other = new QPushButton("OK", &window);
    layout->addWidget(edit);
    layout->addWidget(other);
    window.show();
    QApplication::setActiveWindow(&window);
    // Focus changes only reach a widget in the active window, so the case waits until the window
    // is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, qeltest::kHangMs));

    int invalid = 0;
    edit->OnInvalidEntry = [&](TFnpNumericEdit& sender) {
        EXPECT_EQ(&sender, edit);
        ++invalid;
    };
    edit->SetMinValue(1);
    edit->SetMaxValue(100);
    edit->setText("12.34");
    other->setFocus(Qt::OtherFocusReason);
    // Entering by Tab selects the whole text, so typing "0" over the selection then leaves "0.00".
    edit->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(edit->selectedText(), "12.34");
    QTest::keyClicks(edit, "0");
    EXPECT_EQ(edit->text(), "0.00");
    // Leaving with 0.00, below the minimum of 1, calls OnInvalidEntry once and keeps the text as
    // it is.
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(invalid, 1) << "0.00 lies below 1";
    EXPECT_EQ(edit->text(), "0.00");
    edit->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(edit->hasSelectedText()) << "a mouse press places the caret itself";
    // A minimum and maximum of 0 together count as no bounds, so leaving with 0.00 calls nothing.
    edit->SetMinValue(0);
    edit->SetMaxValue(0);
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(invalid, 1) << "no bounds, no check";
}

TEST_F(NumericEditField, TheLocalesSeparatorJumpsToTheFraction) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TFnpNumericEdit edit;
    EXPECT_EQ(edit.text(), "0,00");
    edit.setCursorPosition(0);
    // The comma moves the caret into the fraction as '.' does under the C locale, and Value parses
    // the text back with it.
    QTest::keyClicks(&edit, "7,5");
    EXPECT_EQ(edit.text(), "7,50");
    EXPECT_DOUBLE_EQ(edit.Value(), 7.5);
}
