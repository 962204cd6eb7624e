#include "icddriver/chips/fpic.h"

#include <gtest/gtest.h>

#include <numeric>

#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "icddriver/chips/chip_dspic.h"
#include "icddriver/chips/chip_pic16.h"
#include "icddriver/chips/chip_pic18.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/icdexceptions.h"
#include "platform/clock.h"
#include "standins/simicd/simicdport.h"
#include "tests/icddriver/chips/recordingchip.h"
#include "tests/support/tempdir.h"

using icdchips::StoredMem;
using icdchips::TMemImage;
using pc_chipr::TDeviceFamily;
using qeltest::TProgressLog;
using qeltest::TRecordingChip;

namespace {

std::vector<uint8_t> Filled(size_t n, uint8_t first = 0) {
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
}

pc_chipr::TDeviceRecord Part(const char* name, TDeviceFamily family, uint32_t words = 0x100) {
    pc_chipr::TDeviceRecord rec;
    rec.SetName(name);
    rec.SetFamily(family);
    rec.SetProgramSize(words);
    return rec;
}

std::vector<std::pair<int32_t, size_t>> Layout(const TMemImage& image) {
    std::vector<std::pair<int32_t, size_t>> out;
    for (const auto& b : image) out.push_back({b.Address, b.Data.size()});
    return out;
}

class Fpic : public ::testing::Test {
 protected:
    void SetUp() override { icdchips::VerificationResults().Clear(); }
    void TearDown() override { icdchips::VerificationResults().Clear(); }
};

}  // namespace

TEST_F(Fpic, PacketsFollowTheIcdsMaximumPacketSize) {
    struct Case {
        uint8_t reported;
        std::vector<size_t> writes;
    };
    const Case cases[] = {{64, {60, 60, 10}}, {0, {64, 64, 2}}, {255, {130}}, {5, {6}}};
    for (const auto& c : cases) {
        TRecordingChip chip;
        chip.SetDeviceRecord(Part("PIC16F877A", TDeviceFamily::Pic14Bit));
        chip.ReportedPacketSize = c.reported;
        chip.Verifies = false;
        chip.ProgramImage = {{0, Filled(100)}, {100, Filled(30)}};
        chip.ProgramAll(nullptr, false, false, true);
        std::vector<size_t> sizes;
        for (const auto& b : chip.ProgramImage) sizes.push_back(b.Data.size());
        if (c.reported == 5)
            EXPECT_EQ(sizes.front(), 6u) << "a tiny report still leaves whole words";
        else
            EXPECT_EQ(sizes, c.writes) << "reported " << int(c.reported);
        EXPECT_EQ(chip.CallsOf("WriteRomBlock").size(), sizes.size());
    }
}

// A 24-bit part's packets hold whole words: where the ICD reports no size,
// 63 bytes (21 words) rather than 64, which would end inside a word.
TEST_F(Fpic, A24BitPartsPacketsHoldWholeWords) {
    const struct {
        uint8_t reported;
        std::vector<size_t> writes;
    } cases[] = {{0, {63, 63, 24}}, {64, {60, 60, 30}}};
    for (const auto& c : cases) {
        TRecordingChip chip;
        chip.SetDeviceRecord(Part("DSPIC30F2010", TDeviceFamily::Pic24Bit));
        chip.DsPicAddressing = true;
        chip.ReportedPacketSize = c.reported;
        chip.Verifies = false;
        chip.ProgramImage = {{0, Filled(150)}};
        chip.ProgramAll(nullptr, false, false, true);
        std::vector<size_t> sizes;
        for (const auto& b : chip.ProgramImage) sizes.push_back(b.Data.size());
        EXPECT_EQ(sizes, c.writes) << "reported " << int(c.reported);
    }
}

TEST_F(Fpic, ThePacketSizeIsAskedOfTheConnectedIcd) {
    // A chip that keeps the framework's own question to the ICD.
    struct TSizingChip : icdchips::TFPIC {
        bool VerifyAfterProgram() override { return false; }
        void WriteRomBlock(const hexfile::memdata& b) override { sizes.push_back(b.Data.size()); }
        std::vector<size_t> sizes;
    };
    platform::TVirtualClock clock;
    platform::TScopedClock scoped(clock);
    auto icd = std::make_shared<simicd::TSimIcd>();
    icd->SetMaxPacketSize(34);
    comdeviceu::SetIcdPort(std::make_unique<simicd::TSimIcdPort>(icd));
    TSizingChip chip;
    chip.ProgramImage = {{0, Filled(70)}};
    chip.ProgramAll(nullptr, false, false, true);
    comdeviceu::FreeIcdPort();
    EXPECT_EQ(chip.sizes, (std::vector<size_t>{30, 30, 10}));
}

TEST_F(Fpic, ProgrammingAnEmptyImageWritesNothing) {
    TRecordingChip chip;
    chip.SetDeviceRecord(Part("PIC16F877A", TDeviceFamily::Pic14Bit));
    TProgressLog progress;
    chip.Program(progress.Callback(), true, true, 0, 50, 51, 98, true);
    EXPECT_EQ(chip.Calls, (std::vector<std::string>{"BeginProgram", "EraseBeforeProgram 1"}));
    ASSERT_EQ(progress.calls.size(), 1u) << "only the verify's start";
    EXPECT_EQ(progress.calls[0].percent, 51);
    EXPECT_EQ(progress.calls[0].text, "Verify Data: ");
}

TEST_F(Fpic, ProgramWritesEepromThenProgramWithProgressAndVerifies) {
    TRecordingChip chip;
    chip.SetDeviceRecord(Part("PIC16F877A", TDeviceFamily::Pic14Bit));
    chip.FileName = "prog.hex";
    chip.EepromImage = {{0, Filled(10)}};
    chip.ProgramImage = {{0, Filled(64)}, {64, Filled(6)}};
    TProgressLog progress;
    chip.Program(progress.Callback(), true, true, 0, 50, 51, 98, true);
    EXPECT_EQ(chip.CallsOf("W"),
              (std::vector<std::string>{"WriteEepromBlock 0 A", "WriteRomBlock 0 40",
                                        "WriteRomBlock 40 6"}));
    EXPECT_TRUE(chip.Called("EraseEeprom 0 1"));
    EXPECT_TRUE(chip.Called("EraseProgram 0 1"));
    std::vector<int> percents;
    for (const auto& c : progress.calls) percents.push_back(c.percent);
    // 80 bytes over 0-50, then the verify (program first) over 51-98.
    EXPECT_EQ(percents, (std::vector<int>{6, 6, 46, 50, 51, 89, 92, 98}));
    EXPECT_EQ(progress.calls[0].text, "Write Data: prog.hex");
    EXPECT_EQ(progress.calls[4].text, "Verify Data: prog.hex");
    EXPECT_FALSE(icdchips::VerificationResults().HasProgramProblems());
}

TEST_F(Fpic, CancelWhileWritingLeavesProgrammingModeAndSaysSo) {
    TRecordingChip chip;
    chip.SetDeviceRecord(Part("PIC16F877A", TDeviceFamily::Pic14Bit));
    chip.ProgramImage = {{0, Filled(128)}};
    TProgressLog progress;
    progress.refuseAt = 2;
    try {
        chip.Program(progress.Callback(), true, true, 0, 100, 0, 100, true);
        FAIL() << "no cancel";
    } catch (const icdexceptions::EICDMemoryWriteFailed& e) {
        EXPECT_EQ(e.Message(), "Canceled by the user");
    }
    EXPECT_EQ(chip.Calls.back(), "ExitProgrammingMode");
    EXPECT_EQ(chip.CallsOf("WriteRomBlock").size(), 1u);

    TRecordingChip ignoring;
    ignoring.ProgramImage = {{0, Filled(128)}};
    ignoring.Verifies = false;
    TProgressLog refuseAll;
    refuseAll.refuseAt = 1;
    ignoring.Program(refuseAll.Callback(), false, false, 0, 100, 0, 100, true);
    EXPECT_EQ(ignoring.CallsOf("WriteRomBlock").size(), 2u) << "no cancel without CanCancel";
}

TEST_F(Fpic, VerifyRecordsMismatchesAndACancelEndsItQuietly) {
    TRecordingChip chip;
    chip.SetDeviceRecord(Part("PIC18F452", TDeviceFamily::Pic18));
    chip.ProgramImage = {{0, {1, 2}}, {2, {3, 4}}, {4, {5, 6}}};
    chip.PutRom(0, {1, 9, 3, 8, 5, 7});
    TProgressLog progress;
    progress.refuseAt = 3;  // start, first block, then refuse
    chip.Verify(progress.Callback(), true, 0, 100, false, true);
    const auto& found = icdchips::VerificationResults().Problems(1);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].Address, 1u);
    EXPECT_EQ(found[1].Address, 3u);
    EXPECT_EQ(chip.CallsOf("ReadRomBlock").size(), 2u);
    EXPECT_TRUE(chip.Called("BeginRead 0"));
}

TEST_F(Fpic, AShortReadBackIsAnError) {
    TRecordingChip chip;
    chip.ProgramImage = {{0, Filled(8)}};
    chip.ShortBy = 1;
    try {
        chip.VerifyAll(nullptr, false, false, false);
        FAIL() << "no error";
    } catch (const icdexceptions::EICDMemoryVerifyFailed& e) {
        EXPECT_EQ(e.Message(), "The ICD did not return the request amount of data");
    }
}

TEST_F(Fpic, Pic18PacketsStartEvenAndHoldWholeWords) {
    TRecordingChip chip;
    chip.SetDeviceRecord(Part("PIC18F452", TDeviceFamily::Pic18));
    chip.Verifies = false;
    chip.ProgramImage = {{0x101, {0xAA, 0xBB, 0xCC, 0xDD}}};
    chip.ProgramAll(nullptr, false, false, true);
    ASSERT_EQ(Layout(chip.ProgramImage), (std::vector<std::pair<int32_t, size_t>>{{0x100, 5}}));
    EXPECT_EQ(chip.ProgramImage[0].Data[0], 0xFF);
    EXPECT_EQ(chip.CallsOf("WriteRomBlock"), std::vector<std::string>{"WriteRomBlock 100 6"})
        << "an odd block gets a trailing 0xFF";
}

TEST_F(Fpic, DspicBlocksJoinAcrossFourHexUnitsPerThreeBytes) {
    TRecordingChip chip(2);
    chip.DsPicAddressing = true;
    chip.ProgramImage = {{0, Filled(12)}, {16, Filled(6)}, {32, Filled(3)}};
    chip.SplitBlocks(64);
    EXPECT_EQ(Layout(chip.ProgramImage),
              (std::vector<std::pair<int32_t, size_t>>{{0, 18}, {32, 3}}));
}

TEST_F(Fpic, AddressesAreConvertedOnce) {
    TRecordingChip chip(2);
    chip.ProgramImage = {{0x40, Filled(4)}};
    chip.ConfigBlock.Address = 0x400E;
    chip.ToDeviceAddresses();
    chip.ToDeviceAddresses();
    EXPECT_EQ(chip.ProgramImage[0].Address, 0x20);
    EXPECT_EQ(chip.ConfigBlock.Address, 0x2007u);
}

TEST_F(Fpic, Mcp250xxIsNeverErasedReadsFromHex32AndComparesConfigUnderMask7) {
    TRecordingChip chip(2);
    chip.SetDeviceRecord(Part("MCP250XX", TDeviceFamily::Pic14Bit, 8));
    chip.Verifies = false;
    chip.ProgramImage = {{0, Filled(4)}};
    chip.ProgramAll(nullptr, false, false, true);
    EXPECT_FALSE(chip.Called("EraseBeforeProgram"));

    chip.ConfigBlock = {0x2007, {0x07, 0x00}, 0};
    chip.ConfigAddressConverted = true;
    chip.WriteConfiguration();
    EXPECT_TRUE(chip.Called("VerifyConfigBlock 7"));

    chip.Calls.clear();
    chip.Flags = icdchips::mfProgram;
    chip.ReadTarget(nullptr, false, false);
    EXPECT_EQ(chip.CallsOf("ReadRomBlock").front(), "ReadRomBlock 10 10");
    ASSERT_FALSE(chip.ProgramImage.empty());
    EXPECT_EQ(chip.ProgramImage.front().Address, 0) << "filed at hex address 32 - 32";
}

TEST_F(Fpic, Mcp250xxConfigurationIsComparedInItsLowThreeBitsOnly) {
    // Written 0x0007; the part reads back with other bits above bit 2.
    struct Case {
        const char* part;
        std::vector<uint8_t> readBack;
        bool problem;
    };
    const Case cases[] = {
        {"MCP250XX", {0x07, 0x00}, false},  {"MCP250XX", {0xFF, 0x3F}, false},
        {"MCP250XX", {0x0F, 0x10}, false},  {"MCP250XX", {0x06, 0x00}, true},
        {"MCP250XX", {0x03, 0x00}, true},   {"MCP250XX", {0xF8, 0x3F}, true},
        {"PIC16F877A", {0xFF, 0x3F}, true},
    };
    for (const auto& c : cases) {
        icdchips::VerificationResults().Clear();
        TRecordingChip chip(2);
        chip.SetDeviceRecord(Part(c.part, TDeviceFamily::Pic14Bit, 8));
        chip.ConfigBlock = {0x2007, {0x07, 0x00}, 0};
        chip.ConfigAddressConverted = true;
        chip.PutRom(0x2007, c.readBack);
        chip.VerifyConfiguration();
        const bool reported =
            !icdchips::VerificationResults().Problems(icdchips::pkConfigByte).empty();
        EXPECT_EQ(reported, c.problem)
            << c.part << " reading back " << std::hex << int(c.readBack[1]) << ' '
            << int(c.readBack[0])
            << (c.problem ? ": a difference was missed" : ": bits outside the mask were compared");
    }
}

TEST_F(Fpic, ConfigurationIsComparedInTheBitsThePartsFuseTableNames) {
    const std::string savedNames = pc_chipr::FuseNameTable();
    pc_chipr::SetFuseNameTable(std::string("A\0B", 4));
    struct Case {
        const char* what;
        TDeviceFamily family;
        uint16_t named;  // the fuse table's bits of word 1, 0 for no entry
        std::vector<uint8_t> written, readBack;
        int differing;  // the byte reported as differing, -1 none
        uint8_t shownExpected;
    } cases[] = {
        // Bits 12, 5 and 4 unnamed: they read 1 whatever was written.
        {"unnamed bits read otherwise",
         TDeviceFamily::Pic14Bit,
         0x2FCF,
         {0x0A, 0x2F},
         {0x3A, 0x3F},
         -1,
         0},
        {"a named bit differs",
         TDeviceFamily::Pic14Bit,
         0x2FCF,
         {0x0A, 0x2F},
         {0x3E, 0x3F},
         0,
         0x3A},
        {"a table without entries",
         TDeviceFamily::Pic14Bit,
         0,
         {0x0A, 0x2F},
         {0x3A, 0x2F},
         0,
         0x0A},
        {"a 24-bit word's upper byte",
         TDeviceFamily::Pic24Bit,
         0xC30F,
         {0x03, 0xC3, 0x00},
         {0x03, 0xC3, 0xFF},
         -1,
         0},
        {"a 24-bit word's unnamed bit",
         TDeviceFamily::Pic24Bit,
         0xC30F,
         {0x03, 0xC3, 0x00},
         {0x03, 0xC7, 0x00},
         -1,
         0},
        {"a 24-bit word's named bit",
         TDeviceFamily::Pic24Bit,
         0xC30F,
         {0x03, 0xC3, 0x00},
         {0x03, 0x43, 0x00},
         1,
         0xC3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        icdchips::VerificationResults().Clear();
        TRecordingChip chip(2);
        auto rec = Part("PART", c.family, 8);
        if (c.named != 0) {
            rec.SetFuse(1, c.named, c.named, 1);
            rec.SetRawFuseConfigWord(1, 1);
        }
        chip.SetDeviceRecord(rec);
        chip.ConfigBlock = {0x2007, c.written, 0};
        chip.ConfigAddressConverted = true;
        chip.PutRom(0x2007, c.readBack);
        chip.VerifyConfiguration();
        const auto& problems = icdchips::VerificationResults().Problems(icdchips::pkConfigByte);
        if (c.differing < 0) {
            EXPECT_TRUE(problems.empty()) << "only the bits the part implements are compared";
            continue;
        }
        ASSERT_EQ(problems.size(), c.written.size()) << "every byte of the word is listed";
        const auto& p = problems[size_t(c.differing)];
        EXPECT_EQ(p.Actual, c.readBack[size_t(c.differing)]);
        EXPECT_EQ(p.Expected, c.shownExpected) << "unimplemented bits shown as the part reads them";
        for (size_t i = 0; i < problems.size(); ++i) {
            if (int(i) != c.differing) {
                EXPECT_EQ(problems[i].Expected, problems[i].Actual);
            }
        }
    }
    pc_chipr::SetFuseNameTable(savedNames);
}

TEST_F(Fpic, LoadHexFileFillsTheImagesAndReportsFileProblems) {
    TRecordingChip chip;
    std::string comment, error;
    chip.LoadHexFile("/nonexistent/x.hex", comment, error);
    EXPECT_EQ(error, "Could not open file: /nonexistent/x.hex");

    chip.LoadHexFile(std::string(QEL_TEST_FIXTURES) + "/hex/prog14.hex", comment, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(chip.FileName, "prog14.hex");
    EXPECT_TRUE(chip.Called("CheckConfigBits"));
    EXPECT_FALSE(chip.ProgramImage.empty());
    EXPECT_EQ(chip.ProgramImage.front().Address, 0);

    qeltest::TempDir dir;
    qeltest::WriteText(dir / "bad.hex", ":020000000528D2\r\n:00000001FF\r\n");
    chip.LoadHexFile((dir / "bad.hex").string(), comment, error);
    EXPECT_EQ(error, "Bad file format or checksum: Bad checksum");
}

TEST_F(Fpic, ReadTargetAndSaveHexFileRoundTrip) {
    TRecordingChip chip(2);
    auto rec = Part("PIC16F84A", TDeviceFamily::Pic14Bit, 20);
    rec.SetIdLocation(0x2000);
    rec.SetDataEeBytes(16);
    chip.SetDeviceRecord(rec);
    chip.FileName = "chip";
    for (uint32_t w = 0; w < 20; ++w) chip.PutRom(w, {uint8_t(w), 0x30});
    chip.PutRom(0x2007, {0x3F, 0x3F});
    for (uint32_t i = 0; i < 16; ++i) chip.Eeprom[i] = uint8_t(0xE0 + i);
    TProgressLog progress;
    chip.ReadTarget(progress.Callback(), true, true);

    EXPECT_EQ(chip.CallsOf("ReadRomBlock"),
              (std::vector<std::string>{"ReadRomBlock 0 10", "ReadRomBlock 8 10",
                                        "ReadRomBlock 10 8", "ReadRomBlock 2000 8"}));
    EXPECT_EQ(chip.CallsOf("ReadEepromBlock"),
              (std::vector<std::string>{"ReadEepromBlock 0 8", "ReadEepromBlock 8 8"}));
    EXPECT_EQ(Layout(chip.ProgramImage),
              (std::vector<std::pair<int32_t, size_t>>{{0, 16}, {16, 16}, {32, 8}, {0x4000, 8}}));
    EXPECT_EQ(chip.Calls.back(), "ExitProgrammingMode");
    EXPECT_EQ(progress.calls.back().percent, 100);
    EXPECT_EQ(progress.calls.back().text, "Read Data: chip");

    qeltest::TempDir dir;
    const auto file = (dir / "out.hex").string();
    EXPECT_TRUE(chip.SaveHexFile(file));
    EXPECT_EQ(hexfile::THEXLoader::ReadTrailerComment(file), "PIC16F84A");
    hexfile::THEXLoader loader;
    ASSERT_TRUE(loader.Open(file));
    std::vector<hexfile::memdata> blocks;
    hexfile::memdata b;
    while (loader.ReadRecord(b) && !b.Data.empty()) blocks.push_back(b);
    ASSERT_EQ(blocks.size(), 7u);
    EXPECT_EQ(blocks[0].Data[2], 1) << "word 1 low byte";
    EXPECT_EQ(blocks[4].Address, 0xF00000u) << "EEPROM through EepromBlockToHex";
    EXPECT_EQ(blocks[6].Address, 0x400Eu) << "configuration at its hex address";
    EXPECT_EQ(blocks[6].Data, (std::vector<uint8_t>{0x3F, 0x3F}));
}

TEST_F(Fpic, ReadTargetOfA24BitPartPutsBackTheZeroByteOfEachWord) {
    TRecordingChip chip(2);
    chip.DsPicAddressing = true;
    chip.SetDeviceRecord(Part("DSPIC30F2010", TDeviceFamily::Pic24Bit, 8));
    chip.PutRom(0, Filled(24, 1));
    chip.ConfigAddress = 0xF80000;
    chip.ConfigSize = 6;
    chip.ReadTarget(nullptr, false, true);
    const auto reads = chip.CallsOf("ReadRomBlock");
    ASSERT_GE(reads.size(), 3u);
    EXPECT_EQ(reads[0], "ReadRomBlock 0 C");
    EXPECT_EQ(reads[1], "ReadRomBlock 8 C");
    EXPECT_EQ(reads[2], "ReadRomBlock 800000 C") << "no ID read; the data space follows";
    EXPECT_EQ(reads.size(), 2u + 2944 / 16);
    ASSERT_GE(chip.ProgramImage.size(), 2u);
    EXPECT_EQ(chip.ProgramImage[1].Address, 16);
    EXPECT_EQ(chip.ProgramImage[0].Data,
              (std::vector<uint8_t>{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0}));
    EXPECT_EQ(chip.ConfigBlock.Data.size(), 8u) << "configuration words widened too";
    EXPECT_FALSE(chip.Called("ReadEepromBlock"));

    // However many words the part has (a dsPIC33F's twelve here), all of
    // them are written back, in records of four words.
    chip.ConfigBlock.Data = Filled(48);
    qeltest::TempDir dir;
    const std::string file = (dir.Path() / "ds.hex").string();
    chip.Flags = icdchips::mfConfig;
    ASSERT_TRUE(chip.SaveHexFile(file));
    hexfile::THEXLoader loader;
    ASSERT_TRUE(loader.Open(file));
    std::vector<uint8_t> config;
    hexfile::memdata b;
    while (loader.ReadRecord(b) && !b.Data.empty()) {
        EXPECT_EQ(b.Address, chip.DeviceToHexAddress(chip.ConfigBlock.Address) + config.size());
        config.insert(config.end(), b.Data.begin(), b.Data.end());
        b = {};
    }
    EXPECT_EQ(config, Filled(48));
}

TEST_F(Fpic, DirectReadsOfWordAddressedMemoryTakeConsecutiveWords) {
    struct Case {
        const char* name;
        uint32_t bytesPerAddress;
        bool dsPic;
        std::vector<std::string> reads;
    };
    const Case cases[] = {
        {"byte addressed", 1, false, {"ReadRomBlock 10 10", "ReadRomBlock 20 10"}},
        {"14-bit words", 2, false, {"ReadRomBlock 10 10", "ReadRomBlock 18 10"}},
        {"24-bit words", 2, true, {"ReadRomBlock 10 F", "ReadRomBlock 1A F", "ReadRomBlock 24 2"}},
    };
    for (const auto& c : cases) {
        TRecordingChip chip(c.bytesPerAddress);
        chip.DsPicAddressing = c.dsPic;
        const auto content = Filled(0x100);
        chip.PutRom(0, content);
        std::vector<uint8_t> buffer(32);
        chip.ReadProgramBytes(0x10, 32, buffer);
        EXPECT_EQ(chip.CallsOf("ReadRomBlock"), c.reads) << c.name;
        if (!c.dsPic) {
            const auto from = content.begin() + 0x10 * c.bytesPerAddress;
            EXPECT_EQ(buffer, std::vector<uint8_t>(from, from + 32)) << c.name;
        }
        EXPECT_EQ(chip.Calls.back(), "EndRead");
    }
    TRecordingChip off;
    off.Flags = icdchips::mfEeprom;
    std::vector<uint8_t> buffer(4);
    off.ReadProgramBytes(0, 4, buffer);
    EXPECT_TRUE(off.Calls.empty()) << "program memory left out by the flags";
}

TEST_F(Fpic, PatchesLandAtTheirAddressWhateverThePacketSize) {
    // Packets of 60 bytes: a lookup by 64-byte blocks would put a patch at
    // byte 100 into the wrong block.
    TRecordingChip chip;
    chip.SetDeviceRecord(Part("PIC16F877A", TDeviceFamily::Pic14Bit));
    chip.Verifies = false;
    chip.ReportedPacketSize = 64;
    chip.EepromImage = {{0, std::vector<uint8_t>(128, 0xFF)}};
    EXPECT_EQ(chip.AddEepromPatch(200, std::vector<uint8_t>{0x56, 0x78, 0x9A}), 3);
    EXPECT_EQ(chip.AddEepromPatch(100, std::vector<uint8_t>{0x12, 0x34}), 2)
        << "a new patch replaces the last, never grows it";
    chip.ProgramAll(nullptr, false, false, true);
    ASSERT_EQ(Layout(chip.EepromImage),
              (std::vector<std::pair<int32_t, size_t>>{{0, 60}, {60, 60}, {120, 8}}));
    EXPECT_EQ(chip.EepromImage[1].Data[40], 0x12);
    EXPECT_EQ(chip.EepromImage[1].Data[41], 0x34);
    EXPECT_EQ(chip.Eeprom[100], 0x12);
    EXPECT_EQ(chip.Eeprom[101], 0x34);
    EXPECT_TRUE(chip.EepromPatch.Data.empty());
}

TEST_F(Fpic, RomPatchesOfWordAddressedPartsAndPatchesOutsideTheImage) {
    TMemImage image = {{0, Filled(60)}, {30, Filled(60, 100)}};  // words 0-29 and 30-59
    // Word 31 lies in the second block at byte 2; word 58 ends it and word
    // 60 is beyond, so its bytes become a block of their own.
    TRecordingChip::Splice(image, {31, {0xAA, 0xBB}}, 2);
    TRecordingChip::Splice(image, {59, {0x01, 0x02, 0x03, 0x04}}, 2);
    ASSERT_EQ(Layout(image), (std::vector<std::pair<int32_t, size_t>>{{0, 60}, {30, 60}, {60, 2}}));
    EXPECT_EQ(image[1].Data[2], 0xAA);
    EXPECT_EQ(image[1].Data[3], 0xBB);
    EXPECT_EQ(image[1].Data[58], 0x01);
    EXPECT_EQ(image[1].Data[59], 0x02);
    EXPECT_EQ(image[2].Data, (std::vector<uint8_t>{0x03, 0x04}));
}

TEST_F(Fpic, WriteProgramBytesWritesOneBlockAtTheDeviceAddress) {
    TRecordingChip chip(2);
    TProgressLog progress;
    const std::vector<uint8_t> data = Filled(40);
    EXPECT_EQ(chip.WriteProgramBytes(progress.Callback(), "Serial", data, 0x123), 40);
    EXPECT_EQ(chip.Calls, (std::vector<std::string>{"BeginWrite", "AfterBeginWrite",
                                                    "BeforeWriteRom 123", "WriteRomBlock 123 28"}));
    ASSERT_EQ(progress.calls.size(), 1u);
    EXPECT_EQ(progress.calls[0].text, "Serial");
    EXPECT_TRUE(progress.calls[0].canCancel);
    EXPECT_TRUE(chip.ImageInDeviceForm);

    TRecordingChip cancelled;
    TProgressLog refuse;
    refuse.refuseAt = 1;
    EXPECT_THROW(cancelled.WriteEepromBytes(refuse.Callback(), "x", data, 0),
                 icdexceptions::EICDMemoryWriteFailed);
    EXPECT_EQ(cancelled.Calls.back(), "ExitProgrammingMode");
}

TEST_F(Fpic, CalibrationWordIsKeptAcrossAnErase) {
    TRecordingChip chip(2);
    auto rec = Part("PIC12F508", TDeviceFamily::Pic12Bit, 0x200);
    rec.SetOsccalLocation(5);
    chip.SetDeviceRecord(rec);
    chip.PutRom(0x1FF, {0x40, 0x0C});
    chip.SaveCalibrationWord();
    EXPECT_EQ(chip.CalibrationWord, 0x0C40);
    chip.PutRom(0x1FF, {0xFF, 0x0F});
    chip.PutRom(0x204, {0xFF, 0x0F});
    chip.RestoreCalibrationWord();
    EXPECT_EQ(chip.Rom[0x1FF * 2], 0x40);
    EXPECT_EQ(chip.Rom[0x1FF * 2 + 1], 0x0C);
    EXPECT_EQ(chip.Rom[0x204 * 2], 0x40) << "the backup copy of this part";

    TRecordingChip none(2);
    none.SetDeviceRecord(Part("PIC16F877A", TDeviceFamily::Pic14Bit));
    none.SaveCalibrationWord();
    EXPECT_EQ(none.CalibrationWord, 0);
    EXPECT_TRUE(none.Calls.empty());
}

TEST_F(Fpic, BlockChecksumAddsLittleEndianWords) {
    EXPECT_EQ(icdchips::TFPIC::BlockChecksum({0, {0x01, 0x02, 0xFF, 0xFF, 0x07}, 0}), 0x0200)
        << "0x0201 + 0xFFFF in 16 bits; the odd last byte is left out";
    EXPECT_EQ(icdchips::TFPIC::BlockChecksum({0, {}, 0}), 0);
}

TEST_F(Fpic, StackAndConfigurationAccess) {
    TRecordingChip chip;
    EXPECT_EQ(chip.WriteStack(4, std::vector<uint8_t>{1, 2, 3}), 3);
    EXPECT_TRUE(chip.Called("WriteStackBlock 4 3"));
    EXPECT_EQ(chip.StackImageSize(), 3u);
    std::vector<uint8_t> buffer(3);
    chip.ReadStack(0, 3, buffer);
    EXPECT_EQ(buffer, (std::vector<uint8_t>{0x5A, 0x5A, 0x5A}));

    chip.Flags = icdchips::mfProgram;
    chip.ConfigBlock = {0x2007, {1, 2}, 0};
    chip.Calls.clear();
    chip.WriteConfiguration();
    EXPECT_EQ(chip.Calls, std::vector<std::string>{"EndRomWrite"});
}

// The debug bit a download turns off, and a verify leaves out, is the one
// the part's NODEBUG entry names, in whichever word: no neighbour of it,
// and nothing on a part whose table names none.
TEST_F(Fpic, TheDebugBitIsThePartsOwnAndNoOther) {
    pc_dirs::ResetForTest(std::string(QEL_TEST_BASE) + "/ide/qel");
    pc_chipr::SetDeviceDb(pc_dirs::DeviceDbPath(false));
    const struct {
        const char* part;
        size_t bytes;  // the configuration block
        int byte;      // where the debug bit is (-1: none)
        uint8_t bit;
    } cases[] = {
        {"PIC16F877A", 2, 1, 0x08},     {"PIC16F887", 4, 1, 0x20},
        {"PIC16F1937", 4, 3, 0x10},     {"PIC16F84A", 2, -1, 0},
        {"PIC18F452", 14, 6, 0x80},     {"PIC18F4550", 14, 6, 0x80},
        {"DSPIC30F2010", 21, 19, 0x80}, {"DSPIC33FJ128GP7", 36, 21, 0x80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        pc_chipr::TDeviceRecord rec;
        ASSERT_TRUE(pc_chipr::FindDevice(c.part, rec));
        std::unique_ptr<icdchips::TFPIC> chip;
        if (rec.Family() == TDeviceFamily::Pic18)
            chip = std::make_unique<icdchips::TFPIC18>();
        else if (rec.Family() == TDeviceFamily::Pic24Bit)
            chip = std::make_unique<icdchips::Tfdspic>();
        else
            chip = std::make_unique<icdchips::TFPIC16>();
        chip->SetDeviceRecord(rec);
        chip->ConfigBlock.Data.assign(c.bytes, 0x00);
        chip->DisableDebugBit();
        std::vector<uint8_t> wanted(c.bytes, 0x00);
        if (c.byte >= 0) wanted[size_t(c.byte)] = c.bit;
        EXPECT_EQ(chip->ConfigBlock.Data, wanted);
        if (c.byte < 0) continue;
        EXPECT_FALSE(chip->DebugBitEnabled());
        // Every other bit set: the debugger is still on while its bit is clear.
        chip->ConfigBlock.Data.assign(c.bytes, 0xFF);
        chip->ConfigBlock.Data[size_t(c.byte)] = static_cast<uint8_t>(~c.bit);
        EXPECT_TRUE(chip->DebugBitEnabled());
    }
    pc_dirs::ResetForTest("");
}
