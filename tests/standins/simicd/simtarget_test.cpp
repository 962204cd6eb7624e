// The simulated ICD's target chip, spoken to byte by byte through the
// command frames: the programming rules of the flash, protection and the
// factory calibration, and the debug executive's control of real code.
#include "standins/simicd/simtarget.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "standins/simicd/simicd.h"
#include "tests/standins/simicd/simicdwire.h"
#include "tests/support/tempdir.h"

namespace {

using simicd::Bytes;
using simicd::TSimIcd;

constexpr uint8_t kProgramOnly877A = 0x1A, kProgramErase877A = 0x19;

class SimTargetTest : public ::testing::Test {
 protected:
    void SetUp() override { Attach("PIC16F877A"); }
    void Attach(const char* device) {
        icd_ = std::make_unique<TSimIcd>();
        ASSERT_TRUE(icd_->AttachTarget(device));
    }
    Bytes ReadAll() { return simicdtest::ReadAll(*icd_, now_); }
    Bytes Send(uint8_t code, const Bytes& payload) {
        return simicdtest::Exchange(*icd_, now_, code, payload);
    }
    Bytes Frame(uint8_t code, const Bytes& payload) { return TSimIcd::MakeFrame(code, payload); }
    Bytes Done() { return {0x07}; }
    static Bytes Cat(Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    Bytes Refused() { return Frame(0xFF, {}); }
    static Bytes Addr3(uint32_t a) {
        return {static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8),
                static_cast<uint8_t>(a >> 16)};
    }
    static Bytes Words(std::initializer_list<uint16_t> words) {
        Bytes b;
        for (uint16_t w : words) {
            b.push_back(static_cast<uint8_t>(w));
            b.push_back(static_cast<uint8_t>(w >> 8));
        }
        return b;
    }
    Bytes Write(uint32_t address, const Bytes& data) {
        Bytes p = Addr3(address);
        p.insert(p.end(), data.begin(), data.end());
        return Send(0x42, p);
    }
    // The words read back through the ICD (empty when it refuses).
    std::vector<uint16_t> Read(uint32_t address, uint8_t words) {
        Bytes p = Addr3(address);
        p.push_back(static_cast<uint8_t>(words * 2));
        const Bytes got = Send(0x44, p);
        std::vector<uint16_t> out;
        if (got.size() < 4 || got[2] != 0xC4) return out;
        for (size_t i = 6; i + 1 < got.size() - 1; i += 2)
            out.push_back(got[i] | (got[i + 1] << 8));
        return out;
    }
    void EnterProgramming(uint8_t access) {
        ASSERT_EQ(Send(0x40, {0}), Done());
        ASSERT_EQ(Send(0x41, {access}), Done());
    }
    // Puts code at 0, the executive at 0x1F00 with its vector, debug enabled.
    void LoadForDebug(std::initializer_list<uint16_t> code) {
        EnterProgramming(kProgramErase877A);
        ASSERT_EQ(Write(0, Words(code)), Done());
        ASSERT_EQ(Write(0x1F00, Words({0x0008})), Done());
        ASSERT_EQ(Write(0x2004, Words({0x2F00})), Done());            // GOTO 0x1F00 (page 3)
        ASSERT_EQ(Write(0x2007, Words({0x3F7A & ~0x0800})), Done());  // DEBUG on
        ASSERT_EQ(Send(0x47, {}), Done());
        ASSERT_EQ(Send(0x52, {}), Frame(0xD0, {0, 0, 0, 0}));
    }
    Bytes Status(bool running, uint16_t pc = 0) {
        return running
                   ? Frame(0xD0, {1, 0xFF, 0xFF, 0xFF})
                   : Frame(0xD0, {0, static_cast<uint8_t>(pc), static_cast<uint8_t>(pc >> 8), 0});
    }

    std::unique_ptr<TSimIcd> icd_;
    int64_t now_ = 0;
};

TEST_F(SimTargetTest, WritesNeedProgrammingVoltageTheRightAccessAndAPlaceInMemory) {
    struct Case {
        const char* what;
        int vpp;     // -1 off
        int access;  // -1 none sent
        uint32_t address;
        bool accepted;
    };
    const Case cases[] = {
        {"no programming voltage", -1, kProgramOnly877A, 0x10, false},
        {"no access code", 0, -1, 0x10, false},
        {"another part's access code", 0, 0x17, 0x10, false},
        {"program only", 0, kProgramOnly877A, 0x10, true},
        {"program erase", 1, kProgramErase877A, 0x10, true},
        {"the last two words", 0, kProgramOnly877A, 0x1FFE, true},
        {"across the end of program memory", 0, kProgramOnly877A, 0x1FFF, false},
        {"far beyond every memory", 0, kProgramOnly877A, 0x10345, false},
        {"configuration word and beyond", 0, kProgramOnly877A, 0x2007, false},
        {"ID locations", 0, kProgramOnly877A, 0x2000, true},
        {"past the configuration", 0, kProgramOnly877A, 0x2008, false},
    };
    for (const auto& c : cases) {
        SetUp();
        if (c.vpp >= 0) {
            ASSERT_EQ(Send(0x40, {static_cast<uint8_t>(c.vpp)}), Done());
        }
        if (c.access >= 0) {
            ASSERT_EQ(Send(0x41, {static_cast<uint8_t>(c.access)}), Done());
        }
        EXPECT_EQ(Write(c.address, Words({0x1234, 0x0567})), c.accepted ? Done() : Refused())
            << c.what;
        const auto& s = icd_->Target()->State();
        const uint16_t first = c.address < s.program.size()           ? s.program[c.address]
                               : c.address - 0x2000 < s.config.size() ? s.config[c.address - 0x2000]
                                                                      : 0;
        EXPECT_EQ(first == 0x1234, c.accepted) << c.what << ": nothing written when refused";
    }
}

TEST_F(SimTargetTest, ProgramOnlyWritesAndIntoTheFlashAndEraseRestoresIt) {
    EnterProgramming(kProgramOnly877A);
    ASSERT_EQ(Write(0x10, Words({0x1234})), Done());
    ASSERT_EQ(Write(0x10, Words({0x0F0F})), Done());
    EXPECT_EQ(Read(0x10, 1), std::vector<uint16_t>{0x0204}) << "a missing erase shows";
    ASSERT_EQ(Send(0x41, {kProgramErase877A}), Done());
    ASSERT_EQ(Write(0x10, Words({0x0F0F})), Done());
    EXPECT_EQ(Read(0x10, 1), std::vector<uint16_t>{0x0F0F});
    ASSERT_EQ(Send(0x43, {0}), Done());
    EXPECT_EQ(Read(0x10, 1), std::vector<uint16_t>{0x3FFF});
    ASSERT_EQ(Write(0x10, Words({0xFFFF})), Done());
    EXPECT_EQ(Read(0x10, 1), std::vector<uint16_t>{0x3FFF}) << "words keep 14 bits";
}

TEST_F(SimTargetTest, ReadsNeedProgrammingVoltageAndShowTheDeviceIdAndErasedMemories) {
    EXPECT_EQ(Send(0x44, {0x00, 0x00, 0x00, 2}), Refused());
    ASSERT_EQ(Send(0x40, {0}), Done());
    EXPECT_EQ(Send(0x44, {0x06, 0x20, 0x00, 4}),
              Frame(0xC4, {0x06, 0x20, 0x00, 0x23, 0x0E, 0xFF, 0x3F}));
    EXPECT_EQ(Send(0x44, {0xFE, 0x1F, 0x00, 6}), Refused()) << "past program memory";
    EXPECT_EQ(Send(0x46, {0xFF, 0x00, 1}), Frame(0xE2, {0xFF, 0x00, 0xFF}));
    EXPECT_EQ(Send(0x46, {0xFF, 0x00, 2}), Refused()) << "past the data EEPROM";
    ASSERT_EQ(Send(0x41, {kProgramErase877A}), Done());
    ASSERT_EQ(Write(0x2006, Words({0x0000})), Done());
    EXPECT_EQ(Read(0x2006, 1), std::vector<uint16_t>{0x0E23}) << "the device ID is read-only";
}

TEST_F(SimTargetTest, EepromWritesFollowTheSameRulesAndEraseKindsTouchTheirOwnMemory) {
    EXPECT_EQ(Send(0x45, {0x10, 0x00, 0x55}), Refused());
    EnterProgramming(kProgramOnly877A);
    ASSERT_EQ(Send(0x45, {0x10, 0x00, 0x55, 0x66}), Done());
    EXPECT_EQ(Send(0x45, {0xFF, 0x00, 0x55, 0x66}), Refused());
    ASSERT_EQ(Write(0, Words({0x0000})), Done());
    ASSERT_EQ(Send(0x43, {1}), Done());
    EXPECT_EQ(Send(0x46, {0x10, 0x00, 2}), Frame(0xE2, {0x10, 0x00, 0xFF, 0xFF}));
    EXPECT_EQ(Read(0, 1), std::vector<uint16_t>{0x0000}) << "an EEPROM erase keeps the program";
    ASSERT_EQ(Send(0x45, {0x10, 0x00, 0x55}), Done());
    ASSERT_EQ(Send(0x43, {2}), Done());
    EXPECT_EQ(Read(0, 1), std::vector<uint16_t>{0x3FFF});
    EXPECT_EQ(Send(0x46, {0x10, 0x00, 1}), Frame(0xE2, {0x10, 0x00, 0xFF}));
    EXPECT_EQ(Send(0x43, {3}), Refused());
}

TEST_F(SimTargetTest, CodeProtectionHidesMemoriesUntilABulkErase) {
    EnterProgramming(kProgramErase877A);
    ASSERT_EQ(Write(0, Words({0x2805})), Done());
    ASSERT_EQ(Send(0x45, {0x00, 0x00, 0x42}), Done());
    ASSERT_EQ(Write(0x2007, Words({0x1EFF})), Done());  // CP and CPD on
    EXPECT_EQ(Read(0, 1), std::vector<uint16_t>{0x0000});
    EXPECT_EQ(Send(0x46, {0x00, 0x00, 1}), Frame(0xE2, {0x00, 0x00, 0x00}));
    ASSERT_EQ(Write(1, Words({0x0000})), Done());
    EXPECT_EQ(icd_->Target()->State().program[1], 0x3FFF) << "a protected part ignores writes";
    EXPECT_EQ(Read(0x2007, 1), std::vector<uint16_t>{0x1EFF});
    ASSERT_EQ(Send(0x43, {2}), Done());
    EXPECT_EQ(Read(0x2007, 1), std::vector<uint16_t>{0x3FFF});
    EXPECT_EQ(Read(0, 1), std::vector<uint16_t>{0x3FFF});
}

TEST_F(SimTargetTest, TheFactoryCalibrationIsLostByAnErase) {
    Attach("PIC12F675");
    ASSERT_EQ(Send(0x40, {0}), Done());
    EXPECT_EQ(Read(0x3FF, 1), std::vector<uint16_t>{0x3480}) << "OSCCAL's RETLW";
    EXPECT_EQ(Read(0x2007, 1), std::vector<uint16_t>{0x11FF}) << "bandgap bits 01";
    EXPECT_EQ(Read(0x400, 1), std::vector<uint16_t>{}) << "1K words";
    ASSERT_EQ(Send(0x41, {0x17}), Done());
    ASSERT_EQ(Send(0x43, {2}), Done());
    EXPECT_EQ(Read(0x3FF, 1), std::vector<uint16_t>{0x3FFF});
    EXPECT_EQ(Read(0x2007, 1), std::vector<uint16_t>{0x31FF});
    // Restoring them by programming clears only the bits that are zero.
    ASSERT_EQ(Write(0x2007, Words({0x1FFF})), Done());
    EXPECT_EQ(Read(0x2007, 1), std::vector<uint16_t>{0x11FF});
    EXPECT_EQ(Send(0x60, {0x90, 0x00, 1}), Frame(0xE0, {0x90, 0x00, 0x80})) << "OSCCAL register";
}

TEST_F(SimTargetTest, ConfigurationWordsReadAsTheDataSheetsSay) {
    // A word holds its implemented bits; the others read as the data sheet
    // says, whatever was written, and so does the erased word.
    struct Case {
        const char* part;
        uint8_t access;  // the part's access code for programming
        uint32_t address;
        uint16_t erased, written, read;
    } cases[] = {
        // Bits 12, 5 and 4 are unimplemented and read 1.
        {"PIC16F877A", kProgramErase877A, 0x2007, 0x3FFF, 0x2F0A, 0x3F3A},
        {"PIC16F877A", kProgramErase877A, 0x2007, 0x3FFF, 0x0000, 0x1030},
        // Bits 11-9 read 0; bits 13-12 are the bandgap calibration.
        {"PIC12F675", 0x17, 0x2007, 0x31FF, 0x3FFF, 0x31FF},
        {"PIC16F676", 0x17, 0x2007, 0x31FF, 0x0E00, 0x0000},
        {"PIC16F628A", 0x1C, 0x2007, 0x21FF, 0x3F18, 0x2118},
        {"PIC16F84A", 0x18, 0x2007, 0x3FFF, 0x0000, 0x0000},
        // The second word keeps bits 10-8; the rest reads 1.
        {"PIC16F887", 0x1D, 0x2008, 0x3FFF, 0x0000, 0x38FF},
        {"PIC16F887", 0x1D, 0x2007, 0x3FFF, 0x0000, 0x0000},
        // 12-bit: MCLRE, CP and WDTE (bits 4-2); the rest reads 1.
        {"PIC10F200", 0x03, 0xFFF, 0x0FFF, 0x0000, 0x0FE3},
        {"PIC10F200", 0x03, 0xFFF, 0x0FFF, 0xFFFB, 0x0FFB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " " + std::to_string(c.written));
        Attach(c.part);
        EnterProgramming(c.access);
        ASSERT_EQ(Send(0x43, {2}), Done());
        EXPECT_EQ(Read(c.address, 1), std::vector<uint16_t>{c.erased});
        ASSERT_EQ(Write(c.address, Words({c.written})), Done());
        EXPECT_EQ(Read(c.address, 1), std::vector<uint16_t>{c.read});
    }
}

// A 12-bit part through the same commands: 12-bit words over its own map,
// the calibration at the top of program memory and its backup after the IDs.
TEST_F(SimTargetTest, ATwelveBitPartKeepsTwelveBitWordsWhereItsDataSheetPutsThem) {
    Attach("PIC10F200");
    ASSERT_EQ(Send(0x40, {0}), Done());
    EXPECT_EQ(Read(0xFE, 2), (std::vector<uint16_t>{0x0FFF, 0x0C24})) << "MOVLW of OSCCAL";
    EXPECT_EQ(Read(0x100, 5), (std::vector<uint16_t>{0x0FFF, 0x0FFF, 0x0FFF, 0x0FFF, 0x0C24}));
    EXPECT_EQ(Read(0xFFF, 1), std::vector<uint16_t>{0x0FFF});
    for (uint32_t outside : {0x105u, 0xFFEu, 0x1000u, 0x2006u, 0x2007u})
        EXPECT_EQ(Read(outside, 1), std::vector<uint16_t>{}) << std::hex << outside;
    EXPECT_EQ(Read(0xFF, 2), std::vector<uint16_t>{}) << "across the end of program memory";
    EXPECT_EQ(Send(0x46, {0x00, 0x00, 1}), Refused()) << "no data EEPROM";

    EXPECT_EQ(Write(0, Words({0x0A81})), Refused()) << "before the part's access is set";
    ASSERT_EQ(Send(0x41, {kProgramOnly877A}), Done());
    EXPECT_EQ(Read(0xFF, 1), std::vector<uint16_t>{0x0000}) << "a 14-bit part's access";
    EXPECT_EQ(Read(0x2006, 1), std::vector<uint16_t>{0x0000}) << "so no device ID is found";
    ASSERT_EQ(Send(0x41, {0x03}), Done());
    ASSERT_EQ(Send(0x43, {2}), Done());
    EXPECT_EQ(Read(0xFF, 1), std::vector<uint16_t>{0x0FFF}) << "the erase takes the calibration";
    EXPECT_EQ(Read(0x104, 1), std::vector<uint16_t>{0x0C24}) << "but not its backup";
    ASSERT_EQ(Write(0x81, Words({0xF550, 0x0030})), Done());
    ASSERT_EQ(Write(0x100, Words({1, 2, 3, 4})), Done());
    EXPECT_EQ(Read(0x80, 4), (std::vector<uint16_t>{0x0FFF, 0x0550, 0x0030, 0x0FFF}));
    EXPECT_EQ(Read(0x100, 4), (std::vector<uint16_t>{1, 2, 3, 4}));
    ASSERT_EQ(Write(0xFFF, Words({0x0FF7})), Done());  // CP on
    EXPECT_EQ(Read(0x81, 1), std::vector<uint16_t>{0x0000}) << "protected";
    EXPECT_EQ(Read(0xFFF, 1), std::vector<uint16_t>{0x0FF7});
    ASSERT_EQ(Send(0x43, {0}), Done());
    EXPECT_EQ(Read(0x81, 1), std::vector<uint16_t>{0x0FFF});
    EXPECT_EQ(Read(0x100, 1), std::vector<uint16_t>{0x0FFF});
}

TEST(SimTargetTable, EveryPartHasEachOfItsConfigurationCells) {
    for (const char* name :
         {"PIC16F877A", "PIC12F675", "PIC12F629", "PIC16F630", "PIC16F676", "PIC16F84A",
          "PIC16F628A", "PIC16F887", "PIC10F200", "PIC18F452", "PIC18F4520", "PIC18F4550",
          "PIC18F6720", "DSPIC30F2010", "DSPIC33FJ128GP7"}) {
        const simicd::TTargetInfo* info = simicd::FindTargetInfo(name);
        ASSERT_NE(info, nullptr) << name;
        // PIC18 cells are bytes, two to a configuration word.
        const size_t cells = static_cast<size_t>(info->configWords) *
                             (info->family == simicd::TTargetFamily::Pic18 ? 2 : 1);
        EXPECT_EQ(simicd::ConfigCells(info->name).size(), cells) << name;
    }
}

TEST_F(SimTargetTest, TheTargetComesFromTheEnvironment) {
    TSimIcd icd;
    {
        qeltest::ScopedEnv env("QEL_SIMICD_TARGET", "");
        ASSERT_TRUE(icd.AttachTargetFromEnvironment());
        EXPECT_STREQ(icd.Target()->Info().name, "PIC16F877A");
    }
    {
        qeltest::ScopedEnv env("QEL_SIMICD_TARGET", "pic12f675");
        ASSERT_TRUE(icd.AttachTargetFromEnvironment());
        EXPECT_STREQ(icd.Target()->Info().name, "PIC12F675");
    }
    qeltest::ScopedEnv env("QEL_SIMICD_TARGET", "PIC99X1");
    EXPECT_FALSE(icd.AttachTargetFromEnvironment());
}

TEST_F(SimTargetTest, OnlyAnExecutiveBehindAGotoAtTheVectorHaltsTheTarget) {
    EnterProgramming(kProgramErase877A);
    ASSERT_EQ(Write(0x2007, Words({0x3F7A & ~0x0800})), Done());
    ASSERT_EQ(Send(0x47, {}), Done());
    EXPECT_EQ(Send(0x52, {}), Status(true)) << "no executive: the part just runs";
    EXPECT_EQ(Send(0x53, {}), Status(true));
    EnterProgramming(kProgramErase877A);
    ASSERT_EQ(Write(0x2004, Words({0x3F00})), Done());  // no GOTO at the vector
    ASSERT_EQ(Send(0x47, {}), Done());
    EXPECT_EQ(Send(0x52, {}), Status(true));
    LoadForDebug({0x0000});
    EXPECT_EQ(Send(0x56, {}), Status(false, 0));
    ASSERT_EQ(Send(0x40, {0}), Done());
    EXPECT_EQ(Send(0x52, {}), Status(true)) << "programming voltage still on";
    ASSERT_EQ(Send(0x47, {}), Done());
    EXPECT_EQ(Send(0x52, {}), Status(false, 0));
    EnterProgramming(kProgramOnly877A);
    ASSERT_EQ(Send(0x43, {2}), Done());
    ASSERT_EQ(Write(0x2004, Words({0x2F00})), Done());
    ASSERT_EQ(Send(0x47, {}), Done());
    EXPECT_EQ(Send(0x52, {}), Status(true)) << "the DEBUG bit is not enabled";
}

TEST_F(SimTargetTest, SingleStepsExecuteTheProgram) {
    LoadForDebug({0x3042, 0x00A0, 0x2800});  // W = 0x42; 0x20 = W; GOTO 0
    EXPECT_EQ(Send(0x55, {}), Status(false, 1));
    EXPECT_EQ(Send(0x55, {}), Status(false, 2));
    EXPECT_EQ(Send(0x55, {}), Status(false, 0));
    EXPECT_EQ(Send(0x60, {0x20, 0x00, 1}), Frame(0xE0, {0x20, 0x00, 0x42}));
    EXPECT_EQ(Send(0x60, {0x02, 0x00, 1}), Frame(0xE0, {0x02, 0x00, 0x00})) << "PCL shows the PC";
    ASSERT_EQ(Send(0x61, {0x20, 0x00, 0x07}), Done());
    EXPECT_EQ(Send(0x60, {0x20, 0x00, 1}), Frame(0xE0, {0x20, 0x00, 0x07}));
    EXPECT_EQ(Send(0x60, {0xFF, 0x01, 2}), Refused()) << "past the four banks";
}

TEST_F(SimTargetTest, AHardwareBreakpointHaltsAfterItsInstructionAndReportsWhenAsked) {
    LoadForDebug({0x0AA0, 0x2800});  // 0: INCF 0x20,F; 1: GOTO 0
    // The run starts on the breakpoint's instruction: it runs, then the halt.
    EXPECT_EQ(Send(0x54, {0x00, 0x00, 0x00, 1}), Bytes{}) << "no reply of its own";
    now_ += 1;
    EXPECT_EQ(ReadAll(), Status(false, 1)) << "one past the breakpoint";
    icd_->HostWrite(Bytes{0x06}, now_);
    EXPECT_EQ(Send(0x60, {0x20, 0x00, 1}), Frame(0xE0, {0x20, 0x00, 1})) << "the INCF ran";
    // Continuing goes once round the loop.
    EXPECT_EQ(Send(0x54, {0x00, 0x00, 0x00, 1}), Bytes{});
    now_ += 1;
    EXPECT_EQ(ReadAll(), Status(false, 1));
    icd_->HostWrite(Bytes{0x06}, now_);
    EXPECT_EQ(Send(0x60, {0x20, 0x00, 1}), Frame(0xE0, {0x20, 0x00, 2}));
    // A breakpoint on a jump halts where the jump went.
    EXPECT_EQ(Send(0x54, {0x01, 0x00, 0x00, 1}), Bytes{});
    now_ += 1;
    EXPECT_EQ(ReadAll(), Status(false, 0));
    icd_->HostWrite(Bytes{0x06}, now_);
    EXPECT_EQ(Send(0x60, {0x20, 0x00, 1}), Frame(0xE0, {0x20, 0x00, 2}));
    // Without a halt report the host polls.
    EXPECT_EQ(Send(0x54, {0x00, 0x00, 0x00, 0}), Status(true));
    now_ += 5;
    EXPECT_EQ(Send(0x56, {}), Status(false, 1));
}

TEST_F(SimTargetTest, TheExecutiveKeepsWAtItsAddressWhileTheTargetIsHalted) {
    // 0: MOVLW 0x42; 1: ADDLW 1; 2: MOVWF 0x20; 3: GOTO 0
    LoadForDebug({0x3042, 0x3E01, 0x00A0, 0x2800});
    auto w = [&] { return Send(0x60, {0x70, 0x00, 1}); };
    EXPECT_EQ(Send(0x55, {}), Status(false, 1));
    EXPECT_EQ(w(), Frame(0xE0, {0x70, 0x00, 0x42})) << "W after the MOVLW";
    EXPECT_EQ(Send(0x60, {0xF0, 0x01, 1}), Frame(0xE0, {0xF0, 0x01, 0x42}))
        << "the same byte in the last bank";
    // The executive loads W from there when the target goes on.
    ASSERT_EQ(Send(0x61, {0x70, 0x00, 0x10}), Done());
    EXPECT_EQ(Send(0x55, {}), Status(false, 2));
    EXPECT_EQ(w(), Frame(0xE0, {0x70, 0x00, 0x11}));
    EXPECT_EQ(Send(0x54, {0x02, 0x00, 0x00, 1}), Bytes{});
    now_ += 1;
    EXPECT_EQ(ReadAll(), Status(false, 3));
    icd_->HostWrite(Bytes{0x06}, now_);
    EXPECT_EQ(Send(0x60, {0x20, 0x00, 1}), Frame(0xE0, {0x20, 0x00, 0x11}));
    // Round the loop to the breakpoint again: W is the program's once more.
    EXPECT_EQ(Send(0x54, {0x02, 0x00, 0x00, 1}), Bytes{});
    now_ += 1;
    EXPECT_EQ(ReadAll(), Status(false, 3));
    icd_->HostWrite(Bytes{0x06}, now_);
    EXPECT_EQ(w(), Frame(0xE0, {0x70, 0x00, 0x43}));
}

TEST_F(SimTargetTest, TheExecutiveAddressMeansNoBreakpointAndTheStopByteHalts) {
    LoadForDebug({0x0AA0, 0x2800});
    EXPECT_EQ(Send(0x54, {0x00, 0x1F, 0x00, 0}), Status(true));
    now_ += 10;
    EXPECT_EQ(Send(0x56, {}), Status(true));
    EXPECT_TRUE(icd_->TargetRunning());
    EXPECT_EQ(Send(0x60, {0x20, 0x00, 1}), Frame(0xE0, {0x20, 0x00, 0x70}))
        << "12 ms of 1000 instructions, two a round: 6000 increments";
    EXPECT_EQ(Send(0x65, {0x00, 0x00, 0x00, 2}), Refused()) << "no memory reads while running";
    icd_->HostWrite(Bytes{0x02}, now_);
    EXPECT_EQ(ReadAll(), Bytes{}) << "no report was asked for";
    EXPECT_FALSE(icd_->TargetRunning());
    const uint16_t pc = static_cast<uint16_t>(icd_->ProgramCounter());
    EXPECT_EQ(Send(0x53, {}), Status(false, pc));
    // With a report asked for, the stop byte brings the status.
    EXPECT_EQ(Send(0x54, {0x00, 0x1F, 0x00, 1}), Bytes{});
    now_ += 1;
    icd_->HostWrite(Bytes{0x02}, now_);
    EXPECT_EQ(ReadAll(), Status(false, static_cast<uint16_t>(icd_->ProgramCounter())));
}

TEST_F(SimTargetTest, ABreakpointWordTrapsAndIsSteppedOver) {
    LoadForDebug({0x0AA0, 0x0AA1, 0x2800});
    EXPECT_EQ(Send(0x65, {0x01, 0x00, 0x00, 2}), Frame(0xC4, {0x01, 0x00, 0x00, 0xA1, 0x0A}));
    ASSERT_EQ(Send(0x64, {0x01, 0x00, 0x00, 0x61, 0x00}), Done());
    EXPECT_EQ(Send(0x54, {0x00, 0x1F, 0x00, 1}), Bytes{});
    now_ += 1;
    EXPECT_EQ(ReadAll(), Status(false, 1));
    icd_->HostWrite(Bytes{0x06}, now_);
    EXPECT_EQ(Send(0x55, {}), Status(false, 2));
    EXPECT_EQ(Send(0x60, {0x20, 0x00, 2}), Frame(0xE0, {0x20, 0x00, 1, 0}));
}

TEST_F(SimTargetTest, TheTargetTalksThroughTheUserStream) {
    // A CALL of the executive (page 3) hands W over: a display byte, a push of
    // FSR, a request for input (which comes back in W), a pop.
    LoadForDebug({0x3018, 0x008A, 0x3041, 0x2700, 0x3042, 0x0084, 0x3002, 0x2700, 0x3001, 0x2700,
                  0x00A0, 0x3003, 0x2700, 0x0063});
    EXPECT_EQ(Send(0x54, {0x00, 0x1F, 0x00, 1}), Bytes{});
    now_ += 1;
    EXPECT_EQ(ReadAll(), (Bytes{0x08, 0x41, 0x08, 0x02, 0x08, 0x42, 0x08, 0x01}));
    now_ += 5;
    EXPECT_EQ(ReadAll(), Bytes{}) << "the target waits for its input";
    icd_->HostWrite(Bytes{0x08, 0x78}, now_);
    now_ += 1;
    EXPECT_EQ(ReadAll(), (Bytes{0x08, 0x03}));
    EXPECT_EQ(Send(0x56, {}), Status(true)) << "asleep";
    EXPECT_EQ(Send(0x53, {}), Status(false, 14));
    EXPECT_EQ(Send(0x60, {0x20, 0x00, 1}), Frame(0xE0, {0x20, 0x00, 0x78}));
    // Stepping over a call of the executive talks the same way.
    ASSERT_EQ(Send(0x52, {}), Status(false, 0));
    for (int i = 0; i < 3; ++i) Send(0x55, {});
    icd_->HostWrite(TSimIcd::MakeFrame(0x55, {}), now_);
    EXPECT_EQ(ReadAll(), Cat(Bytes{0x06, 0x08, 0x41}, Status(false, 4)));
}

// A stop that comes while the target waits for its input, as when it lands
// just as a run starts, halts the target on its call; the next run makes
// the call again and asks anew, and the answer goes where it belongs.
TEST_F(SimTargetTest, AnInputRequestAStopCutShortIsAskedAgainByTheNextRun) {
    // MOVLW 1, CALL the executive (page 3), MOVWF 0x20, SLEEP.
    LoadForDebug({0x3018, 0x008A, 0x3001, 0x2700, 0x00A0, 0x0063});
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(Send(0x54, {0x00, 0x1F, 0x00, 1}), Bytes{});
        now_ += 1;
        EXPECT_EQ(ReadAll(), (Bytes{0x08, 0x01})) << "the request";
        if (run == 2) break;
        icd_->HostWrite(Bytes{0x02}, now_);
        EXPECT_EQ(ReadAll(), Status(false, 3)) << "halted on the call";
        EXPECT_EQ(Send(0x60, {0x70, 0x00, 1}), Frame(0xE0, {0x70, 0x00, 1})) << "W kept";
    }
    icd_->HostWrite(Bytes{0x08, 0x78}, now_);
    now_ += 1;
    EXPECT_EQ(Send(0x56, {}), Status(true)) << "asleep";
    EXPECT_EQ(Send(0x53, {}), Status(false, 6));
    EXPECT_EQ(Send(0x60, {0x20, 0x00, 1}), Frame(0xE0, {0x20, 0x00, 0x78}));
}

TEST_F(SimTargetTest, TheStackAndTheDebuggersMemoriesAreReadWhileHalted) {
    LoadForDebug({0x2003, 0x0000, 0x0000, 0x2803});  // CALL 3; 3: GOTO 3
    EXPECT_EQ(Send(0x54, {0x03, 0x00, 0x00, 1}), Bytes{});
    now_ += 1;
    EXPECT_EQ(ReadAll(), Status(false, 3));
    icd_->HostWrite(Bytes{0x06}, now_);
    EXPECT_EQ(Send(0x67, {0x00, 0x00, 4}), Frame(0xE6, {0x00, 0x00, 4, 0x01, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Send(0x67, {0x0E, 0x00, 4}), Refused()) << "eight levels";
    ASSERT_EQ(Send(0x63, {0x10, 0x00, 0x5A}), Done());
    EXPECT_EQ(Send(0x62, {0x10, 0x00, 1}), Frame(0xE2, {0x10, 0x00, 0x5A}));
    EXPECT_EQ(Send(0x62, {0xFF, 0x00, 2}), Refused());
    // 32 x 20 (hardware revision 0x25) / 4 MHz.
    EXPECT_EQ(Send(0x66, {}), Frame(0x97, {160, 0}));
}

TEST_F(SimTargetTest, TheMeasuredClockFollowsTheOsccalRegister) {
    Attach("PIC12F675");
    struct Case {
        uint8_t osccal;
        uint16_t count;  // 32 x 20 / MHz, the clock 4 MHz x (1 + (OSCCAL - 0x80) / 512)
    };
    for (const Case c : {Case{0x80, 160}, Case{0xFC, 129}, Case{0x00, 213}}) {
        ASSERT_EQ(Send(0x61, {0x90, 0x00, c.osccal}), Done());
        EXPECT_EQ(Send(0x66, {}), Frame(0x97, {static_cast<uint8_t>(c.count), 0})) << int(c.osccal);
    }
}

TEST_F(SimTargetTest, AReleasedResetRunsThePartUntilItIsHeldAgain) {
    EnterProgramming(kProgramErase877A);
    ASSERT_EQ(Write(0, Words({0x0AA0, 0x2800})), Done());
    ASSERT_EQ(Send(0x47, {}), Done());
    EXPECT_EQ(Send(0x50, {}), Status(false, 0));
    EXPECT_EQ(Send(0x51, {}), Status(true));
    now_ += 2;
    EXPECT_EQ(Send(0x50, {}), Status(false, 0));
    EXPECT_EQ(Send(0x60, {0x20, 0x00, 1}), Frame(0xE0, {0x20, 0x00, 0xDC}))
        << "3 ms of 1000 instructions, two a round: 1500 increments";
    EXPECT_EQ(Send(0x53, {}), Status(false, 0));

    // Released with the supply on MCLR, the part leaves programming mode and runs.
    EnterProgramming(kProgramErase877A);
    EXPECT_EQ(Send(0x51, {}), Status(true));
    EXPECT_EQ(Send(0x44, {0x00, 0x00, 0x00, 2}), Refused()) << "no longer programming";
}

TEST_F(SimTargetTest, AnAssembledProgramIsDownloadedVerifiedAndRunToItsEnd) {
    std::vector<uint16_t> words;
    {
        std::ifstream in(std::string(QEL_TEST_FIXTURES) + "/simicd/exec14.hex");
        std::string line;
        words.assign(0x810, 0x3FFF);
        while (std::getline(in, line)) {
            if (line.size() < 11 || line.substr(7, 2) != "00") continue;
            auto byte = [&](size_t at) { return std::stoi(line.substr(at, 2), nullptr, 16); };
            const int count = byte(1), address = byte(3) << 8 | byte(5);
            for (int i = 0; i + 1 < count; i += 2)
                words.at((address + i) / 2) =
                    static_cast<uint16_t>(byte(9 + 2 * i) | byte(11 + 2 * i) << 8);
        }
    }
    EnterProgramming(kProgramOnly877A);
    ASSERT_EQ(Send(0x43, {2}), Done());
    for (uint32_t a = 0; a < words.size(); a += 16) {
        Bytes data;
        for (uint32_t i = a; i < a + 16; ++i) {
            data.push_back(static_cast<uint8_t>(words[i]));
            data.push_back(static_cast<uint8_t>(words[i] >> 8));
        }
        ASSERT_EQ(Write(a, data), Done()) << a;
    }
    for (uint32_t a = 0; a < words.size(); a += 16) {
        const std::vector<uint16_t> back = Read(a, 16);
        ASSERT_EQ(back, std::vector<uint16_t>(words.begin() + a, words.begin() + a + 16)) << a;
    }
    ASSERT_EQ(Write(0x1F00, Words({0x0008})), Done());
    ASSERT_EQ(Write(0x2004, Words({0x2F00})), Done());
    ASSERT_EQ(Write(0x2007, Words({0x3F7A & ~0x0800})), Done());
    ASSERT_EQ(Send(0x47, {}), Done());
    ASSERT_EQ(Send(0x52, {}), Status(false, 0));
    EXPECT_EQ(Send(0x54, {0x00, 0x1F, 0x00, 0}), Status(true));
    now_ += 2;
    EXPECT_EQ(Send(0x53, {}), Status(false, 0x3C)) << "asleep after the SLEEP at 0x3B";
    EXPECT_EQ(Send(0x60, {0x20, 0x00, 12}),
              Frame(0xE0, {0x20, 0x00, 0x33, 0x10, 0x21, 0x7F, 0x08, 0x05, 0x00, 0xFF, 0x4C, 0x05,
                           0x5A, 0x80}));
    EXPECT_EQ(Send(0x60, {0xA0, 0x00, 4}), Frame(0xE0, {0xA0, 0x00, 4, 3, 2, 1}));
}

}  // namespace
