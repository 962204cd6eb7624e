// The dsPIC chip model against the simulated ICD with plain target
// memories: 3 bytes in 4 hex-address units, the configuration at 0xF80000,
// the bulk erase, the blank image and the patched copies of program blocks
// that breakpoints leave.
#include "icddriver/chips/chip_dspic.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "icddriver/chips/verifyresults.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/icdexceptions.h"
#include "platform/clock.h"
#include "standins/simicd/simicdport.h"
#include "tests/icddriver/chips/simframes.h"
#include "tests/support/tempdir.h"

using icdchips::Tfdspic;

namespace {

using Bytes = std::vector<uint8_t>;

hexfile::memdata DspicRec(uint32_t address, Bytes data) {
    hexfile::memdata m;
    m.Address = address;
    m.Data = std::move(data);
    return m;
}

// A minimal Intel HEX writer of the test's own: data records (16 bytes at
// most) under extended linear address records.
void WriteHex(const std::string& path, const std::vector<hexfile::memdata>& blocks) {
    std::ofstream out(path, std::ios::binary);
    auto record = [&](uint8_t type, uint16_t address, const Bytes& data) {
        uint8_t sum = static_cast<uint8_t>(data.size() + (address >> 8) + address + type);
        char buf[16];
        std::snprintf(buf, sizeof buf, ":%02X%04X%02X", unsigned(data.size()), address, type);
        out << buf;
        for (uint8_t b : data) {
            std::snprintf(buf, sizeof buf, "%02X", b);
            out << buf;
            sum = static_cast<uint8_t>(sum + b);
        }
        std::snprintf(buf, sizeof buf, "%02X\r\n", uint8_t(-sum));
        out << buf;
    };
    for (const auto& b : blocks) {
        for (size_t at = 0; at < b.Data.size(); at += 16) {
            const uint32_t a = b.Address + static_cast<uint32_t>(at);
            record(4, 0, {uint8_t(a >> 24), uint8_t(a >> 16)});
            const size_t n = std::min<size_t>(16, b.Data.size() - at);
            record(0, static_cast<uint16_t>(a),
                   Bytes(b.Data.begin() + long(at), b.Data.begin() + long(at + n)));
        }
    }
    record(1, 0, {});
}

// Words as the hex file holds them: three data bytes and a zero.
Bytes HexWords(const Bytes& packed) {
    Bytes out;
    for (size_t i = 0; i < packed.size(); ++i) {
        out.push_back(packed[i]);
        if (i % 3 == 2) out.push_back(0);
    }
    return out;
}

class DsPic : public ::testing::Test {
 protected:
    void SetUp() override {
        pc_dirs::ResetForTest(std::string(QEL_TEST_BASE) + "/ide/qel");
        pc_chipr::SetDeviceDb(pc_dirs::DeviceDbPath(false));
        icdchips::VerificationResults().Clear();
        icd_ = std::make_shared<simicd::TSimIcd>();
        icd_->SetMaxPacketSize(64);
        comdeviceu::SetIcdPort(std::make_unique<simicd::TSimIcdPort>(icd_));
        pc_chipr::TDeviceRecord rec;
        ASSERT_TRUE(pc_chipr::FindDevice("DSPIC30F2010", rec));
        chip_.SetDeviceRecord(rec);
        chip_.DsPicAddressing = true;  // as the factory sets it for "DSPIC" parts
    }
    void TearDown() override {
        comdeviceu::FreeIcdPort();
        icdchips::VerificationResults().Clear();
        pc_dirs::ResetForTest("");
    }
    Bytes Rom(uint32_t address, size_t n) {
        Bytes out;
        for (size_t i = 0; i < n; ++i)
            out.push_back(icd_->TargetRomByte(address + static_cast<uint32_t>(i)));
        return out;
    }
    std::vector<Bytes> Sent(uint8_t code) { return qeltest::SentFrames(*icd_, code); }

    platform::TVirtualClock clock_;
    platform::TScopedClock scoped_{clock_};
    std::shared_ptr<simicd::TSimIcd> icd_;
    Tfdspic chip_;
};

}  // namespace

TEST_F(DsPic, AddressesConvertByRegion) {
    const struct {
        uint32_t device, hex;
    } cases[] = {{0x17FFF, 0x2FFFE},
                 {0x18000, 0x18000},
                 {0xF7FFFF, 0xF7FFFF},
                 {0xF80000, 0x1F00000},
                 {0, 0}};
    for (const auto& c : cases) EXPECT_EQ(chip_.DeviceToHexAddress(c.device), c.hex) << c.device;
    EXPECT_EQ(chip_.HexToDeviceAddress(0x1F00000), 0xF80000u);

    const struct {
        uint32_t address;
        bool config;
    } records[] = {{0x1EFFFFF, false}, {0x1F00000, true}, {0x1F0001B, true}, {0x1F0001C, false}};
    for (const auto& r : records) {
        chip_.ClearImage();
        EXPECT_TRUE(chip_.AddHexRecord(DspicRec(r.address, {1, 2, 3}), nullptr));
        EXPECT_EQ(chip_.ConfigRecords.size(), r.config ? 1u : 0u) << std::hex << r.address;
        EXPECT_EQ(chip_.ProgramImage.size(), r.config ? 0u : 1u) << std::hex << r.address;
    }
    auto other = DspicRec(0, {1});
    other.Kind = 4;
    EXPECT_FALSE(chip_.AddHexRecord(other, nullptr));
}

TEST_F(DsPic, ConfigurationRecordsLandThreeBytesAWord) {
    // A record in hex-file form: the zero byte of each word is dropped.
    chip_.DsPicAddressing = false;
    chip_.ConfigRecords = {{0x1F00004, {0x3F, 0xC3, 0x00, 0x00}}};
    chip_.CheckConfigBits();
    EXPECT_EQ(chip_.ConfigBlock.Address, 0x1F00000u);
    ASSERT_EQ(chip_.ConfigBlock.Data.size(), 21u);
    EXPECT_EQ(Bytes(chip_.ConfigBlock.Data.begin() + 3, chip_.ConfigBlock.Data.begin() + 6),
              (Bytes{0x3F, 0xC3, 0x00}));
    EXPECT_EQ(chip_.ConfigBlock.Data[2], 0xFF) << "the part's own value";

    // As the loaders deliver it: two words, three bytes each, all kept.
    chip_.DsPicAddressing = true;
    chip_.ConfigRecords = {{0x1F00008, {1, 2, 3, 4, 5, 6}}};
    chip_.CheckConfigBits();
    EXPECT_EQ(Bytes(chip_.ConfigBlock.Data.begin() + 6, chip_.ConfigBlock.Data.begin() + 12),
              (Bytes{1, 2, 3, 4, 5, 6}));

    chip_.ConfigRecords = {{0x1F00018, {1, 2, 3, 4, 5, 6}}};
    EXPECT_THROW(chip_.CheckConfigBits(), icdexceptions::EICDZUVInvalidCheckSum)
        << "past the seventh word";
    chip_.ConfigRecords = {{0x1EFFFFC, {1, 2, 3}}};
    EXPECT_THROW(chip_.CheckConfigBits(), icdexceptions::EICDZUVInvalidCheckSum) << "before it";
}

TEST_F(DsPic, ImageIsProgrammedWithABulkEraseAndVerified) {
    Bytes program, config;
    for (uint8_t i = 0; i < 8; ++i) program.insert(program.end(), {i, uint8_t(0x10 + i), 0x04});
    for (uint8_t i = 0; i < 7; ++i) config.insert(config.end(), {uint8_t(0xC0 + i), 0x3F, 0x00});
    qeltest::TempDir dir;
    const std::string file = (dir / "f2010.hex").string();
    WriteHex(file, {DspicRec(0, HexWords(program)), DspicRec(0x1F00000, HexWords(config))});

    std::string comment, error;
    chip_.LoadHexFile(file, comment, error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(chip_.ConfigBlock.Data, config) << "every word of one record";
    chip_.ProgramAll(nullptr, false, false, true);
    chip_.WriteConfiguration();

    EXPECT_EQ(icd_->Erases(), Bytes{2}) << "bulk erase only";
    EXPECT_EQ(icd_->AccessCode(), 0x40);
    EXPECT_EQ(Rom(0, program.size()), program) << "three bytes a word from address 0";
    EXPECT_EQ(Rom(0xF80000, 21), config);
    const auto writes = Sent(0x42);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(Bytes(writes[1].begin(), writes[1].begin() + 3), (Bytes{0x00, 0x00, 0xF8}));
    EXPECT_FALSE(icdchips::VerificationResults().HasProgramProblems());
    EXPECT_TRUE(icdchips::VerificationResults().Problems(icdchips::pkConfigByte).empty());

    icd_->TargetRom()[4] = 0x00;
    chip_.VerifyAll(nullptr, false, true, true);
    EXPECT_EQ(icdchips::VerificationResults().Problems(icdchips::pkProgramByte).size(), 1u);
}

TEST_F(DsPic, OnlyADownloadOfEveryRegionErases) {
    const struct {
        uint8_t flags, eraseMode;
        bool erase, bulk;
    } cases[] = {
        {7, 0, true, true}, {1, 0, true, false}, {7, 1, true, false}, {7, 0, false, false}};
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        chip_.Flags = c.flags;
        chip_.EraseMode = c.eraseMode;
        chip_.ProgramImage = {{0, {1, 2, 3}}};
        chip_.EepromImage = {{0, {1}}};
        chip_.EraseBeforeProgram(c.erase);
        chip_.EraseProgram(0, c.erase);
        chip_.EraseEeprom(0, c.erase);
        EXPECT_EQ(icd_->Erases(), c.bulk ? Bytes{2} : Bytes{})
            << "flags " << int(c.flags) << " mode " << int(c.eraseMode) << " erase " << c.erase;
    }
    TearDown();
    SetUp();
    chip_.ProgramMode = 1;
    chip_.EnterProgrammingMode();
    EXPECT_EQ(icd_->AccessCode(), -1) << "no access code in program mode 1";
}

TEST_F(DsPic, BlankImageHoldsWholeErasedWords) {
    chip_.Flags = icdchips::mfEeprom;  // not consulted
    chip_.ConfigBlock = DspicRec(0xF80000, Bytes(21, 0));
    chip_.BlankImage();
    EXPECT_EQ(chip_.FileName, "Blank");
    EXPECT_EQ(chip_.ProgramImageSize(), 4096u * 3) << "4096 words of three bytes";
    EXPECT_EQ(chip_.ProgramImage.back().Address, 16384 - 16);
    EXPECT_EQ(chip_.EepromImageSize(), 1024u);
    EXPECT_TRUE(chip_.ConfigBlock.Data.empty());

    chip_.Flags = icdchips::mfProgram;
    chip_.BlankProgramImage();
    EXPECT_EQ(chip_.FileName, "Blank Program");
    chip_.VerifyAll(nullptr, false, true, true);
    EXPECT_FALSE(icdchips::VerificationResults().HasProgramProblems());
    const auto reads = Sent(0x44);
    ASSERT_EQ(reads.size(), 1024u);
    EXPECT_EQ(reads.back(), (Bytes{0xF8, 0x1F, 0x00, 12})) << "the last four words end at 0x2000";

    chip_.BlankEepromImage();
    EXPECT_EQ(chip_.FileName, "Blank EEPROM");
    EXPECT_EQ(chip_.ProgramImageSize(), 0u);
}

TEST_F(DsPic, DebugBitComparisonsAndEepromHexForm) {
    // BKBUG, bit 15 of FICD (the seventh word): bit 7 of byte 19.
    chip_.ConfigBlock = DspicRec(0xF80000, Bytes(21, 0xFF));
    EXPECT_FALSE(chip_.DebugBitEnabled());
    chip_.ConfigBlock.Data[19] = 0x7F;
    EXPECT_TRUE(chip_.DebugBitEnabled());
    chip_.Flags = icdchips::mfProgram;
    chip_.DisableDebugBit();
    EXPECT_EQ(chip_.ConfigBlock.Data[19], 0xFF) << "whatever the flags";

    auto& results = icdchips::VerificationResults();
    chip_.CompareBlock(DspicRec(0x10, {1, 2, 3}), DspicRec(0x10, {1, 9, 3}), 1);
    chip_.CompareBlock(DspicRec(0xF80000, {1, 2, 3, 4, 5, 6}),
                       DspicRec(0xF80000, {1, 2, 3, 4, 5, 6}), 2);
    ASSERT_EQ(results.Problems(icdchips::pkProgramByte).size(), 1u);
    EXPECT_EQ(results.Problems(icdchips::pkProgramByte)[0].Address, 0x10u)
        << "under its word's address";
    std::vector<uint32_t> configAddresses;
    for (const auto& p : results.Problems(icdchips::pkConfigByte))
        configAddresses.push_back(p.Address);
    EXPECT_EQ(configAddresses,
              (std::vector<uint32_t>{0xF80000, 0xF80000, 0xF80000, 0xF80002, 0xF80002, 0xF80002}))
        << "each byte under its word's address";
    // Data EEPROM read as program space: the upper byte of a 16-bit word
    // holds nothing and is not compared.
    chip_.CompareBlock(DspicRec(0x7FFC00, {1, 2, 0xAB, 4, 5, 0xFF}),
                       DspicRec(0x7FFC00, {1, 2, 0, 4, 9, 0}), 1);
    ASSERT_EQ(results.Problems(icdchips::pkEepromByte).size(), 1u);
    EXPECT_EQ(results.Problems(icdchips::pkEepromByte)[0].Address, 0x7FFC02u);
    EXPECT_EQ(results.Problems(icdchips::pkProgramByte).size(), 1u) << "no program memory more";

    hexfile::memdata hex;
    chip_.EepromBlockToHex(DspicRec(0x20, {5}), hex);
    EXPECT_EQ(hex.Address, 0xF00020u);
}

TEST_F(DsPic, BreakpointsPatchTheBlockAndKeepItsCopy) {
    // Two downloaded blocks of four words at device addresses 0 and 8.
    chip_.ProgramImage = {{0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
                          {8, {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}}};
    chip_.ImageInDeviceForm = true;
    chip_.BreakMode = 1;

    ASSERT_TRUE(chip_.AddBreakpoint(0x0A));
    auto writes = Sent(0x64);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0],
              (Bytes{0x08, 0x00, 0x00, 20, 21, 22, 0xE0, 0x00, 25, 26, 27, 28, 29, 30, 31}))
        << "the second word of the block at 8";
    EXPECT_EQ(chip_.Breakpoints.Find(0x0A)->SavedBytes, (Bytes{23, 24}));
    EXPECT_EQ(Sent(0x65).size(), 1u) << "read back";

    ASSERT_TRUE(chip_.AddBreakpoint(0x0C));
    writes = Sent(0x64);
    EXPECT_EQ(writes.back(),
              (Bytes{0x08, 0x00, 0x00, 20, 21, 22, 0xE0, 0x00, 25, 0xE0, 0x00, 28, 29, 30, 31}))
        << "built on the patched copy";

    ASSERT_TRUE(chip_.RemoveBreakpoint(0x0A));
    writes = Sent(0x64);
    EXPECT_EQ(writes.back(),
              (Bytes{0x08, 0x00, 0x00, 20, 21, 22, 23, 24, 25, 0xE0, 0x00, 28, 29, 30, 31}));
    EXPECT_FALSE(chip_.RemoveBreakpoint(0x0A));

    const size_t before = Sent(0x64).size();
    EXPECT_FALSE(chip_.AddBreakpoint(0x100)) << "outside the downloaded program";
    EXPECT_EQ(Sent(0x64).size(), before);
}

TEST_F(DsPic, SwitchingTheBreakModeUsesTheDsPicBreakpointWord) {
    chip_.ProgramImage = {{0, {0, 1, 2, 3, 4, 5}}};
    chip_.ImageInDeviceForm = true;
    ASSERT_TRUE(chip_.AddBreakpoint(0x02));
    EXPECT_TRUE(Sent(0x64).empty());
    chip_.SetBreakMode(1);
    ASSERT_EQ(Sent(0x64).size(), 1u);
    EXPECT_EQ(Sent(0x64)[0], (Bytes{0, 0, 0, 0, 1, 2, 0xE0, 0x00, 5}));
    EXPECT_EQ(Sent(0x52).size(), 1u);
    chip_.SetBreakMode(0);
    EXPECT_EQ(Sent(0x64).back(), (Bytes{0, 0, 0, 0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(chip_.Breakpoints.Find(0x02)->Mode, 0);
    EXPECT_EQ(Sent(0x52).size(), 2u);
}
