/*
 * Tests the syntax colourer by painting single lines and turning the resulting spans into one
 * letter per column, so an expectation reads as a picture of the row. A case builds a
 * CSytaxColoring, points it at a tokens file in a throwaway directory, loads text, usually rescans
 * to build the comment list, then calls ColorLine and checks the rendered spans, the Handled flag
 * and whether the pass corrected the comment list. Further tests check that painting repairs stale
 * comment ranges without asking the view for repaints, that the tokens file is reread when it
 * changes, and that a bracket highlight expires after 400 ms of a virtual clock.
 */
#include "ide/editor/syntaxcoloring.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "tests/support/bigfile.h"

using namespace editor;

namespace {

// One letter per column: . text, c comment, k keyword, p preprocessor,
// b brace, s selection; a trailing > when a span runs to the row's end.
std::string Render(const TSyntaxLine& l, int len) {
    // The span's Element is used directly as an index into this string, so the letters stand in
    // the order of those values.
    static const char letters[] = ".sckpb";
    // Columns that no span covers stay '?', so a gap in the spans shows up in the expected string.
    std::string out(len, '?');
    bool toEnd = false;
    for (const auto& s : l.Spans) {
        // Columns are 1-based, hence c - 1, and Last is clipped to the line length so a span
        // running to the row's end fills only real columns: First 4 with Last kToRowEnd on a
        // 9-column line writes columns 4 to 9.
        for (int c = s.First; c <= std::min(s.Last, len); ++c) out[c - 1] = letters[s.Element];
        // A span to the row's end adds one '>' after the columns, so an empty line inside a
        // selection renders as just ">".
        toEnd |= s.Last >= kToRowEnd;
    }
    return toEnd ? out + ">" : out;
}

std::string Dump(const CCommentList& list) {
    std::ostringstream os;
    // Tail() is a sentinel after the last range and is not printed; an empty list gives an empty
    // string.
    for (TCommentRange* n = list.First(); n != list.Tail(); n = n->Next())
        os << "(" << n->StartLine << ":" << n->StartCol << "-" << n->EndLine << ":" << n->EndCol
           << ")";
    return os.str();
}

class TTempDir {
 public:
    // The name joins the process id with a per-process counter, so directories made within one run
    // or by parallel test processes do not collide.
    TTempDir()
        : path_(std::filesystem::temp_directory_path() /
                ("qel_syntax_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++))) {
        std::filesystem::create_directories(path_);
    }
    // remove_all takes the directory together with whatever a case wrote into it.
    ~TTempDir() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& Path() const { return path_; }

 private:
    static inline int counter_ = 0;
    std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& p, const std::string& text) {
    // Binary mode writes CR LF line ends exactly as given, which the tokens cases rely on; the
    // temporary stream is closed at the end of the statement, so the file is complete before the
    // colourer reads it.
    std::ofstream(p, std::ios::binary) << text;
}

// Counts LinesInvalidated calls, so a test can see whether a paint asked the view to redraw lines.
class TCountingView : public TEditorViewListener {
 public:
    void LinesInvalidated(int, int) override { ++invalidations; }
    void ViewChanged() override {}
    int invalidations = 0;
};

}  // namespace

TEST(SyntaxSpans, ColourKeywordsPreprocessorWordsStringsAndComments) {
    struct Case {
        const char* what;
        std::string text;    // lines joined by \n; the list is a full scan of it
        std::string tokens;  // tokens.txt, empty: none
        int line;
        std::string expected;
    };
    const Case cases[] = {
        {"table words in any case", "INT a; int b; Int c;", "", 1, "kkk....kkk....kkk..."},
        {"INT8 but not INT89", "INT8 x; INT89 y;", "", 1, "kkkk............"},
        {"_FIXED in any case", "_fixed f;", "", 1, "kkkkkk..."},
        {"a one-letter word is never coloured", "i = x;", "I\r\nX\r\n", 1, "......"},
        {"an 11-character word is not a keyword even when listed", "abcdefghijk myword",
         "ABCDEFGHIJK\r\nmyword\r\n", 1, "............kkkkkk"},
        {"a tokens.txt line with leading blanks names no word", "spaced", "  spaced\n", 1,
         "......"},
        {"if and // inside a string", "s = \"if // x\"; if", "", 1, "...............kk"},
        {"an escaped quote keeps the string open", "s = \"a\\\" if\"; if", "", 1,
         "..............kk"},
        {"an escaped backslash closes the string", "s = \"\\\\\"; if", "", 1, "..........kk"},
        {"#define after blanks", "   #define X 1", "", 1, "...ppppppp...."},
        {"#include and a lone #", "#include <stdio.h> #", "", 1, "pppppppp...........p"},
        {"a line comment runs to the end", "x = 1; // if int", "", 1, ".......ccccccccc"},
        {"a block comment between code", "int/* c */int", "", 1, "kkkccccccckkk"},
        {"the inside of a comment spanning lines", "a /* b\nint c\nd */ int", "", 2, "ccccc"},
        {"the end line of a comment spanning lines", "a /* b\nint c\nd */ int", "", 3, "cccc.kkk"},
    };
    // A fresh directory and colourer per case keeps one case's tokens file and comment list out of
    // the next.
    for (const Case& c : cases) {
        TTempDir dir;
        CSytaxColoring ed;
        // The path is set before the file exists; a case with no tokens writes nothing, leaving
        // only built-in keywords.
        ed.SetTokensFile(dir.Path() / "tokens.txt");
        if (!c.tokens.empty()) WriteFile(dir.Path() / "tokens.txt", c.tokens);
        ed.SetText(c.text);
        // Rescan builds the full comment list first, which is why ListChanged must stay false in
        // these cases.
        ed.Rescan();
        TSyntaxLine out;
        ed.ColorLine(c.line, ed.Line(c.line), {}, out);
        EXPECT_TRUE(out.Handled) << c.what;
        EXPECT_EQ(Render(out, ed.LineLength(c.line)), c.expected) << c.what;
        EXPECT_FALSE(out.ListChanged) << c.what << ": a full scan needs no correction";
    }
}

TEST(SyntaxSpans, SelectionAndBraceHighlightCoverTheColours) {
    struct Case {
        const char* what;
        TLineSelection sel;
        int line;
        std::string expected;
    };
    CSytaxColoring ed;
    ed.SetTokensFile("/nonexistent/tokens.txt");
    ed.SetText("int f(a);\nint b;\n\nint c;");
    ed.Rescan();
    // Marks the '(' at column 6 and the ')' at column 8 of "int f(a);" as the brace pair.
    ed.SetBraceHighlight(true, 1, 6, 1, 8);
    const Case cases[] = {
        {"no selection: the two brackets", {}, 1, "kkk..b.b."},
        {"first line of a selection: to the row's end", {1, 4, 4, 3}, 1, "kkkssssss>"},
        {"a line inside it: whole", {1, 4, 4, 3}, 2, "ssssss>"},
        {"an empty line inside it", {1, 4, 4, 3}, 3, ">"},
        {"its last line: up to the end column", {1, 4, 4, 3}, 4, "ssk..."},
        {"a one-line selection hides the brackets", {1, 2, 1, 4}, 1, "kss......"},
    };
    for (const Case& c : cases) {
        TSyntaxLine out;
        ed.ColorLine(c.line, ed.Line(c.line), c.sel, out);
        EXPECT_TRUE(out.Handled) << c.what;
        EXPECT_EQ(Render(out, ed.LineLength(c.line)), c.expected) << c.what;
    }
    TSyntaxLine out;
    ed.ColorLine(3, ed.Line(3), {}, out);
    EXPECT_FALSE(out.Handled) << "an empty line outside a selection is left to the base";
}

TEST(SyntaxSpans, ThePassCorrectsTheCommentList) {
    struct Case {
        const char* what;
        std::string text;
        int addAt;  // a candidate range added at this column of line 1 (0: none)
        int line;
        std::string expected;
        std::string rangesAfter;
        bool changed;
    };
    const Case cases[] = {
        {"a range that starts in a string is dropped; the real one is listed",
         "s = \"/*\"; x; /* c */", 6, 1, ".............ccccccc", "(1:14-1:20)", true},
        {"a \"/*\" the list lacks is added and coloured at once", "x /* y */ z", -1, 1,
         "..ccccccc..", "(1:3-1:9)", true},
        {"ranges after a // go; one running on is rescanned from its next line",
         "x // a /* b\nb */ int /* c */", 8, 1, "..ccccccccc", "(2:10-2:16)", true},
    };
    // No Rescan here: the list holds only what AddRangeAt placed, so ColorLine has to find and
    // repair the differences itself.
    for (const Case& c : cases) {
        CSytaxColoring ed;
        ed.SetTokensFile("/nonexistent/tokens.txt");
        ed.SetText(c.text);
        if (c.addAt > 0) ed.AddRangeAt(c.addAt, 1);  // as the upkeep of an edit may have it
        TSyntaxLine out;
        ed.ColorLine(c.line, ed.Line(c.line), {}, out);
        EXPECT_EQ(Render(out, ed.LineLength(c.line)), c.expected) << c.what;
        EXPECT_EQ(Dump(ed), c.rangesAfter) << c.what;
        EXPECT_EQ(out.ListChanged, c.changed) << c.what;
        // A second paint over the repaired list must give the same spans and report no change, so
        // the repair settles in one pass.
        TSyntaxLine again;
        ed.ColorLine(c.line, ed.Line(c.line), {}, again);
        EXPECT_FALSE(again.ListChanged) << c.what << ": the second paint finds nothing to mend";
        EXPECT_EQ(again.Spans, out.Spans) << c.what;
    }
}

TEST(SyntaxSpans, ACommentTheListRefusesAsksForNoRepaint) {
    CSytaxColoring ed;
    ed.SetTokensFile("/nonexistent/tokens.txt");
    ed.SetText("x /* y */ z");
    ed.Rescan();
    // A candidate left stale by an edit: it starts at the "/*" but no longer
    // covers its line, so the painter meets an unlisted "/*" that the list
    // already holds and refuses to add.
    ed.First()->EndLine = 0;
    TCountingView view;
    // The listener is attached after the list was made stale, so only invalidations caused by the
    // paints are counted.
    ed.SetViewListener(&view);
    for (int paint = 0; paint < 2; ++paint) {
        TSyntaxLine out;
        ed.ColorLine(1, ed.Line(1), {}, out);
        EXPECT_EQ(Render(out, 11), "..ccccccc..");
        EXPECT_FALSE(out.ListChanged);
    }
    EXPECT_EQ(view.invalidations, 0) << "a paint that changed nothing must not ask for another";
    // view is declared after ed and so is destroyed first; clearing the listener keeps ed from
    // holding a pointer to it.
    ed.SetViewListener(nullptr);
}

TEST(SyntaxKeywords, TokensFileIsReadAgainOnlyWhenItChanges) {
    TTempDir dir;
    const auto tokens = dir.Path() / "tokens.txt";
    CSytaxColoring ed;
    ed.SetTokensFile(tokens);
    ed.SetText("alpha beta");
    auto paint = [&] {
        TSyntaxLine out;
        ed.ColorLine(1, ed.Line(1), {}, out);
        // "alpha beta" is 10 columns wide, hence the fixed render length.
        return Render(out, 10);
    };
    EXPECT_EQ(paint(), "..........") << "no tokens.txt: no extra words";
    // Reads() counts loads of the tokens file; a missing file causes none.
    EXPECT_EQ(ed.Tokens().Reads(), 0);
    WriteFile(tokens, "alpha\r\n");
    EXPECT_EQ(paint(), "kkkkk.....");
    EXPECT_EQ(paint(), "kkkkk.....");
    EXPECT_EQ(ed.Tokens().Reads(), 1) << "an unchanged file is not read again";
    // Words match regardless of case, so BETA colours "beta", and the rewritten file replaces the
    // old list, so alpha is no longer coloured.
    WriteFile(tokens, "BETA\nlonger\n");
    EXPECT_EQ(paint(), "......kkkk") << "the edit shows at the next paint";
    EXPECT_EQ(ed.Tokens().Reads(), 2);
    EXPECT_TRUE(ed.iskeyword("Longer"));
    EXPECT_FALSE(ed.iskeyword("alpha"));
    EXPECT_TRUE(ed.iskeyword("while"));
    std::filesystem::remove(tokens);
    EXPECT_FALSE(ed.iskeyword("beta")) << "a removed tokens.txt adds nothing";
    // One far larger than any list of keywords is not read: it adds none.
    WriteFile(tokens, "alpha\r\n");
    // Grown to the huge size the file is skipped: the render shows no keyword and Reads stays at
    // 2.
    std::filesystem::resize_file(tokens, qeltest::kHugeFileBytes);
    EXPECT_EQ(paint(), "..........");
    EXPECT_EQ(ed.Tokens().Reads(), 2);
}

TEST(SyntaxBraceHighlight, EndsAfter400MsOnTheClock) {
    platform::TVirtualClock clock;
    // The scoped clock makes the colourer see the virtual clock's time, so Advance alone decides
    // when the highlight expires.
    platform::TScopedClock scoped(clock);
    CSytaxColoring ed;
    ed.SetTokensFile("/nonexistent/tokens.txt");
    std::string text = "f(a)\n{\n";
    for (int i = 0; i < 40; ++i) text += "x;\n";
    text += "}";
    ed.SetText(text);
    ed.SetVisibleRows(20);
    std::vector<int64_t> armed;
    // OnBraceTimer receives the delay in ms whenever the colourer arms its timer; the test only
    // records it.
    ed.OnBraceTimer = [&](int64_t ms) { armed.push_back(ms); };
    ed.HighlightBraceAt('(', 1, 2);
    ASSERT_TRUE(ed.BraceActive());
    EXPECT_EQ(ed.BracePartner(), (TTextPos{1, 4}));
    EXPECT_EQ(armed.back(), 400);
    // At 399 ms the tick still reports 1 and the pair stays; one more millisecond makes it 0 and
    // ends both the highlight and the timer.
    clock.Advance(399);
    EXPECT_EQ(ed.BraceTimerTick(), 1);
    EXPECT_TRUE(ed.BraceActive());
    clock.Advance(1);
    EXPECT_EQ(ed.BraceTimerTick(), 0);
    EXPECT_FALSE(ed.BraceActive()) << "gone 400 ms after it was shown";
    EXPECT_FALSE(ed.BraceTimerRunning());
    ed.HighlightBraceAt('{', 2, 1);
    EXPECT_FALSE(ed.BraceActive()) << "a partner below the visible lines is not highlighted";
    ed.SetBraceHighlight(true, 1, 2, 1, 4);
    clock.Advance(10000);
    ed.BraceTimerTick();
    EXPECT_TRUE(ed.BraceActive()) << "a highlight set directly stays";
}
