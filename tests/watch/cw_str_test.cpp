/*
 * Tests the cw_str output and helpers. The output cuts text at its capacity, breaks lines before a
 * piece that would pass the wrap column, and counts characters and columns. The helpers are name
 * comparison and conversion between host floats and the target float layout. Each test opens its
 * own buffer, since Open sets where every later Append writes.
 */
#include "watch/cw_str.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CwStr, WrapBreaksBeforeAPieceThatPassesTheColumnButNeverSplitsIt) {
    char buf[200];
    cw_str::Open(buf, sizeof buf, false, 40);
    cw_str::Append(std::string(35, 'a'));
    // 35 + 10 = 45 passes column 40, so the b's begin a new line.
    cw_str::Append(std::string(10, 'b'));
    EXPECT_EQ(std::string(buf), std::string(35, 'a') + "\r\n" + std::string(10, 'b'));
    // The line break's two characters count as columns: 2 + 10 = 12.
    EXPECT_EQ(cw_str::Column(), 12u);
    // 12 + 60 passes 40, so a break comes first, and the 60 c's stay whole on one line starting at
    // 35 + 2 + 10 = 47.
    cw_str::Append(std::string(60, 'c'));
    EXPECT_EQ(std::string(buf).substr(47), "\r\n" + std::string(60, 'c'));
}

TEST(CwStr, TextIsCutAtTheCapacityAndAlwaysEndsWithZero) {
    char buf[6] = "xxxxx";
    // A length of 4 holds 3 characters and the zero, and buf[4] is never touched.
    cw_str::Open(buf, 4, false, 0);
    cw_str::Append("abcdef");
    EXPECT_STREQ(buf, "abc");
    EXPECT_TRUE(cw_str::Overflowed());
    EXPECT_EQ(buf[4], 'x');
}

TEST(CwStr, LengthOneWritesOnlyTheZeroAndLengthZeroWritesNothing) {
    char one[2] = "q";
    cw_str::Open(one, 1, false, 0);
    cw_str::Append("abc");
    EXPECT_EQ(one[0], '\0');
    EXPECT_TRUE(cw_str::Overflowed());

    char none[2] = "q";
    cw_str::Open(none, 0, false, 0);
    cw_str::Append("abc");
    EXPECT_EQ(none[0], 'q') << "a length of 0 must not become a capacity of -1";
    EXPECT_EQ(cw_str::Count(), 0u);
}

TEST(CwStr, NewLineOnlyWhenLineBreaksWereAsked) {
    char buf[20];
    cw_str::Open(buf, sizeof buf, false, 0);
    cw_str::Append("a");
    cw_str::NewLine();
    EXPECT_STREQ(buf, "a");
    cw_str::Open(buf, sizeof buf, true, 0);
    cw_str::Append("a");
    cw_str::NewLine();
    EXPECT_STREQ(buf, "a\r\n");
}

TEST(CwStr, CompareFollowsTheSelectedCase) {
    cw_str::SelectCompare(false);
    EXPECT_EQ(cw_str::Compare("Count", "COUNT"), 0);
    cw_str::SelectCompare(true);
    EXPECT_NE(cw_str::Compare("Count", "COUNT"), 0);
    EXPECT_EQ(cw_str::Compare("Count", "Count"), 0);
    cw_str::SelectCompare(false);
}

TEST(CwStr, TargetFloatIsIeeeWithTheFieldsReordered) {
    struct Case {
        float value;
        std::uint32_t pattern;  // bytes in memory order, least significant first
    };
    const Case cases[] = {
        {1.5f, 0x0000407Fu},   // exponent 0x7F, mantissa 0x400000
        {-1.5f, 0x0000C07Fu},  // sign in bit 7 of byte 1
        {0.0f, 0u},
        {3.0f, 0x00004080u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cw_str::FloatToTarget(c.value), c.pattern) << c.value;
        EXPECT_EQ(cw_str::TargetToFloat(c.pattern), c.value) << c.value;
    }
    EXPECT_EQ(cw_str::FloatToTarget(-0.0f), 0u) << "only numbers below zero carry the sign";
}

}  // namespace
