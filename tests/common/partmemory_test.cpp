// Where a record of a part's image lands, for a part of each family the ICD
// programs: inside a memory, dropped beyond the part, or outside it; and
// the texts that name the memories.
#include "common/partmemory.h"

#include <gtest/gtest.h>

#include "tests/common/dbfixture.h"

using partmemory::TPlace;
using pc_chipr::TDeviceFamily;

namespace {

pc_chipr::TDeviceRecord Part(const char* name, TDeviceFamily family, uint32_t words,
                             uint32_t eeprom, uint16_t id) {
    auto rec = qeltest::TDbFixture::Device(name, family);
    rec.SetProgramSize(words);
    rec.SetDataEeBytes(eeprom);
    rec.SetIdLocation(id);
    return rec;
}

}  // namespace

TEST(PartMemory, RecordsLandInsideDroppedOrOutside) {
    const auto f877a = Part("PIC16F877A", TDeviceFamily::Pic14Bit, 8192, 256, 0x2000);
    const auto f508 = Part("PIC12F508", TDeviceFamily::Pic12Bit, 512, 0, 0x200);
    const auto f452 = Part("PIC18F452", TDeviceFamily::Pic18, 16384, 256, 0);
    const auto f2010 = Part("DSPIC30F2010", TDeviceFamily::Pic24Bit, 8192, 1024, 0);
    const struct {
        const pc_chipr::TDeviceRecord& part;
        uint32_t address, units;
        TPlace place;
    } cases[] = {
        {f877a, 0x0000, 16, TPlace::Inside},    {f877a, 0x3FFE, 2, TPlace::Inside},
        {f877a, 0x3FFE, 4, TPlace::Inside},    // from the last word into the IDs
        {f877a, 0x4006, 4, TPlace::Outside},   // from the IDs into no memory
        {f877a, 0x43FE, 4, TPlace::Outside},   // runs past the EEPROM
        {f508, 0x03FE, 4, TPlace::Inside},     // from the last word into the IDs
        {f2010, 0xFFFFFC, 8, TPlace::Inside},  // from the EEPROM into the device area
        {f877a, 0x4000, 8, TPlace::Inside},    // ID locations
        {f877a, 0x4008, 2, TPlace::Outside},    {f877a, 0x400E, 2, TPlace::Inside},
        {f877a, 0x4100, 2, TPlace::Outside},  // would be written as program memory
        {f877a, 0x43FE, 2, TPlace::Inside},   // the last EEPROM byte
        {f877a, 0x4400, 2, TPlace::Dropped},    {f877a, 0x12340000, 16, TPlace::Dropped},
        {f508, 0x03FE, 2, TPlace::Inside},      {f508, 0x0400, 8, TPlace::Inside},  // ID locations
        {f508, 0x0800, 2, TPlace::Outside},     {f508, 0x1FFE, 2, TPlace::Inside},
        {f508, 0x1000, 2, TPlace::Dropped},     {f452, 0x7FF0, 16, TPlace::Inside},
        {f452, 0x8000, 2, TPlace::Outside},     {f452, 0x200000, 8, TPlace::Inside},
        {f452, 0x300000, 2, TPlace::Inside},    {f452, 0x3FFFFE, 2, TPlace::Outside},
        {f452, 0xF000FF, 1, TPlace::Inside},    {f452, 0xF00100, 1, TPlace::Dropped},
        {f2010, 0x7FFC, 4, TPlace::Inside},     {f2010, 0x8000, 4, TPlace::Outside},
        {f2010, 0x100000, 16, TPlace::Outside},  // data behind an extended address
        {f2010, 0xFFF800, 16, TPlace::Inside},   // data EEPROM
        {f2010, 0x1F00000, 4, TPlace::Inside},
    };
    for (const auto& c : cases)
        EXPECT_EQ(partmemory::PlaceOf(c.part, c.address, c.units), c.place)
            << c.part.Name() << " at " << partmemory::HexAddress(c.address) << " +" << c.units;

    // A family the ICD does not program has no memories and nothing to refuse.
    EXPECT_EQ(partmemory::PlaceOf(Part("SX28", TDeviceFamily::Sx, 2048, 0, 0), 0x100000, 2),
              TPlace::Inside);
}

TEST(PartMemory, TheTextNamesEachMemoryWithItsRange) {
    const auto f84 = Part("PIC16F84A", TDeviceFamily::Pic14Bit, 1024, 64, 0x2000);
    EXPECT_EQ(partmemory::MemoriesText(partmemory::HexMemories(f84)),
              "program memory 0x0000-0x07FF, ID locations 0x4000-0x4007, configuration "
              "0x400E-0x400F, data EEPROM 0x4200-0x427F");
    const auto f54 = Part("PIC16F54", TDeviceFamily::Pic12Bit, 512, 0, 0);
    EXPECT_EQ(partmemory::MemoriesText(partmemory::HexMemories(f54)),
              "program memory 0x0000-0x03FF, configuration 0x1FFE-0x1FFF")
        << "no ID locations and no EEPROM where the part has none";
}

// A download to run needs a word of program for the part: configuration,
// IDs or EEPROM data alone would leave a chip with its program erased. A
// record outside is named first; records the models drop are listed.
TEST(PartMemory, AnImageIsJudgedWholeAndNeedsAProgram) {
    const auto f877a = Part("PIC16F877A", TDeviceFamily::Pic14Bit, 8192, 256, 0x2000);
    const auto f452 = Part("PIC18F452", TDeviceFamily::Pic18, 16384, 256, 0);
    const auto sx = Part("SX28", TDeviceFamily::Sx, 2048, 0, 0);
    const auto f2010 = Part("DSPIC30F2010", TDeviceFamily::Pic24Bit, 8192, 1024, 0);
    using Spans = std::vector<partmemory::TRecordSpan>;
    const std::string noProgram877a =
        "holds no program for the PIC16F877A: nothing in its program memory 0x0000-0x3FFF";
    const struct {
        const char* what;
        const pc_chipr::TDeviceRecord& part;
        Spans records;
        std::string refusal;
        std::vector<uint32_t> dropped;
    } cases[] = {
        {"a program and its configuration", f877a, {{0, 16}, {0x400E, 2}}, "", {}},
        {"configuration alone", f877a, {{0x400E, 2}}, noProgram877a, {}},
        {"IDs, configuration and EEPROM",
         f877a,
         {{0x4000, 8}, {0x400E, 2}, {0x4200, 4}},
         noProgram877a,
         {}},
        {"configuration and a record dropped",
         f877a,
         {{0x400E, 2}, {0x4400, 2}},
         noProgram877a,
         {0x4400}},
        {"PIC18 configuration alone",
         f452,
         {{0x300000, 2}},
         "holds no program for the PIC18F452: nothing in its program memory 0x0000-0x7FFF",
         {}},
        {"nothing inside",
         f877a,
         {{0x4400, 2}},
         "holds no data for the PIC16F877A (program memory 0x0000-0x3FFF, ID locations "
         "0x4000-0x4007, configuration 0x400E-0x400F, data EEPROM 0x4200-0x43FF)",
         {0x4400}},
        {"a record outside after a program",
         f877a,
         {{0, 2}, {0x4100, 2}},
         "holds data at 0x4100, outside the memories of the PIC16F877A (program memory "
         "0x0000-0x3FFF, ID locations 0x4000-0x4007, configuration 0x400E-0x400F, data EEPROM "
         "0x4200-0x43FF)",
         {}},
        {"a program and records dropped",
         f877a,
         {{0x4400, 2}, {0, 2}, {0x5000, 2}},
         "",
         {0x4400, 0x5000}},
        {"a family without memories", sx, {{0x100000, 2}}, "", {}},
        // The fourth byte of a 24-bit word is no part of it: no program.
        {"a 24-bit configuration and a word's fourth byte",
         f2010,
         {{3, 1}, {0x1F00000, 4}},
         "holds no program for the DSPIC30F2010: nothing in its program memory 0x0000-0x7FFF",
         {}},
        {"a 24-bit word's fourth byte alone",
         f2010,
         {{0x13, 1}},
         "holds no data for the DSPIC30F2010 (program memory 0x0000-0x7FFF, data EEPROM "
         "0xFFF800-0xFFFFFF, ID locations 0x1000000-0x1000B7F, configuration "
         "0x1F00000-0x1F0001B)",
         {}},
        {"a 24-bit word's upper byte", f2010, {{2, 1}, {0x1F00000, 4}}, "", {}},
        {"a 24-bit word's fourth byte and the next word", f2010, {{3, 2}}, "", {}},
    };
    for (const auto& c : cases) {
        const auto verdict = partmemory::JudgeImage(c.part, c.records, true);
        EXPECT_EQ(verdict.Refusal, c.refusal) << c.what;
        EXPECT_EQ(verdict.Dropped, c.dropped) << c.what;
        // Not for a download to run (a verify): only where the data lie.
        const bool noProgram = c.refusal.starts_with("holds no program");
        EXPECT_EQ(partmemory::JudgeImage(c.part, c.records, false).Refusal,
                  noProgram ? "" : c.refusal)
            << c.what;
    }
}

// A byte that sets bits beyond a 12- or 14-bit word of program memory or
// of the IDs is refused where it lies; a configuration word's and an EEPROM
// byte's upper bits are left to the part, and a PIC18 has no such bits.
TEST(PartMemory, AWordWiderThanTheCoresIsNamedWhereItLies) {
    const auto f877a = Part("PIC16F877A", TDeviceFamily::Pic14Bit, 8192, 256, 0x2000);
    const auto f508 = Part("PIC12F508", TDeviceFamily::Pic12Bit, 512, 0, 0x200);
    const auto f452 = Part("PIC18F452", TDeviceFamily::Pic18, 16384, 256, 0);
    const struct {
        const pc_chipr::TDeviceRecord& part;
        uint32_t address;
        std::vector<uint8_t> data;
        std::string why;
    } cases[] = {
        {f877a,
         0,
         {0xFF, 0x3F, 0x12, 0x40},
         "holds 0x40 at 0x0003, the upper byte of the program "
         "memory word 0x0001: bits beyond the 14 of the "
         "PIC16F877A's words"},
        {f877a,
         1,
         {0x80},
         "holds 0x80 at 0x0001, the upper byte of the program memory word "
         "0x0000: bits beyond the 14 of the PIC16F877A's words"},
        {f877a,
         0x3FFE,
         {0xFF, 0x3F, 0x00, 0xC0},
         "holds 0xC0 at 0x4001, the upper byte of the ID "
         "locations word 0x2000: bits beyond the 14 of "
         "the PIC16F877A's words"},
        {f877a, 0x400E, {0xFF, 0xFF}, ""},  // configuration
        {f877a, 0x4200, {0x05, 0xFF}, ""},  // an EEPROM byte's unused upper byte
        {f877a, 0, {0xC0, 0x3F}, ""},       // the low byte is whole
        {f508,
         0x03FE,
         {0xFF, 0x0F, 0x01, 0x10},
         "holds 0x10 at 0x0401, the upper byte of the ID "
         "locations word 0x0200: bits beyond the 12 of the "
         "PIC12F508's words"},
        {f508, 0x1FFE, {0xFF, 0xFF}, ""},  // configuration
        {f452, 0, {0xFF, 0xFF}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(partmemory::WideWordRefusal(c.part, c.address, c.data), c.why)
            << c.part.Name() << " at " << partmemory::HexAddress(c.address);
}

TEST(PartMemory, TheBoundariesAreWhereEachMemoryBeginsAndEnds) {
    const auto f877a = Part("PIC16F877A", TDeviceFamily::Pic14Bit, 8192, 256, 0x2000);
    EXPECT_EQ(partmemory::Boundaries(f877a),
              (std::vector<uint32_t>{0, 0x4000, 0x4008, 0x400E, 0x4010, 0x4200, 0x4400}));
}
