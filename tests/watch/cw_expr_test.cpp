/*
 * Runs watch expressions through watchtest::Eval against the sample program of TSample and
 * compares the text each one shows: typed reads, format suffixes, pointers, arrays and structures,
 * casts, operators, stores, scope, error lines, nesting limits, the read callback and the output
 * buffer. The expected texts fix the target's widths: int is 8 bits and long 16, so 300 shows as
 * 44 and 70000 as 4464.
 */
#include "watch/cw_expr.h"

#include <gtest/gtest.h>

#include "watch_tables.h"

namespace {

using watchtest::Eval;
using watchtest::TSample;

struct Case {
    const char* expr;
    const char* text;
};

void ExpectAll(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        TSample s;  // fresh table and RAM for every case: some cases store
        EXPECT_EQ(Eval(c.expr), c.text) << c.expr;
    }
}

TEST(CwExpr, ScalarsOfEachWidthAndSign) {
    ExpectAll({
        {"c8", "200"},
        {"s8", "-2"},
        {"w", "4660"},
        {"sw", "-2"},
        {"dw", "305419896"},
        {"sdw", "-100000"},
        {"f", "1.5"},
        {"flag", "1"},
        {"ch", "'A'"},
        {"col", "GREEN (1)"},
        {"C8", "200"},
    });
}

// A suffix follows a comma, with spaces allowed; without the comma (c8 h) it is a syntax error.
// ch+0 shows a plain 65, since arithmetic drops the char type, and ,c brings the character back;
// ,.0 rounds 1.5 to 2.
TEST(CwExpr, FormatSuffixes) {
    ExpectAll({
        {"c8,h", "0xC8"},
        {"c8 ,  h", "0xC8"},
        {"ch,h", "0x41"},
        {"ch,b", "01000001"},
        {"ch+0", "65"},
        {"ch+0,c", "'A'"},
        {"dw,b", "00010010001101000101011001111000"},
        {"w,H", "0x1234"},
        {"f,.2", "1.50"},
        {"f,.0", "2"},
        {"f,.x", "Wrong preceision value : ..x"},
        {"c8,q", "Unknown format specifier : q"},
        {"str,s", "\"hi\""},
        {"arr,h", "(0x01,0x02,0x03)"},
        {"c8 h", "ERROR #22 : Bad expression syntax"},
    });
}

// wp holds 18, the address 0x12 of w, so *wp reads 4660; &p1 is 48, so p1 starts at 0x30.
// arr[c8-198] indexes with 200 - 198 = 2. A char array such as name shows as a string in
// parentheses.
TEST(CwExpr, PointersArraysStructuresAndEnumerations) {
    ExpectAll({
        {"str", "\"hi\""},
        {"*str", "104"},
        {"wp", "18"},
        {"*wp", "4660"},
        {"arr", "(1,2,3)"},
        {"arr[1]", "2"},
        {"arr[c8-198]", "3"},
        {"m", "((10,11,12),(20,21,22))"},
        {"m[1]", "(20,21,22)"},
        {"m[1][2]", "22"},
        {"name", "(\"ab\")"},
        {"p1", "(x: 258, y: -3, z: 5)"},
        {"p1.x", "258"},
        {"p1.y", "-3"},
        {"p1.z", "5"},
        {"pp->y", "-3"},
        {"*pp", "(x: 258, y: -3, z: 5)"},
        {"(*pp).x", "258"},
        {"pts[1].x", "3"},
        {"pts", "((x: 1, y: 2, z: 0),(x: 3, y: 4, z: 0))"},
        {"o", "(inner: (x: 7, y: 8, z: 0), k: 9)"},
        {"o.inner.y", "8"},
        {"o.k", "9"},
        {"&c8", "16"},
        {"*&c8", "200"},
        {"&p1", "48"},
        {"*(long*)0x12", "4660"},
        {"*(PPT)0x30", "(x: 258, y: -3, z: 5)"},
        {"((PPT)0x30)->y", "-3"},
    });
}

// Each cast cuts to the target width: 300 - 256 = 44 in an 8-bit int, 70000 - 65536 = 4464 in a
// 16-bit long. short behaves as one bit wide here, so 3 gives 1 and 2 gives 0. Float to int turns
// 2.5 into 2 and 3.5 into 4, halves going to the even neighbour.
TEST(CwExpr, CastsFollowTheTargetWidths) {
    ExpectAll({
        {"(int)300", "44"},
        {"(BYTE)300", "44"},
        {"(long)70000", "4464"},
        {"(signed int)-300", "-44"},
        {"(signed int)200", "200"},
        {"(signed long)-70000", "-4464"},
        {"(short)3", "1"},
        {"(unsigned short)2", "0"},
        {"(int32)-1", "4294967295"},
        {"(signed int32)-1", "-1"},
        {"(int)2.5", "2"},
        {"(int)3.5", "4"},
        {"(float)3", "3"},
        {"(float)w", "4660"},
        {"(signed char)1", "ERROR #38 : This type can not be qualified with this qualifier"},
        {"(double)1", "ERROR #3 : Floating point numbers not supported"},
        {"(struct pt)1", "ERROR #34 : Unknown type"},
        {"(long 1", "ERROR #38 : This type can not be qualified with this qualifier"},
        {"(int 1", "ERROR #58 : Expecting a close paren"},
    });
}

// Arithmetic works at the wider operand's width: 200+100 wraps to 44 in 8 bits, while the L suffix
// gives 300; ~0 is 255 but ~0L 65535, and -c8 is 256 - 200 = 56. Division and remainder truncate
// towards zero (-7/2 = -3, -7%3 = -1), and s8>>1 keeps the sign of -2.
TEST(CwExpr, EveryOperator) {
    ExpectAll({
        {"1+2", "3"},
        {"200+100", "44"},
        {"200+100L", "300"},
        {"7-10", "253"},
        {"-7/2", "-3"},
        {"7/2", "3"},
        {"7%3", "1"},
        {"-7%3", "-1"},
        {"6*7", "42"},
        {"1<<4", "16"},
        {"256>>4", "16"},
        {"s8>>1", "-1"},
        {"3<5", "1"},
        {"5>3", "1"},
        {"3<=3", "1"},
        {"3>=4", "0"},
        {"3==3", "1"},
        {"3!=3", "0"},
        {"s8<0", "1"},
        {"6&3", "2"},
        {"6^3", "5"},
        {"6|3", "7"},
        {"0||5", "1"},
        {"2&&0", "0"},
        {"!2", "0"},
        {"!0", "1"},
        {"~0", "255"},
        {"~0L", "65535"},
        {"~s8", "1"},
        {"-c8", "56"},
        {"-ch", "-65"},
        {"+w", "4660"},
        {"1+2*3", "7"},
        {"(1+2)*3", "9"},
        {"1 ? c8 : w", "200"},
        {"0 ? c8 : w", "4660"},
        {"dw+1", "305419897"},
        {"sdw*2", "-200000"},
        {"f+1", "2.5"},
        {"f*2", "3"},
        {"f/2", "0.75"},
        {"f-2", "-0.5"},
        {"-f", "-1.5"},
        {"f<2", "1"},
        {"f==1.5", "1"},
        {"sizeof(c8)", "1"},
        {"sizeof w", "2"},
        {"sizeof(long)", "2"},
        {"sizeof(float)", "4"},
        {"sizeof(pt)", "4"},
        {"sizeof(int*)", "2"},
        {"sizeof(p1)", "4"},
        {"sizeof(m)", "12"},
        {"TWICE(w)", "9320"},
        {"'a'", "97"},
    });
}

TEST(CwExpr, SignedValuesWrapAtTheirTypeBoundaries) {
    // s8 is a signed char, sw a signed 16-bit int; a result is cut to the
    // width of its wider operand and read back with that type's sign.
    struct BoundaryCase {
        std::uint8_t s8;
        std::uint16_t sw;
        const char* expr;
        const char* text;
    };
    // Worked: s8 = 0x7F plus 1 is 0x80, read back as -128; negating 0x80 gives 128, which wraps to
    // -128 again. With s8 = 0x80 and sw = 0x7FFF, sw+s8 is 32767 - 128 = 32639 in 16 bits.
    const BoundaryCase cases[] = {
        {0x7F, 0, "s8", "127"},
        {0x7F, 0, "s8+1", "-128"},
        {0x7F, 0, "s8*2", "-2"},
        {0x7F, 0, "s8>0", "1"},
        {0x7F, 0, "-s8", "-127"},
        {0x80, 0, "s8", "-128"},
        {0x80, 0, "s8-1", "127"},
        {0x80, 0, "-s8", "-128"},
        {0x80, 0, "s8<0", "1"},
        {0x80, 0, "s8/2", "-64"},
        {0x80, 0, "s8>>7", "-1"},
        {0, 0x7FFF, "sw", "32767"},
        {0, 0x7FFF, "sw+1", "-32768"},
        {0, 0x7FFF, "sw>0", "1"},
        {0, 0x7FFF, "-sw", "-32767"},
        {0, 0x8000, "sw", "-32768"},
        {0, 0x8000, "sw-1", "32767"},
        {0, 0x8000, "-sw", "-32768"},
        {0, 0x8000, "sw<0", "1"},
        {0, 0x8000, "sw/2", "-16384"},
        {0, 0x8000, "sw+s8", "-32768"},
        {0x80, 0x7FFF, "sw+s8", "32639"},
        {0, 0, "(signed int)127+(signed int)1", "-128"},
        {0, 0, "(signed int)-128-(signed int)1", "127"},
        {0, 0, "(signed long)32767+(signed long)1", "-32768"},
        {0, 0, "(signed long)-32768-(signed long)1", "32767"},
    };
    for (const BoundaryCase& c : cases) {
        TSample s;
        // s8 sits at 0x11 and sw at 0x14; each case overwrites them before evaluating.
        s.ram[0x11] = c.s8;
        s.Put16(0x14, c.sw);
        EXPECT_EQ(Eval(c.expr), c.text)
            << c.expr << " with s8 = " << int(c.s8) << ", sw = " << c.sw;
    }
}

TEST(CwExpr, StoresWriteTheTargetAndShowTheValueReadBack) {
    struct StoreCase {
        const char* expr;
        const char* text;
        std::uint16_t address;
        std::uint8_t byte;
    };
    // The shown text is the value read back after the store, so c8 = 300 shows 44. w is
    // little-endian at 0x12, so w += 1 leaves 0x35 in its low byte. c8++ shows 200 but stores 201;
    // wp++ steps a pointer to 16-bit w by two, 0x12 to 0x14; z = 2 lands from bit 4 of 0x33 as
    // 0x20.
    const StoreCase cases[] = {
        {"c8 = 5", "5", 0x10, 5},       {"c8 = 300", "44", 0x10, 44},
        {"w += 1", "4661", 0x12, 0x35}, {"w -= 0x34", "4608", 0x12, 0x00},
        {"c8 /= 3", "66", 0x10, 66},    {"c8 %= 7", "4", 0x10, 4},
        {"c8 *= 2", "144", 0x10, 144},  {"c8 &= 0x0F", "8", 0x10, 8},
        {"c8 |= 1", "201", 0x10, 201},  {"c8 ^= 0xFF", "55", 0x10, 55},
        {"c8 >>= 2", "50", 0x10, 50},   {"c8 <<= 1", "144", 0x10, 144},
        {"p1.z = 2", "2", 0x33, 0x20},  {"flag = 0", "0", 0x24, 0x00},
        {"f = 2", "2", 0x1E, 0x80},     {"++c8", "201", 0x10, 201},
        {"c8++", "200", 0x10, 201},     {"c8--", "200", 0x10, 199},
        {"wp++", "18", 0x3C, 0x14},     {"--wp", "16", 0x3C, 0x10},
        {"c8 = w = 7", "7", 0x12, 7},   {"arr[2] = 9", "9", 0x42, 9},
        {"pp->y = 1", "1", 0x32, 1},
    };
    for (const StoreCase& c : cases) {
        TSample s;
        EXPECT_EQ(Eval(c.expr), c.text) << c.expr;
        EXPECT_EQ(s.ram[c.address], c.byte) << c.expr;
    }
}

// o.inner at 0x80 receives p1's four bytes: 0x02 is the low byte of x = 258, and 0x50 holds z = 5
// from bit 4. A number stored into a structure gives x 0x0304 = 772 and zeroes y and z.
TEST(CwExpr, StructureStoresCopyBlocks) {
    TSample s;
    EXPECT_EQ(Eval("o.inner = p1"), "(x: 258, y: -3, z: 5)");
    EXPECT_EQ(s.ram[0x80], 0x02);
    EXPECT_EQ(s.ram[0x83], 0x50);
    EXPECT_EQ(Eval("p1 = 0x0304"), "(x: 772, y: 0, z: 0)");
    EXPECT_EQ(s.ram[0x32], 0);
}

TEST(CwExpr, ConditionalReadsBothOperands) {
    TSample s;
    cw_format::SetRamImage(s.ram.data(), 0x13);  // w at 0x12 cannot be read whole
    // The condition picks c8, yet w is read too, so the range error still comes.
    EXPECT_EQ(Eval("1 ? c8 : w"), "ERROR : The address 0x13 is not within the valid range");
    EXPECT_EQ(Eval("c8 = 7"), "7");
    // A failing right side stores nothing: c8 keeps the 7 of the earlier store.
    EXPECT_EQ(Eval("c8 = w"), "ERROR : The address 0x13 is not within the valid range");
    EXPECT_EQ(s.ram[0x10], 7);
}

// In main's scope g shows 5 and the parameter prm is found; at scope 0 g shows 6 and prm is
// undefined.
TEST(CwExpr, ScopeDecidesWhichNameIsSeen) {
    TSample s;
    cw_ids::SetCurrentScope(s.main);
    EXPECT_EQ(Eval("g"), "5");
    EXPECT_EQ(Eval("prm"), "51");
    EXPECT_EQ(Eval("ref.y"), "-3") << "a reference parameter is followed to its structure";
    cw_ids::SetCurrentScope(0);
    EXPECT_EQ(Eval("g"), "6");
    EXPECT_EQ(Eval("prm"), "ERROR #12 : Undefined identifier");
}

// An address past the RAM image gives an unnumbered range error naming it in hex: 300 is 0x12C.
TEST(CwExpr, ErrorMessages) {
    ExpectAll({
        {"nosuch", "ERROR #12 : Undefined identifier"},
        {"BYTE", "ERROR #54 : Expecting a variable"},
        {"main", "ERROR #117 : Improper use of a function identifier"},
        {"c8(1)", "ERROR #117 : Improper use of a function identifier"},
        {"\"abc\"", "ERROR #6 : String too long"},
        {"5 = c8", "ERROR #61 : LVALUE required"},
        {"&5", "ERROR #61 : LVALUE required"},
        {"--5", "ERROR #49 : Expecting LVALUE such as a variable name  or  * expression"},
        {"5++", "ERROR #49 : Expecting LVALUE such as a variable name  or  * expression"},
        {"10/0", "ERROR #65 : Divide by zero"},
        {"10%0", "ERROR #65 : Divide by zero"},
        {"f/0", "ERROR #65 : Divide by zero"},
        {"!f", "ERROR #3 : Floating point numbers not supported"},
        {"~f", "ERROR #3 : Floating point numbers not supported"},
        {"f%2", "ERROR #3 : Floating point numbers not supported"},
        {"1 ? 2 3", "ERROR #60 : Expecting :"},
        {"(c8", "ERROR #58 : Expecting a close paren"},
        {"sizeof(c8", "ERROR #58 : Expecting a close paren"},
        {"arr[1", "ERROR #30 : Expecting a ]"},
        {"arr[3]", "ERROR #45 : Subscript out of range"},
        {"arr[1][2]", "ERROR #64 : Too many subscripts"},
        {"c8[0][0]", "ERROR #64 : Too many subscripts"},
        {"arr.x", "ERROR #56 : Element is not a member"},
        {"p1.k", "ERROR #56 : Element is not a member"},
        {"pp.y", "ERROR #56 : Element is not a member"},
        {"p1->y", "ERROR #66 : Previous identifier must be a pointer"},
        {"c8.x", "ERROR #57 : Expecting a structure/union"},
        {"", "ERROR #51 : A numeric expression must appear here"},
        {"1 +", "ERROR #51 : A numeric expression must appear here"},
        {"c8 $", "ERROR #1 : Illegal C character in input file"},
        {"c8\r", "ERROR #1 : Illegal C character in input file"},
        {"0x", "ERROR #51 : A numeric expression must appear here"},
        {"c8 /* x", "ERROR #25 : End of source file reached without closing comment */ symbol"},
        {"LOOP", "ERROR #11 : Define expansion is too large"},
        {"*(char*)300", "ERROR : The address 0x12C is not within the valid range"},
    });
}

// A hundred parentheses still evaluate; 100000 open parentheses or unary minuses are refused with
// error #50 rather than evaluated.
TEST(CwExpr, DeepNestingIsRefusedNotOverflowed) {
    TSample s;
    EXPECT_EQ(Eval(std::string(100, '(') + "c8" + std::string(100, ')')), "200");
    EXPECT_EQ(Eval(std::string(100000, '(') + "c8"), "ERROR #50 : Expression too complex");
    EXPECT_EQ(Eval(std::string(100000, '-') + "1"), "ERROR #50 : Expression too complex");
}

// With no memory source every read fails with the internal error. The callback then serves only
// addresses below 0x20 through pointers into s.ram, so w reads and the store to c8 lands there; ch
// gets the target read error.
TEST(CwExpr, ReadCallbackAndMissingSource) {
    TSample s;
    cw_format::ClearMemorySource();
    EXPECT_EQ(Eval("c8"), "ERROR : AccessRAM Internal Error.");
    cw_format::SetReadCallback(
        [](void* context, std::uint32_t address, std::uint16_t, std::uint8_t** data) {
            auto* ram = static_cast<std::array<std::uint8_t, 256>*>(context);
            if (address >= 0x20) return false;
            *data = &(*ram)[address];
            return true;
        },
        &s.ram);
    EXPECT_EQ(Eval("w"), "4660");
    EXPECT_EQ(Eval("c8 = 9"), "9");
    EXPECT_EQ(s.ram[0x10], 9);
    EXPECT_EQ(Eval("ch"), "ERROR : Error reading RAM from the Target Device.");
}

// A 1-byte buffer holds only the terminator, so the text is empty; 6 bytes hold five characters.
// With line breaks on, each later member starts after \r\n; with the last argument 10 the breaks
// fall inside the text.
TEST(CwExpr, OutputBufferLimits) {
    TSample s;
    EXPECT_EQ(Eval("p1", 1), "");
    EXPECT_EQ(Eval("p1", 6), "(x: 2");
    EXPECT_EQ(Eval("p1", 100, true), "(x: 258, \r\ny: -3, \r\nz: 5)");
    EXPECT_EQ(Eval("p1", 100, false, 10), "(x: 258, y\r\n: -3, z\r\n: 5)");
}

TEST(CwExpr, EnumerationValueWithoutAName) {
    TSample s;
    s.ram[0x23] = 7;
    EXPECT_EQ(Eval("col"), "??? (7)");
    EXPECT_EQ(Eval("col = 2"), "BLUE (2)");
}

// Looking up 100 undefined names must add nothing to the name table.
TEST(CwExpr, EvaluationsLeaveTheNameTableAsLoaded) {
    TSample s;
    int before = cw_read::NameCount();
    for (int i = 0; i < 100; ++i) Eval("unknown" + std::to_string(i));
    EXPECT_EQ(cw_read::NameCount(), before);
}

}  // namespace
