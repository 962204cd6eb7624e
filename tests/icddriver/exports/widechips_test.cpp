// The PIC18 and dsPIC chip models driven against the simulated ICD with
// such a part on its cable: detection by device ID, download, verify, read
// back, checksum, erase and blank check of images that gpasm (PIC18) and
// our HEX writer (dsPIC) made, a verify mismatch, and PIC18 breakpoints in
// both break modes as they land in the simulated part.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "common/hexfile.h"
#include "icddriver/chips/chip_pic18.h"
#include "icddriver/chips/debugcapable.h"
#include "icddriver/chips/getpic.h"
#include "icddriver/exports/icdconnect.h"
#include "icddriver/exports/icddebug.h"
#include "icddriver/exports/icdprogram.h"
#include "icddriver/exports/zuvicdimp.h"
#include "tests/icddriver/exports/simicd_fixture.h"
#include "tests/support/tempdir.h"

using namespace zuvicdimp;

namespace {

std::string Pic18Fixture(const std::string& name) {
    return (std::filesystem::path(QEL_TEST_FIXTURES) / "pic18" / name).string();
}

// Every data byte of a HEX file by its file address.
std::map<uint32_t, uint8_t> ReadHexBytes(const std::string& file) {
    std::map<uint32_t, uint8_t> bytes;
    hexfile::THEXLoader loader;
    EXPECT_TRUE(loader.Open(file)) << file;
    hexfile::memdata block;
    while (loader.ReadRecord(block) && !block.Data.empty()) {
        for (size_t i = 0; i < block.Data.size(); ++i)
            bytes[block.Address + static_cast<uint32_t>(i)] = block.Data[i];
        block = {};
    }
    return bytes;
}

uint16_t SumWords(const simicd::Bytes& b, uint16_t sum = 0) {
    for (size_t i = 0; i + 1 < b.size(); i += 2)
        sum = static_cast<uint16_t>(sum + (b[i] | b[i + 1] << 8));
    return sum;
}

class WideChips : public qeltest::SimIcdFixture {
 protected:
    // Bytes of the simulated part by device address (dsPIC: three a word).
    simicd::Bytes Peek(uint32_t address, size_t count) {
        const auto got = icd_->Target()->Peek(address, count);
        EXPECT_TRUE(got) << std::hex << address;
        return got.value_or(simicd::Bytes(count, 0xEE));
    }
    // A PIC18 file byte where the part keeps it.
    uint8_t Pic18Byte(uint32_t hexAddress) {
        if (hexAddress >= 0xF00000) return icd_->Target()->State().eeprom.at(hexAddress - 0xF00000);
        return Peek(hexAddress, 1)[0];
    }
    icdchips::TFPIC18* Pic18() {
        return dynamic_cast<icdchips::TFPIC18*>(icdchips::GetPic().TargetChip());
    }
    // A new driver state, and an ICD whose firmware supports families,
    // with part attached.
    void Reconnect(const char* part, uint8_t families = 0x07) {
        LibraryUnload();
        LibraryLoad();
        icd_ = std::make_shared<simicd::TSimIcd>();
        icd_->SetSupportedFamilies(families);
        err_[0] = 0;
        ASSERT_TRUE(Connect(part)) << Error();
    }
};

TEST_F(WideChips, DetectionReadsEachFamilysDeviceId) {
    struct Case {
        const char* part;
        const char* ids;  // GetDeviceIds of all three families
    } cases[] = {
        {"PIC18F452", "PIC16=0000\r\nPIC18=0427\r\nDSPIC=0000\r\n"},
        {"PIC18F4520", "PIC16=0000\r\nPIC18=1087\r\nDSPIC=0000\r\n"},
        {"PIC18F4550", "PIC16=0000\r\nPIC18=1203\r\nDSPIC=0000\r\n"},
        {"PIC18F6720", "PIC16=0000\r\nPIC18=0621\r\nDSPIC=0000\r\n"},
        {"DSPIC30F2010", "PIC16=0000\r\nPIC18=0000\r\nDSPIC=0040\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        Reconnect(c.part);
        EXPECT_EQ(State().DetectedTargetName, c.part);
        EXPECT_EQ(Error(), "");
        EXPECT_EQ(Vpp(), -1) << "detection switches the programming voltage off again";
        std::string ids;
        ASSERT_TRUE(icdconnect::GetDeviceIds(0x16, ids, 255, err_, 255)) << Error();
        EXPECT_EQ(ids, c.ids);
        std::string name;
        EXPECT_TRUE(icdconnect::TestTarget(name, err_, 255)) << Error();
        EXPECT_EQ(name, c.part);
    }
}

TEST_F(WideChips, AnUnknownPic18IdIsNamedWithTheFirmwareHint) {
    ASSERT_TRUE(icd_->AttachTarget("PIC18F452"));
    ASSERT_TRUE(icd_->Target()->Poke(0x3FFFFE, {0xE0, 0x0F}));
    ASSERT_TRUE(Connect(nullptr)) << "no target is no failure of the connection";
    EXPECT_EQ(State().DetectedTargetName, "");
    // The ICD reports more families than PIC16 and PIC18, hence the hint.
    EXPECT_EQ(Error(),
              "Unknown PIC18 device, ID: 0FE0 if this is a valid id, then make sure the "
              "algorithm inside partedit is set correctly.\r\nMake sure you update the ICD to "
              "firmware that supports the target\n\rchip's device family.");
}

TEST_F(WideChips, AnIcdWithoutPic18FirmwareSaysSoWhenAPic18FileIsDownloaded) {
    struct Case {
        uint8_t families;
        const char* message;
    } cases[] = {
        {0x01,
         "The ICD cannot detect the target.\n\rIt may be that the firmware of the connected ICD "
         "does not support the \n\rtarget you are trying to program. Make sure you update to "
         "firmware that supports \n\rPIC18 target chips."},
        {0x03, nullptr},  // found and programmed
    };
    qeltest::TempDir dir;
    const auto file = dir.Path() / "named.hex";
    // A PIC18 image whose trailer names the part.
    qeltest::WriteText(file, ":020000040000FA\n:0400000020EF00F0FD\n:00000001FF\n;PIC18F452\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.families);
        Reconnect("PIC18F452", c.families);
        EXPECT_EQ(State().DetectedTargetName, c.message ? "" : "PIC18F452");
        err_[0] = 0;
        uint8_t debug = 0;
        EXPECT_EQ(icdprogram::DownloadToTarget(file.string(), debug, nullptr, true, err_, 255),
                  c.message == nullptr);
        EXPECT_EQ(Error(), c.message ? c.message : "");
        EXPECT_EQ(Vpp(), -1);
    }
    EXPECT_EQ(Peek(0, 4), (simicd::Bytes{0x20, 0xEF, 0x00, 0xF0}));
}

struct TPic18Case {
    const char* part;
    const char* file;
};

class Pic18Download : public WideChips, public ::testing::WithParamInterface<TPic18Case> {};

TEST_P(Pic18Download, ProgramVerifyReadBackChecksumEraseAndBlankCheck) {
    const TPic18Case& c = GetParam();
    ASSERT_TRUE(Connect(c.part)) << Error();
    const std::string file = Pic18Fixture(c.file);
    const auto image = ReadHexBytes(file);
    ASSERT_FALSE(image.empty());

    uint8_t debug = 0;
    ASSERT_TRUE(icdprogram::DownloadToTarget(file, debug, nullptr, true, err_, 255)) << Error();
    EXPECT_EQ(Report(), "") << "the download's own verify found nothing";
    EXPECT_EQ(Vpp(), -1);
    // A download for programming, not debugging, turns the DEBUG bit off.
    auto expected = [&](uint32_t address, uint8_t byte) {
        return address == 0x300006 ? static_cast<uint8_t>(byte | 0x80) : byte;
    };
    for (const auto& [address, byte] : image)
        EXPECT_EQ(Pic18Byte(address), expected(address, byte)) << std::hex << address;

    EXPECT_TRUE(icdprogram::VerifyHexFile(file, nullptr, err_, 255)) << Error();
    EXPECT_EQ(Report(), "");

    qeltest::TempDir dir;
    const std::string upload = (dir.Path() / "up.hex").string();
    ASSERT_TRUE(icdprogram::UploadFromTarget(upload, nullptr, err_, 255)) << Error();
    const auto back = ReadHexBytes(upload);
    for (const auto& [address, byte] : image) {
        ASSERT_TRUE(back.count(address)) << std::hex << address;
        EXPECT_EQ(back.at(address), expected(address, byte)) << std::hex << address;
    }

    // The checksum of what was read: program memory, the ID locations and
    // the configuration bytes, as little-endian words.
    uint16_t sum = 0;
    ASSERT_TRUE(icdprogram::CalcChecksum(nullptr, sum, err_, 255)) << Error();
    const auto& s = icd_->Target()->State();
    uint16_t wanted = SumWords(s.flash);
    wanted = SumWords(simicd::Bytes(s.test.begin(), s.test.begin() + 8), wanted);
    wanted = SumWords(s.fuses, wanted);
    EXPECT_EQ(sum, wanted);

    EXPECT_TRUE(icdprogram::VerifyBlank(2, true, nullptr, err_, 255)) << Error();
    EXPECT_NE(Report(), "");
    ASSERT_TRUE(icdprogram::EraseChip(2, err_, 255)) << Error();
    EXPECT_EQ(Vpp(), -1);
    EXPECT_EQ(Peek(0x40, 2), (simicd::Bytes{0xFF, 0xFF}));
    EXPECT_TRUE(icdprogram::VerifyBlank(2, true, nullptr, err_, 255)) << Error();
    EXPECT_EQ(Report(), "");
}

INSTANTIATE_TEST_SUITE_P(Files, Pic18Download,
                         ::testing::Values(TPic18Case{"PIC18F452", "f452.hex"},
                                           TPic18Case{"PIC18F4520", "f4520.hex"},
                                           TPic18Case{"PIC18F4550", "f4550.hex"},
                                           TPic18Case{"PIC18F6720", "f6720.hex"}),
                         [](const auto& info) { return std::string(info.param.part); });

// A dsPIC30F2010 image as a HEX file holds it: each 24-bit word as four
// bytes (three data bytes, a zero) at twice its address.
struct TDsPicImage {
    std::map<uint32_t, uint32_t> words;  // program memory, by device address
    std::vector<uint32_t> config;        // from 0xF80000
    std::vector<uint32_t> read;          // the configuration as the part reads it
};

TDsPicImage DsPicImage() {
    TDsPicImage image;
    image.words = {{0x000, 0x040100}, {0x002, 0x000000}, {0x100, 0x2ABCD0},
                   {0x102, 0x883A20}, {0x104, 0x37FFFE}, {0x106, 0x000000}};
    // FOSC, FWDT, FBORPOR, FBS, FSS, FGS (no protection), FICD.
    image.config = {0x00C703, 0x00003F, 0x0087B3, 0x00310F, 0x00330F, 0x000007, 0x00C003};
    // The dsPIC30F2010 has no FBS or FSS, nor FOSC's bit 10 or FGS's bit 2:
    // they read 0, and the download verifies in the bits the part has.
    image.read = {0x00C303, 0x00003F, 0x0087B3, 0x000000, 0x000000, 0x000003, 0x00C003};
    return image;
}

void WriteDsPicHex(const TDsPicImage& image, const std::filesystem::path& file) {
    hexfile::THEXWriter writer;
    auto hexWords = [](uint32_t hexAddress, const std::vector<uint32_t>& words) {
        hexfile::memdata block;
        block.Address = hexAddress;
        for (uint32_t w : words)
            block.Data.insert(block.Data.end(),
                              {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8),
                               static_cast<uint8_t>(w >> 16), 0});
        return block;
    };
    writer.Add(hexWords(0x000, {image.words.at(0), image.words.at(2)}));
    writer.Add(hexWords(0x200, {image.words.at(0x100), image.words.at(0x102), image.words.at(0x104),
                                image.words.at(0x106)}));
    writer.Add(hexWords(0x1F00000, image.config));
    writer.SaveToFile(file, ";DSPIC30F2010", true);
}

simicd::Bytes Word24(uint32_t w) {
    return {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w >> 16)};
}

TEST_F(WideChips, ADsPicImageFromOurHexWriterIsWrittenVerifiedReadBackAndErased) {
    ASSERT_TRUE(Connect("DSPIC30F2010")) << Error();
    qeltest::TempDir dir;
    const auto file = dir.Path() / "ds.hex";
    const TDsPicImage image = DsPicImage();
    WriteDsPicHex(image, file);

    uint8_t debug = 0;
    ASSERT_TRUE(icdprogram::DownloadToTarget(file.string(), debug, nullptr, true, err_, 255))
        << Error();
    EXPECT_EQ(Report(), "") << "the download's own verify found nothing";
    EXPECT_EQ(Vpp(), -1);
    for (const auto& [address, word] : image.words)
        EXPECT_EQ(Peek(address, 3), Word24(word)) << std::hex << address;
    EXPECT_EQ(Peek(0x004, 3), Word24(0xFFFFFF)) << "untouched words stay erased";
    for (size_t i = 0; i < image.config.size(); ++i)
        EXPECT_EQ(Peek(0xF80000 + 2 * static_cast<uint32_t>(i), 3), Word24(image.read[i])) << i;

    EXPECT_TRUE(icdprogram::VerifyHexFile(file.string(), nullptr, err_, 255)) << Error();
    EXPECT_EQ(Report(), "");

    const std::string upload = (dir.Path() / "up.hex").string();
    ASSERT_TRUE(icdprogram::UploadFromTarget(upload, nullptr, err_, 255)) << Error();
    const auto back = ReadHexBytes(upload);
    for (const auto& [address, word] : image.words)
        for (uint32_t i = 0; i < 4; ++i) {
            const uint32_t hex = address * 2 + i;
            ASSERT_TRUE(back.count(hex)) << std::hex << hex;
            EXPECT_EQ(back.at(hex), i < 3 ? static_cast<uint8_t>(word >> (8 * i)) : 0)
                << std::hex << hex;
        }
    for (size_t i = 0; i < image.config.size(); ++i) {
        const uint32_t hex = 0x1F00000 + 4 * static_cast<uint32_t>(i);
        ASSERT_TRUE(back.count(hex)) << std::hex << hex;
        EXPECT_EQ(back.at(hex) | back.at(hex + 1) << 8 | back.at(hex + 2) << 16, image.read[i]);
        EXPECT_EQ(back.at(hex + 3), 0);
    }

    // The checksum of what was read: program and executive memory with each
    // word in its four-byte file form, then the configuration words as the
    // ICD sends them (three bytes each, read again after the read-back).
    uint16_t sum = 0;
    ASSERT_TRUE(icdprogram::CalcChecksum(nullptr, sum, err_, 255)) << Error();
    const auto& s = icd_->Target()->State();
    uint16_t wanted = 0;
    for (const simicd::Bytes* memory : {&s.flash, &s.test})
        for (size_t i = 0; i + 2 < memory->size(); i += 3)
            wanted = static_cast<uint16_t>(wanted + ((*memory)[i] | (*memory)[i + 1] << 8) +
                                           (*memory)[i + 2]);
    EXPECT_EQ(sum, SumWords(s.fuses, wanted));

    ASSERT_TRUE(icdprogram::EraseChip(2, err_, 255)) << Error();
    EXPECT_EQ(Vpp(), -1);
    EXPECT_EQ(Peek(0x100, 3), Word24(0xFFFFFF));
    EXPECT_EQ(icd_->Erases().back(), 2) << "a dsPIC is erased in bulk";
    EXPECT_TRUE(icdprogram::VerifyBlank(2, true, nullptr, err_, 255)) << Error();
    EXPECT_EQ(Report(), "");
}

TEST_F(WideChips, AVerifyMismatchEndsInVerificationResults) {
    struct Case {
        const char* part;
        uint32_t address;  // device address of the changed word
        simicd::Bytes changed;
        const char* line;  // the report's line: address, actual, expected
    } cases[] = {
        {"PIC18F452", 0x40, {0x00, 0x00}, "00000040\t00\t12\t"},
        // Each byte of a 24-bit word under its word's address.
        {"DSPIC30F2010", 0x102, {0x00, 0x00, 0x00}, "00000102\t00\t20\t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        Reconnect(c.part);
        qeltest::TempDir dir;
        std::string file = Pic18Fixture("f452.hex");
        if (c.changed.size() == 3) {
            file = (dir.Path() / "ds.hex").string();
            WriteDsPicHex(DsPicImage(), file);
        }
        uint8_t debug = 0;
        ASSERT_TRUE(icdprogram::DownloadToTarget(file, debug, nullptr, true, err_, 255)) << Error();
        ASSERT_EQ(Report(), "");
        ASSERT_TRUE(icd_->Target()->Poke(c.address, c.changed));
        ASSERT_TRUE(icdprogram::VerifyHexFile(file, nullptr, err_, 255)) << Error();
        const std::string report = Report();
        EXPECT_NE(report, "") << "a difference is never a clean verify";
        EXPECT_NE(report.find(c.line), std::string::npos) << report;
    }
}

// A dsPIC data EEPROM word is 16 bits: its upper file bytes hold nothing
// and read as 0. A word given short or with an upper byte set is written as
// the file says and verifies clean; a word that differs is told as data
// EEPROM at its own address.
TEST_F(WideChips, ADsPicDataEepromWordVerifiesInTheBytesItHolds) {
    ASSERT_TRUE(Connect("DSPIC30F2010")) << Error();
    qeltest::TempDir dir;
    const std::string file = (dir.Path() / "ee.hex").string();
    hexfile::THEXWriter writer;
    writer.Add({0, {0x11, 0x22, 0x33, 0}, 0});
    writer.Add({0xFFF800, {0x33, 0x44, 0xAB, 0, 0x55}, 0});
    writer.SaveToFile(file, ";DSPIC30F2010", true);

    uint8_t debug = 0;
    ASSERT_TRUE(icdprogram::DownloadToTarget(file, debug, nullptr, true, err_, 255)) << Error();
    EXPECT_EQ(Report(), "");
    auto& eeprom = icd_->Target()->State().eeprom;
    const auto first = eeprom.end() - 1024;  // device address 0x7FFC00
    EXPECT_EQ(simicd::Bytes(first, first + 4), (simicd::Bytes{0x33, 0x44, 0x55, 0xFF}));
    EXPECT_TRUE(icdprogram::VerifyHexFile(file, nullptr, err_, 255)) << Error();
    EXPECT_EQ(Report(), "");

    first[2] = 0x99;
    ASSERT_TRUE(icdprogram::VerifyHexFile(file, nullptr, err_, 255)) << Error();
    EXPECT_EQ(Report(), "\r\n7FFC02\t99\t55\t\r\n\r\n") << "data EEPROM alone, at its word";
}

class Pic18Breakpoints : public WideChips {
 protected:
    void SetUp() override {
        WideChips::SetUp();
        ASSERT_TRUE(Connect("PIC18F452")) << Error();
        uint8_t debug = 1;
        ASSERT_TRUE(
            icdprogram::DownloadToTarget(Pic18Fixture("f452.hex"), debug, nullptr, true, err_, 255))
            << Error();
        ASSERT_EQ(debug, 1) << "the file has DEBUG on";
        ASSERT_NE(Pic18(), nullptr);
        Pic18()->ResetTarget();
    }
};

TEST_F(Pic18Breakpoints, TheExecutiveAndItsVectorAreWritten) {
    // GOTO 0x7DC0 at the debug vector: 0xEFE0, 0xF03E.
    EXPECT_EQ(Peek(0x200028, 4), (simicd::Bytes{0xE0, 0xEF, 0x3E, 0xF0}));
    EXPECT_NE(Peek(0x7DC0, 2), (simicd::Bytes{0xFF, 0xFF})) << "the executive's image";
    EXPECT_EQ(Peek(0x40, 2), (simicd::Bytes{0x12, 0x0E})) << "the program itself";
    EXPECT_TRUE(icd_->Target()->State().debugging);
}

TEST_F(Pic18Breakpoints, SoftwareBreakpointsPatchTheirRowAndComeOutAgain) {
    icddebug::SetBreakMode(1);
    auto* chip = Pic18();
    const simicd::Bytes row = Peek(0x40, 64);
    ASSERT_TRUE(chip->AddBreakpoint(0x46));
    simicd::Bytes patched = row;
    patched[6] = 0xE0;
    patched[7] = 0x00;
    EXPECT_EQ(Peek(0x40, 64), patched) << "only the breakpoint's word changes in its row";
    EXPECT_EQ(icd_->Target()->State().hardwareBreakpoint, -1);

    // Every halt at the breakpoint word, the first after the reset too, is
    // one instruction past it.
    int32_t pc = -1;
    EXPECT_EQ(UntilHalt("the breakpoint word", [&] { return chip->RunUntilHalt(pc, 1); }), 1);
    EXPECT_EQ(pc, 0x48);
    EXPECT_EQ(icd_->ProgramCounter(), 0x48u);
    // The next run first steps, walks round program memory and meets the
    // word again.
    pc = -1;
    EXPECT_EQ(UntilHalt("the breakpoint word again", [&] { return chip->RunUntilHalt(pc, 1); }), 1);
    EXPECT_EQ(pc, 0x48);

    ASSERT_TRUE(chip->RemoveBreakpoint(0x46));
    EXPECT_EQ(Peek(0x40, 64), row) << "the saved word is back";
    EXPECT_FALSE(chip->RemoveBreakpoint(0x46));
}

TEST_F(Pic18Breakpoints, TheHardwareBreakpointIsTheIcdsRegister) {
    icddebug::SetBreakMode(0);
    auto* chip = Pic18();
    const simicd::Bytes row = Peek(0x40, 64);
    ASSERT_TRUE(chip->AddBreakpoint(0x44));
    EXPECT_EQ(chip->MaxBreakpoints(), 1);
    int32_t pc = -1;
    EXPECT_EQ(UntilHalt("the breakpoint at 0x44", [&] { return chip->RunUntilHalt(pc, 1); }), 1);
    EXPECT_EQ(icd_->Target()->State().hardwareBreakpoint, 0x44);
    EXPECT_EQ(pc, 0x46) << "one instruction past the breakpoint";
    EXPECT_EQ(Peek(0x40, 64), row) << "program memory is not patched";
    EXPECT_EQ(chip->Step(), 0x48u);
}

TEST_F(Pic18Breakpoints, TheDebuggerReachesRamEepromAndTheHardwareStack) {
    auto* chip = Pic18();
    // STATUS reads through the ICD; PLUSW2 would move FSR2 and is not read.
    const uint8_t status[] = {0x1F};
    icddebug::WriteTargetRam(0xFD8, 1, status);
    EXPECT_EQ(icd_->Target()->State().ram.at(0xFD8), 0x1F);
    icd_->Target()->State().ram.at(0xFDB) = 0x77;
    uint8_t got[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    icddebug::ReadTargetRam(0xFD8, 4, got);
    EXPECT_EQ(got[0], 0x1F);
    EXPECT_EQ(got[3], 0x00) << "an address the style does not read reads 0";

    const uint8_t bytes[] = {0x5A, 0xA5};
    icddebug::WriteTargetEepromBytes(1, 0x10, 2, bytes);
    EXPECT_EQ(icd_->Target()->State().eeprom.at(0x11), 0xA5);
    hexfile::memdata block;
    chip->DebugReadEepromBytes(0x10, 2, block);
    EXPECT_EQ(block.Data, (std::vector<uint8_t>{0x5A, 0xA5}));

    // The second level of the return stack: TOSL, TOSH, TOSU.
    const uint8_t level[] = {0x34, 0x12, 0x01};
    icddebug::WriteHardwareStack(3, 3, level);
    EXPECT_EQ(icd_->Target()->State().stack.at(1), 0x011234u);
    uint8_t stack[6] = {};
    icddebug::ReadHardwareStack(0, 6, stack);
    EXPECT_EQ(std::vector<uint8_t>(stack, stack + 6),
              (std::vector<uint8_t>{0, 0, 0, 0x34, 0x12, 0x01}));
}

TEST_F(WideChips, ADsPicRunsToItsHardwareBreakpoint) {
    ASSERT_TRUE(Connect("DSPIC30F2010")) << Error();
    qeltest::TempDir dir;
    const auto file = dir.Path() / "ds.hex";
    WriteDsPicHex(DsPicImage(), file);
    uint8_t debug = 1;
    ASSERT_TRUE(icdprogram::DownloadToTarget(file.string(), debug, nullptr, true, err_, 255))
        << Error();
    auto* chip = dynamic_cast<icdchips::TDebugCapable*>(icdchips::GetPic().TargetChip());
    ASSERT_NE(chip, nullptr);
    chip->ResetTarget();
    icddebug::SetBreakMode(0);
    ASSERT_TRUE(chip->AddBreakpoint(0x104));
    int32_t pc = -1;
    EXPECT_EQ(UntilHalt("the breakpoint at 0x104", [&] { return chip->RunUntilHalt(pc, 1); }), 1);
    EXPECT_EQ(pc, 0x106) << "one instruction past the breakpoint";
    EXPECT_EQ(icd_->Target()->State().hardwareBreakpoint, 0x104);
    EXPECT_EQ(chip->Step(), 0x108u) << "one word is two addresses";
}

}  // namespace
