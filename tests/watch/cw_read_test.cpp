/*
 * Tests the cw_read lexer, name table and macro store. It checks the tokens, values and widths
 * given for numbers, characters, floats, strings, operators and comments, and how keywords follow
 * the selected name comparison. It checks how names are cut, qualified and limited, and how macros
 * expand, stringize, paste, fail and are stored. It also checks the message texts and the type
 * information that sets case and pointer width. The fixture selects case-insensitive comparison
 * and resets the reader before every test, since both persist between tests.
 */
#include "watch/cw_read.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "watch/cw_read.h"
#include "watch/cw_str.h"

namespace {

using namespace cw_read;

// One scanned token: its kind, its value (a number, a target float pattern, a name number or an
// error code) and its width in bits.
struct TTok {
    int token;
    std::uint32_t value;
    int width;
};

// All tokens of a text up to the end or the first error.
std::vector<TTok> Tokens(std::string_view text) {
    std::vector<TTok> out;
    Start(text);
    // The guard caps a run at 100 tokens, so a scan that never yields tkEnd or tkError still ends.
    for (int guard = 0; guard < 100; ++guard) {
        // Each token is recorded before the end check, so the last entry is the tkEnd or tkError
        // that stopped the run, unless the guard stopped it.
        out.push_back({Token(), Value(), Width()});
        if (Token() == tkEnd || Token() == tkError) break;
        Next();
    }
    EndInput();
    return out;
}

class CwRead : public ::testing::Test {
 protected:
    void SetUp() override {
        // Earlier tests change both the comparison and the reader tables, so both are set again
        // for every test.
        cw_str::SelectCompare(false);
        Reset();
    }
};

TEST_F(CwRead, NumbersHaveTheTargetWidths) {
    struct Case {
        const char* text;
        int token;
        std::uint32_t value;
        int width;
    };
    // Width is the smallest of 8, 16 and 32 bits that holds the value: 255 fits 8, 256 needs 16
    // and 65536 needs 32, while an L suffix raises 255 to 16. Characters take 8 bits with escapes
    // decoded, and floats carry the target pattern with width 0. A malformed number gives error
    // 51, 'ab' gives 5, and a stray character gives 1.
    const Case cases[] = {
        {"0", tkNumber, 0, 8},
        {"255", tkNumber, 255, 8},
        {"256", tkNumber, 256, 16},
        {"255L", tkNumber, 255, 16},
        {"65536", tkNumber, 65536, 32},
        {"0x1F", tkNumber, 31, 8},
        {"0XFFFFFFFF", tkNumber, 0xFFFFFFFF, 32},
        {"0b101", tkNumber, 5, 8},
        {"017", tkNumber, 15, 8},
        {"'A'", tkNumber, 65, 8},
        {"'\\n'", tkNumber, 10, 8},
        {"'\\x41'", tkNumber, 65, 8},
        {"'\\101'", tkNumber, 65, 8},
        {"'\\''", tkNumber, 39, 8},
        {"1.5", tkFloatConst, cw_str::FloatToTarget(1.5f), 0},
        {"1e3", tkFloatConst, cw_str::FloatToTarget(1000.0f), 0},
        {".5", tkFloatConst, cw_str::FloatToTarget(0.5f), 0},
        {"0x", tkError, 51, 0},
        {"08", tkError, 51, 0},
        {"0b", tkError, 51, 0},
        {"'ab'", tkError, 5, 0},
        {"\r", tkError, 1, 0},
        {"$", tkError, 1, 0},
        {"a/*x", tkIdent, 0, 0},
    };
    for (const Case& c : cases) {
        auto t = Tokens(c.text);
        EXPECT_EQ(t[0].token, c.token) << c.text;
        if (c.token != tkIdent) {
            EXPECT_EQ(t[0].value, c.value) << c.text;
            EXPECT_EQ(t[0].width, c.width) << c.text;
        }
    }
}

TEST_F(CwRead, CommentsOperatorsAndMembersScanAsC) {
    // The identifier scans first, then the unclosed comment gives error 25.
    auto unclosed = Tokens("a/*x");
    ASSERT_EQ(unclosed.size(), 2u);
    EXPECT_EQ(unclosed[1].token, tkError);
    EXPECT_EQ(unclosed[1].value, 25u);

    auto line = Tokens("a//x");
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[1].token, tkEnd);

    std::vector<int> expected = {tkIdent,     tkDot,       tkIdent, tkShlAssign, tkShr,
                                 tkArrow,     tkLessEqual, tkDec,   tkNotEqual,  tkOrOr,
                                 tkModAssign, tkTilde,     tkIdent, tkEnd};
    // >>-> splits into >> then ->, and <=-- into <= then --; backslash-newline is skipped like a
    // space, so b follows as an identifier.
    auto t = Tokens("s.m <<= >>->  <=--!=||%=~ \\\n b");
    ASSERT_EQ(t.size(), expected.size());
    for (std::size_t i = 0; i < t.size(); ++i) EXPECT_EQ(t[i].token, expected[i]) << i;
}

TEST_F(CwRead, KeywordsMapToTheTargetTypesAndFollowTheNameComparison) {
    // int8, int16, int1 and int32 map to the int, long, short and int32 tokens, and INT matches
    // int while names compare without case.
    auto t = Tokens("int8 int16 int1 int32 INT");
    EXPECT_EQ(t[0].token, tkInt);
    EXPECT_EQ(t[1].token, tkLong);
    EXPECT_EQ(t[2].token, tkShort);
    EXPECT_EQ(t[3].token, tkInt32);
    EXPECT_EQ(t[4].token, tkInt);
    cw_str::SelectCompare(true);
    // With case-sensitive comparison INT is an ordinary identifier; the selection is undone
    // afterwards.
    EXPECT_EQ(Tokens("INT")[0].token, tkIdent);
    cw_str::SelectCompare(false);
}

TEST_F(CwRead, StringLiteralsHoldAtMost254Characters) {
    Start("\"a\\tb\"");
    EXPECT_EQ(Token(), tkString);
    // The \t escape is decoded in the token text.
    EXPECT_EQ(TokenText(), "a\tb");
    EndInput();
    // 254 characters between the quotes are accepted; 255 give error 6.
    EXPECT_EQ(Tokens("\"" + std::string(254, 'x') + "\"")[0].token, tkString);
    auto tooLong = Tokens("\"" + std::string(255, 'x') + "\"");
    EXPECT_EQ(tooLong[0].token, tkError);
    EXPECT_EQ(tooLong[0].value, 6u);
}

TEST_F(CwRead, NameTableCutsAndQualifiesNames) {
    int n = EnterName("main.counter");
    // Only the part after the dot is kept, so main.counter is stored as counter.
    EXPECT_EQ(NameOf(n), "counter");
    EXPECT_EQ(EnterName("COUNTER"), n) << "names compare without case by default";
    EXPECT_EQ(EnterName("??32767"), 0);
    // Names longer than 32 characters are cut to 32.
    EXPECT_EQ(NameOf(EnterName(std::string(40, 'q'))), std::string(32, 'q'));
    EXPECT_EQ(NameOf(1), "@#$%B");
    EXPECT_EQ(NameOf(23), "@#$%X");
    EXPECT_EQ(NameOf(0), "??0");
    EXPECT_EQ(NameOf(17001), "??17001");
}

TEST_F(CwRead, FullNameTableGivesZero) {
    // Enters numbered names until the table holds kMaxNames.
    for (int i = NameCount(); i < kMaxNames; ++i) EnterName("n" + std::to_string(i));
    EXPECT_EQ(NameCount(), kMaxNames);
    EXPECT_EQ(EnterName("onemore"), 0);
    // The lexer cannot add the unknown name either.
    auto t = Tokens("onemore");
    EXPECT_EQ(t[0].token, tkError);
    EXPECT_EQ(t[0].value, 12u);
    // An existing name numbered above 16999 is refused.
    t = Tokens("n16999");
    EXPECT_EQ(t[0].token, tkError);
    EXPECT_EQ(t[0].value, 2u);
}

TEST_F(CwRead, EvaluationsDoNotGrowTheNameTable) {
    int before = NameCount();
    // Each of the 50 inputs meets two unknown names, yet the count is unchanged afterwards and
    // FindName finds none, so names the lexer meets are not kept past the input.
    for (int i = 0; i < 50; ++i) Tokens("unknown" + std::to_string(i) + " + other");
    EXPECT_EQ(NameCount(), before);
    EXPECT_EQ(FindName("unknown1"), 0);
}

TEST_F(CwRead, FunctionMacroExpandsItsArguments) {
    // The parameter list follows the name directly. x is replaced by a+1 as text with the body's
    // parentheses kept, and the first token's text shows the whole expansion.
    AddMacro("SQR (x) ((x)*(x))");
    Start("SQR(a+1)");
    EXPECT_EQ(Token(), tkLParen);
    EXPECT_EQ(TokenText(), "((a+1)*(a+1))");
    EndInput();
    // The expansion scans as 13 tokens followed by tkEnd.
    std::vector<int> expected = {tkLParen, tkLParen, tkIdent, tkPlus,   tkNumber, tkRParen, tkStar,
                                 tkLParen, tkIdent,  tkPlus,  tkNumber, tkRParen, tkRParen, tkEnd};
    auto t = Tokens("SQR(a+1)");
    ASSERT_EQ(t.size(), expected.size());
    for (std::size_t i = 0; i < t.size(); ++i) EXPECT_EQ(t[i].token, expected[i]) << i;
}

TEST_F(CwRead, StringizeEscapesQuotesAndBackslashesAndPasteJoins) {
    // The argument a\b becomes a string literal whose decoded text is a\b again, so the backslash
    // was escaped in the literal.
    AddMacro("STR (x) #x");
    Start("STR(a\\b)");
    EXPECT_EQ(Token(), tkString);
    EXPECT_EQ(TokenText(), "a\\b");
    EndInput();
    // ## joins ab and cd into one identifier whose Value is the name number of abcd.
    AddMacro("CAT (x,y) x ## y");
    Start("CAT(ab, cd)");
    EXPECT_EQ(Token(), tkIdent);
    EXPECT_EQ(NameOf(static_cast<int>(Value())), "abcd");
    EndInput();
}

TEST_F(CwRead, MacroErrors) {
    // F needs an argument, SELF and LOOP name themselves, PING and PONG name each other, and BAD's
    // parameter list never closes.
    AddMacro("F (x) x");
    AddMacro("SELF SELF+1");
    AddMacro("LOOP LOOP");
    AddMacro("PING PONG");
    AddMacro("PONG PING");
    AddMacro("BAD (x x");
    struct Case {
        const char* text;
        std::uint32_t error;
    };
    const Case cases[] = {
        {"F", 9},     {"F(1", 10},  {"F(1,2)", 8}, {"SELF", 11},
        {"LOOP", 11}, {"PING", 11}, {"BAD(1)", 8},
    };
    for (const Case& c : cases) {
        auto t = Tokens(c.text);
        // The error is checked on the last token, because Tokens stops at the first error and that
        // may come after tokens already expanded.
        EXPECT_EQ(t.back().token, tkError) << c.text;
        EXPECT_EQ(t.back().value, c.error) << c.text;
    }
}

TEST_F(CwRead, MacroStoreReplacesByNameAndMarksNames) {
    int plain = EnterName("OLD");
    AddMacro("OLD 1");
    AddMacro("NEW   (2)");
    AddMacro("NEW 3");
    AddMacro("EMPTY");
    // OLD was entered as a plain name before its macro and is marked 2, while NEW, first entered
    // by AddMacro, is marked 1.
    EXPECT_EQ(MacroMark(plain), 2);
    EXPECT_EQ(MacroMark(FindName("NEW")), 1);
    EXPECT_EQ(MacroText(FindName("NEW")), "3");
    // Redefining NEW replaces its text, and EMPTY, which has no text, is not counted, so the store
    // holds 2.
    EXPECT_EQ(MacroCount(), 2u);
    AddMacro("PAREN   (2)");
    // A space before the parenthesis makes PAREN an object-like macro, and its text keeps one
    // leading space.
    EXPECT_EQ(MacroText(FindName("PAREN")), " (2)");
    EXPECT_EQ(Tokens("EMPTY")[0].token, tkEnd) << "a macro without an entry expands to nothing";

    char buf[200];
    cw_str::Open(buf, sizeof buf, true, 0);
    ListMacros();
    // Each line is #define, the name, two spaces and the text, so PAREN's stored text gives three
    // spaces; EMPTY is not listed.
    EXPECT_STREQ(buf, "#define OLD  1\r\n#define NEW  3\r\n#define PAREN   (2)\r\n");
}

TEST_F(CwRead, MacroStoreKeepsAtMost5000Entries) {
    // Five thousand and one macros go into kMaxMacros slots: the last one takes the final slot and
    // replaces M4999, while earlier ones stay.
    for (int i = 0; i < 5001; ++i) AddMacro("M" + std::to_string(i) + " " + std::to_string(i));
    EXPECT_EQ(MacroCount(), kMaxMacros);
    EXPECT_EQ(MacroText(FindName("M5000")), "5000");
    EXPECT_EQ(MacroText(FindName("M4999")), "");
    EXPECT_EQ(MacroText(FindName("M4998")), "4998");
}

TEST_F(CwRead, MessageTexts) {
    // Number 0 and numbers without a text, such as 120, give the same fallback text.
    EXPECT_EQ(MessageText(0), "Error text not in file");
    EXPECT_EQ(MessageText(19), "Filename must terminate with \" or '");
    EXPECT_EQ(MessageText(49), "Expecting LVALUE such as a variable name  or  * expression");
    EXPECT_EQ(MessageText(128), "A #DEVICE required before this line");
    EXPECT_EQ(MessageText(120), "Error text not in file");
}

TEST_F(CwRead, TypeInformationSetsCaseAndPointerWidth) {
    // The first byte, 1, turns on case-sensitive names, and the second, 24 bits, gives 3-byte
    // pointers; the last three bytes aren't checked here.
    const std::uint8_t info[5] = {1, 24, 11, 9, 10};
    SetTypeInfo(info);
    EXPECT_TRUE(cw_str::CaseSensitive());
    EXPECT_EQ(PointerBytes(), 3u);
    // Reset brings pointers back to 2 bytes but not the comparison, which the test restores
    // itself.
    Reset();
    EXPECT_EQ(PointerBytes(), 2u);
    cw_str::SelectCompare(false);
}

}  // namespace
