// The hexadecimal helpers: digits of bytes and words, and the value of a
// text, which rejects anything that is not a hexadecimal digit.
#include "common/hexstuff.h"

#include <gtest/gtest.h>

namespace {

using namespace hexstuff;

TEST(HexStuff, DigitsAreUpperCaseHighByteFirst) {
    EXPECT_EQ(ByteToHex(0x00), "00");
    EXPECT_EQ(ByteToHex(0x0A), "0A");
    EXPECT_EQ(ByteToHex(0xFF), "FF");
    EXPECT_EQ(WordToHex(0x0000), "0000");
    EXPECT_EQ(WordToHex(0x0C5A), "0C5A");
    EXPECT_EQ(WordToHex(0xBEEF), "BEEF");
}

TEST(HexStuff, HexToIntReadsEitherCaseAndRejectsOtherCharacters) {
    const struct {
        const char* text;
        uint32_t value;
    } good[] = {{"", 0},
                {"0", 0},
                {"7f", 0x7F},
                {"7F", 0x7F},
                {"aBcD", 0xABCD},
                {"10000", 0x10000},
                {"FFFFFFFF", 0xFFFFFFFF},
                {"123456789", 0x23456789}};
    for (const auto& c : good) EXPECT_EQ(HexToInt(c.text), c.value) << c.text;
    // Each of these would otherwise count as some wrong value.
    for (const char* bad : {"G", "0x12", " 12", "12 ", "1-", "\xC3\xA9"})
        EXPECT_THROW(HexToInt(bad), EHexError) << bad;
}

}  // namespace
