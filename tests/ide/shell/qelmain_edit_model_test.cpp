/*
 * Checks the shell's edit model on notebook pages whose files live in a temporary folder: picking
 * the identifier under a column, listing every hit into a results list, find and find next,
 * replace, text proposals, pop-up captions, bookmarks, goto line, and pasting a selection to a
 * file or reading a file in. TEdit builds a notebook, a results list and the model on that
 * notebook, and hands the list to the model through FindResults, so each Find All writes into the
 * fixture's own list. A test that needs a file name or wants to see message boxes creates a
 * scripted UI, whose history records each box the model shows.
 */
#include "ide/shell/qelmain_edit_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ide/editor/editorbase.h"
#include "platform/ui.h"
#include "tests/support/bigfile.h"
#include "tests/support/tempdir.h"

using namespace shell;
using qeltest::ReadText;
using qeltest::WriteText;
namespace fs = std::filesystem;

namespace {

// Members are built in the order declared, so pages and found already exist when model is
// constructed on pages and when FindResults first runs.
struct TEdit {
    TEdit() : model(pages) {
        // The lambda captures this, so the list the model fills is this fixture's found and no
        // other.
        model.FindResults = [this] { return &found; };
    }
    // An editor page on a file holding text.
    editor::TOvcTextFileEditorSyntax& Editor(const std::string& name, const std::string& text) {
        const fs::path file = dir / name;
        // The file is written before the page is added so LoadFromFile reads this text, and the
        // page is named by its full path, which is what FileName() of a result gives back.
        WriteText(file, text);
        auto& e = pages.AddEditorPage(file.string());
        e.LoadFromFile(file);
        return e;
    }
    editor::TFileViewerModel& Viewer(const std::string& name, const std::string& text) {
        const fs::path file = dir / name;
        WriteText(file, text);
        auto& v = pages.AddViewerPage(file.string());
        v.LoadFromFile(file);
        return v;
    }
    qeltest::TempDir dir;
    editor::TQelNotebookModel pages;
    editor::TFindResultsModel found;
    TQelEditModel model;
};

std::string Lines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
    return text;
}

}  // namespace

// Columns are 1-based and first..last are inclusive, e.g. "  foo_1(" at column 4 gives foo_1 from
// 3 to 7; a directive with its blanks or tab counts as one identifier, and the flag decides
// whether a word may start with a digit.
TEST(EditIdentifierAt, Cases) {
    struct Case {
        const char* line;
        int column;
        bool allowDigit;
        const char* ident;  // nullptr: none
        int first, last;
    } cases[] = {
        {"x = #use  rs232(baud=9600)", 7, true, "#use  rs232", 5, 15},
        {"  foo_1(", 4, true, "foo_1", 3, 7},
        {"123abc", 2, false, nullptr, 0, 0},
        {"123abc", 2, true, "123abc", 1, 6},
        {"", 1, true, nullptr, 0, 0},
        {"a + b", 3, true, nullptr, 0, 0},  // on a blank between words
        {"abc", 4, true, "abc", 1, 3},      // caret past the end: the word to its left
        {"#define X", 3, true, "#define", 1, 7},
        {"#USE\tdelay(", 2, true, "#USE\tdelay", 1, 10},
    };
    for (const auto& c : cases) {
        std::string ident;
        // Both outputs start at -1 so a miss is seen to write 0 into them; note the call takes
        // last before first.
        int last = -1, first = -1;
        const bool found = IdentifierAt(c.line, c.column, c.allowDigit, ident, last, first);
        SCOPED_TRACE(std::string(c.line) + " @" + std::to_string(c.column));
        EXPECT_EQ(found, c.ident != nullptr);
        EXPECT_EQ(ident, c.ident ? c.ident : "");
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
}

TEST(EditFindAll, RowsListEachLineOnceWithTheFirstHit) {
    TEdit t;
    // The long line holds its only hit after character 180.
    const std::string longLine = std::string(200, 'x') + "led";
    auto& e = t.Editor("a.c", "LED = 1; led = 2;\r\nnothing\r\n" + longLine + "\r\n\tled\r\n");
    t.model.FindAllLines("led", false, 0);
    ASSERT_EQ(t.found.Count(), 3);
    EXPECT_EQ(t.found.Line(0), "... \"a.c\" Line 1(1,4): LED = 1; led = 2;");
    EXPECT_EQ(t.found.FileName(0), (t.dir / "a.c").string());
    EXPECT_EQ(t.found.Line(1), "... \"a.c\" Line 3(201,204): " + longLine);
    // The hit's columns count the tab as one character, (2,5), while the listed text shows it as
    // three blanks.
    EXPECT_EQ(t.found.Line(2), "... \"a.c\" Line 4(2,5):    led");  // the tab as three blanks

    // Matching case, and from the caret's line upwards.
    t.found.ClearResults();
    e.SetCaretPos(3, 1);
    t.model.FindAllLines("led", true, -1);
    ASSERT_EQ(t.found.Count(), 2);
    EXPECT_EQ(t.found.Line(0), "... \"a.c\" Line 3(201,204): " + longLine);
    EXPECT_EQ(t.found.Line(1), "... \"a.c\" Line 1(10,13): LED = 1; led = 2;");

    // From the caret's line down, on a viewer page alike.
    t.found.ClearResults();
    auto& v = t.Viewer("b.lst", "led\r\nLED\r\n");
    v.SetCaretPos(2, 1);
    t.model.FindAllLines("Led", false, 1);
    ASSERT_EQ(t.found.Count(), 1);
    EXPECT_EQ(t.found.Line(0), "... \"b.lst\" Line 2(1,4): LED");
    EXPECT_EQ(t.model.Remembered().text, "Led");
}

TEST(EditFind, FindInCurrentPageAndFindNext) {
    TEdit t;
    auto& e = t.Editor("a.c", "one\r\ntwo one\r\nthree ONE\r\n");
    e.SetCaretPos(3, 1);
    // The whole text from its start, then on from each hit.
    ASSERT_TRUE(t.model.FindInCurrentPage("one", false, 0));
    EXPECT_EQ(e.SelStart(), (editor::TTextPos{1, 1}));
    ASSERT_TRUE(t.model.FindNext());
    EXPECT_EQ(e.SelStart(), (editor::TTextPos{2, 5}));
    ASSERT_TRUE(t.model.FindNext());
    EXPECT_EQ(e.SelStart(), (editor::TTextPos{3, 7}));
    // After the last hit at (3,7) Find Next fails; it does not wrap back to the top.
    EXPECT_FALSE(t.model.FindNext());
    // Backward from the caret with case.
    e.SetCaretPos(3, 1);
    ASSERT_TRUE(t.model.FindInCurrentPage("one", true, -1));
    EXPECT_EQ(e.SelStart(), (editor::TTextPos{2, 5}));
    EXPECT_FALSE(t.model.FindInCurrentPage("absent", false, 1));
}

TEST(EditFind, ReplaceRemembersItsOptionsForFindNext) {
    TEdit t;
    auto& e = t.Editor("a.c", "a a A\r\n");
    // Only the first 'a' is replaced, and the remembered mode becomes 'R' so the following Find
    // Next performs the next replace instead of a plain find.
    t.model.ReplaceDialogReplace("a", "b", false, true, false);
    EXPECT_EQ(e.Line(1), "b a A");
    EXPECT_EQ(t.model.Remembered().mode, 'R');
    EXPECT_TRUE(t.model.FindNext());
    EXPECT_EQ(e.Line(1), "b b A");
    t.model.ReplaceDialogReplace("A", "c", false, false, true);
    EXPECT_EQ(e.Line(1), "b b c");

    // A read-only page is left alone; so is a viewer by Find Next.
    auto& r = t.Editor("r.c", "a a\r\n");
    r.SetReadOnly(true);
    // Page 1 is r, the second page added; with it read-only WritableEditorPage() is false and the
    // replace below changes nothing.
    t.pages.SetActivePage(1);
    EXPECT_FALSE(t.model.WritableEditorPage());
    t.model.ReplaceDialogReplace("a", "b", false, false, true);
    EXPECT_EQ(r.Line(1), "a a");
    t.Viewer("v.txt", "a\r\n");
    // A viewer page cannot be changed, so Find Next reports no success there.
    EXPECT_FALSE(t.model.FindNext());
}

TEST(EditFind, ReplaceDialogFindNextReportsAMiss) {
    TEdit t;
    platform::ui::TScriptedUi ui;
    auto& e = t.Editor("a.c", Lines(40) + "target\r\n");
    int focused = 0;
    t.model.FocusPage = [&] { ++focused; };
    EXPECT_TRUE(t.model.ReplaceDialogFindNext("TARGET"));
    EXPECT_EQ(e.SelStart(), (editor::TTextPos{41, 1}));
    EXPECT_EQ(e.TopLine(), 31);
    // Searching on from that hit misses; one box is shown, and FocusPage runs on the hit and the
    // miss alike, hence the count of 2.
    EXPECT_FALSE(t.model.ReplaceDialogFindNext("target"));
    ASSERT_EQ(ui.History().size(), 1u);
    EXPECT_EQ(ui.History()[0].text, "String not found.");
    EXPECT_EQ(ui.History()[0].caption, "Find");
    EXPECT_EQ(focused, 2);
}

TEST(EditProposal, SelectionOnOneLineElseTheWordAtTheCaret) {
    TEdit t;
    auto& e = t.Editor("a.c", "int counter = 5;\r\nnext\r\n");
    e.SetCaretPos(1, 7);
    // With no selection the proposal is the whole word around column 7.
    EXPECT_EQ(t.model.ProposedText(), "counter");
    e.SetSelection(1, 1, 1, 4, true);
    EXPECT_EQ(t.model.ProposedText(), "int");
    std::string text;
    e.SetSelection(1, 5, 2, 2, true);
    EXPECT_TRUE(t.model.SelectedTextOnLine(text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(t.model.ProposedText(), "next");
}

// The pages' pop-up: three word items, and Open for a line's include name.
TEST(EditPopup, CaptionsFollowTheWordAndTheIncludeLine) {
    // Without a word the three word captions stay empty; Open appears only for an include whose
    // name is closed by the matching '>' or quote and is not empty, the directive's case and
    // leading blanks not mattering and a later comment ignored.
    const struct {
        const char* word;
        const char* line;
        TPopupCaptions want;
    } cases[] = {
        {"", "x = 1;", {}},
        {"count",
         "count = 1;",
         {"Find next \"count\"", "Find \"count\" in project", "Help on \"count\"", ""}},
        {"", "#include <x.h>", {"", "", "", "Open \"x.h\""}},
        {"", "  #INCLUDE \"y.h\" // \"z.h\"", {"", "", "", "Open \"y.h\""}},
        {"", "#include <a\"b.h>", {"", "", "", "Open \"a\"b.h\""}},
        {"", "#include <x.h", {}},
        {"", "#include \"y.h", {}},
        {"", "#include \"\"", {}},
        {"", "#define F \"y.h\"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const TPopupCaptions got = PopupCaptions(c.word, c.line);
        EXPECT_EQ(got.findNext, c.want.findNext);
        EXPECT_EQ(got.findInProject, c.want.findInProject);
        EXPECT_EQ(got.helpOn, c.want.helpOn);
        EXPECT_EQ(got.open, c.want.open);
    }
}

// Find next of the pop-up's word starts right of the caret, ignores case and
// leaves Find Next finding the remembered text.
TEST(EditPopup, FindWordNextSearchesOnFromTheCaret) {
    TEdit t;
    platform::ui::TScriptedUi ui;
    auto& e = t.Editor("a.c", "count = 1;\r\nx = COUNT;\r\n");
    // This plain find sets the remembered search to "x" in mode 'F', which FindWordNext must leave
    // alone.
    t.model.FindInCurrentPage("x", false, 0);
    e.SetCaretPos(1, 1);
    // The search starts right of the caret at (1,1), so the "count" that begins at the caret is
    // passed over and "COUNT" at (2,5) is found without case.
    ASSERT_TRUE(t.model.FindWordNext("count"));
    EXPECT_EQ(e.SelStart().Line, 2);
    EXPECT_EQ(e.SelStart().Col, 5);
    EXPECT_EQ(t.model.Remembered().mode, 'F');
    EXPECT_EQ(t.model.Remembered().text, "x");
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
    // From (2,5) there is no further hit; the miss shows one "String not found." box captioned
    // "Find".
    EXPECT_FALSE(t.model.FindWordNext("count"));
    ASSERT_EQ(ui.History().size(), 1u);
    EXPECT_EQ(ui.History()[0].text, "String not found.");
    EXPECT_EQ(ui.History()[0].caption, "Find");
}

TEST(EditBookmarks, ToggleTwiceLeavesItUnset) {
    TEdit t;
    auto& e = t.Editor("a.c", Lines(10));
    e.SetCaretPos(4, 2);
    int line = 0, col = 0;
    // set_marker toggles marker 3 at the caret; goto_marker then restores both its line and its
    // column, (4,2).
    t.model.set_marker(3);
    ASSERT_TRUE(e.GetMarker(3, line, col));
    EXPECT_EQ(line, 4);
    e.SetCaretPos(9, 1);
    t.model.goto_marker(3);
    EXPECT_EQ(e.CaretPos(), (editor::TTextPos{4, 2}));
    // The caret is back at (4,2), where marker 3 sits, so this second toggle clears it.
    t.model.set_marker(3);
    EXPECT_FALSE(e.GetMarker(3, line, col));

    auto& v = t.Viewer("v.txt", Lines(10));
    v.SetCaretPos(6, 1);
    // A viewer page takes a marker as well.
    t.model.set_marker(3);
    EXPECT_TRUE(v.GetMarker(3, line, col));
    EXPECT_EQ(line, 6);
}

TEST(EditGotoLine, ClampsToTheLastLineAndIgnoresViewersAndZero) {
    TEdit t;
    auto& e = t.Editor("a.c", Lines(40));
    // A line past the end clamps to the last line, 40, at column 1; 0 is ignored and leaves the
    // caret where it was.
    t.model.GotoLine(99999);
    EXPECT_EQ(e.CaretPos(), (editor::TTextPos{40, 1}));
    t.model.GotoLine(0);
    EXPECT_EQ(e.CaretPos().Line, 40);
    t.model.GotoLine(7);
    EXPECT_EQ(e.CaretPos().Line, 7);
    auto& v = t.Viewer("v.txt", Lines(20));
    t.model.GotoLine(5);  // the Edit command serves editors only
    EXPECT_EQ(v.CaretPos().Line, 1);
    t.model.GotoLineAnyPage(5);  // the status bar's goto serves both
    EXPECT_EQ(v.CaretPos().Line, 5);
}

TEST(EditFiles, PasteToFileAndCopyFromFile) {
    TEdit t;
    platform::ui::TScriptedUi ui;
    auto& e = t.Editor("a.c", "first\r\nsecond\r\n");
    e.SetSelection(1, 1, 2, 4, true);
    const fs::path out = t.dir / "out";
    ui.AnswerFile(out.string());
    // ccUserFirst + 1 pastes the selection, (1,1) to (2,4) with the end exclusive, into the chosen
    // file; the answered name without an extension is written as out.c.
    t.model.onusercommand(editor::ccUserFirst + 1);
    EXPECT_EQ(ReadText(t.dir / "out.c"), "first\r\nsec");
    EXPECT_FALSE(fs::exists(out));

    // Copy from file: each line with CR LF at the caret.
    WriteText(t.dir / "ins.h", "x\ny");
    e.SetCaretPos(2, 1);
    ui.AnswerFile((t.dir / "ins.h").string());
    // ccUserFirst inserts the file's LF-ended lines as lines at the caret; Text("|") ends each
    // line with "|". It is the second file dialog, and its filter index is 1.
    t.model.onusercommand(editor::ccUserFirst);
    EXPECT_EQ(e.Text("|"), "first|x|y|second|");
    ASSERT_EQ(ui.FileDialogs().size(), 2u);
    EXPECT_EQ(ui.FileDialogs()[1].FilterIndex, 1);

    // A viewer page writes nothing and asks nothing.
    t.Viewer("v.txt", "abc\r\n");
    // The viewer added last is active here, so PasteToFile neither asks for a file nor writes one.
    t.model.PasteToFile();
    EXPECT_EQ(ui.FileDialogs().size(), 2u);

    // A file that cannot be written is reported.
    t.pages.SetActivePage(0);
    e.SelectAll();
    // The folder does not exist, so the write fails and an Error box is shown.
    ui.AnswerFile((t.dir / "missing" / "x.c").string());
    t.model.PasteToFile();
    ASSERT_FALSE(ui.History().empty());
    EXPECT_EQ(ui.History().back().kind, platform::ui::TBoxKind::Error);
}

// What Copy From File takes in goes into the page: a file the editor would
// not open is refused, unread, and the page stays as it was.
TEST(EditFiles, CopyFromFileRefusesWhatTheEditorWouldNotOpen) {
    TEdit t;
    platform::ui::TScriptedUi ui;
    auto& e = t.Editor("a.c", "first\r\n");
    const fs::path huge = t.dir / "huge.h";
    // A sparse file reports a large size without taking that much disk space.
    qeltest::MakeSparseFile(huge);
    const fs::path many = t.dir / "many.h";
    // N + 1 newlines make N + 1 lines, one more than the editor takes, as the expected message
    // counts.
    WriteText(many, std::string(editor::kMaxEditorFileLines + 1, '\n'));
    const struct {
        fs::path file;
        std::string message;
    } cases[] = {
        {huge, huge.string() + " is " + std::to_string(qeltest::kHugeFileBytes) +
                   " bytes; a file the editor opens holds at most 33554432 bytes"},
        {many, many.string() + " has 1048577 lines; a file the editor opens has at most " +
                   "1048576 lines"},
    };
    for (const auto& c : cases) {
        ui.ClearHistory();
        ui.AnswerFile(c.file.string());
        t.model.CopyFromFile();
        ASSERT_EQ(ui.History().size(), 1u) << c.file;
        EXPECT_EQ(ui.History()[0].text, c.message);
        EXPECT_EQ(e.Text("|"), "first|");
        // Each refusal leaves the page's text as it was and its modified flag unset.
        EXPECT_FALSE(e.Modified());
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is in kilobytes on Linux; times 1024 gives the peak in bytes, which stays under
    // the bound only if neither file was read into memory.
    EXPECT_LT(uint64_t(usage.ru_maxrss) * 1024, qeltest::kRefusalPeakBytes);
}
