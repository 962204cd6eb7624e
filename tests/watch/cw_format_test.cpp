/*
 * Tests the memory and formatting layer below the evaluator: reads from a RAM image or a host
 * callback, the range errors either throws, ReadValue's width and sign for each type code,
 * NumberText, specifier handling in WriteWatchResult and the limits on strings. Written and
 * RangeMessage turn the output buffer and the thrown ERangeError into strings to compare.
 */
#include "watch/cw_format.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "watch_tables.h"

namespace {

using namespace cw_format;
using watchtest::Eval;
using watchtest::TSample;

// Opens a 512-byte output through cw_str::Open, lets WriteWatchResult write the value into it, and
// returns the text.
std::string Written(const TValue& v, std::string_view specifier, std::uint8_t error = 0x81,
                    bool lineBreaks = false) {
    char buf[512];
    cw_str::Open(buf, sizeof buf, lineBreaks, 0);
    WriteWatchResult(v, specifier, error);
    return buf;
}

// Gives the ERangeError text ByteAt throws, or "no error" when the read succeeds.
std::string RangeMessage(std::uint32_t address) {
    try {
        ByteAt(address);
    } catch (const ERangeError& e) {
        return e.what();
    }
    return "no error";
}

// A 16-byte image reads at 15 but not at 16, whose message shows 0x10; once cleared, every read
// gives the internal error.
TEST(CwFormat, RamImageReadsBelowItsSizeOnly) {
    std::uint8_t ram[16] = {};
    ram[15] = 0x5A;
    SetRamImage(ram, sizeof ram);
    EXPECT_EQ(*ByteAt(15), 0x5A);
    EXPECT_EQ(RangeMessage(16), "The address 0x10 is not within the valid range");
    ClearMemorySource();
    EXPECT_EQ(RangeMessage(0), "AccessRAM Internal Error.");
}

// The lambda captures nothing, so its map and counter are statics, reset at the start of the test.
TEST(CwFormat, CallbackIsAskedForOneByteAtATime) {
    static std::map<std::uint32_t, std::uint8_t> memory;
    memory = {{0x100, 0x11}, {0x101, 0x22}};
    static int calls = 0;
    calls = 0;
    TWatchReadMemory read = [](void* context, std::uint32_t address, std::uint16_t count,
                               std::uint8_t** data) {
        ++calls;
        EXPECT_EQ(count, 1);
        EXPECT_EQ(context, &memory);
        auto it = memory.find(address);
        if (it == memory.end()) return false;
        *data = &it->second;
        return true;
    };
    SetReadCallback(read, &memory);
    // Code 10 reads two bytes, fetched as two one-byte calls and joined little-endian into 0x2211.
    EXPECT_EQ(ReadValue(TValue{vkLvalue, 10, 0x100, 0, 0}), 0x2211u);
    EXPECT_EQ(calls, 2);
    // CopyBlock takes source, destination and count: the 0x11 at 0x100 goes to 0x101.
    CopyBlock(0x100, 0x101, 1);
    EXPECT_EQ(memory[0x101], 0x11);
    EXPECT_EQ(RangeMessage(0x200), "Error reading RAM from the Target Device.");
    ClearMemorySource();
}

// A block that does not fit is named by its start, source 14 (0xE) or destination 13 (0xD), not by
// the first byte past the image.
TEST(CwFormat, CopyBlockNamesTheAddressThatDoesNotFit) {
    std::uint8_t ram[16] = {1, 2, 3, 4};
    SetRamImage(ram, sizeof ram);
    CopyBlock(0, 8, 4);
    EXPECT_EQ(ram[11], 4);
    EXPECT_THROW(
        try { CopyBlock(14, 0, 4); } catch (const ERangeError& e) {
            EXPECT_STREQ(e.what(), "The address 0xE is not within the valid range");
            throw;
        },
        ERangeError);
    EXPECT_THROW(
        try { CopyBlock(0, 13, 4); } catch (const ERangeError& e) {
            EXPECT_STREQ(e.what(), "The address 0xD is not within the valid range");
            throw;
        },
        ERangeError);
    ClearMemorySource();
}

// 0xF6 comes back as 0xF6 for code 8 and sign-extended for code 9; bit offsets 1 and 3 pick
// bit-fields out of 0xF6. The image ends at 10, so the 5-byte type at 6 must stop at four bytes or
// it would throw.
TEST(CwFormat, ReadValueKeepsToTheTypeWidthAndSign) {
    std::uint8_t ram[16] = {0xF6, 0xFF, 0xFF, 0xFF, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    SetRamImage(ram, 10);
    struct Case {
        std::uint16_t code;
        std::uint32_t address;
        std::uint8_t bitOffset;
        std::uint32_t value;
    };
    const Case cases[] = {
        {8, 0, 0, 0xF6},        {9, 0, 0, 0xFFFFFFF6},  {10, 0, 0, 0xFFF6},
        {11, 0, 0, 0xFFFFFFF6}, {12, 4, 0, 0x78563412}, {3, 0, 1, 0x3},
        {1, 0, 3, 0},           {15, 4, 0, 0x563412},  // 3-byte type
        {16, 6, 0, 0xBC9A7856},  // 5-byte type: its low 4 bytes, nothing past them
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadValue(TValue{vkLvalue, c.code, c.address, c.bitOffset, 0}), c.value)
            << c.code;
    }
    // A constant's value comes from the TValue itself, not from memory.
    EXPECT_EQ(ReadValue(TValue{vkConstant, 8, 0x1234, 0, 0}), 0x1234u);
    ClearMemorySource();
}

// Hex pads to two digits per byte (0x00AB for size 2), ,c quotes only one-byte values, and binary
// refuses five bytes. The decimals count sits in the format's high byte; an integer ignores it.
TEST(CwFormat, NumberTexts) {
    struct Case {
        std::uint16_t code;
        std::uint32_t value;
        std::uint16_t format;
        unsigned size;
        const char* text;
    };
    const Case cases[] = {
        {8, 65, fmNatural, 1, "65"},
        {8, 65, fmChar, 1, "'A'"},
        {8, 65, fmHex, 1, "0x41"},
        {8, 65, fmBinary, 1, "01000001"},
        {12, 5, fmBinary, 4, "00000000000000000000000000000101"},
        {16, 5, fmBinary, 5, "Binary number is too long."},
        {10, 0xAB, fmHex, 2, "0x00AB"},
        {9, 0xFFFFFFFF, fmNatural, 1, "-1"},
        {12, 0xFFFFFFFF, fmNatural, 4, "4294967295"},
        {13, 0xFFFFFFFF, fmNatural, 4, "-1"},
        {10, 65, fmChar, 2, "65"},
        {9, 10, fmChar, 1, "'\\n'"},
        {8, 0, fmChar, 1, "'\\0'"},
        {8, 39, fmChar, 1, "'\\''"},
        {8, 34, fmChar, 1, "'\\\"'"},
        {14, cw_str::FloatToTarget(1.5f), fmNatural, 4, "1.5"},
        {14, cw_str::FloatToTarget(0.1f), fmNatural, 4, "0.1"},
        {14, cw_str::FloatToTarget(2.0f), fmDecimals | 2 << 8, 4, "2.00"},
        {8, 7, fmDecimals | 2 << 8, 1, "7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NumberText(c.code, c.value, c.format, c.size), c.text) << c.text;
    }
}

// H acts as h, and an unknown specifier is quoted whole (hh); a nonzero error code writes its
// error line.
TEST(CwFormat, SpecifierErrorsAndErrorLines) {
    TValue v{vkConstant, 8, 65, 0, 0};
    EXPECT_EQ(Written(v, "h"), "0x41");
    EXPECT_EQ(Written(v, "H"), "0x41");
    EXPECT_EQ(Written(v, "q"), "Unknown format specifier : q");
    EXPECT_EQ(Written(v, ".x"), "Wrong preceision value : ..x");
    EXPECT_EQ(Written(v, "hh"), "Unknown format specifier : hh");
    EXPECT_EQ(Written(v, "", 45), "ERROR #45 : Subscript out of range");
}

// An image of 0x32 bytes ends where y starts, so the text keeps x and then shows the error.
TEST(CwFormat, RangeErrorFollowsWhatWasWritten) {
    TSample s;
    SetRamImage(s.ram.data(), 0x32);  // cuts p1 after its member x
    EXPECT_EQ(Eval("p1"), "(x: 258, y: ERROR : The address 0x32 is not within the valid range");
    ClearMemorySource();
}

TEST(CwFormat, StringFormatStopsAt255Bytes) {
    TSample s;
    for (int i = 0x60; i < 0x100; ++i) s.ram[static_cast<std::size_t>(i)] = 'x';
    std::vector<std::uint8_t> big(0x200, 'x');
    std::copy(s.ram.begin(), s.ram.end(), big.begin());
    SetRamImage(big.data(), big.size());
    EXPECT_EQ(Eval("str"), "\"" + std::string(255, 'x') + "\"");
    ClearMemorySource();
}

// Reading stops at a string's zero, so an unreadable byte after it (0x53, 0xB5) is never asked
// for, while one before it (0x51, 0xB3) cuts the text with the read error.
TEST(CwFormat, CharArrayStringsStopReadingAtTheirZero) {
    // Target memory read through the host, unreadable at the given bytes.
    struct TTarget {
        std::uint8_t* ram;
        std::set<std::uint32_t> unreadable;
    };
    TWatchReadMemory read = [](void* context, std::uint32_t address, std::uint16_t,
                               std::uint8_t** data) {
        auto* t = static_cast<TTarget*>(context);
        if (address >= 256 || t->unreadable.count(address) != 0) return false;
        *data = t->ram + address;
        return true;
    };
    struct Case {
        std::set<std::uint32_t> unreadable;
        const char* expr;
        std::string text;
    };
    const std::string readError = "ERROR : Error reading RAM from the Target Device.";
    const Case cases[] = {
        // name holds "ab", a zero and one more byte.
        {{0x53}, "name", "(\"ab\")"},
        {{0x51}, "name", "(\"a" + readError},
        // names[2][3] holds "ab" and "c": each row is cut at its own zero and
        // the next row starts at its own address.
        {{0xB5}, "names", "((\"ab\"),(\"c\"))"},
        {{0xB5}, "names[1]", "(\"c\")"},
        {{0xB3}, "names", "((\"ab\"),(\"" + readError},
    };
    for (const Case& c : cases) {
        TSample s;
        // Adds a char array of two rows at 0xB0, 48 bits in all; the subscript entry after it
        // gives each row three entries.
        watchtest::Add({.name = "names",
                        .type = cw_ids::tcByte,
                        .entries = 2,
                        .location = 0xB0,
                        .bits = 48,
                        .kind = cw_ids::kindVar,
                        .attr1 = cw_ids::atArray,
                        .attr2 = cw_ids::atChar});
        watchtest::Add({.entries = 3, .kind = cw_ids::kindSubs});
        const std::uint8_t rows[] = {'a', 'b', 0, 'c', 0, 'z'};
        std::copy(std::begin(rows), std::end(rows), s.ram.begin() + 0xB0);
        TTarget target{s.ram.data(), c.unreadable};
        SetReadCallback(read, &target);
        EXPECT_EQ(Eval(c.expr), c.text) << c.expr << " unreadable at " << *c.unreadable.begin();
        ClearMemorySource();
    }
}

}  // namespace
