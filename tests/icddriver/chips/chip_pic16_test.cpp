#include "icddriver/chips/chip_pic16.h"

#include <gtest/gtest.h>

#include "icddriver/chips/verifyresults.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/debuglog.h"
#include "icddriver/link/icdexceptions.h"
#include "platform/clock.h"
#include "standins/simicd/simicdport.h"
#include "tests/common/dbfixture.h"

using icdchips::TFPIC16;
using pc_chipr::TDeviceFamily;

namespace {

using Bytes = std::vector<uint8_t>;

pc_chipr::TDeviceRecord Part(const char* name, TDeviceFamily family, uint32_t words,
                             uint32_t eeprom, uint8_t algorithm = 11) {
    auto rec = qeltest::TDbFixture::Device(name, family);
    rec.SetProgramSize(words);
    rec.SetDataEeBytes(eeprom);
    rec.SetProgrammingAlgorithm(algorithm);
    rec.SetConfigLocation(family == TDeviceFamily::Pic12Bit ? 0x3FF : 0x2007);
    return rec;
}

hexfile::memdata Rec(uint32_t address, Bytes data) {
    hexfile::memdata m;
    m.Address = address;
    m.Data = std::move(data);
    return m;
}

}  // namespace

TEST(TFPIC16, HexRecordsAreFiledByRegion) {
    TFPIC16 chip;
    chip.SetDeviceRecord(Part("PIC16F877A", TDeviceFamily::Pic14Bit, 8192, 128));
    EXPECT_TRUE(chip.AddHexRecord(Rec(0x0000, {0x10, 0x28}), nullptr));
    EXPECT_TRUE(chip.AddHexRecord(Rec(0x400E, {0x72, 0x3F}), nullptr));
    EXPECT_TRUE(chip.AddHexRecord(Rec(0x4200, {0x11, 0x00, 0x22, 0x00}), nullptr));
    // 128 EEPROM bytes end at 0x4200 + 256: a record there is outside the part.
    EXPECT_TRUE(chip.AddHexRecord(Rec(0x4300, {0x33, 0x00}), nullptr));
    EXPECT_TRUE(chip.AddHexRecord(Rec(0x42FE, {0x44, 0x00}), nullptr));
    auto other = Rec(0x10, {1, 2});
    other.Kind = 2;
    EXPECT_FALSE(chip.AddHexRecord(other, nullptr)) << "only data records";

    ASSERT_EQ(chip.ProgramImage.size(), 1u);
    ASSERT_EQ(chip.ConfigRecords.size(), 1u);
    ASSERT_EQ(chip.EepromImage.size(), 2u);
    EXPECT_EQ(chip.EepromImage[0].Address, 0);
    EXPECT_EQ(chip.EepromImage[0].Data, (Bytes{0x11, 0x22}));
    EXPECT_EQ(chip.EepromImage[1].Address, 0x7F) << "the last EEPROM byte";
}

TEST(TFPIC16, TwelveBitConfigurationMovesToTheRecordsLocation) {
    TFPIC16 chip;
    chip.SetDeviceRecord(Part("PIC12F508", TDeviceFamily::Pic12Bit, 512, 0, 34));
    chip.AddHexRecord(Rec(0x1FFE, {0xEA, 0x0F}), nullptr);
    chip.AddHexRecord(Rec(0x0000, {0x01, 0x02}), nullptr);
    chip.AddHexRecord(Rec(0x1000, {0x01, 0x02}), nullptr);
    ASSERT_EQ(chip.ConfigRecords.size(), 1u);
    EXPECT_EQ(chip.ConfigRecords[0].Address, 0x7FE);
    EXPECT_EQ(chip.ProgramImage.size(), 1u);
}

TEST(TFPIC16, AddressesAndAccessCodes) {
    TFPIC16 chip;
    EXPECT_EQ(chip.DeviceToHexAddress(0x2007), 0x400Eu);
    EXPECT_EQ(chip.DeviceToHexAddress(0x4200), 0x4200u);
    EXPECT_EQ(chip.HexToDeviceAddress(0x400E), 0x2007u);
    struct {
        uint8_t algorithm, mode;
        int index;
    } cases[] = {{8, 1, 6},  {8, 0, 5},   {11, 1, 19}, {11, 0, 18},
                 {7, 1, 10}, {10, 0, 17}, {35, 0, 47}, {3, 1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(TFPIC16::AccessIndex(c.algorithm, c.mode), c.index)
            << "algorithm " << int(c.algorithm) << " mode " << int(c.mode);
}

TEST(TFPIC16, BlankImagesHoldErasedWords) {
    TFPIC16 chip;
    chip.SetDeviceRecord(Part("PIC12F675", TDeviceFamily::Pic14Bit, 1024, 128, 7));
    chip.ConfigBlock = Rec(0x400E, {0xC4, 0x3F});
    chip.BlankImage();
    EXPECT_EQ(chip.FileName, "Blank");
    uint32_t programBytes = 0;
    for (const auto& b : chip.ProgramImage) {
        programBytes += static_cast<uint32_t>(b.Data.size());
        EXPECT_EQ(b.Data[0], 0xFF);
        EXPECT_EQ(b.Data[1], 0x3F);
    }
    EXPECT_EQ(programBytes, 2048u);
    EXPECT_EQ(chip.EepromImageSize(), 128u);
    EXPECT_TRUE(chip.ConfigBlock.Data.empty());

    chip.BlankEepromImage();
    EXPECT_EQ(chip.FileName, "Blank EEPROM");
    EXPECT_TRUE(chip.ProgramImage.empty());
    EXPECT_EQ(chip.EepromImageSize(), 128u);

    TFPIC16 twelve;
    twelve.SetDeviceRecord(Part("PIC12F508", TDeviceFamily::Pic12Bit, 512, 0, 34));
    twelve.BlankProgramImage();
    EXPECT_EQ(twelve.FileName, "Blank Program");
    EXPECT_EQ(twelve.ProgramImage.front().Data[1], 0x0F);
}

TEST(TFPIC16, ChecksumAddsProgramWordsAndConfiguration) {
    TFPIC16 chip;
    chip.ProgramImage = {{0, {0x01, 0x00, 0x02, 0x00}}, {8, {0xFF, 0xFF, 0x05}}};
    chip.ConfigBlock = Rec(0x2007, {0x10, 0x00});
    // 1 + 2 + 0xFFFF (the odd byte ignored) + 0x10, in 16 bits.
    EXPECT_EQ(chip.Checksum(), 0x0012);
}

TEST(TFPIC16, ComparisonRulesOfTheVerificationResults) {
    auto& results = icdchips::VerificationResults();
    results.Clear();
    TFPIC16 chip;
    chip.SetDeviceRecord(Part("PIC16F877A", TDeviceFamily::Pic14Bit, 8192, 256));
    chip.CompareBlock(Rec(0x10, {0x01, 0x28, 0x02, 0x28}), Rec(0x10, {0x01, 0x28, 0x00, 0x28}), 1);
    chip.CompareBlock(Rec(0x04, {1, 2, 3}), Rec(0x04, {1, 9, 3}), 0);
    chip.CompareBlock(Rec(0x2007, {0x72, 0x3F}), Rec(0x2007, {0x72, 0x3F}), 2);
    const auto& words = results.Problems(icdchips::pkProgramWord);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].Address, 0x11u) << "word address";
    EXPECT_EQ(words[0].Expected, 0x2802u);
    EXPECT_EQ(words[0].Actual, 0x2800u);
    ASSERT_EQ(results.Problems(icdchips::pkEepromByte).size(), 1u);
    EXPECT_EQ(results.Problems(icdchips::pkEepromByte)[0].Address, 5u);
    ASSERT_EQ(results.Problems(icdchips::pkConfigByte).size(), 2u) << "every config byte";
    EXPECT_EQ(results.Problems(icdchips::pkConfigByte)[1].Address, 0x2007u)
        << "the high byte under its word's address";
    results.Clear();
}

TEST(TFPIC16, DebugBitAndEepromHexForm) {
    TFPIC16 chip;
    chip.SetDeviceRecord(Part("PIC16F877A", TDeviceFamily::Pic14Bit, 8192, 256));
    EXPECT_FALSE(chip.DebugBitEnabled()) << "no configuration";
    chip.ConfigBlock = Rec(0x400E, {0x72, 0x37});  // bit 11 clear
    EXPECT_TRUE(chip.DebugBitEnabled());
    chip.ConfigBlock.Data[1] = 0x3F;
    EXPECT_FALSE(chip.DebugBitEnabled());

    TFPIC16 f916;
    f916.SetDeviceRecord(Part("PIC16F916", TDeviceFamily::Pic14Bit, 8192, 256, 29));
    f916.ConfigBlock = Rec(0x400E, {0xFF, 0x2F});  // bit 12 clear, bit 11 set
    EXPECT_TRUE(f916.DebugBitEnabled());

    hexfile::memdata hex;
    chip.EepromBlockToHex(Rec(0x10, {0xAB, 0xCD}), hex);
    EXPECT_EQ(hex.Address, 0x4220u);
    EXPECT_EQ(hex.Data, (Bytes{0xAB, 0x00, 0xCD, 0x00}));
}

TEST(TFPIC16, BreakpointLimitFollowsTheBreakMode) {
    TFPIC16 chip;
    EXPECT_EQ(chip.MaxBreakpoints(), 1);
    chip.BreakMode = 1;
    EXPECT_EQ(chip.MaxBreakpoints(), -1);
    chip.BreakMode = 2;
    EXPECT_EQ(chip.MaxBreakpoints(), 0);
    uint16_t value = 0;
    double f = 0;
    EXPECT_THROW(chip.Calibrate(value, f), icdexceptions::EICDException) << "no OSCCAL register";
}

// Before writing, the part's configuration word decides whether a code
// protected part is bulk erased, whatever the erase mode: its protected
// memory could not be written otherwise.
TEST(TFPIC16, CodeProtectedPartsAreErasedBeforeProgramming) {
    platform::TVirtualClock clock;
    platform::TScopedClock scoped{clock};
    struct Case {
        const char* part;
        uint16_t configWord;  // as the part holds it
        uint8_t eraseMode;
        bool erase;
        bool erased;
    };
    const Case cases[] = {
        {"PIC16F877A", 0x3FFF, 1, true, false},
        {"PIC16F877A", 0x0FFF, 1, true, true},   // CP1:CP0 clear: protected
        {"PIC16F877A", 0x0FFF, 1, false, true},  // erased even unasked
        {"PIC16F877A", 0x0FFF, 2, false, true},
        {"PIC16F877A", 0x1FFF, 1, true, false},  // one CP bit is no protection
        {"PIC16F877A", 0x2FFF, 1, true, false},
        {"PIC16F877A", 0x3FCF, 1, true, false},  // bits 5:4 are not looked at
        {"PIC16F877A", 0x3FFF, 0, true, true},   // mode 0 erases when asked
        {"PIC16F877A", 0x3FFF, 0, false, false},
        {"PIC16F877A", 0x3FFF, 2, true, false},
        {"PIC12F508", 0x0FFF, 1, true, false},
        {"PIC12F508", 0x0FF7, 1, true, true},  // bit 3 clear: protected
        {"PIC12F508", 0x0FF7, 1, false, true},
    };
    for (const Case& c : cases) {
        const bool twelve = std::string(c.part) == "PIC12F508";
        auto icd = std::make_shared<simicd::TSimIcd>();
        comdeviceu::SetIcdPort(std::make_unique<simicd::TSimIcdPort>(icd));
        // The configuration word at its location, low byte first.
        const uint32_t at = twelve ? 0x3FF : 0x2007;
        icd->TargetRom()[at] = static_cast<uint8_t>(c.configWord);
        icd->TargetRom()[at + 1] = static_cast<uint8_t>(c.configWord >> 8);
        TFPIC16 chip;
        chip.SetDeviceRecord(twelve ? Part(c.part, TDeviceFamily::Pic12Bit, 512, 0, 34)
                                    : Part(c.part, TDeviceFamily::Pic14Bit, 8192, 256));
        chip.EraseMode = c.eraseMode;
        chip.EraseBeforeProgram(c.erase);
        EXPECT_EQ(icd->Erases(), c.erased ? (Bytes{2, 0, 1}) : Bytes{})
            << c.part << " config " << std::hex << c.configWord << " erase mode "
            << int(c.eraseMode) << (c.erase ? ", erase asked" : "");
        comdeviceu::FreeIcdPort();
        debuglog::DebugLog().Finish();
    }
}
