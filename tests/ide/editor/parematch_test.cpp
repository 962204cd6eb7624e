/*
 * Tests CPareMatch on a TEditorBase text. Start takes the bracket character, its line, the highest
 * and lowest lines to search, and its column. Search then looks for the partner, skipping brackets
 * inside strings and comments, and Result gives the partner's column and line, or 0, 0 when there
 * is none.
 */
#include "ide/editor/parematch.h"

#include <gtest/gtest.h>

using namespace editor;

TEST(PareMatch, FindsThePartnerOverStringsAndComments) {
    struct Case {
        const char* name;
        const char* text;
        int line, col;  // the bracket
        int maxLine, minLine;
        // maxLine and minLine bound the lines Search may reach, in both directions.
        int partnerLine, partnerCol;  // 0, 0: none
    } cases[] = {
        {"string with a closing parenthesis", "f(a, \")\", b);", 1, 2, 1, 1, 1, 12},
        {"backward over the same string", "f(a, \")\", b);", 1, 12, 1, 1, 1, 2},
        {"escaped quote inside a string", "f(\"\\\")\", x)", 1, 2, 1, 1, 1, 11},
        {"string ending in a backslash pair, backward", "f(\"\\\\\", x)", 1, 10, 1, 1, 1, 2},
        {"brace in a block comment, forward", "{\n/* } */\n}", 1, 1, 3, 1, 3, 1},
        {"brace in a block comment, backward", "{\n/* } */\n}", 3, 1, 3, 1, 1, 1},
        {"brace after a line comment, forward", "{ // }\n}", 1, 1, 2, 1, 2, 1},
        {"brace after a line comment, backward on another line", "{\nx; // {\n}", 3, 1, 3, 1, 1, 1},
        {"closing brace itself in a line comment", "{\n// }", 2, 4, 2, 1, 0, 0},
        {"nested", "{ ( [ { } ] ) }", 1, 1, 1, 1, 1, 15},
        {"nested backward", "{ ( [ { } ] ) }", 1, 11, 1, 1, 1, 5},
        {"partner below the limit", "{\n\n}", 1, 1, 2, 1, 0, 0},
        {"partner above the limit", "{\n\n}", 3, 1, 3, 2, 0, 0},
        {"unbalanced", "( ( )", 1, 1, 1, 1, 0, 0},
        {"multi-line block comment backward", "(\n/* )\n( */ )", 3, 6, 3, 1, 1, 1},
    };
    for (const auto& c : cases) {
        TEditorBase e;
        e.SetText(c.text);
        CPareMatch m(e);
        // Columns are 1-based, so the bracket sits at index col − 1.
        const char bracket = e.Line(c.line)[c.col - 1];
        m.Start(bracket, c.line, c.maxLine, c.minLine, c.col);
        const bool found = m.Search();
        int col = -1, line = -1;
        m.Result(col, line);
        EXPECT_EQ(found, c.partnerLine != 0) << c.name;
        EXPECT_EQ(line, c.partnerLine) << c.name;
        EXPECT_EQ(col, c.partnerCol) << c.name;
    }
}

// Start's return value is false for ']' as well as for 'x', so only Backward and Partner show how
// a bracket was taken.
TEST(PareMatch, StartTellsTheDirectionAndRefusesOtherCharacters) {
    TEditorBase e;
    e.SetText("(x)");
    CPareMatch m(e);
    EXPECT_TRUE(m.Start('(', 1, 1, 1, 1));
    EXPECT_FALSE(m.Backward);
    EXPECT_EQ(m.Partner, ')');
    EXPECT_FALSE(m.Start(']', 1, 1, 1, 3));
    EXPECT_TRUE(m.Backward);
    EXPECT_FALSE(m.Start('x', 1, 1, 1, 2));
    EXPECT_FALSE(m.Search());
}
