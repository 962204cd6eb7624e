// The simulated ICD's target chip, spoken to byte by byte through the
// command frames: the programming rules of the flash, protection and the
// factory calibration, and the debug executive's control of real code.
#include "standins/simicd/simtarget.h"

#include <gtest/gtest.h>

#include "standins/simicd/simicd.h"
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
    Bytes ReadAll() {
        Bytes out;
        while (icd_->HostAvailable(now_) > 0) out.push_back(icd_->HostRead(now_));
        return out;
    }
    // Sends one command and returns the ICD's answer after its ACK: 0x07,
    // or the reply frame (acknowledged here), or nothing.
    Bytes Send(uint8_t code, const Bytes& payload) {
        icd_->HostWrite(TSimIcd::MakeFrame(code, payload), now_);
        Bytes got = ReadAll();
        EXPECT_FALSE(got.empty()) << icd_->TranscriptText();
        if (got.empty() || got[0] != 0x06) return got;
        got.erase(got.begin());
        if (got.size() > 1) icd_->HostWrite(Bytes{0x06}, now_);
        now_ += 1;
        return got;
    }
    Bytes Frame(uint8_t code, const Bytes& payload) { return TSimIcd::MakeFrame(code, payload); }
    Bytes Done() { return {0x07}; }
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
    EXPECT_EQ(Read(0x2007, 1), std::vector<uint16_t>{0x1FFF}) << "bandgap bits 01";
    EXPECT_EQ(Read(0x400, 1), std::vector<uint16_t>{}) << "1K words";
    ASSERT_EQ(Send(0x41, {0x17}), Done());
    ASSERT_EQ(Send(0x43, {2}), Done());
    EXPECT_EQ(Read(0x3FF, 1), std::vector<uint16_t>{0x3FFF});
    EXPECT_EQ(Read(0x2007, 1), std::vector<uint16_t>{0x3FFF});
    // Restoring them by programming clears only the bits that are zero.
    ASSERT_EQ(Write(0x2007, Words({0x1FFF})), Done());
    EXPECT_EQ(Read(0x2007, 1), std::vector<uint16_t>{0x1FFF});
    EXPECT_EQ(Send(0x60, {0x90, 0x00, 1}), Frame(0xE0, {0x90, 0x00, 0x80})) << "OSCCAL register";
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

}  // namespace
