// The Goto Line dialog offscreen, driven through its real controls, and the
// command that moves the caret to the entered line.
#include "ide/editor/editorgotoline.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "ide/editor/editorbase.h"

#include "tests/support/hangbound.h"

using namespace editor;

namespace {

// QApplication keeps references to argc and argv for its whole lifetime, so they live at namespace
// scope rather than on the test's stack.
int argc = 1;
char appName[] = "editor_dialogs_test";
char* argv[] = {appName, nullptr};

// Sends one KeyPress per character, with key code 0 and the character as the event text, so the
// line edit inserts the text as if it were typed; no KeyRelease follows.
void Type(QWidget* w, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

TEST(GotoLine, TheEnteredLineOrTheLastOneTakesTheCaret) {
    QApplication app(argc, argv);
    TEditorBase editor;
    editor.SetText("one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n");
    ASSERT_EQ(editor.LineCount(), 5);
    const struct {
        const char* typed;
        bool ok;
        int number, line;
    } cases[] = {
        {"3", true, 3, 3},
        {"999", true, 999, 5},  // past the last line
        {"0", true, 0, 1},
        {"4", false, 4, 1},  // cancelled: the caret stays
    };
    for (const auto& c : cases) {
        editor.SetCaretPos(1, 3);
        TGotoLineForm form;
        EXPECT_EQ(form.windowTitle(), "Goto Line");
        auto* edit = form.findChild<QLineEdit*>("LineNumber");
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(form.findChild<QLabel*>()->text(), "Goto Line:");
        auto* ok = form.findChild<QPushButton*>("OK");
        auto* cancel = form.findChild<QPushButton*>("Cancel");
        ASSERT_TRUE(ok && cancel);
        EXPECT_TRUE(ok->isDefault());
        EXPECT_EQ(form.LineNumber(), 0) << "a new dialog shows 0";
        // exec() runs its own event loop, and this zero-delay timer fires inside it while the
        // dialog is modal; SelectAll first, so the typed text replaces the 0 that a new dialog
        // shows.
        QTimer::singleShot(0, [&] {
            form.SelectAll();
            Type(edit, c.typed);
            (c.ok ? ok : cancel)->click();
        });
        // If no button closes the dialog, this rejects it after kHangMs, so the test fails instead
        // of blocking exec() for ever.
        QTimer::singleShot(qeltest::kHangMs, &form, &QDialog::reject);  // a hang
        const int result = form.exec();
        EXPECT_EQ(result, c.ok ? QDialog::Accepted : QDialog::Rejected) << c.typed;
        EXPECT_EQ(form.LineNumber(), c.number) << c.typed;
        if (result == QDialog::Accepted) GotoLine(editor, form.LineNumber());
        EXPECT_EQ(editor.CaretPos(), (TTextPos{c.line, c.ok ? 1 : 3})) << c.typed;
    }

    // A fresh dialog, shown and grabbed, for the screenshot directory that the build passes in.
    TGotoLineForm form;
    form.show();
    QDir().mkpath(QEL_TEST_SCREENSHOTS);
    EXPECT_TRUE(form.grab().save(QString(QEL_TEST_SCREENSHOTS) + "/gotoline.png"));
}

}  // namespace
