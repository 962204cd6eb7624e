// The Edit menu's commands and the find dialog in the real main window,
// driven through their actions, keys and buttons.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>

#include "ide/editor/editorgotoline.h"
#include "ide/editor/qelfif.h"
#include "ide/editor/qelnotebook.h"
#include "ide/editor/sourceeditorview.h"
#include "ide/editor/uoutputform.h"
#include "ide/shell/dockinglib.h"
#include "ide/shell/qelapp.h"
#include "ide/shell/qelmain.h"
#include "ide/shell/qelreplace.h"
#include "ide/shell/qelstart.h"
#include "platform/inifile.h"
#include "platform/ui.h"
#include "tests/ide/shell/modaltest.h"
#include "tests/ide/shell/shelluitest.h"
#include "tests/support/bigfile.h"
#include "tests/support/shelltest.h"

using namespace shell;
using platform::ui::TBoxKind;
using qeltest::ReadText;
using qeltest::WriteText;
namespace fs = std::filesystem;

namespace {

using shelluitest::argc;
using shelluitest::argv;
using shelluitest::SavePicture;
using shelluitest::Settle;

std::string Lines(int count, const std::string& prefix = "line ") {
    std::string text;
    for (int i = 1; i <= count; ++i) text += prefix + std::to_string(i) + "\r\n";
    return text;
}

class EditWindow : public ::testing::Test {
 protected:
    EditWindow() : cwd(fs::current_path()) { SetDebugLogLevel(kTraceOff); }
    // app is reset first, so its windows go while qapp, the temporary folder and ui still exist;
    // the working directory is then put back for the next test.
    ~EditWindow() override {
        app.reset();
        fs::current_path(cwd);
    }
    // Must be called before Open, Trigger and the other helpers, which use app; IniFilePath points
    // at the temporary qel.ini, so settings written on close land there.
    Tfqelmain& Show() {
        app = std::make_unique<TQelApplication>();
        app->CreateWindows("");
        app->Main().Model().IniFilePath = [this] { return ini.string(); };
        app->Main().show();
        Settle();
        return app->Main();
    }
    // Opens a file in an editor page; its view has the focus.
    editor::TOvcTextFileEditorSyntax& Open(const std::string& name, const std::string& text) {
        Tfqelmain& m = app->Main();
        WriteText(dir / name, text);
        // doopenfile returns the new page's index, and a negative value when the file could not be
        // opened.
        const int page = m.Model().doopenfile((dir / name).string(), 'R');
        EXPECT_GE(page, 0);
        Settle();
        Focus(page);
        m.RunIdle();
        return m.Pages().Editor(page);
    }
    QWidget* Focus(int page) {
        QWidget* view = app->Main().Notebook().EditorWindow(page);
        // A viewer page has no editor window, so its page window takes the focus instead.
        if (view == nullptr) view = app->Main().Notebook().PageWindow(page);
        view->setFocus();
        Settle();
        return view;
    }
    void Trigger(const char* action) {
        QAction* a = app->Main().ActionNamed(action);
        ASSERT_NE(a, nullptr) << action;
        app->Main().RunIdle();
        a->trigger();
        Settle();
    }
    editor::Tfqelfif& FindDialog() { return *static_cast<editor::Tfqelfif*>(app->Window(9)); }
    // Searches the main window's children for the output form and throws if none is found.
    editor::TOutputForm& Output() {
        for (QWidget* w : app->Main().findChildren<QWidget*>())
            if (auto* form = dynamic_cast<editor::TOutputForm*>(w)) return *form;
        throw std::runtime_error("no Output window");
    }

    fs::path cwd;
    // QApplication is created before any widget, since every later member and app may build some.
    QApplication qapp{argc, argv};
    shelltest::TInstallBase base;
    qeltest::TempDir dir;
    fs::path ini = dir / "qel.ini";
    // Points XDG_STATE_HOME into the temporary folder for the test's lifetime, so state the
    // program writes stays there.
    qeltest::ScopedEnv state{"XDG_STATE_HOME", (dir / "state").string()};
    platform::ui::TScriptedUi ui;
    std::unique_ptr<TQelApplication> app;
};

}  // namespace

TEST_F(EditWindow, FindProposesTheWordAtTheCaretAndFindNextGoesOn) {
    Tfqelmain& m = Show();
    auto& e = Open("a.c", "int counter;\r\ncounter = 1;\r\nx = counter;\r\n");
    e.SetCaretPos(1, 7);
    editor::Tfqelfif& find = FindDialog();
    // OnModal registers a handler to run once a modal Find dialog appears, so it must be set up
    // before the key that opens the dialog.
    shelltest::OnModal<editor::Tfqelfif>([&](editor::Tfqelfif& d) {
        EXPECT_EQ(d.windowTitle(), "Find");
        EXPECT_EQ(d.TextBox()->currentText(), "counter");
        EXPECT_TRUE(d.FindButton()->isVisible());
        EXPECT_FALSE(d.SearchIn(0)->isVisible());
        // The Find All button lies 7 pixels below the Find button; geometry().bottom() is the last
        // pixel row, hence the + 1.
        EXPECT_EQ(d.FindAllButton()->y(), d.FindButton()->geometry().bottom() + 1 + 7);
        EXPECT_EQ(d.height(), 170);
        // Entire file starts at the top, so the first hit is "counter" at (1,5) although the caret
        // was at column 7.
        d.Direction(editor::kEntireFile)->click();
        SavePicture(d, "find.png");
        QTest::mouseClick(d.FindButton(), Qt::LeftButton);
    });
    QTest::keyClick(m.Notebook().EditorWindow(0), Qt::Key_F, Qt::ControlModifier);
    Settle();
    EXPECT_FALSE(find.isVisible()) << "found: the dialog closes";
    EXPECT_EQ(e.SelStart(), (editor::TTextPos{1, 5}));
    EXPECT_EQ(find.SearchTexts(), std::vector<std::string>{"counter"});
    // The main window is activated and the idle step run again before F3, so the key reaches the
    // editor after the dialog has closed.
    m.activateWindow();
    Settle();
    m.RunIdle();
    QTest::keyClick(m.Notebook().EditorWindow(0), Qt::Key_F3);
    EXPECT_EQ(e.SelStart(), (editor::TTextPos{2, 1}));
    QTest::keyClick(m.Notebook().EditorWindow(0), Qt::Key_F3);
    EXPECT_EQ(e.SelStart(), (editor::TTextPos{3, 5}));

    // A miss warns and leaves the dialog up.
    shelltest::OnModal<editor::Tfqelfif>([&](editor::Tfqelfif& d) {
        d.TextBox()->setEditText("absent");
        QTest::mouseClick(d.FindButton(), Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        // A miss leaves the dialog open, so the handler closes it itself, which lets the modal
        // loop return.
        d.reject();
    });
    Trigger("ActionEditFind");
    ASSERT_FALSE(ui.History().empty());
    EXPECT_EQ(ui.History().back().text, "String not found.");
    EXPECT_EQ(ui.History().back().kind, TBoxKind::Warning);
}

TEST_F(EditWindow, FindAllListsThePageInTheOutputWindowAndJumpsToTheFirstHit) {
    Tfqelmain& m = Show();
    auto& e = Open("b.c", "LED = 1;\r\nnone\r\nled = led;\r\n");
    e.SetCaretPos(2, 1);
    shelltest::OnModal<editor::Tfqelfif>([&](editor::Tfqelfif& d) {
        d.TextBox()->setEditText("led");
        d.Direction(editor::kEntireFile)->click();
        QTest::mouseClick(d.FindAllButton(), Qt::LeftButton);
    });
    Trigger("ActionEditFind");
    auto& found = Output().FindResults();
    ASSERT_EQ(found.Count(), 2);
    // Find All lists both lines, each once, and the editor then selects the first hit, from (1,1)
    // to (1,4).
    EXPECT_EQ(found.Line(0), "... \"b.c\" Line 1(1,4): LED = 1;");
    EXPECT_EQ(found.Line(1), "... \"b.c\" Line 3(1,4): led = led;");
    EXPECT_EQ(Output().ShownTab(), 1);
    EXPECT_TRUE(m.DockingLib().IsDockFormVisible(Output()));
    EXPECT_EQ(e.SelStart(), (editor::TTextPos{1, 1}));
    EXPECT_EQ(e.SelEnd(), (editor::TTextPos{1, 4}));
}

TEST_F(EditWindow, ReplaceDialogReplacesAndReportsAMissAndSkipsReadOnlyPages) {
    Tfqelmain& m = Show();
    auto& e = Open("c.c", "alpha beta alpha\r\nALPHA\r\n");
    e.SetSelection(1, 1, 1, 6, true);
    // With a selection on one line, Ctrl+R fills the find field with the selected text, "alpha".
    QTest::keyClick(m.Notebook().EditorWindow(0), Qt::Key_R, Qt::ControlModifier);
    Settle();
    TReplaceDialog* r = m.ReplaceDialog();
    ASSERT_TRUE(r->isVisible());
    EXPECT_EQ(r->FindEdit()->text(), "alpha");
    QTest::keyClicks(r->ReplaceEdit(), "gamma");
    r->MatchCase()->setChecked(true);
    SavePicture(*r, "replace.png");
    QTest::mouseClick(r->ReplaceAllButton(), Qt::LeftButton);
    EXPECT_EQ(e.Text("|"), "gamma beta gamma|ALPHA|");
    // Find Next of the edit menu repeats the replace with the dialog's texts.
    r->MatchCase()->setChecked(false);
    r->FindEdit()->setText("ALPHA");
    r->ReplaceEdit()->setText("delta");
    e.SetCaretPos(1, 1);
    Trigger("ActionEditFindNext");
    EXPECT_EQ(e.Line(2), "delta");
    // Nothing is left to find, so the dialog's Find Next shows a box captioned "Find".
    QTest::mouseClick(r->FindNextButton(), Qt::LeftButton);
    ASSERT_FALSE(ui.History().empty());
    EXPECT_EQ(ui.History().back().text, "String not found.");
    EXPECT_EQ(ui.History().back().caption, "Find");
    r->hide();

    // A read-only page gets no Replace dialog.
    auto& ro = Open("ro.c", "alpha\r\n");
    ro.SetReadOnly(true);
    m.Pages().SetActivePage(1);
    // The active page is read-only, so the Replace action does not show the dialog.
    Trigger("ActionEditReplace");
    EXPECT_FALSE(r->isVisible());
}

TEST_F(EditWindow, BookmarkKeysToggleAndGo) {
    Tfqelmain& m = Show();
    auto& e = Open("d.c", Lines(30));
    QWidget* view = m.Notebook().EditorWindow(0);
    e.SetCaretPos(12, 3);
    // Ctrl+Shift+3 toggles marker 3 at the caret, and Ctrl+3 returns to its line and column.
    QTest::keyClick(view, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    int line = 0, col = 0;
    ASSERT_TRUE(e.GetMarker(3, line, col));
    EXPECT_EQ(line, 12);
    e.SetCaretPos(25, 1);
    QTest::keyClick(view, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(e.CaretPos(), (editor::TTextPos{12, 3}));
    QTest::keyClick(view, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(e.GetMarker(3, line, col)) << "a second toggle clears it";
}

TEST_F(EditWindow, GotoLineFromTheMenuAndFromTheStatusBar) {
    Tfqelmain& m = Show();
    auto& e = Open("e.c", Lines(40));
    shelltest::OnModal<editor::TGotoLineForm>([&](editor::TGotoLineForm& d) {
        // Into the dialog's own edit: under load the focus can still be on
        // its way when the dialog is found.
        auto* edit = d.findChild<QLineEdit*>();
        EXPECT_NE(edit, nullptr);
        if (edit) QTest::keyClicks(edit, "99999");
        SavePicture(d, "gotoline.png");
        d.accept();
    });
    // 99999 is past the end, so the caret lands on the last line, 40.
    QTest::keyClick(m.Notebook().EditorWindow(0), Qt::Key_G, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(e.CaretPos(), (editor::TTextPos{40, 1}));

    ui.AnswerInput("7");
    // A click on status panel 0 asks for the line through ui; the answered "7" moves the caret,
    // and a later "0" is ignored.
    QTest::mouseClick(m.StatusPanel(0), Qt::LeftButton, {}, QPoint(10, 5));
    ASSERT_FALSE(ui.History().empty());
    EXPECT_EQ(ui.History().back().caption, "Goto Line");
    EXPECT_EQ(ui.History().back().text, "New line number:");
    EXPECT_EQ(e.CaretPos(), (editor::TTextPos{7, 1}));
    ui.AnswerInput("0");
    QTest::mouseClick(m.StatusPanel(0), Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_EQ(e.CaretPos().Line, 7) << "a number below one is ignored";
}

TEST_F(EditWindow, PasteToFileFromTheEditorsUserCommand) {
    Tfqelmain& m = Show();
    auto& e = Open("f.c", "keep\r\nthis\r\n");
    e.SetSelection(2, 1, 2, 5, true);
    ui.AnswerFile((dir / "out").string());
    // The editor's user command reaches the same paste to file as in the model test; the selection
    // (2,1) to (2,5) is "this".
    e.ProcessCommand(editor::ccUserFirst + 1);
    Settle();
    EXPECT_EQ(ReadText(dir / "out.c"), "this");
    (void)m;
}

// ------------------------------------------------------------------ find in files

class FindInFiles : public EditWindow {
 protected:
    // A tree with a linked folder that leads back to its top, a pipe and a
    // file with two hits on one line.
    void MakeTree() {
        WriteText(tree / "a.c", "Foo foo\r\nnothing\r\n");
        WriteText(tree / "sub" / "b.h", "int FOO;\n");
        // The link points back at the tree's top, so a walk that followed it would revisit the
        // tree without end; opening the FIFO to read it would block, since no writer ever opens
        // it.
        fs::create_directory_symlink(tree, tree / "sub" / "loop");
        ASSERT_EQ(::mkfifo((tree / "pipe").c_str(), 0600), 0);
    }
    editor::Tfqelfif& RunInFolder(const std::string& folder, const std::string& text) {
        editor::Tfqelfif& find = FindDialog();
        // folder and text are captured by value so the handler holds its own copies of both.
        shelltest::OnModal<editor::Tfqelfif>([&, folder, text](editor::Tfqelfif& d) {
            EXPECT_EQ(d.windowTitle(), "Find in files");
            EXPECT_FALSE(d.FindButton()->isVisible());
            EXPECT_EQ(d.FindAllButton()->y(), 8);
            d.SearchIn(editor::kSearchFolder)->click();
            EXPECT_EQ(d.height(), 250);
            d.FolderEdit()->setText(QString::fromStdString(folder));
            d.Subfolders()->setChecked(true);
            d.TextBox()->setEditText(QString::fromStdString(text));
            SavePicture(d, "findinfiles.png");
            QTest::mouseClick(d.FindAllButton(), Qt::LeftButton);
            // A miss or an error leaves the dialog up; rejecting it ends the modal loop so
            // RunInFolder can return.
            if (d.isVisible()) d.reject();
        });
        find.ShowFindInFiles();
        Settle();
        return find;
    }
    fs::path tree = dir / "tree";
};

TEST_F(FindInFiles, AFolderTreeWithALinkLoopAPipeAndAModifiedPage) {
    Show();
    MakeTree();
    // The open page's unsaved text is what is searched.
    auto& e = Open("tree/c.c", "old\r\n");
    // The page's text differs from the file on disk and is marked modified.
    e.SetText("a foo here\r\n");
    e.SetModified(true);
    RunInFolder(tree.string() + "/", "foo");
    auto& found = Output().FindResults();
    const std::string a = (tree / "a.c").string(), c = (tree / "c.c").string(),
                      b = (tree / "sub" / "b.h").string();
    ASSERT_EQ(found.Count(), 3) << ui.HistoryText();
    // Each line is listed once, so "Foo foo" yields one row; a.c and c.c come before the file in
    // sub, and the loop link adds no duplicate.
    EXPECT_EQ(found.Line(0), "... \"" + a + "\" Line 1(1,4): Foo foo");
    EXPECT_EQ(found.Line(1), "... \"" + c + "\" Line 1(3,6): a foo here");
    EXPECT_EQ(found.Line(2), "... \"" + b + "\" Line 1(5,8): int FOO;");
    EXPECT_EQ(found.FileName(2), b);
    // The search saved the page before reading it: the file now holds the page's text and the page
    // is no longer modified.
    EXPECT_EQ(ReadText(tree / "c.c"), "a foo here\r\n");
    EXPECT_FALSE(e.Modified());
}

// A file larger than the editor opens is named in the list and not read:
// the hits of the other files come first to the editor, and a search that
// finds nothing else still shows which file it left out.
TEST_F(FindInFiles, AHugeFileIsNamedInTheListAndNotRead) {
    Show();
    WriteText(tree / "a.c", "int foo;\r\n");
    // The leading 0 puts the huge file's name before a.c, so its note is the first row.
    const fs::path huge = tree / "0huge.bin";
    qeltest::MakeSparseFile(huge);
    const std::string skipped = "Not searched: " + huge.string() + " is " +
                                std::to_string(qeltest::kHugeFileBytes) +
                                " bytes; a file the editor opens holds at most 33554432 bytes";
    RunInFolder(tree.string(), "foo");
    auto& found = Output().FindResults();
    ASSERT_EQ(found.Count(), 2) << ui.HistoryText();
    EXPECT_EQ(found.Line(0), skipped);
    EXPECT_EQ(found.Line(1), "... \"" + (tree / "a.c").string() + "\" Line 1(5,8): int foo;");
    // The note is not a hit; the list selects row 1 and the jump opens a.c as the only page.
    EXPECT_EQ(found.Selected(), 1) << "the first hit, not the note";
    ASSERT_EQ(app->Main().Pages().PageCount(), 1);
    EXPECT_EQ(app->Main().Pages().ActiveFileName(), (tree / "a.c").string());
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();

    // With no other hit the note still stands alone, the output window stays shown, and a "Find:
    // String not found." box follows.
    RunInFolder(tree.string(), "absent");
    ASSERT_EQ(found.Count(), 1);
    EXPECT_EQ(found.Line(0), skipped);
    EXPECT_TRUE(app->Main().DockingLib().IsDockFormVisible(Output()));
    EXPECT_EQ(ui.HistoryText(), "Find: String not found.\n");
    found.SetSelected(0);
    // Jumping to the note opens no page.
    found.JumpToResult();
    EXPECT_EQ(app->Main().Pages().PageCount(), 1) << "the note opens nothing";
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(uint64_t(usage.ru_maxrss) * 1024, qeltest::kRefusalPeakBytes)
        << "the huge file was read";
}

TEST_F(FindInFiles, ErrorBoxesAndTheHistoryOfTen) {
    Show();
    // A folder that does not exist gives one Error box naming it.
    RunInFolder((dir / "missing").string(), "x");
    ASSERT_FALSE(ui.History().empty());
    EXPECT_EQ(ui.History().back().text, "Directory not found: " + (dir / "missing").string());
    EXPECT_EQ(ui.History().back().kind, TBoxKind::Error);

    // Project mode without a compiled project.
    editor::Tfqelfif& find = FindDialog();
    // Without a compiled project the search only shows a box, and the output window is not shown.
    find.FindAllInProject("word");
    EXPECT_EQ(ui.History().back().text, "Project must be compiled first.");
    EXPECT_FALSE(app->Main().DockingLib().IsDockFormVisible(Output()));

    // Eleven texts are added but only the newest ten are kept, newest first, so t0 drops out.
    for (int i = 0; i < 11; ++i) find.Model().AddHistory("t" + std::to_string(i));
    std::vector<std::string> expected;
    for (int i = 10; i >= 1; --i) expected.push_back("t" + std::to_string(i));
    EXPECT_EQ(find.SearchTexts(), expected);
    // They are written to qel.ini when the window closes, and read back.
    app->Main().close();
    Settle();
    platform::TIniFile settings(ini);
    EXPECT_EQ(settings.ReadString("findhistory", "0", ""), "t10");
    EXPECT_EQ(settings.ReadString("findhistory", "9", ""), "t1");
    find.Model().LoadHistory(settings);
    EXPECT_EQ(find.SearchTexts(), expected);
}
