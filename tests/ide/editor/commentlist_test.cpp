#include "ide/editor/commentlist.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

using namespace editor;

namespace {

struct R {
    int sl, sc, el, ec;
    bool operator==(const R&) const = default;
};

std::ostream& operator<<(std::ostream& os, const R& r) {
    return os << "(" << r.sl << ":" << r.sc << "-" << r.el << ":" << r.ec << ")";
}

std::vector<R> Ranges(const CCommentList& list) {
    std::vector<R> out;
    for (TCommentRange* n = list.First(); n != list.Tail(); n = n->Next())
        out.push_back({n->StartLine, n->StartCol, n->EndLine, n->EndCol});
    return out;
}

std::vector<R> Scan(std::string_view text) {
    CCommentList list;
    list.SetText(text);
    list.Rescan();
    return Ranges(list);
}

std::string Dump(const std::vector<R>& rs) {
    std::ostringstream os;
    for (const auto& r : rs) os << r;
    return os.str();
}

// Runs one command the way the source editor does: snapshot before, then the
// upkeep mode chosen by the change of the line count.
void Edit(CCommentList& list, uint16_t command, char ch = 0) {
    const TEditSnapshot before = list.TakeSnapshot();
    const std::string old = list.Text("\n");
    list.ProcessCommand(command, ch);
    if (list.Text("\n") == old) return;
    const int diff = list.LineCount() - before.LineCount;
    if (diff == 0)
        list.UpdateComments(0, before);
    else if (diff == 1)
        list.UpdateComments(1, before);
    else if (diff == -1)
        list.UpdateComments(2, before);
    else
        list.Rescan();
}

}  // namespace

TEST(CommentListScan, FullScanCases) {
    struct Case {
        const char* text;
        std::vector<R> ranges;
    } cases[] = {
        {"a /* b */ c", {{1, 3, 1, 9}}},
        {"/* a */ /* b */", {{1, 1, 1, 7}, {1, 9, 1, 15}}},
        {"x = \"/* no */\";", {}},
        {"x = \"a\\\"/* no */\";", {}},
        {"x = \"\\\\\"; /* yes */", {{1, 11, 1, 19}}},
        {"x; // /* no */", {}},
        {"a /*\nb\nc */ d", {{1, 3, 3, 4}}},
        {"a /*\nopen\nlast", {{1, 3, 3, 6}}},
        {"/*/ x */", {{1, 1, 1, 8}}},
        {"a / * b", {}},
        {"/* a */* b */", {{1, 1, 1, 7}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Dump(Scan(c.text)), Dump(c.ranges)) << c.text;
}

TEST(CommentListScan, NextRangeOnLineEnumeratesTheRangesOfTheCachedLine) {
    CCommentList list;
    list.SetText("/* a */ x /* b */\n/* c\nd\ne */ y");
    list.Rescan();
    ASSERT_TRUE(list.FindLine(1));
    TColumnSpan span;
    TCommentRange* node = nullptr;
    ASSERT_TRUE(list.NextRangeOnLine(span, node));
    EXPECT_EQ(std::make_pair(span.First, span.Last), std::make_pair(1, 7));
    ASSERT_TRUE(list.NextRangeOnLine(span, node));
    EXPECT_EQ(std::make_pair(span.First, span.Last), std::make_pair(11, 17));
    EXPECT_FALSE(list.NextRangeOnLine(span, node));
    EXPECT_EQ(node, nullptr);
    ASSERT_TRUE(list.FindLine(3));
    ASSERT_TRUE(list.NextRangeOnLine(span, node));
    EXPECT_EQ(std::make_pair(span.First, span.Last), std::make_pair(1, 1));
    EXPECT_FALSE(list.FindLine(5));
    node = nullptr;
    EXPECT_FALSE(list.NextRangeOnLine(span, node));
    ASSERT_TRUE(list.FindLine(2));  // backwards after a later line
    ASSERT_TRUE(list.NextRangeOnLine(span, node));
    EXPECT_EQ(node->StartLine, 2);
}

TEST(CommentListScan, RemovingTheCachedRangeMovesTheCacheBack) {
    CCommentList list;
    list.SetText("/* a */\n/* b */");
    list.Rescan();
    ASSERT_TRUE(list.FindLine(2));
    TCommentRange* second = list.First()->Next();
    list.RemoveRange(second);
    EXPECT_EQ(list.CachedLine(), 1);
    list.RemoveRange(list.First());
    EXPECT_EQ(list.CachedLine(), 0);
    EXPECT_TRUE(list.IsEmpty());
}

TEST(CommentListUpkeep, LineBreakInsideACommentGrowsItAndAJoinShrinksIt) {
    CCommentList list;
    list.SetText("int a;\n/* one\ntwo\nthree */\nint b; /* x */");
    list.Rescan();
    list.SetCaretPos(3, 2);
    Edit(list, ccNewLine);
    EXPECT_EQ(Dump(Ranges(list)), Dump({{2, 1, 5, 8}, {6, 8, 6, 14}}));
    Edit(list, ccBack);
    EXPECT_EQ(Dump(Ranges(list)), Dump({{2, 1, 4, 8}, {5, 8, 5, 14}}));
    list.SetCaretPos(2, 7);
    Edit(list, ccDel);
    EXPECT_EQ(Dump(Ranges(list)), Dump(Scan(list.Text("\n"))));
}

TEST(CommentListUpkeep, TypingAndDeletingTheMarkersOpensAndClosesComments) {
    CCommentList list;
    list.SetText("a b\nc d\ne f");
    list.Rescan();
    list.SetCaretPos(1, 2);
    Edit(list, ccChar, '/');
    Edit(list, ccChar, '*');
    EXPECT_EQ(Dump(Ranges(list)), Dump({{1, 2, 3, 5}}));
    list.SetCaretPos(2, 2);
    Edit(list, ccChar, '*');
    Edit(list, ccChar, '/');
    EXPECT_EQ(Dump(Ranges(list)), Dump({{1, 2, 2, 3}}));
    Edit(list, ccBack);
    EXPECT_EQ(Dump(Ranges(list)), Dump({{1, 2, 3, 5}}));
    list.SetCaretPos(1, 4);
    Edit(list, ccBack);
    EXPECT_TRUE(list.IsEmpty());
}

TEST(CommentListUpkeep, IncrementalUpkeepMatchesAFullScanAfterRandomEdits) {
    // Strings and "//" make the list hold candidates that the painter sorts
    // out, so the random text uses neither; everything else must agree.
    const char alphabet[] = {'/', '*', '/', '*', 'a', 'b', ' ', ' ', '\n', '{'};
    for (unsigned seed = 1; seed <= 100; ++seed) {
        std::mt19937 rng(seed);
        CCommentList list;
        list.SetText("int a; /* one */\n/* two\nthree */ b;\nc\n");
        list.Rescan();
        list.AutoIndent = seed % 2;
        std::string history, lastText, lastRanges;
        for (int step = 0; step < 300; ++step) {
            const int line = 1 + static_cast<int>(rng() % list.LineCount());
            const int col = 1 + static_cast<int>(rng() % (list.LineLength(line) + 2));
            list.SetCaretPos(line, col);
            const int what = static_cast<int>(rng() % 10);
            std::ostringstream op;
            op << line << ":" << col << " ";
            if (what < 6) {
                const char ch = alphabet[rng() % sizeof alphabet];
                op << "type '" << (ch == '\n' ? std::string("\\n") : std::string(1, ch)) << "'";
                if (ch == '\n')
                    Edit(list, ccNewLine);
                else
                    Edit(list, ccChar, ch);
            } else if (what < 8) {
                op << "back";
                Edit(list, ccBack);
            } else {
                op << "del";
                Edit(list, ccDel);
            }
            history += op.str() + "\n";
            const std::string text = list.Text("\n");
            if (text.find("//") != std::string::npos || lastText.find("//") != std::string::npos) {
                // A line comment was formed or broken: resynchronise and go on.
                list.Rescan();
                lastText = text;
                lastRanges = Dump(Ranges(list));
                continue;
            }
            const auto expected = Scan(text);
            ASSERT_EQ(Dump(Ranges(list)), Dump(expected))
                << "seed " << seed << " step " << step << "\nbefore:\n"
                << lastText << "\n"
                << lastRanges << "\nafter " << op.str() << ":\n"
                << text;
            lastText = text;
            lastRanges = Dump(Ranges(list));
        }
    }
}

TEST(CommentListWords, DoubleClickSelectsAWordWithItsHash) {
    CCommentList list;
    list.SetText("  #include <stdio.h>  value = 1;");
    list.SelectWordAt(1, 5, false);
    EXPECT_EQ(list.SelectedText(), "#include");
    list.SelectWordAt(1, 24, false);
    EXPECT_EQ(list.SelectedText(), "value");
    list.SelectWordAt(1, 9, true);  // extend back to #include
    EXPECT_EQ(list.SelectedText(), "#include <stdio.h>  value");
}
