/*
 * Tests the identifier tables of cw_ids against records built by the watchtest helpers. It covers
 * name lookup under the current scope, the error codes from variable and member lookup, record
 * storage and its limit, and type code sizes. It also covers array dimensions, cast type names,
 * symbol listings and the dump text. Most tests build a TSample, whose constructor resets every
 * table, so scope, names and records start the same in each test; the others call ResetAll and add
 * their own records.
 */
#include "watch/cw_ids.h"

#include <gtest/gtest.h>

#include "watch_tables.h"

namespace {

using namespace cw_ids;
using watchtest::Add;
using watchtest::TSample;

// Looks a name up without entering it, so a name never entered gives 0.
int Name(const char* text) { return cw_read::FindName(text); }

// Both g records exist: with the scope set to main the lookup returns the one whose scope is main,
// and with scope 0 the one declared with scope 0.
TEST(CwIds, LocalHidesGlobalInsideItsFunctionOnly) {
    TSample s;
    SetCurrentScope(s.main);
    EXPECT_EQ(FindVisible(Name("g"), true, 0, true), s.localG);
    SetCurrentScope(0);
    EXPECT_EQ(FindVisible(Name("g"), true, 0, true), s.g);
}

// prm has main as both its scope and its parent; it is found only when the fourth argument is true
// and the scope is main, otherwise the lookup gives 0.
TEST(CwIds, ParameterIsFoundInItsFunctionThoughItHasAParent) {
    TSample s;
    SetCurrentScope(s.main);
    EXPECT_EQ(FindVisible(Name("prm"), true, 0, true), s.prm);
    EXPECT_EQ(FindVisible(Name("prm"), true, 0, false), 0);
    SetCurrentScope(0);
    EXPECT_EQ(FindVisible(Name("prm"), true, 0, true), 0);
}

// BYTE names a type record, not a variable, and gives 54; a name that was entered but has no
// record gives 12.
TEST(CwIds, FindVariableNamesWhatIsWrong) {
    TSample s;
    std::uint8_t error = 0;
    EXPECT_NE(FindVariable(Name("c8"), error), 0);
    EXPECT_EQ(FindVariable(Name("BYTE"), error), 0);
    EXPECT_EQ(error, 54);
    EXPECT_EQ(FindVariable(cw_read::EnterName("nothing"), error), 0);
    EXPECT_EQ(error, 12);
}

// Add writes 0x1234 into the record's first field, yet the name comes from NameNextIdentifier, so
// IdentName gives alpha while Location holds its own 0x1234.
TEST(CwIds, RecordsKeepTheNameGivenBeforeThem) {
    watchtest::ResetAll();
    int id =
        Add({.name = "alpha", .type = tcWord, .location = 0x1234, .bits = 16, .kind = kindVar});
    EXPECT_EQ(id, kFirstIdent);
    EXPECT_EQ(IdentName(id), "alpha");
    EXPECT_EQ(Ident(id).Location, 0x1234);
    // Number 5 lies below kFirstIdent and has no record, so a placeholder name and 0 bits come
    // back.
    EXPECT_EQ(IdentName(5), "?0");
    EXPECT_EQ(Bits(5), 0u);
    int unnamed = Add({.kind = kindSubs});
    EXPECT_EQ(Ident(unnamed).NameId, kNoName);
}

TEST(CwIds, TableStopsAtIdentifier32000) {
    watchtest::ResetAll();
    std::array<std::uint8_t, kRecordSize> rec{};
    // Appends kMaxIdent - kFirstIdent + 1 empty records, filling every number up to kMaxIdent; the
    // next append fails and LastIdent does not move.
    for (int i = kFirstIdent; i <= kMaxIdent; ++i) ASSERT_TRUE(AppendRecord(rec));
    EXPECT_FALSE(AppendRecord(rec));
    EXPECT_EQ(LastIdent(), kMaxIdent);
}

TEST(CwIds, SizesOfTypeCodes) {
    watchtest::ResetAll();
    struct Case {
        unsigned code, bits, bytes;
    };
    // Each row pairs a type code with its expected bits and bytes; the two don't follow from each
    // other, e.g. 19 has 64 bits but 5 bytes, and codes with bit 15 set have 0 bits and 2 bytes.
    const Case cases[] = {{0, 0, 0},    {1, 1, 0},      {3, 0, 0},     {8, 8, 1},   {9, 8, 1},
                          {10, 16, 2},  {11, 16, 2},    {12, 32, 4},   {13, 32, 4}, {14, 32, 4},
                          {15, 24, 3},  {16, 40, 5},    {19, 64, 5},   {20, 64, 8}, {22, 0, 2},
                          {23, 0, 255}, {0x8008, 0, 2}, {0x800F, 0, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(BitsOfTypeCode(c.code), c.bits) << c.code;
        EXPECT_EQ(BytesOfTypeCode(c.code), c.bytes) << c.code;
    }
    // With 24-bit pointers a code with bit 15 set takes 3 bytes; the cw_read::Reset inside
    // ResetAll brings the width back to 2 bytes for later tests.
    cw_read::SetPointerBits(24);
    EXPECT_EQ(BytesOfTypeCode(0x800A), 3u);
}

TEST(CwIds, ArrayFactsCollectTheSubsRecords) {
    TSample s;
    // m has 2 entries and the kindSubs record right after it adds a dimension of 3, so dims are
    // {2, 3} and totalBits is 2 * 3 * 16 = 96; g is no array and has no dimensions.
    TArrayFacts f = ArrayFacts(s.m);
    ASSERT_EQ(f.dimCount, 2);
    EXPECT_EQ(f.dims[0], 2);
    EXPECT_EQ(f.dims[1], 3);
    EXPECT_EQ(f.totalBits, 96u);
    EXPECT_EQ(ArrayFacts(s.g).dimCount, 0);
}

TEST(CwIds, OperandTypeCodesOfPointersStructuresAndEnums) {
    TSample s;
    auto code = [](const char* n) { return OperandTypeCode(FindVisible(Name(n), true, 0, true)); };
    EXPECT_EQ(code("w"), tcWord);
    // wp, a pointer to a word, yields 0x800A; pp, a pointer to a structure, and p1, a structure,
    // get their own codes, and col gets the byte code of its enum type.
    EXPECT_EQ(code("wp"), 0x800A);
    EXPECT_EQ(code("pp"), tcPointerAggregate);
    EXPECT_EQ(code("p1"), tcAggregate);
    EXPECT_EQ(code("col"), tcByte);
    EXPECT_TRUE(IsEnum(s.col));
    // The colors constants hold 0 to 2 in their location field, so 2 names BLUE, and 7 names none
    // and gives an empty string.
    EXPECT_EQ(EnumName(EnumType(s.col), 2), "BLUE");
    EXPECT_EQ(EnumName(EnumType(s.col), 7), "");
    EXPECT_TRUE(IsStructure(s.pt));
    EXPECT_FALSE(IsStructure(FindVisible(Name("pp"), true, 0, true)));
}

TEST(CwIds, MemberLookupChecksPointersAndStructures) {
    TSample s;
    int p1 = FindVisible(Name("p1"), true, 0, true);
    int pp = FindVisible(Name("pp"), true, 0, true);
    int c8 = FindVisible(Name("c8"), true, 0, true);
    struct Case {
        int start;
        const char* member;
        bool arrow;
        std::uint8_t error;
    };
    // pp needs an arrow and gives 56 with a dot, p1 needs a dot and gives 66 with an arrow, and c8
    // is no structure and gives 57. k belongs to outer, not pt, so it also gives 56, and a start
    // of 0 gives 12.
    const Case cases[] = {
        {p1, "y", false, 0},  {pp, "y", true, 0},   {pp, "y", false, 56}, {p1, "y", true, 66},
        {c8, "y", false, 57}, {p1, "k", false, 56}, {0, "y", false, 12},
    };
    for (const Case& c : cases) {
        std::uint8_t error = 0;
        int found = FindMember(c.start, Name(c.member), c.arrow, error);
        EXPECT_EQ(error, c.error) << c.start << c.member;
        // A member must be returned exactly when no error is set.
        EXPECT_EQ(found != 0, c.error == 0) << c.start << c.member;
    }
}

TEST(CwIds, CastTypeNames) {
    TSample s;
    struct Case {
        const char* text;
        std::uint8_t error;
        std::uint16_t code;
        bool pointer;
    };
    // Each text ends in the closing parenthesis of a cast. unsigned int and the typedef BYTE give
    // the same code 8 as int, short gives 1, and the pointer typedef PPT sets pointer. A lone
    // unsigned, signed char and long long give 38, double gives 3, and struct, enum or a variable
    // name give 34.
    const Case cases[] = {
        {"int)", 0, 8, false},
        {"signed int)", 0, 9, false},
        {"unsigned int)", 0, 8, false},
        {"char)", 0, 8, false},
        {"long)", 0, 10, false},
        {"long int)", 0, 10, false},
        {"signed long)", 0, 11, false},
        {"int32)", 0, 12, false},
        {"signed int32)", 0, 13, false},
        {"short)", 0, 1, false},
        {"unsigned short)", 0, 1, false},
        {"float)", 0, 14, false},
        {"BYTE)", 0, 8, false},
        {"PPT)", 0, 23, true},
        {"signed char)", 38, 0, false},
        {"unsigned)", 38, 0, false},
        {"long long)", 38, 0, false},
        {"double)", 3, 0, false},
        {"struct pt)", 34, 0, false},
        {"enum colors)", 34, 0, false},
        {"c8)", 34, 0, false},
    };
    for (const Case& c : cases) {
        cw_read::Start(c.text);
        TTypeName type;
        EXPECT_EQ(ParseTypeName(type), c.error) << c.text;
        if (c.error == 0) {
            EXPECT_EQ(type.code, c.code) << c.text;
            EXPECT_EQ(type.pointer, c.pointer) << c.text;
            // ParseTypeName stops on the closing parenthesis and leaves it as the current token.
            EXPECT_EQ(cw_read::Token(), cw_read::tkRParen) << c.text;
        }
        cw_read::EndInput();
    }
}

TEST(CwIds, SymbolLists) {
    TSample s;
    char buf[2000];
    cw_str::Open(buf, sizeof buf, true, 80);
    SetCurrentScope(s.main);
    ListLocals();
    // Only the local g is listed, with its function named; prm, though its scope is main too, does
    // not appear.
    EXPECT_STREQ(buf, "g (Local to main)\r\n");
    cw_str::Open(buf, sizeof buf, true, 80);
    ListGlobals();
    std::string text(buf);
    // The globals list starts with c8 even though main was added first, and it holds no parameter.
    EXPECT_EQ(text.substr(0, 8), "c8\r\ns8\r\n");
    EXPECT_EQ(text.find("prm"), std::string::npos);
}

TEST(CwIds, DumpLines) {
    watchtest::ResetAll();
    Add({.name = "counter_long_name",
         .scope = 0,
         .parent = 0,
         .type = tcWord,
         .entries = 0,
         .location = 0x22,
         .bits = 16,
         .kind = kindVar,
         .attr1 = atStatic | atPtr,
         .attr2 = atChar});
    int s = Add({.name = "S", .bits = 8, .kind = kindStru});
    Add({.name = "v",
         .type = static_cast<std::uint16_t>(s),
         .location = 5,
         .bits = 8,
         .kind = kindVar});
    Add({.kind = kindSubs, .attr3 = atIntp});
    // One header line and one line per record. The rows show the name cut to 10 characters, the
    // location in decimal (0x22 as 34) and the attribute names. A structure type appears as its
    // record number (25 for v), and a record without a name shows FFFF.
    auto lines = Dump();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0],
              " #   --ID--           Parent SCOPE KIND  TYPE  ENTRIES  LOCATION BITS ATTRIBS");
    EXPECT_EQ(
        lines[1],
        " 24   counter_lo         0      0  Var   Word     0        34     16Static Ptr    Char  ");
    EXPECT_EQ(lines[2], " 25   S                  0      0  Stru  None     0         0      8");
    EXPECT_EQ(lines[3], " 26   v                  0      0  Var     25     0         5      8");
    EXPECT_EQ(lines[4],
              " 27   FFFF              0      0  Subs  None     0         0      0Intp  ");
}

}  // namespace
