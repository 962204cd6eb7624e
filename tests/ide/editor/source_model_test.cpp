// The source formatter: the blanks of a line's code, the layout rules, the
// tokens of a small C corpus kept whole under every option, and the Format
// File command writing the file in one step.
#include "ide/editor/source_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

#include "ide/editor/sourceeditor.h"
#include "ide/editor/syntaxcoloring.h"
#include "platform/ui.h"
#include "tests/support/ctokens.h"
#include "tests/support/tempdir.h"

using namespace editor;

namespace {

// Hands FormatSource a copy with one empty line appended, so the layout expectations below end in
// "||", the kept empty last line as Joined shows it; with BlankLines off that line is dropped, as
// in "a;|b;|c;|".
std::vector<std::string> Format(const std::vector<std::string>& lines,
                                const TSourceFormatOptions& o = {}) {
    std::vector<std::string> in = lines;
    in.emplace_back();  // as the command hands them over
    return FormatSource(in, o);
}

// Ends every line with "|", so line breaks and empty lines stay visible in one string: {"a", ""}
// gives "a||".
std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "|";
    return s;
}

// Converts through unsigned char because std::toupper on a negative char value is undefined;
// TrimUpper uses it so that keyword case does not matter when lines are compared.
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

TEST(SourceFormatSpacing, BlanksAroundOperatorsAndPunctuation) {
    TSourceFormatOptions withBraces;
    // Braces adds a blank before a "{" left at the end of a line; with the default options that
    // blank is taken away, as the last two cases show: "if (a) {" becomes "if (a){".
    withBraces.TrailBrace = withBraces.Braces = true;
    TSourceFormatOptions inside;
    // Blanks go inside the parentheses as well; the default OutOfParentheses still puts one before
    // "(", so "f(a)" becomes "f ( a )".
    inside.InParentheses = true;
    TSourceFormatOptions andOr;
    // And/Or spacing is off by default, so "a && b" loses its blanks; turned on, it spaces "&&"
    // and a binary "&", while the unary "&" in "f(&x)" stays against its operand.
    andOr.AndOr = true;
    TSourceFormatOptions bare;
    // With these off, blanks already there are removed rather than kept: "f( a , b ) ;" becomes
    // "f(a,b);", except where two signs would merge into another token.
    bare.OutOfParentheses = bare.Comma = bare.Semicolon = bare.Operators = false;
    const struct {
        const char* in;
        TSourceFormatOptions o;
        const char* want;
    } cases[] = {
        {"if(a==b)", {}, "if (a == b)"},
        {"x=y+1;", {}, "x = y + 1;"},
        {"for(i=0;i<5;i++)", {}, "for (i = 0; i < 5; i++)"},
        {"f(a,b);", {}, "f (a, b);"},
        {"a && b", {}, "a&&b"},
        {"x++;", {}, "x++;"},
        {"a<=b", {}, "a <= b"},
        {"a   +=  b ;", {}, "a += b;"},
        // Literals and comments as they are; two-character operators whole.
        {"printf(\"a  b(c)=d\",x);", {}, "printf (\"a  b(c)=d\", x);"},
        {"c='('; s=\"x\\\"=\";", {}, "c = '('; s = \"x\\\"=\";"},
        {"x=1;   /* a  +b */  y=2;", {}, "x = 1; /* a  +b */ y = 2;"},
        {"p->x=q->y;", {}, "p->x = q->y;"},
        {"x=-1; y=a-b; z=!c;", {}, "x = -1; y = a - b; z = !c;"},
        {"return -1;", {}, "return -1;"},
        {"d=1.5e-3+2E+4;", {}, "d = 1.5e-3 + 2E+4;"},
        {"x = a>>2<<1;", {}, "x = a >> 2 << 1;"},
        // Taking blanks away never joins two tokens into another.
        {"a - -b", bare, "a- -b"},
        {"a + +b", bare, "a+ +b"},
        {"f( a , b ) ;", bare, "f(a,b);"},
        {"f(a)", inside, "f ( a )"},
        {"a&&b; c&d; f(&x);", andOr, "a && b; c & d; f (&x);"},
        {"if (a){", withBraces, "if (a) {"},
        {"if (a) {", {}, "if (a){"},
        {"int\tx=1;", {}, "int\tx = 1;"},
    };
    // Each case starts outside a comment and, leaving none open, must end outside one.
    for (const auto& c : cases) {
        bool inComment = false;
        // inComment is passed by reference: SpaceCode reads it as the state at the line's start
        // and leaves the state at its end, so a block comment can run across lines.
        EXPECT_EQ(SpaceCode(c.in, c.o, inComment), c.want) << c.in;
        EXPECT_FALSE(inComment) << c.in;
    }
    bool inComment = true;
    EXPECT_EQ(SpaceCode("a  =b */ x=1; /* y  =", {}, inComment), "a  =b */ x = 1; /* y  =");
    EXPECT_TRUE(inComment) << "a comment that runs on";
}

// The expected strings show the defaults: keywords in upper case, three blanks per level, a brace
// on a line of its own, and the appended empty line at the end.
TEST(SourceFormatLayout, BracesBlankLinesAndIndentation) {
    TSourceFormatOptions trail;
    trail.TrailBrace = true;
    TSourceFormatOptions trailSpaced = trail;
    trailSpaced.Braces = true;
    TSourceFormatOptions noBlanks;
    noBlanks.BlankLines = false;
    const struct {
        const char* what;
        std::vector<std::string> in;
        TSourceFormatOptions o;
        const char* want;
    } cases[] = {
        {"a brace at the end goes to a line of its own",
         {"void f()", "{", "   if (a) {", "x;", "   }", "}"},
         {},
         "VOID f()|{|   IF (a)|   {|      x;|   }|}||"},
        {"a brace alone goes to the line above",
         {"void f()", "{", "   if (a)", "   {", "x;", "   }", "}"},
         trail,
         "VOID f(){|   IF (a){|      x;|   }|}||"},
        {"with a blank before it",
         {"void f()", "{", "x;", "}"},
         trailSpaced,
         "VOID f() {|   x;|}||"},
        {"not into a line comment", {"x; // see", "{", "y;", "}"}, trail, "x; // see|{|   y;|}||"},
        {"not into a literal left open", {"c = '", "{", "}"}, trail, "c = '|{|}||"},
        {"} else {",
         {"if (a) {", "x;", "} else {", "y;", "}"},
         trail,
         "IF (a) {|   x;|} ELSE {|   y;|}||"},
        {"} else { split",
         {"if (a) {", "x;", "} else {", "y;", "}"},
         {},
         "IF (a)|{|   x;|} ELSE|{|   y;|}||"},
        {"a blank line after a preprocessor block",
         {"#include <a.h>", "#define X 1", "int x;"},
         {},
         "#include <a.h>|#define X 1||INT x;||"},
        {"a statement running on",
         {"if (a)", "x = 1;", "y = 2;"},
         {},
         "IF (a)|   x = 1;||y = 2;||"},
        {"empty lines are not copied", {"a;", "", "", "b;", "", "c;"}, noBlanks, "a;|b;|c;|"},
        {"a gap after a statement stays one blank line", {"a;", "", "", "b;"}, {}, "a;||b;||"},
        {"braces in literals and comments stay",
         {"s = \"{\"; c = '}'; // {", "t;"},
         {},
         "s = \"{\"; c = '}'; // {|t;||"},
        {"a directive keeps its braces and its backslash lines",
         {"#define SWAP(a,b) { int t = a; \\", "   a = b; b = t; }", "x;"},
         {},
         "#define SWAP(a,b) { INT t = a; \\|   a = b; b = t; }|x;||"},
        {"a literal a backslash runs on",
         {"{", "s = \"ab\\", "  cd\";", "x=1;", "}"},
         {},
         "{|   s = \"ab\\|  cd\";|   x=1;|}||"},
        {"an empty line of such a literal stays",
         {"s = \"\\", "", "{", "}"},
         {},
         "s = \"\\||{|}||"},
        {"the same text in column 1 keeps its spacing",
         {"x=y+1;", "   x=y+1;"},
         {},
         "x=y+1;|   x = y + 1;||"},
    };
    for (const auto& c : cases) EXPECT_EQ(Joined(Format(c.in, c.o)), c.want) << c.what;
}

// Only whole words that are keywords change case: "interval", "int8" and "i2" keep theirs, as do
// words inside literals, comments and #include lines.
TEST(SourceFormatLayout, KeywordCaseByWholeWords) {
    TSourceFormatOptions lower;
    lower.UpperCaseKeywords = false;
    const struct {
        const char* in;
        TSourceFormatOptions o;
        const char* want;
    } cases[] = {
        {"while (x) x--;", {}, "WHILE (x) x--;"},
        {"RETURN x;", lower, "return x;"},
        {"print(interval); int8 i; int i2;", {}, "print(interval); INT8 i; INT i2;"},
        {"int a; int b;", {}, "INT a; INT b;"},
        {"While (x);", {}, "While (x);"},  // neither all lower nor all upper case
        {"s = \"while\"; // int", {}, "s = \"while\"; // int"},
        {"#include <int.h>", {}, "#include <int.h>"},
    };
    // front() is the formatted first line; the appended empty line follows it.
    for (const auto& c : cases) EXPECT_EQ(Format({c.in}, c.o).front(), c.want) << c.in;
}

TEST(SourceFormatLayout, LongLinesAreCutBetweenTokens) {
    TSourceFormatOptions split;
    split.SplitLongLines = true;
    // 100 characters, an operator ending in column 79.
    const std::string head = "x = " + std::string(73, 'a') + " +";
    // Column 79 is the last one a cut line may use here: "x = " (4) + 73 letters + " +" (2) = 79,
    // so the first piece is exactly head and the b-run goes to a line of its own, with no indent
    // at top level.
    ASSERT_EQ(head.size(), 79u);
    const std::string line = head + " " + std::string(20, 'b');
    ASSERT_EQ(line.size(), 100u);
    auto out = Format({line}, split);
    EXPECT_EQ(out[0], head);
    EXPECT_EQ(out[1], std::string(20, 'b'));

    // Indented, the cut comes earlier; the rest is cut again.
    out = Format({"{", line, "}"}, split);
    // Inside a block the three-blank indent makes "   x = " plus the letters 3 + 4 + 73 + 2 = 82
    // too long, so the cut moves to after "=" and the letters with " +" (3 + 73 + 2 = 78) fit
    // next; "{", three pieces and "}" give at least five lines.
    ASSERT_GE(out.size(), 5u);
    EXPECT_EQ(out[1], "   x =");
    EXPECT_EQ(out[2], "   " + std::string(73, 'a') + " +");
    EXPECT_EQ(out[3], "   " + std::string(20, 'b'));

    // A 100-letter word plus ";" has no point between tokens to cut at, so it stays whole past
    // column 79.
    const std::string word(100, 'w');
    EXPECT_EQ(Format({word + ";"}, split).front(), word + ";") << "nothing to cut at: whole";
    const std::string literal = "f(\"" + std::string(90, ' ') + "\");";
    EXPECT_EQ(Format({literal}, split).front(), literal) << "no cut in a literal";
    EXPECT_EQ(Format({line}).front(), line) << "without the option";
}

// 400 copies of "{x;}" on one line, 1600 characters in all.
TEST(SourceFormatLayout, LinesOfManyBraces) {
    std::string line;
    for (int i = 0; i < 400; ++i) line += "{x;}";
    for (bool trail : {false, true}) {
        TSourceFormatOptions o;
        o.TrailBrace = trail;
        const auto out = Format({line, "y;"}, o);
        // Each of the 800 braces gets a line of its own, so there are at least 800 lines, with or
        // without TrailBrace.
        EXPECT_GE(out.size(), 800u) << "each brace laid out, nesting no deeper";
        // The last line is the appended empty one; the one before it is "y;" with no indent, so
        // every "{" was matched by its "}" and the level came back to zero.
        EXPECT_EQ(out[out.size() - 2], "y;") << trail;
    }
    // Generated data far longer than any written line is only indented.
    const std::string data = "t[] = {" + std::string(3000, '1') + "};";
    // Index 1 is the data line after "{": it gets the three-blank indent, and its braces stay on
    // it.
    EXPECT_EQ(Format({"{", data, "}"})[1], "   " + data);
}

// ---------------------------------------------------------------- the corpus

namespace {

// std::getline splits at '\n' only, so a CRLF fixture keeps a '\r' at each line end; a file that
// cannot be opened gives an empty vector, which the caller's ASSERT_FALSE catches.
std::vector<std::string> ReadLines(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Joins with a '\n' after each line, the form the token comparison reads.
std::string Text(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

// Strips leading and trailing blanks and tabs, then upper-cases: "  #define x 1\t" gives "#DEFINE
// X 1", and a line of white space only gives "". Re-indentation and keyword case thus drop out of
// the directive comparison.
std::string TrimUpper(const std::string& s) {
    const size_t from = s.find_first_not_of(" \t");
    if (from == std::string::npos) return "";
    return Upper(s.substr(from, s.find_last_not_of(" \t") + 1 - from));
}

}  // namespace

// Five option sets: the defaults, then four mixes that flip keyword case, brace placement, line
// splitting, blank lines and the spacing switches.
TEST(SourceFormatCorpus, EveryTokenAndDirectiveLineIsKept) {
    std::vector<TSourceFormatOptions> options(5);
    options[1].UpperCaseKeywords = false;
    options[1].TrailBrace = options[1].Braces = options[1].SplitLongLines = true;
    options[2].InParentheses = options[2].AndOr = options[2].SplitLongLines = true;
    options[2].BlankLines = false;
    options[3].OutOfParentheses = options[3].Comma = options[3].Semicolon = false;
    options[3].Operators = false;
    // Set 4 starts as a copy of set 1 and then turns operator and And/Or spacing off.
    options[4] = options[1];
    options[4].Operators = options[4].AndOr = false;
    for (const char* name : {"blink.c", "tricky.c"}) {
        const auto in = ReadLines((std::string(QEL_TEST_FIXTURES) + "/formatter/") + name);
        ASSERT_FALSE(in.empty()) << name;
        // The token list of the unformatted input; every formatted output, under every option set,
        // must give the same list.
        const auto before = qeltest::CTokens(Text(in), BuiltInKeywords());
        for (size_t k = 0; k < options.size(); ++k) {
            const auto out = Format(in, options[k]);
            EXPECT_EQ(qeltest::CTokens(Text(out), BuiltInKeywords()), before)
                << name << " options " << k << "\n"
                << Text(out);
            // A directive and the lines its backslashes continue stay lines
            // of their own, one after the other.
            std::vector<std::string> outLines;
            for (const auto& l : out) outLines.push_back(TrimUpper(l));
            for (size_t i = 0; i < in.size(); ++i) {
                // Only lines whose first non-blank character is '#' start a directive.
                if (TrimUpper(in[i]).empty() || TrimUpper(in[i])[0] != '#') continue;
                // to ends one past the directive: it grows while the line before it ends in a
                // backslash, so a #define over three lines, the first two ending in "\", gives to
                // = i + 3.
                size_t to = i + 1;
                while (in[to - 1].back() == '\\') ++to;
                const std::vector<std::string> directive(in.begin() + i, in.begin() + to);
                std::vector<std::string> want;
                for (const auto& l : directive) want.push_back(TrimUpper(l));
                // std::search finds the trimmed directive lines as one unbroken run in the trimmed
                // output, so they may be re-indented but must stay whole, in order and unmerged.
                EXPECT_NE(std::search(outLines.begin(), outLines.end(), want.begin(), want.end()),
                          outLines.end())
                    << name << " options " << k << ": " << in[i];
            }
        }
    }
}

// ---------------------------------------------------------------- the command

namespace {

// A site holding one real editor loaded from the file: ActiveSourceEditor gives null once
// CloseActivePage has run, until OpenSourcePage records the file in reopened and opens the page
// again.
class TFakeSite final : public TSourceFormatSite {
 public:
    explicit TFakeSite(const std::filesystem::path& file) {
        editor.SetFileName(file);
        editor.LoadFromFile(file);
    }
    TOvcTextFileEditorSyntax* ActiveSourceEditor() override { return open ? &editor : nullptr; }
    void CloseActivePage() override { open = false; }
    void OpenSourcePage(const std::string& file) override {
        reopened.push_back(file);
        open = true;
    }

    TOvcTextFileEditorSyntax editor;
    bool open = true;
    std::vector<std::string> reopened;
};

}  // namespace

TEST(SourceFormatCommand, TheFileIsReplacedAndOpenedAgain) {
    qeltest::TempDir dir;
    const auto file = dir / "main.c";
    // CRLF line ends, which the expected file text keeps.
    qeltest::WriteText(file, "void main()\r\n{\r\nx=1;\r\n}\r\n");
    platform::ui::TScriptedUi ui;
    TFakeSite site(file);
    // Without these blanks "x=1;" would start in column 1, where the formatter indents it but
    // leaves its spacing, so "   x = 1;" in the file shows that the page's text, not the file's,
    // was formatted.
    site.editor.InsertTextAt({3, 1}, "   ");  // unsaved: the page's text is formatted
    EXPECT_TRUE(FormatActivePage(site, {}));
    // The file holds the formatted page with CRLF ends, plus the appended empty line as a last,
    // empty line.
    EXPECT_EQ(qeltest::ReadText(file), "VOID main()\r\n{\r\n   x = 1;\r\n}\r\n\r\n");
    EXPECT_EQ(site.reopened, std::vector<std::string>{file.string()});
    // TScriptedUi records every message box; none may be shown on success.
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText() << ": the file holds the changes";
}

// A file that cannot take the formatted text: marked read-only (refused also
// for root, who could write it), or a write that fails (its folder gone).
// The page is never closed, so what the user typed stays on it.
TEST(SourceFormatCommand, AFileThatCannotBeWrittenLeavesThePageWithTheTypedText) {
    qeltest::TempDir dir;
    const std::string text = "int  f(){return 1;}\r\n";
    const struct {
        const char* what;
        std::filesystem::path file;
        std::string reason;
    } cases[] = {
        {"read-only", dir / "locked.c", "the file is read-only"},
        {"folder gone", dir / "gone" / "main.c", "No such file or directory"},
    };
    for (const auto& c : cases) {
        // Both cases need the folder at first; the "folder gone" case removes it again further on,
        // after the page has been loaded.
        std::filesystem::create_directories(c.file.parent_path());
        qeltest::WriteText(c.file, text);
        platform::ui::TScriptedUi ui;
        TFakeSite site(c.file);
        site.editor.InsertTextAt({1, 1}, "/* typed */ ");
        // The unsaved typing comes first, then the file is made unwritable, either by removing the
        // owner's write permission or by removing the whole folder.
        if (c.reason == "the file is read-only")
            std::filesystem::permissions(c.file, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::remove);
        else
            std::filesystem::remove_all(c.file.parent_path());
        // The command reports failure and shows exactly one error box naming the file and the
        // reason.
        EXPECT_FALSE(FormatActivePage(site, {})) << c.what;
        ASSERT_EQ(ui.History().size(), 1u) << c.what << ": " << ui.HistoryText();
        EXPECT_EQ(ui.History()[0].text, "Unable to write to " + c.file.string() + ": " + c.reason);
        EXPECT_EQ(ui.History()[0].kind, platform::ui::TBoxKind::Error);
        EXPECT_TRUE(site.open) << c.what << ": the page stays";
        EXPECT_TRUE(site.reopened.empty()) << c.what;
        // The page still holds the typed text with the modified flag set, so nothing typed is
        // lost.
        EXPECT_EQ(site.editor.Line(1), "/* typed */ int  f(){return 1;}") << c.what;
        EXPECT_TRUE(site.editor.Modified()) << c.what;
        // Only the read-only file still exists; its contents must be those written before the
        // typing.
        if (std::filesystem::exists(c.file)) {
            EXPECT_EQ(qeltest::ReadText(c.file), text) << c.what;
        }
    }
}
