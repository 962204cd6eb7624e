// The simulated ICD's PIC18 and dsPIC targets, spoken to through the
// command frames: their memory maps and device IDs, the programming rules,
// protection, the other family's protocol, and the debugger's control of a
// core that walks its program without executing it.
#include <gtest/gtest.h>

#include <memory>

#include "standins/simicd/simicd.h"
#include "standins/simicd/simtarget.h"
#include "tests/standins/simicd/simicdwire.h"

namespace {

using simicd::Bytes;
using simicd::TSimIcd;

constexpr uint8_t kOnly452 = 0x28, kErase452 = 0x2B, kOnly4520 = 0x22, kDsPic = 0x40;
constexpr uint8_t kPic16Access = 0x11;

class SimWideTargetTest : public ::testing::Test {
 protected:
    void Attach(const char* device) {
        icd_ = std::make_unique<TSimIcd>();
        ASSERT_TRUE(icd_->AttachTarget(device)) << device;
    }
    Bytes Send(uint8_t code, const Bytes& payload) {
        return simicdtest::Exchange(*icd_, now_, code, payload);
    }
    static Bytes Frame(uint8_t code, const Bytes& payload) {
        return TSimIcd::MakeFrame(code, payload);
    }
    static Bytes Done() { return {0x07}; }
    static Bytes Refused() { return Frame(0xFF, {}); }
    static Bytes Addr3(uint32_t a) {
        return {static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8),
                static_cast<uint8_t>(a >> 16)};
    }
    static Bytes Cat(Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    Bytes Write(uint32_t address, const Bytes& data) {
        return Send(0x42, Cat(Addr3(address), data));
    }
    // The data bytes read back (empty when the ICD refuses).
    Bytes Read(uint32_t address, uint8_t count, uint8_t code = 0x44) {
        const Bytes got = Send(code, Cat(Addr3(address), {count}));
        if (got.size() < 8 || got[2] != 0xC4) return {};
        return Bytes(got.begin() + 6, got.end() - 1);
    }
    void Program(uint8_t access) {
        ASSERT_EQ(Send(0x40, {0}), Done());
        ASSERT_EQ(Send(0x41, {access}), Done());
    }
    static Bytes Status(bool running, uint32_t pc = 0) {
        return running ? Frame(0xD0, {1, 0xFF, 0xFF, 0xFF}) : Frame(0xD0, Cat({0}, Addr3(pc)));
    }
    // A PIC18F452 with DEBUG on and the debug vector's GOTO to 0x7DC0,
    // reset into the debugger.
    void DebugPic18() {
        Attach("PIC18F452");
        Program(kErase452);
        ASSERT_EQ(Write(0x200028, {0xE0, 0xEF, 0x3E, 0xF0}), Done());  // GOTO 0x7DC0
        ASSERT_EQ(Write(0x300006, {0x01}), Done());                    // CONFIG4L: DEBUG on
        ASSERT_EQ(Send(0x47, {}), Done());
        ASSERT_EQ(Send(0x52, {}), Status(false, 0));
    }
    simicd::TTargetState& S() { return icd_->Target()->State(); }

    std::unique_ptr<TSimIcd> icd_;
    int64_t now_ = 0;
};

TEST_F(SimWideTargetTest, WritesFollowEachFamilysMemoryMapAndAccessCodes) {
    struct Case {
        const char* what;
        const char* part;
        int access;  // -1 none sent
        uint32_t address;
        Bytes data;
        bool accepted;
    };
    const Bytes w2{0x12, 0x34}, w24{0x12, 0x34, 0x56};
    const Case cases[] = {
        {"PIC18 program only", "PIC18F452", kOnly452, 0x10, w2, true},
        {"PIC18 program erase", "PIC18F452", kErase452, 0x10, w2, true},
        {"another PIC18 algorithm's code", "PIC18F452", kOnly4520, 0x10, w2, false},
        {"the 4520's own code", "PIC18F4520", kOnly4520, 0x10, w2, true},
        {"a PIC16 code on a PIC18", "PIC18F452", kPic16Access, 0x10, w2, false},
        {"no access code", "PIC18F452", -1, 0x10, w2, false},
        {"the last program word", "PIC18F452", kOnly452, 0x7FFE, w2, true},
        {"across the end of program memory", "PIC18F452", kOnly452, 0x7FFE, {1, 2, 3, 4}, false},
        {"an odd address", "PIC18F452", kOnly452, 0x11, w2, false},
        {"an odd count", "PIC18F452", kOnly452, 0x10, {0x12}, false},
        {"the larger 6720's last word", "PIC18F6720", 0x29, 0x1FFFE, w2, true},
        {"ID locations", "PIC18F452", kOnly452, 0x200000, w2, true},
        {"one configuration byte", "PIC18F452", kOnly452, 0x300001, {0x22}, true},
        {"the last configuration byte", "PIC18F452", kOnly452, 0x30000D, {0x40}, true},
        {"past the configuration", "PIC18F452", kOnly452, 0x30000D, w2, false},
        {"the device ID", "PIC18F452", kOnly452, 0x3FFFFE, w2, false},
        {"between the memories", "PIC18F452", kOnly452, 0x100000, w2, false},
        {"dsPIC words", "DSPIC30F2010", kDsPic, 0x10, w24, true},
        {"dsPIC odd address", "DSPIC30F2010", kDsPic, 0x11, w24, false},
        {"dsPIC part of a word", "DSPIC30F2010", kDsPic, 0x10, w2, false},
        {"dsPIC last word", "DSPIC30F2010", kDsPic, 0x1FFE, w24, true},
        {"dsPIC past program memory", "DSPIC30F2010", kDsPic, 0x2000, w24, false},
        {"dsPIC configuration", "DSPIC30F2010", kDsPic, 0xF8000C, {0x03, 0xC0, 0x00}, true},
        {"dsPIC past the configuration", "DSPIC30F2010", kDsPic, 0xF8000E, w24, false},
        {"dsPIC executive memory", "DSPIC30F2010", kDsPic, 0x800000, w24, true},
        {"dsPIC device ID", "DSPIC30F2010", kDsPic, 0xFF0000, w24, false},
        {"a PIC18 code on a dsPIC", "DSPIC30F2010", kOnly452, 0x10, w24, false},
        {"the larger dsPIC33", "DSPIC33FJ128GP7", kDsPic, 0x157FE, w24, true},
        {"dsPIC data EEPROM", "DSPIC30F2010", kDsPic, 0x7FFC00, {0x12, 0x34, 0}, true},
        {"dsPIC data EEPROM's last word", "DSPIC30F2010", kDsPic, 0x7FFFFE, {0x12, 0x34, 0}, true},
        {"dsPIC data EEPROM part of a word", "DSPIC30F2010", kDsPic, 0x7FFC00, w2, false},
        {"below dsPIC data EEPROM", "DSPIC30F2010", kDsPic, 0x7FFBFE, {0x12, 0x34, 0}, false},
        {"a dsPIC33 without data EEPROM",
         "DSPIC33FJ128GP7",
         kDsPic,
         0x7FFC00,
         {0x12, 0x34, 0},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Attach(c.part);
        ASSERT_EQ(Send(0x40, {0}), Done());
        if (c.access >= 0) {
            ASSERT_EQ(Send(0x41, {static_cast<uint8_t>(c.access)}), Done());
        }
        EXPECT_EQ(Write(c.address, c.data), c.accepted ? Done() : Refused());
        const auto stored = icd_->Target()->Peek(c.address, c.data.size());
        EXPECT_EQ(stored == c.data, c.accepted) << "nothing written when refused";
    }
}

// A dsPIC30F's data EEPROM lies at the top of user program space, where the
// ICD programs and reads it as program words: 16-bit words whose upper byte
// has no cell and reads 0. It is the EEPROM the EEPROM commands reach, and a
// bulk erase erases it.
TEST_F(SimWideTargetTest, ADsPicsDataEepromIsProgrammedWhereProgramSpaceShowsIt) {
    Attach("DSPIC30F2010");
    Program(kDsPic);
    EXPECT_EQ(Read(0x7FFC00, 6), (Bytes{0xFF, 0xFF, 0, 0xFF, 0xFF, 0}));
    EXPECT_EQ(Write(0x7FFC02, {0x11, 0x22, 0x99}), Done());
    EXPECT_EQ(Read(0x7FFC00, 6), (Bytes{0xFF, 0xFF, 0, 0x11, 0x22, 0}));
    EXPECT_EQ(Bytes(S().eeprom.begin(), S().eeprom.begin() + 4), (Bytes{0xFF, 0xFF, 0x11, 0x22}));
    EXPECT_EQ(Read(0x7FFFFE, 3), (Bytes{0xFF, 0xFF, 0}));
    EXPECT_EQ(Read(0x7FFFFE, 6), Bytes{}) << "past the end of program space";
    EXPECT_EQ(Send(0x43, {2}), Done());
    EXPECT_EQ(Read(0x7FFC00, 6), (Bytes{0xFF, 0xFF, 0, 0xFF, 0xFF, 0}));
}

TEST_F(SimWideTargetTest, TheDeviceIdsAndErasedMemoriesReadAsTheDatasheetsSay) {
    struct Case {
        const char* part;
        uint8_t access;
        uint32_t idAddress;
        Bytes id;
        uint32_t program;  // an address in program memory
        Bytes erased;      // one word there
        Bytes config;      // the first configuration cells, erased
    };
    const Case cases[] = {
        {"PIC18F452", kOnly452, 0x3FFFFE, {0x27, 0x04}, 0x7FFE, {0xFF, 0xFF}, {0x00, 0x27}},
        {"PIC18F4520", kOnly452, 0x3FFFFE, {0x87, 0x10}, 0x7FFE, {0xFF, 0xFF}, {0x00, 0xCF}},
        {"PIC18F4550", kOnly452, 0x3FFFFE, {0x03, 0x12}, 0x7FFE, {0xFF, 0xFF}, {0x3F, 0xCF}},
        {"PIC18F6720", kOnly452, 0x3FFFFE, {0x21, 0x06}, 0x1FFFE, {0xFF, 0xFF}, {0x00, 0x27}},
        {"DSPIC30F2010",
         kDsPic,
         0xFF0000,
         {0x40, 0x00, 0x00},
         0x1FFE,
         {0xFF, 0xFF, 0xFF},
         {0x0F, 0xC3, 0x00}},
        {"DSPIC33FJ128GP7",
         kDsPic,
         0xFF0000,
         {0xD9, 0x00, 0x00},
         0x157FE,
         {0xFF, 0xFF, 0xFF},
         {0xCF, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        Attach(c.part);
        EXPECT_EQ(Read(c.idAddress, static_cast<uint8_t>(c.id.size())), Bytes{})
            << "no reads without programming voltage";
        // Detection reads the ID with the family's first access code.
        Program(c.access);
        EXPECT_EQ(Read(c.idAddress, static_cast<uint8_t>(c.id.size())), c.id);
        EXPECT_EQ(Read(c.program, static_cast<uint8_t>(c.erased.size())), c.erased);
        const uint32_t config = c.id.size() == 3 ? 0xF80000 : 0x300000;
        EXPECT_EQ(Read(config, static_cast<uint8_t>(c.config.size())), c.config);
        EXPECT_EQ(Read(c.program + 2, static_cast<uint8_t>(c.erased.size())), Bytes{})
            << "past program memory";
        // Another family's protocol gets no answer from the part: zeros.
        ASSERT_EQ(Send(0x41, {kPic16Access}), Done());
        EXPECT_EQ(Read(0x2006, 2), (Bytes{0, 0}));
        EXPECT_EQ(Send(0x43, {2}), Refused());
    }
    Attach("PIC18F452");
    Program(kOnly452);
    EXPECT_EQ(Send(0x46, {0xFF, 0x00, 1}), Frame(0xE2, {0xFF, 0x00, 0xFF}));
    EXPECT_EQ(Send(0x46, {0xFF, 0x00, 2}), Refused()) << "past the data EEPROM";
    ASSERT_EQ(Send(0x41, {kDsPic}), Done());
    EXPECT_EQ(Read(0xFF0000, 3), (Bytes{0, 0, 0})) << "a PIC18 read as a dsPIC";
}

TEST_F(SimWideTargetTest, ConfigurationCellsReadAsTheDataSheetsSay) {
    // A cell holds its implemented bits; the others read 0 whatever was
    // written, and so do the cells a part lacks.
    struct Case {
        const char* part;
        uint8_t access;
        uint32_t address;
        Bytes written, read;
    } cases[] = {
        {"PIC18F452", kOnly452, 0x300000, {0xFF, 0xFF}, {0x00, 0x27}},  // no CONFIG1L
        {"PIC18F452", kOnly452, 0x300006, {0xFF, 0xFF}, {0x85, 0x00}},  // no CONFIG4H
        {"PIC18F452", kOnly452, 0x300008, {0xFF, 0xFF, 0xFF}, {0x0F, 0xC0, 0x0F}},
        {"PIC18F4520", kOnly4520, 0x300002, {0xFF, 0xFF, 0xFF, 0xFF}, {0x1F, 0x1F, 0x00, 0x87}},
        {"PIC18F4520", kOnly4520, 0x300006, {0xFF}, {0xC5}},
        {"PIC18F4550", 0x25, 0x300000, {0xFF, 0xFF, 0xFF}, {0x3F, 0xCF, 0x3F}},
        {"PIC18F4550", 0x25, 0x300006, {0xFF}, {0xE5}},
        {"PIC18F6720", 0x29, 0x300004, {0x00, 0x00}, {0x00, 0x02}},  // no CONFIG3L; 3H bit 1
        {"PIC18F6720", 0x29, 0x30000C, {0xFF, 0xFF}, {0xFF, 0x40}},
        {"PIC18F452", kOnly452, 0x300001, {0x02}, {0x02}},
        // dsPIC: FOSC, FWDT; no FBS on the dsPIC30F2010; FGS; bits 23-16 read 0.
        {"DSPIC30F2010",
         kDsPic,
         0xF80000,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         {0x0F, 0xC3, 0x00, 0x3F, 0x80, 0x00}},
        {"DSPIC30F2010", kDsPic, 0xF80006, {0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x00}},
        {"DSPIC30F2010",
         kDsPic,
         0xF8000A,
         {0x07, 0x00, 0x00, 0xFF, 0xFF, 0x00},
         {0x03, 0x00, 0x00, 0x03, 0xC0, 0x00}},
        // The dsPIC33F's registers are eight bits wide: FGS, FOSCSEL.
        {"DSPIC33FJ128GP7",
         kDsPic,
         0xF80004,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         {0x07, 0x00, 0x00, 0x87, 0x00, 0x00}},
        {"DSPIC33FJ128GP7", kDsPic, 0xF8000A, {0xFF, 0xFF, 0xFF}, {0xDF, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part + (" at " + std::to_string(c.address)));
        Attach(c.part);
        Program(c.access);
        ASSERT_EQ(Write(c.address, c.written), Done());
        EXPECT_EQ(Read(c.address, static_cast<uint8_t>(c.read.size())), c.read);
    }
    // What a test puts there directly reads as the part's cells do.
    Attach("PIC18F452");
    ASSERT_TRUE(icd_->Target()->Poke(0x300001, {0xFF}));
    EXPECT_EQ(S().fuses[1], 0x27);
}

TEST_F(SimWideTargetTest, ProgramOnlyWritesAndIntoTheFlashAndErasesRestoreIt) {
    Attach("PIC18F452");
    Program(kOnly452);
    ASSERT_EQ(Write(0x20, {0x12, 0x34}), Done());
    ASSERT_EQ(Write(0x20, {0x0F, 0x0F}), Done());
    EXPECT_EQ(Read(0x20, 2), (Bytes{0x02, 0x04})) << "a missing erase shows";
    // Configuration cells take a new value without an erase.
    ASSERT_EQ(Write(0x300001, {0x22}), Done());
    ASSERT_EQ(Write(0x300001, {0x27}), Done());
    EXPECT_EQ(Read(0x300001, 1), Bytes{0x27});
    ASSERT_EQ(Send(0x41, {kErase452}), Done());
    ASSERT_EQ(Write(0x20, {0x0F, 0x0F}), Done());
    EXPECT_EQ(Read(0x20, 2), (Bytes{0x0F, 0x0F}));
    ASSERT_EQ(Send(0x45, {0x10, 0x00, 0x55}), Done());

    ASSERT_EQ(Send(0x43, {0}), Done());
    EXPECT_EQ(Read(0x20, 2), (Bytes{0xFF, 0xFF}));
    EXPECT_EQ(Read(0x300001, 1), Bytes{0x27}) << "erased: OSCSEN and FOSC2:0 set";
    EXPECT_EQ(Send(0x46, {0x10, 0x00, 1}), Frame(0xE2, {0x10, 0x00, 0x55})) << "kept";
    ASSERT_EQ(Send(0x43, {1}), Done());
    EXPECT_EQ(Send(0x46, {0x10, 0x00, 1}), Frame(0xE2, {0x10, 0x00, 0xFF}));
    EXPECT_EQ(Read(0x3FFFFE, 2), (Bytes{0x27, 0x04})) << "never the device ID";

    // A dsPIC takes only program-only writes: a bulk erase comes first.
    Attach("DSPIC30F2010");
    Program(kDsPic);
    ASSERT_EQ(Write(0x100, {0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF}), Done());
    ASSERT_EQ(Write(0x100, {0x0F, 0x0F, 0x0F, 0xFF, 0xFF, 0xFF}), Done());
    EXPECT_EQ(Read(0x100, 6), (Bytes{0x02, 0x04, 0x06, 0xAB, 0xCD, 0xEF}));
    EXPECT_EQ(Read(0x102, 3), (Bytes{0xAB, 0xCD, 0xEF})) << "a word per two addresses";
    ASSERT_EQ(Write(0x800000, {1, 2, 3}), Done());
    ASSERT_EQ(Send(0x45, {0x00, 0x00, 0x11, 0x22}), Done());
    ASSERT_EQ(Send(0x43, {2}), Done());
    EXPECT_EQ(Read(0x100, 6), Bytes(6, 0xFF));
    EXPECT_EQ(Send(0x46, {0x00, 0x00, 2}), Frame(0xE2, {0x00, 0x00, 0xFF, 0xFF}));
    EXPECT_EQ(Read(0x800000, 3), (Bytes{1, 2, 3})) << "executive memory stays";
}

TEST_F(SimWideTargetTest, CodeProtectionHidesMemoriesUntilAnErase) {
    struct Case {
        const char* what;
        const char* part;
        uint8_t access;
        uint32_t config;
        Bytes value;
        bool program, eeprom;  // protected
    };
    const Case cases[] = {
        {"PIC18 CP0", "PIC18F452", kErase452, 0x300008, {0x0E}, true, false},
        {"PIC18 CPB", "PIC18F452", kErase452, 0x300009, {0x80}, true, false},
        {"PIC18 CPD", "PIC18F452", kErase452, 0x300009, {0x40}, false, true},
        {"PIC18 none", "PIC18F452", kErase452, 0x300008, {0x0F, 0xC0}, false, false},
        {"PIC18F6720 CP7", "PIC18F6720", 0x2C, 0x300008, {0x7F}, true, false},
        {"dsPIC GCP", "DSPIC30F2010", kDsPic, 0xF8000A, {0x01, 0x00, 0x00}, true, false},
        {"dsPIC GWRP only", "DSPIC30F2010", kDsPic, 0xF8000A, {0x02, 0x00, 0x00}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Attach(c.part);
        Program(c.access);
        const bool ds = c.access == kDsPic;
        const Bytes word = ds ? Bytes{0x01, 0x02, 0x03} : Bytes{0x01, 0x02};
        const Bytes zeros(word.size(), 0);
        ASSERT_EQ(Write(0, word), Done());
        ASSERT_EQ(Send(0x45, {0x00, 0x00, 0x42}), Done());
        ASSERT_EQ(Write(c.config, c.value), Done());
        EXPECT_EQ(Read(0, static_cast<uint8_t>(word.size())), c.program ? zeros : word);
        EXPECT_EQ(Send(0x46, {0x00, 0x00, 1}),
                  Frame(0xE2, {0x00, 0x00, static_cast<uint8_t>(c.eeprom ? 0x00 : 0x42)}));
        ASSERT_EQ(Write(2, word), Done());
        EXPECT_EQ(*icd_->Target()->Peek(2, word.size()) == word, !c.program)
            << "a protected part ignores writes";
        EXPECT_EQ(Read(c.config, static_cast<uint8_t>(c.value.size())), c.value)
            << "the configuration stays readable";
        ASSERT_EQ(Send(0x43, {2}), Done());
        EXPECT_EQ(Read(0, static_cast<uint8_t>(word.size())), Bytes(word.size(), 0xFF));
    }
}

TEST_F(SimWideTargetTest, OnlyAPic18WithItsVectorAndDebugBitHaltsUnderTheDebugger) {
    struct Case {
        const char* what;
        Bytes vector;  // at 0x200028
        uint8_t config4l;
        bool halts;
    };
    const Case cases[] = {
        {"vector and DEBUG on", {0xE0, 0xEF, 0x3E, 0xF0}, 0x01, true},
        {"DEBUG off", {0xE0, 0xEF, 0x3E, 0xF0}, 0x81, false},
        {"no vector", {0xFF, 0xFF, 0xFF, 0xFF}, 0x01, false},
        {"a GOTO beyond program memory", {0xE0, 0xEF, 0x3E, 0xF1}, 0x01, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Attach("PIC18F452");
        Program(kErase452);
        ASSERT_EQ(Write(0x200028, c.vector), Done());
        ASSERT_EQ(Write(0x300006, {c.config4l}), Done());
        EXPECT_EQ(Send(0x52, {}), Status(true)) << "not while in programming mode";
        ASSERT_EQ(Send(0x47, {}), Done());
        EXPECT_EQ(Send(0x52, {}), Status(!c.halts, 0));
        EXPECT_EQ(Send(0x53, {}), Status(!c.halts, 0));
    }
    // A dsPIC has its debug module on chip: it always halts.
    Attach("DSPIC30F2010");
    EXPECT_EQ(Send(0x52, {}), Status(false, 0));
}

TEST_F(SimWideTargetTest, RunsWalkPastTheHardwareBreakpointOrToABreakpointWord) {
    DebugPic18();
    EXPECT_EQ(Send(0x55, {}), Status(false, 2)) << "one instruction, one word";
    // The executive's address is no breakpoint: the target runs on.
    EXPECT_EQ(Send(0x54, Cat(Addr3(0x7DC0), {1})), Bytes{}) << "no reply of its own";
    now_ += 100;
    EXPECT_EQ(Send(0x56, {}), Status(true));
    EXPECT_EQ(S().hardwareBreakpoint, -1);
    const Bytes halted = Send(0x53, {});
    EXPECT_EQ(halted, Status(false, icd_->ProgramCounter()));
    EXPECT_GT(icd_->ProgramCounter(), 2u) << "it walked on";

    // The hardware breakpoint register halts the walk once the instruction
    // at its address has run.
    ASSERT_EQ(Send(0x51, {}), Status(true));
    ASSERT_EQ(Send(0x52, {}), Status(false, 0));
    EXPECT_EQ(Send(0x54, Cat(Addr3(0x1234), {0})), Status(true));
    EXPECT_EQ(S().hardwareBreakpoint, 0x1234);
    now_ += 100;
    EXPECT_EQ(Send(0x56, {}), Status(false, 0x1236));

    // Breakpoint words are written while halted, in whole program words.
    ASSERT_EQ(Send(0x64, Cat(Addr3(0x2000), {0xE0, 0x00})), Done());
    EXPECT_EQ(Read(0x2000, 2, 0x65), (Bytes{0xE0, 0x00}));
    EXPECT_EQ(Send(0x64, Cat(Addr3(0x2001), {0xE0, 0x00})), Refused()) << "whole words";
    EXPECT_EQ(Send(0x64, Cat(Addr3(0x300000), {0xE0, 0x00})), Refused()) << "program memory only";
}

// A PIC18 runs a breakpoint word into its executive as through a call: one
// word past it on every run, the first after a reset too, with that return
// address pushed on its stack (STKPTR one level up, TOSU:TOSH:TOSL the
// address), from where the target goes on as through a return. A host steps
// over the breakpoint by restoring its word and pointing TOS back at it.
TEST_F(SimWideTargetTest, APic18BreakpointWordHaltsOneWordPastItAndGoesOnFromTheTopOfStack) {
    DebugPic18();
    for (uint32_t at : {0x2000u, 0x2010u})
        ASSERT_EQ(Send(0x64, Cat(Addr3(at), {0xE0, 0x00})), Done());
    auto runToABreakpointWord = [&] {
        EXPECT_EQ(Send(0x54, Cat(Addr3(0x7DC0), {0})), Status(true));
        now_ += 100;
        return Send(0x56, {});
    };
    const Bytes tos = {0xFD, 0x0F}, stkptr = {0xFC, 0x0F};
    auto readTos = [&] { return Send(0x60, Cat(tos, {3})); };
    auto tosHolds = [&](uint32_t a) { return Frame(0xE0, Cat(tos, Addr3(a))); };
    auto levels = [&] { return Send(0x60, Cat(stkptr, {1})); };
    auto levelsAre = [&](uint8_t n) { return Frame(0xE0, Cat(stkptr, {n})); };

    EXPECT_EQ(levels(), levelsAre(0)) << "a reset empties the stack";
    EXPECT_EQ(readTos(), tosHolds(0)) << "an empty stack's TOS";
    EXPECT_EQ(runToABreakpointWord(), Status(false, 0x2002)) << "the first run after the reset";
    EXPECT_EQ(levels(), levelsAre(1));
    EXPECT_EQ(readTos(), tosHolds(0x2002)) << "the return address";
    EXPECT_EQ(Send(0x67, {0x00, 0x00, 3}), Frame(0xE6, Cat({0x00, 0x00, 3}, Addr3(0x2002))))
        << "on the stack's first level";
    EXPECT_EQ(Send(0x55, {}), Status(false, 0x2004)) << "a step goes on from the return address";
    EXPECT_EQ(levels(), levelsAre(0)) << "popped";
    EXPECT_EQ(runToABreakpointWord(), Status(false, 0x2012)) << "a later run";

    // The host's step over the breakpoint at 0x2010.
    ASSERT_EQ(Send(0x64, Cat(Addr3(0x2010), {0xFF, 0xFF})), Done());
    ASSERT_EQ(Send(0x61, Cat(tos, Addr3(0x2010))), Done());
    EXPECT_EQ(Send(0x55, {}), Status(false, 0x2012)) << "the instruction at the breakpoint ran";
    // Only a breakpoint word's halt returns through TOS.
    ASSERT_EQ(Send(0x61, Cat(tos, Addr3(0x100))), Done());
    EXPECT_EQ(Send(0x55, {}), Status(false, 0x2014));

    // A reset forgets the return address of the halt before it.
    EXPECT_EQ(runToABreakpointWord(), Status(false, 0x2002)) << "round program memory";
    ASSERT_EQ(Send(0x52, {}), Status(false, 0));
    EXPECT_EQ(levels(), levelsAre(0));
    EXPECT_EQ(Send(0x55, {}), Status(false, 2)) << "from the reset vector";
}

TEST_F(SimWideTargetTest, TheDebuggersMemoriesAndThePic18Stack) {
    DebugPic18();
    ASSERT_EQ(Send(0x61, {0x80, 0x0F, 0x12, 0x34}), Done());  // PORTA, PORTB
    EXPECT_EQ(Send(0x60, {0x80, 0x0F, 2}), Frame(0xE0, {0x80, 0x0F, 0x12, 0x34}));
    EXPECT_EQ(Send(0x60, {0xFF, 0x0F, 2}), Refused()) << "past the data memory";
    ASSERT_EQ(Send(0x63, {0x10, 0x00, 0x77}), Done());
    EXPECT_EQ(Send(0x62, {0x10, 0x00, 1}), Frame(0xE2, {0x10, 0x00, 0x77}));
    // 31 levels of three bytes: TOSL, TOSH, TOSU (five bits).
    ASSERT_EQ(Send(0x68, {0x03, 0x00, 0x34, 0x12, 0xFF}), Done());
    EXPECT_EQ(S().stack[1], 0x1F1234u);
    EXPECT_EQ(Send(0x67, {0x03, 0x00, 3}), Frame(0xE6, {0x03, 0x00, 3, 0x34, 0x12, 0x1F}));
    EXPECT_EQ(Send(0x67, {0x5A, 0x00, 3}), Frame(0xE6, {0x5A, 0x00, 3, 0, 0, 0}));
    EXPECT_EQ(Send(0x67, {0x5B, 0x00, 3}), Refused()) << "past the 31st level";
    // While halted the executive keeps WREG at 0x5F4 and takes it back from
    // there when the target goes on: a step leaves the host's value in WREG.
    EXPECT_EQ(Send(0x54, Cat(Addr3(0x7DC0), {0})), Status(true));
    S().ram.at(0xFE8) = 0x77;  // what the program left in WREG
    now_ += 1;
    Send(0x53, {});
    EXPECT_EQ(Send(0x60, {0xF4, 0x05, 1}), Frame(0xE0, {0xF4, 0x05, 0x77}));
    ASSERT_EQ(Send(0x61, {0xF4, 0x05, 0x5A}), Done());
    Send(0x55, {});
    EXPECT_EQ(Send(0x60, {0xE8, 0x0F, 1}), Frame(0xE0, {0xE8, 0x0F, 0x5A}));
    EXPECT_EQ(Send(0x60, {0xF4, 0x05, 1}), Frame(0xE0, {0xF4, 0x05, 0x5A}));
    // A dsPIC keeps its stack in RAM: no stack commands.
    Attach("DSPIC30F2010");
    ASSERT_EQ(Send(0x52, {}), Status(false, 0));
    EXPECT_EQ(Send(0x67, {0x00, 0x00, 2}), Refused());
    ASSERT_EQ(Send(0x61, {0xFE, 0x0B, 0xAA, 0xBB}), Done());  // the last RAM word
    EXPECT_EQ(Send(0x61, {0x00, 0x0C, 0xAA}), Refused());
}

TEST_F(SimWideTargetTest, FirmwareWithoutAFamilyTakesNoneOfItsAccessCodes) {
    Attach("PIC18F452");
    icd_->SetSupportedFamilies(0x01);
    EXPECT_EQ(Send(0x1A, {}), Frame(0xE5, {0x01}));
    ASSERT_EQ(Send(0x40, {0}), Done());
    EXPECT_EQ(Send(0x41, {kOnly452}), Refused());
    EXPECT_EQ(Send(0x41, {kDsPic}), Refused());
    EXPECT_EQ(Send(0x41, {kPic16Access}), Done());
    EXPECT_EQ(Read(0x2006, 2), (Bytes{0, 0})) << "a PIC18 does not answer as a PIC16";
}

}  // namespace
