/*
 * Drives a TOvcTextFileEditorSyntax without a window, through its key, character, command, mouse
 * and drag-and-drop entry points, and checks its text, caret, selection and settings afterwards.
 * The editor keeps its comment list up to date edit by edit; after an edit many tests build a
 * fresh CCommentList that rescans the whole text, and the two must print the same ranges. Editing
 * tests also check that one Undo takes the whole action back. Brace highlighting runs on the
 * platform's virtual clock, so its timeout is reached by advancing that clock and calling the tick
 * by hand.
 */
#include "ide/editor/sourceeditor.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/clock.h"

using namespace editor;

namespace {

std::string DumpComments(const CCommentList& list) {
    std::ostringstream os;
    for (TCommentRange* n = list.First(); n != list.Tail(); n = n->Next())
        os << "(" << n->StartLine << ":" << n->StartCol << "-" << n->EndLine << ":" << n->EndCol
           << ")";
    return os.str();
}

// The ranges a full scan of the control's present text finds.
std::string FullScan(const TEditorBase& ed) {
    // A list built from scratch: SetText, then Rescan, over the editor's current lines joined with
    // '\n'.
    CCommentList fresh;
    fresh.SetText(ed.Text("\n"));
    fresh.Rescan();
    return DumpComments(fresh);
}

// Every test editor gets the same tokens path under /nonexistent, then a type (syntax colouring
// unless one is given), and only then its text.
struct TSyntaxEditor : TOvcTextFileEditorSyntax {
    explicit TSyntaxEditor(std::string_view text, int type = SyntaxColoringEditor) {
        SetTokensFile("/nonexistent/tokens.txt");
        SetEditorType(type);
        SetText(text);
    }
};

}  // namespace

TEST(SourceEditorType, TextEditorIsFinalAndTheTypeChoosesWritabilityAndList) {
    TSyntaxEditor ed("a /* b */", NormalEditor);
    EXPECT_TRUE(ed.IsEmpty()) << "a normal editor keeps no comment list";
    ed.SetEditorType(SyntaxColoringEditor);
    EXPECT_EQ(DumpComments(ed), "(1:3-1:9)") << "switching to syntax colouring scans the text";
    EXPECT_TRUE(ed.DropTargetRegistered());
    EXPECT_FALSE(ed.ReadOnly());
    // The viewer types make the editor read-only and take its drop target away; TextEditor, once
    // set, stays, whether the type is later set directly or through ApplyOptions.
    ed.SetEditorType(DiffFileViewer);
    EXPECT_TRUE(ed.IsEmpty()) << "switching away clears the list";
    EXPECT_TRUE(ed.ReadOnly());
    EXPECT_FALSE(ed.DropTargetRegistered());
    ed.SetEditorType(AdvancedViewer);
    EXPECT_TRUE(ed.ReadOnly());
    ed.SetEditorType(7);
    EXPECT_EQ(ed.EditorType(), 7) << "values above 4 are stored";
    ed.SetEditorType(TextEditor);
    EXPECT_FALSE(ed.ReadOnly());
    ed.SetEditorType(SyntaxColoringEditor);
    EXPECT_EQ(ed.EditorType(), TextEditor) << "TextEditor never changes again";
    TEditorOptions o;
    ed.ApplyOptions(o);
    EXPECT_EQ(ed.EditorType(), TextEditor) << "nor through the options";
}

TEST(SourceEditorOptions, ApplyOptionsTakesTabsMarginsColoursAndType) {
    TSyntaxEditor ed("x", NormalEditor);
    // A character width of 7 drives the pixel values checked below.
    ed.SetCharWidth(7);
    TEditorOptions o;
    o.TabSize = 0;  // what a bad tab-size field gives
    o.RealTabs = true;
    o.AutoPositionBrace = true;
    o.AutoHighlightBrackets = false;
    o.HScroll = false;
    o.LineNumbersVisible = true;
    o.LeftMarginWidth = 30;
    o.RightMarginVisible = true;
    o.RightMarginWidth = 72;
    // Comments get a colour with kNoColor as background, and Font gets kNoColor for both, so both
    // fall back to the colours checked below.
    o.Colors[ceComments] = {0x123456, kNoColor};
    o.Colors[ceFont] = {kNoColor, kNoColor};
    ed.ApplyOptions(o);
    EXPECT_EQ(ed.TabSize(), 1) << "a tab size below 1 is taken as 1";
    EXPECT_TRUE(ed.RealTabs);
    EXPECT_TRUE(ed.AutoPositionBrace);
    EXPECT_FALSE(ed.HighlightBrackets);
    EXPECT_EQ(ed.EditorType(), SyntaxColoringEditor);
    EXPECT_EQ(ed.ScrollBars(), sbVertical);
    // 5 * 7 + 5 = 40: five characters of width 7, plus 5.
    EXPECT_EQ(ed.LineNumbersWidth(), 5 * 7 + 5);
    // A left margin of 30, plus 4, plus the 40 for line numbers gives 74.
    EXPECT_EQ(ed.LeftMargin(), 30 + 4 + 40) << "the gutter grows by the line-number width";
    EXPECT_EQ(ed.RightMargin(), 72);
    // The right margin line sits 72 characters of width 7 to the right of the 74-pixel left
    // margin: 74 + 504 = 578.
    EXPECT_EQ(ed.RightMarginX(), 74 + 7 * 72);
    EXPECT_EQ(ed.Colors()[ceComments], (TColorPair{0x123456, 0xFFFFFF}))
        << "none takes the Font background, white when that is none too";
    EXPECT_EQ(ed.Colors()[ceFont], (TColorPair{0x000000, 0xFFFFFF}));
    EXPECT_EQ(ed.Colors()[ceKeywords], (TColorPair{0xFF0000, 0xFFFFFF}));

    // Syntax highlighting off makes the editor a NormalEditor; with the left margin and line
    // numbers also off, the left margin is 0.
    o.SyntaxHighlighting = false;
    o.LeftMarginVisible = false;
    o.LineNumbersVisible = false;
    ed.ApplyOptions(o);
    EXPECT_EQ(ed.EditorType(), NormalEditor);
    EXPECT_FALSE(ed.ShowNewMargin());
    EXPECT_EQ(ed.LeftMargin(), 0);
    ed.SetDebug(true);
    EXPECT_TRUE(ed.ShowNewMargin()) << "a debug session shows the gutter";
    ed.SetShowNewMargin(false);
    EXPECT_TRUE(ed.ShowNewMargin()) << "and keeps it while Debug is on";
    // Scrolled 80 columns to the left, past the right margin at 72, the margin has no x position,
    // so the value is -1.
    ed.SetLeftColumn(80);
    EXPECT_EQ(ed.RightMarginX(), -1) << "a margin scrolled off to the left";
}

TEST(SourceEditorIndent, IndentAndUnindentLines) {
    struct Case {
        const char* what;
        std::string line;
        bool realTabs;
        int tabSize;
        bool unindent;
        std::string expected;
    };
    // Unindent removes one leading tab, or up to tab-size blanks: "     x" with size 3 loses three
    // blanks and keeps two.
    const Case cases[] = {
        {"unindent removes only a leading tab", "\t  x", false, 3, true, "  x"},
        {"two blanks with tab size 3 both go", "  x", false, 3, true, "x"},
        {"at most tab-size blanks go", "     x", false, 3, true, "  x"},
        {"nothing to remove", "x  ", false, 3, true, "x  "},
        {"indent with fixed tabs inserts blanks", "x", false, 4, false, "    x"},
        {"indent with real tabs inserts a tab", " x", true, 4, false, "\t x"},
    };
    for (const Case& c : cases) {
        TSyntaxEditor ed(c.line + "\nend");
        ed.RealTabs = c.realTabs;
        ed.SetTabSize(c.tabSize);
        ed.SetSelection(1, 2, 2, 1, true);
        ed.IndentSelection(c.unindent);
        EXPECT_EQ(ed.Line(1), c.expected) << c.what;
        EXPECT_EQ(ed.Line(2), "end") << c.what << ": a selection ending at column 1";
        EXPECT_EQ(ed.SelStart(), (TTextPos{1, 1})) << c.what;
        EXPECT_EQ(ed.SelEnd(), (TTextPos{2, 1})) << c.what;
        // Undo must restore the line in one step.
        ed.Undo();
        EXPECT_EQ(ed.Line(1), c.line) << c.what << ": one undo step";
    }
}

TEST(SourceEditorIndent, ASelectionToColumnOneOfLineSixIndentsLinesThreeToFive) {
    TSyntaxEditor ed("1\n2\n3333333\n4\n5\n6\n7");
    ed.SetTabSize(2);
    ed.SetSelection(3, 5, 6, 1, true);
    ed.IndentSelection(false);
    EXPECT_EQ(ed.Text("|"), "1|2|  3333333|  4|  5|6|7");
    EXPECT_EQ(ed.SelStart(), (TTextPos{3, 1}));
    EXPECT_EQ(ed.SelEnd(), (TTextPos{6, 1}));
    EXPECT_EQ(ed.CaretPos(), (TTextPos{6, 1})) << "caret at the end";
}

TEST(SourceEditorIndent, TabOnASelectionKeepsTheCommentListEqualToAFullScan) {
    const char* text =
        "/* head */ int a; /* two\n"
        "   lines */ b /* c */ d;\n"
        "\t/* tab */ e; /* open\n"
        "   still */ f;\n"
        "x = \"/*\"; /* y */\n";
    // Tab indents the selection and Shift+Tab unindents it, each tried with blanks and with real
    // tabs.
    for (uint8_t shift : {uint8_t(0), uint8_t(ssShift)}) {
        for (bool realTabs : {false, true}) {
            TSyntaxEditor ed(text);
            ed.RealTabs = realTabs;
            ed.SetTabSize(3);
            if (shift) {  // something to unindent first
                ed.SelectAll();
                ed.HandleKey(vkTab, 0);
                ed.HandleKey(vkTab, 0);
            }
            // The selection starts inside the first comment and ends in the string line, with the
            // caret at its start (last argument false); afterwards the list must match a full
            // scan.
            ed.SetSelection(1, 4, 5, 3, false);
            ed.HandleKey(vkTab, shift);
            EXPECT_EQ(DumpComments(ed), FullScan(ed))
                << (shift ? "Shift+Tab" : "Tab") << (realTabs ? " real tabs" : " blanks");
            EXPECT_TRUE(ed.HasSelection()) << "the Tab key was taken by the indent";
        }
    }
}

TEST(SourceEditorCommands, ShiftTabWithoutSelectionMovesTheCaretBack) {
    // Without a selection Shift+Tab only moves the caret back by the tab size, never before column
    // 1: 7 - 4 = 3, then 3 - 4 stops at 1.
    TSyntaxEditor ed("          x");
    ed.SetTabSize(4);
    ed.SetCaretPos(1, 7);
    ed.HandleKey(vkTab, ssShift);
    EXPECT_EQ(ed.CaretPos(), (TTextPos{1, 3}));
    ed.HandleKey(vkTab, ssShift);
    EXPECT_EQ(ed.CaretPos(), (TTextPos{1, 1}));
    EXPECT_EQ(ed.Line(1), "          x") << "no text changed";
}

TEST(SourceEditorCommands, ATypedClosingBraceTakesTheIndentOfItsOpeningLine) {
    struct Case {
        const char* what;
        std::string before;  // the line the "}" is typed on, caret at its end
        bool realTabs;
        int tabSize;
        bool autoPosition;
        std::string expected;
        int caretCol;
    };
    const Case cases[] = {
        {"blanks: to column 7", "  ", false, 3, true, "      }", 8},
        {"real tabs, size 4: one tab and two blanks", "         ", true, 4, true, "\t  }", 5},
        {"tab size 0 from a bad field counts as 1", " ", true, 0, true, "\t\t\t\t\t\t}", 8},
        {"after other text the line stays", "  x ", false, 3, true, "  x }", 6},
        {"without the option the line stays", "  ", false, 3, false, "  }", 4},
    };
    for (const Case& c : cases) {
        TSyntaxEditor ed("int f()\n      { /* c */\n   x;\n" + c.before);
        ed.RealTabs = c.realTabs;
        ed.SetTabSize(c.tabSize);
        ed.AutoPositionBrace = c.autoPosition;
        ed.SetCaretPos(4, static_cast<int>(c.before.size()) + 1);
        ed.HandleChar('}');
        EXPECT_EQ(ed.Line(4), c.expected) << c.what;
        EXPECT_EQ(ed.CaretPos(), (TTextPos{4, c.caretCol})) << c.what;
        EXPECT_EQ(DumpComments(ed), FullScan(ed)) << c.what;
    }
}

TEST(SourceEditorCommands, MatchBraceMovesToOrSelectsThePartner) {
    TSyntaxEditor ed("if (a(\")\")) {\n  x;\n}");
    ed.SetCaretPos(1, 4);  // on "("
    ed.MatchBrace(false);
    EXPECT_EQ(ed.CaretPos(), (TTextPos{1, 11})) << "the \")\" in the string is stepped over";
    // With select set, the selection covers both brackets and everything between them, from 1:4 up
    // to 1:12.
    ed.MatchBrace(true);  // from ")" back to "("
    EXPECT_EQ(ed.SelStart(), (TTextPos{1, 4}));
    EXPECT_EQ(ed.SelEnd(), (TTextPos{1, 12}));
    EXPECT_EQ(ed.CaretPos(), (TTextPos{1, 4})) << "caret at the partner's end";
    // A caret just right of a bracket also finds it: "{" at 1:13 matches "}" at 3:1, and the
    // selection ends after it, at 3:2.
    ed.SetCaretPos(1, 14);  // just right of "{"
    ed.MatchBrace(true);
    EXPECT_EQ(ed.SelStart(), (TTextPos{1, 13}));
    EXPECT_EQ(ed.SelEnd(), (TTextPos{3, 2}));
    EXPECT_EQ(ed.CaretPos(), (TTextPos{3, 2}));
    ed.SetCaretPos(2, 2);
    ed.MatchBrace(false);
    EXPECT_EQ(ed.CaretPos(), (TTextPos{2, 2})) << "no bracket: nothing happens";
}

TEST(SourceEditorCommands, WordMovesStopAtRunsOfEqualDelimiters) {
    struct Case {
        const char* what;
        TTextPos from;
        uint16_t command;
        TTextPos to;
    };
    // "a->b  ==  c" on line 2
    const Case cases[] = {
        {"left over a word", {2, 5}, ccWordLeft, {2, 4}},
        {"left over a run of equal delimiters only", {2, 4}, ccWordLeft, {2, 3}},
        {"left over a word after a delimiter", {2, 3}, ccWordLeft, {2, 1}},
        {"left over equal blanks only", {2, 8}, ccWordLeft, {2, 7}},
        {"left at column 1 goes to the previous line's end", {2, 1}, ccWordLeft, {1, 6}},
        {"left past the end starts from the end", {2, 30}, ccWordLeft, {2, 11}},
        {"right over a word and the first delimiter's run", {2, 1}, ccWordRight, {2, 3}},
        {"right over \"->\"? only the \"-\" run", {2, 2}, ccWordRight, {2, 3}},
        {"right from a word over both blanks", {2, 4}, ccWordRight, {2, 7}},
        {"right beyond the end goes to the next line", {1, 6}, ccWordRight, {2, 1}},
        {"extending keeps the anchor", {2, 1}, ccExtWordRight, {2, 3}},
    };
    for (const Case& c : cases) {
        TSyntaxEditor ed("#x yz\na->b  ==  c\n");
        ed.SetCaretPos(c.from.Line, c.from.Col);
        ed.ProcessCommand(c.command);
        EXPECT_EQ(ed.CaretPos(), c.to) << c.what;
        // Only the extending command leaves a selection.
        EXPECT_EQ(ed.HasSelection(), c.command == ccExtWordRight) << c.what;
    }
}

TEST(SourceEditorPositioning, ShowLineScrollsOnlyWhenNeededAndSelects) {
    std::string text;
    for (int i = 1; i <= 100; ++i) text += "line " + std::to_string(i) + "\n";
    TSyntaxEditor ed(text);
    ed.SetVisibleRows(21);
    ed.SetTopLine(10);
    int focused = 0;
    ed.OnFocus = [&] { ++focused; };
    ed.ShowLine(25, false, false);
    EXPECT_EQ(ed.TopLine(), 10) << "a visible line does not scroll";
    EXPECT_EQ(ed.CaretPos(), (TTextPos{25, 1}));
    ed.ShowLine(60, true, true);
    EXPECT_EQ(ed.TopLine(), 50) << "the line comes to the middle";
    EXPECT_EQ(ed.SelStart(), (TTextPos{60, 1}));
    EXPECT_EQ(ed.SelEnd(), (TTextPos{61, 1}));
    EXPECT_EQ(ed.CaretPos(), (TTextPos{60, 1})) << "caret at the start";
    EXPECT_EQ(focused, 1);
    ed.ShowLine(3, false, false);
    EXPECT_EQ(ed.TopLine(), 1);
    ed.ShowLine(0, false, true);
    ed.ShowLine(101, false, true);
    EXPECT_EQ(ed.CaretPos(), (TTextPos{3, 1})) << "lines outside the text are ignored";

    ed.SelectInLine(7, 3, 5);
    EXPECT_EQ(ed.SelStart(), (TTextPos{7, 3}));
    EXPECT_EQ(ed.SelEnd(), (TTextPos{7, 5}));
    EXPECT_EQ(ed.CaretPos(), (TTextPos{7, 5}));
    ed.SelectInLine(8, -1, -1);
    EXPECT_EQ(ed.SelStart(), (TTextPos{8, 1}));
    EXPECT_EQ(ed.SelEnd(), (TTextPos{8, 7}));
    ed.SelectInLine(500, 1, 2);
    EXPECT_EQ(ed.SelStart(), (TTextPos{8, 1})) << "beyond the last line: ignored";
}

TEST(SourceEditorUpkeep, EditsKeepTheCommentListEqualToAFullScan) {
    TSyntaxEditor ed("int a;\n/* one\n   two */\nint b; /* c */\n");
    // Types a string one character at a time through HandleChar, as keystrokes would.
    auto type = [&](const std::string& s) {
        for (char c : s) ed.HandleChar(c);
    };
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    // The steps share one editor and run in order, each starting from the text the step before
    // left.
    const Step steps[] = {
        {"open a comment",
         [&] {
             ed.SetCaretPos(1, 7);
             type(" /*");
         }},
        {"close it", [&] { type(" x */"); }},
        {"a line break inside a comment",
         [&] {
             ed.SetCaretPos(2, 4);
             ed.HandleKey(vkReturn, 0);
         }},
        {"join it again", [&] { ed.HandleKey(vkBack, 0); }},
        {"delete the \"*\" of an opening",
         [&] {
             ed.SetCaretPos(2, 3);
             ed.HandleKey(vkBack, 0);
         }},
        {"undo", [&] { ed.HandleKey('Z', ssCtrl); }},
        {"delete a line whole", [&] { ed.HandleKey('Y', ssCtrl); }},
        {"undo it", [&] { ed.HandleKey('Z', ssCtrl); }},
        {"redo", [&] { ed.HandleKey('Z', ssCtrl | ssShift); }},
        {"paste lines with a comment",
         [&] {
             // The clipboard text uses CRLF breaks.
             ed.Clipboard().SetText("p /* q\r\n r */ s\r\n");
             ed.SetCaretPos(1, 1);
             ed.HandleKey('V', ssCtrl);
         }},
        {"delete a selection over lines",
         [&] {
             ed.SetSelection(2, 3, 4, 2, true);
             ed.HandleKey(vkDelete, 0);
         }},
        {"an edit from outside a command",
         [&] {
             ed.InsertTextAt({1, 1}, "/* a\n b */\n");
         }},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(DumpComments(ed), FullScan(ed)) << s.what << "\n" << ed.Text("\n");
        // SkipNextChange must be clear after every step, whatever path the edit took.
        EXPECT_FALSE(ed.SkipNextChange) << s.what;
    }
}

TEST(SourceEditorUpkeep, BraceHighlightFollowsTheCaretAndTypedBrackets) {
    platform::TVirtualClock clock;
    // Time comes from the virtual clock, which the test advances by hand.
    platform::TScopedClock scoped(clock);
    TSyntaxEditor ed("f(a[1]);\nx;");
    ed.SetCaretPos(1, 1);
    // From 1:1 one step right lands on "(" at 1:2, whose partner is ")" at 1:7.
    ed.ProcessCommand(ccRight);  // onto "("
    ASSERT_TRUE(ed.BraceActive());
    EXPECT_EQ(ed.BraceFirst(), (TTextPos{1, 2}));
    EXPECT_EQ(ed.BracePartner(), (TTextPos{1, 7}));
    // Typing "z" at 1:2 shifts the rest right: "(" to 3, ")" to 8, ";" to 9.
    ed.HandleChar('z');
    EXPECT_FALSE(ed.BraceActive()) << "an edit switches it off";
    ed.SetCaretPos(1, 8);  // right of ")"
    // End puts the caret at 1:10, after ";".
    ed.ProcessCommand(ccEnd);
    EXPECT_FALSE(ed.BraceActive()) << "caret after \";\": neither it nor the one left of it";
    ed.SetCaretPos(1, 9);
    ed.ProcessCommand(ccLeft);  // onto ")", after "z" moved it right
    ASSERT_TRUE(ed.BraceActive());
    EXPECT_EQ(ed.BracePartner(), (TTextPos{1, 3}));
    // After 400 on the virtual clock, one tick clears the highlight.
    clock.Advance(400);
    ed.BraceTimerTick();
    EXPECT_FALSE(ed.BraceActive());
    ed.SetCaretPos(2, 1);
    ed.HandleChar('(');
    ed.HandleChar(')');
    ASSERT_TRUE(ed.BraceActive()) << "a typed bracket is highlighted with its partner";
    EXPECT_EQ(ed.BraceFirst(), (TTextPos{2, 2}));
    EXPECT_EQ(ed.BracePartner(), (TTextPos{2, 1}));
    clock.Advance(400);
    ed.BraceTimerTick();
    ed.HighlightBrackets = false;
    ed.SetCaretPos(1, 1);
    ed.ProcessCommand(ccRight);
    EXPECT_FALSE(ed.BraceActive()) << "the option off: no highlight";
}

TEST(SourceEditorMouse, DoubleClickInTheGutterTogglesABreakpointWhenADriverIsBound) {
    // "#include" starts at column 5, so a double click at 1:7 falls inside it.
    TSyntaxEditor ed("int #include x\nb");
    ed.SetFileName("/src/main.c");
    std::vector<std::pair<std::string, int>> toggled;
    bool driver = false;
    ed.DriverLoaded = [&] { return driver; };
    ed.ToggleBreakpoint = [&](const std::string& f, int line) { toggled.emplace_back(f, line); };
    ed.SetCaretPos(1, 7);
    ed.DoubleClicked(1, 7, false, false);
    EXPECT_EQ(ed.SelectedText(), "#include") << "\"#\" belongs to the word";
    ed.SetCaretPos(2, 1);
    // With the third argument true the double click is in the gutter; the breakpoint callback runs
    // only when DriverLoaded returns true, and gets the file name and the line.
    ed.DoubleClicked(2, 1, true, false);
    EXPECT_TRUE(toggled.empty()) << "no driver bound: no breakpoint";
    driver = true;
    ed.SetCaretPos(2, 1);
    ed.DoubleClicked(2, 1, true, false);
    ASSERT_EQ(toggled.size(), 1u);
    EXPECT_EQ(toggled[0], (std::pair<std::string, int>{"/src/main.c", 2}));
}

// ---------------------------------------------------------------- text drag and drop

namespace {

// A selection as two line:column pairs, compared field by field; all zero stands for no selection
// in the drop table.
struct TSel {
    int l1, c1, l2, c2;
    bool operator==(const TSel&) const = default;
};

// Reads the four values GetSelection writes to its out-parameters.
TSel Selection(const TEditorBase& ed) {
    TSel s{};
    ed.GetSelection(s.l1, s.c1, s.l2, s.c2);
    return s;
}

std::ostream& operator<<(std::ostream& os, const TSel& s) {
    return os << s.l1 << ":" << s.c1 << "-" << s.l2 << ":" << s.c2;
}

}  // namespace

TEST(SourceEditorDragDrop, TheSelectionOffersADragOnlyUnderTheMouse) {
    TSyntaxEditor ed("abcdef\nghijkl\nmnopqr\nstu");
    ed.SetSelection(2, 3, 4, 1, true);
    const struct {
        TTextPos p;
        bool over;
    } cases[] = {
        {{2, 2}, false}, {{2, 3}, true},  {{3, 1}, true},
        {{3, 9}, true},  {{4, 1}, false},  // the selection ends at column 1 of line 4
        {{1, 4}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ed.OverSelection(c.p), c.over) << c.p.Line << ":" << c.p.Col;
    ed.SetSelection(1, 2, 1, 5, true);
    EXPECT_TRUE(ed.OverSelection({1, 5})) << "the end column counts";
    EXPECT_FALSE(ed.OverSelection({1, 6}));
    ed.ClearSelection();
    EXPECT_FALSE(ed.OverSelection({1, 2}));

    ed.SetSelection(1, 1, 3, 1, true);
    EXPECT_EQ(ed.DragText(), "abcdef\r\nghijkl") << "two whole lines, without their last break";
}

TEST(SourceEditorDragDrop, DropsMoveCopyAndSelectTheText) {
    const char* text = "abc def\n/* c */ ghi jkl\nmno";
    const struct {
        const char* what;
        TSel sel;  // zero: none
        bool own;
        TTextPos at;
        const char* dropped;  // the foreign text; the selection's when own
        bool ctrl;
        const char* want;
        TSel wantSel;
    } cases[] = {
        {"own move to a later line",
         {1, 1, 1, 4},
         true,
         {2, 13},
         nullptr,
         false,
         " def\n/* c */ ghi abcjkl\nmno",
         {2, 13, 2, 16}},
        {"own copy with Ctrl",
         {1, 1, 1, 4},
         true,
         {2, 13},
         nullptr,
         true,
         "abc def\n/* c */ ghi abcjkl\nmno",
         {2, 13, 2, 16}},
        {"own move before the selection",
         {2, 13, 2, 16},
         true,
         {1, 1},
         nullptr,
         false,
         "jklabc def\n/* c */ ghi \nmno",
         {1, 1, 1, 4}},
        {"own move onto the selection's last line",
         {1, 5, 2, 4},
         true,
         {2, 14},
         nullptr,
         false,
         "abc c */ ghi jdef\n/* kl\nmno",
         {1, 15, 2, 4}},
        {"a foreign drop leaves the selection alone",
         {1, 1, 1, 4},
         false,
         {3, 2},
         "XY",
         false,
         "abc def\n/* c */ ghi jkl\nmXYno",
         {3, 2, 3, 4}},
        {"a foreign text ending in a break",
         {0, 0, 0, 0},
         false,
         {2, 1},
         "XY\r\n",
         false,
         "abc def\nXY\n/* c */ ghi jkl\nmno",
         {2, 1, 2, 3}},
        {"a comment dropped",
         {0, 0, 0, 0},
         false,
         {3, 4},
         " /* z\r\n*/",
         false,
         "abc def\n/* c */ ghi jkl\nmno /* z\n*/",
         {3, 4, 4, 3}},
    };
    for (const auto& c : cases) {
        TSyntaxEditor ed(text);
        if (c.sel.l1 > 0) ed.SetSelection(c.sel.l1, c.sel.c1, c.sel.l2, c.sel.c2, true);
        // An own drop carries the selection's text from DragText; a foreign drop brings its own.
        std::string dropped = c.dropped ? c.dropped : ed.DragText();
        // BeginTextDrag marks this editor as the drag's source, so a move drop also removes the
        // selection.
        if (c.own) ed.BeginTextDrag();
        EXPECT_EQ(ed.DragEnter(true, c.ctrl), c.ctrl ? deCopy : deMove) << c.what;
        EXPECT_EQ(ed.DragOver(c.at, c.ctrl), c.ctrl ? deCopy : deMove) << c.what;
        EXPECT_EQ(ed.Drop(c.at, dropped, c.ctrl), c.ctrl ? deCopy : deMove) << c.what;
        EXPECT_TRUE(ed.DroppedHere()) << c.what;
        // The own drag is ended after the drop, with the same effect and point.
        if (c.own) ed.EndTextDrag(c.ctrl ? deCopy : deMove, c.at);
        EXPECT_EQ(ed.Text("\n"), c.want) << c.what;
        EXPECT_EQ(Selection(ed), c.wantSel) << c.what;
        EXPECT_EQ(DumpComments(ed), FullScan(ed)) << c.what;
        EXPECT_FALSE(ed.DropCaret()) << c.what;
        // One Undo must take the insertion and the removal back together.
        ed.Undo();
        EXPECT_EQ(ed.Text("\n"), text) << c.what << ": one undo takes the whole drop back";
    }
}

TEST(SourceEditorDragDrop, TheOwnDragEndsByWhatTheDropDid) {
    const char* text = "abc def\nghi";
    struct {
        const char* what;
        TDropEffect effect;
        const char* want;
    } cases[] = {
        {"moved into another program", deMove, " def\nghi"},
        {"copied into another program", deCopy, "abc def\nghi"},
        {"cancelled", deNone, "abc def\nghi"},
    };
    for (const auto& c : cases) {
        TSyntaxEditor ed(text);
        ed.SetSelection(1, 1, 1, 4, true);
        ed.BeginTextDrag();
        EXPECT_TRUE(ed.DragFromHere());
        // Over its own selection the editor refuses the drop.
        EXPECT_EQ(ed.DragOver({1, 2}, false), deNone) << "over its own selection: no drop";
        EXPECT_EQ(ed.Drop({1, 2}, "abc", false), deNone) << "released there: a click";
        EXPECT_FALSE(ed.DroppedHere());
        // The effect reported from elsewhere decides: a move deletes the selection, a copy keeps
        // it, and none clears the selection and puts the caret at the mouse point.
        ed.EndTextDrag(c.effect, {2, 2});
        EXPECT_FALSE(ed.DragFromHere()) << c.what;
        EXPECT_EQ(ed.Text("\n"), c.want) << c.what;
        if (c.effect == deNone) {
            EXPECT_FALSE(ed.HasSelection()) << c.what;
            EXPECT_EQ(ed.CaretPos(), (TTextPos{2, 2})) << "the caret goes to the mouse";
        }
    }

    // A move dropped into the same editor took its text away itself.
    TSyntaxEditor ed(text);
    ed.SetSelection(1, 1, 1, 4, true);
    ed.BeginTextDrag();
    // The drop inserts "abc" at 2:4 and takes the selection away itself; ending the drag with
    // deMove must not delete anything again.
    ed.Drop({2, 4}, ed.DragText(), false);
    ed.EndTextDrag(deMove, {2, 4});
    EXPECT_EQ(ed.Text("\n"), " def\nghiabc");

    // Once its own drag is over, a foreign move leaves the selection be.
    ed.SetSelection(1, 1, 1, 3, true);
    // A drag of 1:1 to 1:3 that leaves and then ends as a copy changes nothing.
    ed.BeginTextDrag();
    ed.DragLeave();
    ed.EndTextDrag(deCopy, {1, 1});
    ed.SetSelection(1, 1, 1, 3, true);
    ed.DragEnter(true, false);
    // A foreign move inserts "X" at 2:1; the selected " d" is not the drag's source, so it stays.
    EXPECT_EQ(ed.Drop({2, 1}, "X", false), deMove);
    EXPECT_EQ(ed.Text("\n"), " def\nXghiabc");
}

TEST(SourceEditorDragDrop, OnlyAWritableSyntaxEditorTakesText) {
    const struct {
        int type;
        bool readOnly, offersText;
        TDropEffect want;
    } cases[] = {
        {SyntaxColoringEditor, false, true, deMove},
        {SyntaxColoringEditor, false, false, deNone},  // no text on offer
        {SyntaxColoringEditor, true, true, deNone},
        {NormalEditor, false, true, deNone},  // it has no drop target
        {DiffFileViewer, true, true, deNone},
        {TextEditor, false, true, deNone},
    };
    // Only a writable syntax-colouring editor that is offered text accepts the drag; when it
    // refuses, a drop leaves "abc" unchanged.
    for (const auto& c : cases) {
        TSyntaxEditor ed("abc", c.type);
        if (c.readOnly) ed.SetReadOnly(true);
        EXPECT_EQ(ed.DragEnter(c.offersText, false), c.want) << c.type;
        if (c.offersText && c.want == deNone) {
            EXPECT_EQ(ed.Drop({1, 1}, "x", false), deNone) << c.type;
            EXPECT_EQ(ed.Text("\n"), "abc") << c.type;
        }
    }
}

// ---------------------------------------------------------------- re-indenting a selection

TEST(SourceEditorReindent, LinesTakeTheLevelOfTheirBlock) {
    const struct {
        const char* what;
        const char* text;
        int firstLine;  // the selection: from here to the end
        const char* want;
    } cases[] = {
        {"a statement's next line", "if (a)\nb = 1;\nc = 2;", 1, "if (a)\n   b = 1;\nc = 2;"},
        {"braces at the level of their statement", "if (a)\n  {\nx;\n      }\ny;", 1,
         "if (a)\n{\n   x;\n}\ny;"},
        {"a statement running on", "a =\nb +\nc;\nd;", 1, "a =\n   b +\n      c;\nd;"},
        {"case, default and labels",
         "switch (x) {\ncase A:\ny;\ncase 5:\nz;\ndefault:\nw;\n}\nend:\nq;", 1,
         "switch (x) {\ncase A:\n   y;\n   case 5:\n   z;\ndefault:\n   w;\n}\nend:\nq;"},
        {"#asm regions end no statement", "#asm\nmovlw 5\n# \tendasm\nmovwf x\ny;", 1,
         "#asm\nmovlw 5\n# \tendasm\nmovwf x\n   y;"},
        {"the indentation of the line above", "    int f()\n{\nx;\n}", 2,
         "    int f()\n    {\n       x;\n    }"},
        {"a #define continued with backslashes", "#define M(a) \\\na + \\\nb\nx;", 1,
         "#define M(a) \\\n   a + \\\n      b\nx;"},
        {"a #define whose body holds a braced block",
         "#define M() \\\ndo { \\\nx(); \\\n} while (0)\nif (a)\nb;", 1,
         "#define M() \\\n   do { \\\n      x(); \\\n   } while (0)\nif (a)\n   b;"},
        {"a #define that opens its braces on its first line",
         "#define N() do { \\\ny(); \\\n} while (0)\nz;", 1,
         "#define N() do { \\\n   y(); \\\n} while (0)\nz;"},
        {"braces in literals and comments do not count",
         "{\nc = '{'; /* { */\ns = \"}\";\nt; // }\n}", 1,
         "{\n   c = '{'; /* { */\n   s = \"}\";\n   t; // }\n}"},
        {"a block closed on its own line", "if (a)\n{ }\nb;", 1, "if (a)\n{ }\nb;"},
        {"a literal a backslash runs on", "{\ns = \"ab\\\n  cd\";\n}", 1,
         "{\n   s = \"ab\\\n  cd\";\n}"},
        {"lines in a comment keep their white space",
         "{\n      /* one\n  two */ x;\ny;\n/* col 1 */\n      z; /* tail */\n}", 1,
         "{\n   /* one\n  two */ x;\n   y;\n/* col 1 */\n   z; /* tail */\n}"},
    };
    // Each case selects from column 1 of firstLine to past the end of the last line, re-indents
    // with tab size 3, and checks the comment list, the flag and one-step undo.
    for (const auto& c : cases) {
        TSyntaxEditor ed(c.text);
        ed.SetTabSize(3);
        ed.SetSelection(c.firstLine, 1, ed.LineCount(), ed.LineLength(ed.LineCount()) + 1, true);
        ed.ReindentSelection();
        EXPECT_EQ(ed.Text("\n"), c.want) << c.what;
        EXPECT_EQ(DumpComments(ed), FullScan(ed)) << c.what;
        EXPECT_FALSE(ed.SkipNextChange) << c.what;
        ed.Undo();
        EXPECT_EQ(ed.Text("\n"), c.text) << c.what << ": one undo";
    }
}

TEST(SourceEditorReindent, TheSelectionsLinesOnlyAndTheTabSize) {
    TSyntaxEditor ed("if (a)\nb;\nc;\nd;");
    ed.SetTabSize(4);
    ed.SetSelection(1, 3, 2, 1, true);  // ends at column 1: line 2 is in
    ed.ReindentSelection();
    EXPECT_EQ(ed.Text("\n"), "if (a)\n    b;\nc;\nd;");
    EXPECT_EQ(ed.SelectedText(), "if (a)\r\n    b;\r\n");

    ed.ClearSelection();
    ed.ReindentSelection();
    EXPECT_EQ(ed.Text("\n"), "if (a)\n    b;\nc;\nd;") << "nothing without a selection";
}

TEST(SourceEditorReindent, DeepNestingStaysWithinTheStack) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "{\n";
    text += "x;";
    TSyntaxEditor ed(text, NormalEditor);
    ed.SetTabSize(1);
    ed.SelectAll();
    ed.ReindentSelection();
    EXPECT_EQ(ed.Line(2), " {");
    // The deepest lines stop at 255 blanks instead of reaching 20000.
    EXPECT_EQ(ed.Line(20001).find_first_not_of(' '), 255u) << "no deeper than the deepest level";
}
