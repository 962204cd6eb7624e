// The Format Source Code window offscreen: its options as ticked, and OK
// formatting the active page's file.
#include "ide/editor/source.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>

#include "ide/editor/sourceeditor.h"
#include "platform/ui.h"
#include "tests/support/tempdir.h"

using namespace editor;

namespace {

// QApplication keeps references to argc and argv, so they are members declared before app: member
// order makes them initialised first, and they live as long as it does.
struct TApp {
    int argc = 1;
    char name[32] = "editor_dialogs_test";
    char* argv[2] = {name, nullptr};
    QApplication app{argc, argv};
};

// OpenSourcePage loads the file again into the same editor, so after OK the page can be checked
// against the formatted file.
class TPageSite final : public TSourceFormatSite {
 public:
    TOvcTextFileEditorSyntax* ActiveSourceEditor() override { return open ? &editor : nullptr; }
    void CloseActivePage() override { open = false; }
    void OpenSourcePage(const std::string& file) override {
        editor.LoadFromFile(file);
        open = true;
    }
    TOvcTextFileEditorSyntax editor;
    bool open = true;
};

}  // namespace

TEST(FormatSourceWindow, TheTickedOptionsFormatTheActivePage) {
    TApp app;
    qeltest::TempDir dir;
    const auto file = dir / "main.c";
    qeltest::WriteText(file, "void main()\r\n{\r\n  if(a&&b) x=1;\r\n}\r\n");
    TPageSite site;
    site.editor.SetFileName(file);
    site.editor.LoadFromFile(file);

    Tfsource form(site);
    EXPECT_EQ(form.windowTitle(), "Format Source Code");
    // Looks up a check box by its object name, failing the test when none is found.
    auto box = [&](const char* name) {
        auto* b = form.findChild<QCheckBox*>(QString::fromLatin1(name));
        EXPECT_NE(b, nullptr) << name;
        return b;
    };
    const struct {
        const char* name;
        const char* caption;
        bool checked;
    } initial[] = {
        {"chkUpperCase", "Key Words in Upper Case", true},
        {"chkBlankLines", "Add blank lines between blocks", true},
        {"chkSplitLines", "Split long lines", false},
        {"chkTrailBrace", "Trail brace at end of line", false},
        {"chkInParentheses", "In Parentheses", false},
        {"chkOutOfParentheses", "Out of Parentheses", true},
        {"chkComa", "Coma", true},
        {"chkSemicolon", "Semicolon", true},
        {"chkOperators", "Operators (+, -, *. /. =, <, >)", true},
        {"chkAndOr", "And/Or Sign", false},
        {"chkBraces", "Braces", false},
    };
    for (const auto& c : initial) {
        EXPECT_EQ(box(c.name)->text(), c.caption);
        EXPECT_EQ(box(c.name)->isChecked(), c.checked) << c.name;
    }
    // Braces is only enabled while Trail brace is ticked; untick Trail brace and Options() reports
    // Braces off even though its box stays checked.
    EXPECT_FALSE(box("chkBraces")->isEnabled()) << "only with a trailing brace";
    box("chkTrailBrace")->click();
    ASSERT_TRUE(box("chkBraces")->isEnabled());
    box("chkBraces")->click();
    EXPECT_TRUE(form.Options().Braces);
    box("chkTrailBrace")->click();
    EXPECT_FALSE(form.Options().Braces) << "a disabled box reads as off";
    // Final choice: Trail brace and Braces on, upper case off, And/Or on. The file shows each one:
    // "void" kept in lower case, "main() {" with a blank, and "a && b".
    box("chkTrailBrace")->click();
    box("chkUpperCase")->click();
    box("chkAndOr")->click();

    form.show();
    QDir().mkpath(QEL_TEST_SCREENSHOTS);
    EXPECT_TRUE(form.grab().save(QString(QEL_TEST_SCREENSHOTS) + "/fsource.png"));
    // OK closes the window, formats the page's text, writes the file and reopens the page.
    form.findChild<QPushButton*>("OK")->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(qeltest::ReadText(file), "void main() {\r\n   if (a && b) x = 1;\r\n}\r\n\r\n");
    EXPECT_TRUE(site.open);
    EXPECT_EQ(site.editor.Line(2), "   if (a && b) x = 1;") << "the page shows the file again";
}
