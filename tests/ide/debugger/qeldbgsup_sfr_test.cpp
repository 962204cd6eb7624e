// The sfr.txt processor: sections read from files with either line end, the
// definition lines turned into the Peripherals window's text, conditions on
// the device's feature words, and the exact column layout.
#include "ide/debugger/qeldbgsup_sfr.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

using namespace qeldbgsup;

namespace {

// out is seeded with a stale line that no expectation contains, so Process replaces the output
// rather than appending to it. The features default to PIC16.
std::vector<std::string> Processed(const std::vector<std::string>& lines,
                                   const std::vector<uint8_t>& ram,
                                   const std::vector<std::string>& features = {"PIC16"}) {
    TFileProcessor p;
    std::vector<std::string> out{"stale"};
    p.Process(ram, features, lines, out);
    return out;
}

// Builds a zeroed 0x200-byte RAM image with the given bytes set. Each address must be below 0x200.
std::vector<uint8_t> Ram(std::initializer_list<std::pair<size_t, uint8_t>> bytes) {
    std::vector<uint8_t> ram(0x200, 0);
    for (auto [a, v] : bytes) ram[a] = v;
    return ram;
}

// ADCON0 sits at 0x1F with all eight bits implemented. The CHS group takes three bits from bit 3,
// and each of its eight values is named.
const std::vector<std::string> kAdc = {
    ":ADCON0,1F,FF", "!CHS,ADCON0.3:3", "0: AN0", "1: AN1", "2: AN2",
    "3: AN3",        "4: AN4",          "5: AN5", "6: AN6", "7: AN7",
};

}  // namespace

TEST(SfrProcessor, RegisterAndGroupLinesHaveTheirExactColumns) {
    // Channel 5, converter on: 0b00101001.
    const auto out = Processed(kAdc, Ram({{0x1F, 0x29}}));
    // The register lines are followed by two empty lines, as every case below also shows, and then
    // one line per group.
    ASSERT_EQ(out.size(), 4u);
    // Name 10, address 5, bit image 10, value 6, joined by one blank.
    EXPECT_EQ(out[0], "ADCON0     1F    00101001   0x29  ");
    EXPECT_EQ(out[1], "");
    EXPECT_EQ(out[2], "");
    // Name 10, fields 15, value 3, then the value's name as it stands.
    EXPECT_EQ(out[3], "CHS        1F.3-6          5    AN5");
}

TEST(SfrProcessor, EdgeCasesOfTheDefinitionLines) {
    // In the stacked case, REG1.0:4 takes 5 from 0xA5 and REG2.0:4 takes 0xC from 0x3C, placed
    // above it: 5 + 12 * 16 = 197. With mask 0F, only bits 2 and 3 of R.2:4 count, giving 3. B
    // shows with the feature spelled pic16, so register conditions match regardless of case.
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<std::string> features;
        std::vector<std::pair<size_t, uint8_t>> ram;
        std::vector<std::string> expected;
    } cases[] = {
        {"a group whose feature is missing is no group, and its values are ignored",
         {":ADCON0,1F,FF", "!GO,ADCON0.2(PIC18)", "0: idle", "1: busy"},
         {"PIC16"},
         {{0x1F, 4}},
         {"ADCON0     1F    00000100   0x04  ", "", ""}},
        {"a negated feature excludes the group where the feature is present",
         {":R,20,FF", "!G,R.0(!PIC18)", "1: one"},
         {"PIC18"},
         {{0x20, 1}},
         {"R          20    00000001   0x01  ", "", ""}},
        {"a negated feature includes the group where it is absent",
         {":R,20,FF", "!G,R.0(!PIC18)", "1: one"},
         {"PIC16"},
         {{0x20, 1}},
         {"R          20    00000001   0x01  ", "", "", "G          20.0            1    one"}},
        {"fields are stacked: the first field gives the low bits",
         {":REG1,20,FF", ":REG2,21,FF", "!G,REG1.0:4,REG2.0:4"},
         {},
         {{0x20, 0xA5}, {0x21, 0x3C}},
         {"REG1       20    10100101   0xA5  ", "REG2       21    00111100   0x3C  ", "", "",
          "G          20.0-4,21.0-4   197 "}},
        {"a value without a name shows none",
         {":R,20,FF", "!G,R.0:2", "0: zero", "2: two"},
         {},
         {{0x20, 1}},
         {"R          20    00000001   0x01  ", "", "", "G          20.0-2          1   "}},
        {"unimplemented bits show X and are not part of the value",
         {":R,20,0F", "!G,R.2:4"},
         {},
         {{0x20, 0xFF}},
         {"R          20    XXXX1111   0xFF  ", "", "", "G          20.2-6          3   "}},
        {"register conditions all must be present; '!' there negates nothing",
         {":A,20,FF(PIC16)(TIM1)", ":B,21,FF(PIC16)", ":C,22,FF(!PIC18)"},
         {"pic16"},
         {},
         {"B          21    00000000   0x00  ", "", ""}},
        {"comments, blanks and tabs are ignored; a later line moves a register",
         {"// heading", ": R , 20 , FF // first", "", "\t:R,1A0,F0", "!G , R.4"},
         {},
         {{0x1A0, 0x10}},
         {"R          1A0   0001XXXX   0x10  ", "", "", "G          1A0.4           1   "}},
        {"a field of an undefined register is skipped",
         {":R,20,FF", "!G,NONE.0,R.1"},
         {},
         {{0x20, 2}},
         {"R          20    00000010   0x02  ", "", "", "G          20.1            1   "}},
        {"a line between a group and its values closes the group",
         {":R,20,FF", "!G,R.0", "stray", "1: one"},
         {},
         {{0x20, 1}},
         {"R          20    00000001   0x01  ", "", "", "G          20.0            1   "}},
        {"a register line closes the group too",
         {":R,20,FF", "!G,R.0", ":S,21,FF", "1: one"},
         {},
         {{0x20, 1}},
         {"R          20    00000001   0x01  ", "S          21    00000000   0x00  ", "", "",
          "G          20.0            1   "}},
        {"a condition without its ')' ends the list",
         {":R,20,FF(PIC16", "!G,R.0(PIC16)(PIC18"},
         {"PIC16"},
         {},
         {"R          20    00000000   0x00  ", "", "", "G          20.0            0   "}},
        {"a register past the RAM image reads as 0",
         {":FAR,415,FF"},
         {},
         {},
         {"FAR        415   00000000   0x00  ", "", ""}},
        {"a value line keeps its text after the first ':' as it stands",
         {":R,20,FF", "!G,R.0:3", "3:  1:8 prescale"},
         {},
         {{0x20, 3}},
         {"R          20    00000011   0x03  ", "", "",
          "G          20.0-3          3     1:8 prescale"}},
        {"long names push the later columns right",
         {":LONGREGISTERNAME,20,FF", "!LONGGROUPNAME,LONGREGISTERNAME.0:8"},
         {},
         {{0x20, 200}},
         {"LONGREGISTERNAME 20    11001000   0xC8  ", "", "",
          "LONGGROUPNAME 20.0-8          200 "}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh zeroed image with only its own bytes set.
        std::vector<uint8_t> ram(0x200, 0);
        for (auto [a, v] : c.ram) ram[a] = v;
        EXPECT_EQ(Processed(c.lines, ram, c.features), c.expected) << c.what;
    }
}

TEST(SfrProcessor, AValueLineWithoutADecimalNumberIsAConversionError) {
    // Each bad line follows an open group, so it is parsed as a value. A letter, a sign, an inner
    // blank and a hex prefix all throw std::invalid_argument.
    for (const char* bad : {"x: name", "-1: name", "1 2: name", "0x10: name"}) {
        TFileProcessor p;
        std::vector<std::string> out;
        EXPECT_THROW(p.Process(Ram({}), {}, {":R,20,FF", "!G,R.0", bad}, out),
                     std::invalid_argument)
            << bad;
    }
}

TEST(SfrProcessor, TheProcessorKeepsRegistersAndGroupsByName) {
    TFileProcessor p;
    EXPECT_FALSE(p.HasRegister("R"));
    // FindRegister creates the entry on the first lookup and returns the same reference
    // afterwards, and FindGroup does the same for groups.
    TRegister& r = p.FindRegister("R");
    EXPECT_TRUE(p.HasRegister("R"));
    EXPECT_FALSE(p.HasRegister("r")) << "names compare with case";
    EXPECT_EQ(&p.FindRegister("R"), &r);
    TBitGroup& g = p.FindGroup("G");
    EXPECT_EQ(&p.FindGroup("G"), &g);
    EXPECT_EQ(p.Registers().size(), 1u);
    EXPECT_EQ(p.Groups().size(), 1u);
}

TEST(SfrProcessor, SectionsAreFoundWithEitherLineEnd) {
    for (const char* eol : {"\n", "\r\n"}) {
        const std::string e = eol;
        // The first line carries a trailing blank, and the expected #ADC section is the lines
        // after the bare "#ADC" line. It stops at the next '#' line, #TIMER0's section at the
        // empty line, and #TIMER1's at the end of the stream.
        std::istringstream file("#ADC " + e + "#ADC" + e + ":ADCON0,1F,FF" + e + "!ON,ADCON0.0" +
                                e + "#TIMER0" + e + ":TMR0,01,FF" + e + e + ":NOT,02,FF" + e +
                                "#TIMER1" + e + ":TMR1L,0E,FF" + e);
        EXPECT_EQ(ReadSection(file, "#ADC"),
                  (std::vector<std::string>{":ADCON0,1F,FF", "!ON,ADCON0.0"}))
            << "CR LF " << (e.size() == 2);
        // clear resets the end-of-file and fail flags left by the last read, without which seekg
        // would not rewind the stream.
        file.clear();
        file.seekg(0);
        EXPECT_EQ(ReadSection(file, "#TIMER0"), std::vector<std::string>{":TMR0,01,FF"})
            << "an empty line ends the section";
        file.clear();
        file.seekg(0);
        EXPECT_EQ(ReadSection(file, "#TIMER1"), std::vector<std::string>{":TMR1L,0E,FF"})
            << "the end of the file ends it";
        file.clear();
        file.seekg(0);
        EXPECT_TRUE(ReadSection(file, "#USB").empty());
        file.clear();
        file.seekg(0);
        EXPECT_TRUE(ReadSection(file, "#adc").empty()) << "keys compare exactly";
    }
}
