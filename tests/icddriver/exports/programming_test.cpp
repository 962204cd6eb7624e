// The connection and programming operations driven against the simulated
// ICD with a simulated target on its cable: files that gputils made are
// downloaded, verified, blank-checked, read back and checksummed, and
// faults on the link end in an error, never in a false success.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "common/hexfile.h"
#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "icddriver/chips/getpic.h"
#include "icddriver/chips/verifyresults.h"
#include "icddriver/exports/icdconnect.h"
#include "icddriver/exports/icdprogram.h"
#include "icddriver/exports/zuvicdimp.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/icdexceptions.h"
#include "platform/clock.h"
#include "standins/simicd/simicdport.h"
#include "tests/icddriver/exports/simicd_fixture.h"
#include "tests/support/hexrecord.h"
#include "tests/support/tempdir.h"

using namespace zuvicdimp;

namespace {

const auto Fixture = qeltest::Pic16Fixture;

// Program words, configuration words and EEPROM bytes of a HEX file for a
// 14-bit part, by device address.
struct TImage {
    std::map<uint32_t, uint16_t> words;
    std::map<uint32_t, uint8_t> eeprom;
};

TImage ReadImage(const std::string& file) {
    TImage image;
    hexfile::THEXLoader loader;
    EXPECT_TRUE(loader.Open(file));
    hexfile::memdata block;
    while (loader.ReadRecord(block) && !block.Data.empty()) {
        for (size_t i = 0; i + 1 < block.Data.size(); i += 2) {
            const uint32_t hex = block.Address + static_cast<uint32_t>(i);
            if (hex >= 0x4200)
                image.eeprom[(hex - 0x4200) / 2] = block.Data[i];
            else
                image.words[hex / 2] =
                    static_cast<uint16_t>(block.Data[i] | block.Data[i + 1] << 8);
        }
        block = {};
    }
    return image;
}

class Programming : public qeltest::SimIcdFixture {};

struct TCase {
    const char* part;
    const char* file;
    const char* hex;  // the HEX file gplink wrote with it
};

class Download : public Programming, public ::testing::WithParamInterface<TCase> {};

}  // namespace

TEST_F(Programming, ConnectingFindsTheIcdAndTheTarget) {
    ASSERT_TRUE(Connect()) << Error();
    EXPECT_EQ(State().IcdType, itZuvIcd);
    EXPECT_EQ(State().IcdFirmwareText.rfind("ZUV ", 0), 0u) << State().IcdFirmwareText;
    EXPECT_EQ(State().DetectedTargetName, "PIC16F877A");
    EXPECT_EQ(Vpp(), -1) << "detection switches the programming voltage off again";

    std::string name;
    EXPECT_TRUE(icdconnect::TestTarget(name, err_, 255)) << Error();
    EXPECT_EQ(name, "PIC16F877A");
    std::string ids;
    ASSERT_TRUE(icdconnect::GetDeviceIds(0x02, ids, 255, err_, 255)) << Error();
    EXPECT_EQ(ids, "PIC16=0E23\r\n");
    EXPECT_EQ(Vpp(), -1);
    uint8_t families = 0, raw = 0;
    EXPECT_TRUE(icdconnect::GetSupportedTargets(families, raw, err_, 255));
    EXPECT_EQ(raw, 7);
    EXPECT_EQ(families, 0x16);
    EXPECT_TRUE(icdconnect::TestIcd(err_, 255)) << Error();
}

TEST_F(Programming, AnEmptySocketIsNoTarget) {
    // Nothing on the cable: the device ID word reads erased.
    icd_->TargetRom()[0x2007] = 0x3F;
    ASSERT_TRUE(Connect(nullptr)) << "no target is no failure of the connection";
    EXPECT_EQ(State().DetectedTargetName, "");
    // The ICD reports more families than PIC16 and PIC18, hence the hint.
    EXPECT_EQ(Error(),
              "Could not detect target chip\r\nMake sure you update the ICD to firmware that "
              "supports the target\n\rchip's device family.");
    std::string name;
    EXPECT_FALSE(icdconnect::GetTargetName(false, name, err_, 255));
    EXPECT_EQ(Error(), "Could not detect target chip");
}

TEST_F(Programming, ForcingAChipAndGoingBackToDetection) {
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(icdconnect::ForceChip("PIC12F675", err_, 255)) << Error();
    std::string name;
    EXPECT_TRUE(icdconnect::TestTarget(name, err_, 255)) << Error();
    EXPECT_EQ(name, "PIC12F675") << "a forced part is not asked of the ICD";
    EXPECT_FALSE(icdconnect::ForceChip("NO_SUCH_PART", err_, 255));
    EXPECT_EQ(Error(),
              "The currently selected chip does not support ICD debugging. Edit the device "
              "database to provide this support.");
    EXPECT_EQ(State().ForcedPartName, "PIC12F675") << "the previous name stays";
    EXPECT_TRUE(icdconnect::ForceChip("", err_, 255));
    EXPECT_TRUE(icdconnect::TestTarget(name, err_, 255)) << Error();
    EXPECT_EQ(name, "PIC16F877A");
}

TEST_P(Download, ProgramVerifyBlankCheckReadBackAndChecksum) {
    const TCase& c = GetParam();
    ASSERT_TRUE(Connect(c.part)) << Error();
    const TImage image = ReadImage(Fixture(c.hex));

    uint8_t debug = 0;
    ASSERT_TRUE(icdprogram::DownloadToTarget(Fixture(c.file), debug, nullptr, true, err_, 255))
        << Error();
    EXPECT_EQ(debug, 0);
    EXPECT_EQ(Report(), "") << "the download's own verify found nothing";
    EXPECT_EQ(Vpp(), -1);
    for (const auto& [address, word] : image.words) {
        if (address == 0x2007) continue;  // bandgap bits and masks may differ
        EXPECT_EQ(Word(address), word) << std::hex << address;
    }
    for (const auto& [address, byte] : image.eeprom)
        EXPECT_EQ(icd_->Target()->State().eeprom.at(address), byte) << address;

    EXPECT_TRUE(icdprogram::VerifyHexFile(Fixture(c.file), nullptr, err_, 255)) << Error();
    EXPECT_EQ(Report(), "");

    // Read back into a HEX file: every word of the file is there.
    qeltest::TempDir dir;
    const std::string upload = (dir.Path() / "up.hex").string();
    ASSERT_TRUE(icdprogram::UploadFromTarget(upload, nullptr, err_, 255)) << Error();
    const TImage back = ReadImage(upload);
    for (const auto& [address, word] : image.words) {
        if (address != 0x2007) {
            EXPECT_EQ(back.words.at(address), word) << std::hex << address;
        }
    }
    for (const auto& [address, byte] : image.eeprom) EXPECT_EQ(back.eeprom.at(address), byte);

    // The checksum is that of what was read: program memory, the ID
    // locations and the configuration word.
    uint16_t sum = 0;
    ASSERT_TRUE(icdprogram::CalcChecksum(nullptr, sum, err_, 255)) << Error();
    const auto& part = icd_->Target()->State();
    uint16_t expected = 0;
    for (uint16_t w : part.program) expected = static_cast<uint16_t>(expected + w);
    for (int id = 0; id < 4; ++id) expected = static_cast<uint16_t>(expected + part.config.at(id));
    expected = static_cast<uint16_t>(expected + part.config.at(7));
    EXPECT_EQ(sum, expected);

    // Not blank now; blank after a bulk erase.
    EXPECT_TRUE(icdprogram::VerifyBlank(2, true, nullptr, err_, 255)) << Error();
    EXPECT_NE(Report(), "");
    ASSERT_TRUE(icdprogram::EraseChip(2, err_, 255)) << Error();
    EXPECT_EQ(Vpp(), -1);
    EXPECT_TRUE(icdprogram::VerifyBlank(2, true, nullptr, err_, 255)) << Error();
    const std::string report = Report();
    if (icd_->Target()->Info().osccalRegister >= 0) {
        // The erase kept the factory calibration, the one word not blank.
        const uint32_t last = static_cast<uint32_t>(icd_->Target()->State().program.size() - 1);
        EXPECT_EQ(Word(last) & 0xFF00, 0x3400);
        EXPECT_EQ(report.substr(0, report.find('\r')),
                  icdexceptions::Hex4(last) + "\t" + icdexceptions::Hex4(Word(last)) + "\t3FFF\t");
        EXPECT_EQ(report.find("\r\n"), report.rfind("\r\n\r\n\r\n")) << "one mismatch only";
    } else {
        EXPECT_EQ(report, "") << report;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Download,
                         ::testing::Values(TCase{"PIC16F877A", "f877a.hex", "f877a.hex"},
                                           TCase{"PIC16F877A", "f877a.cof", "f877a.hex"},
                                           TCase{"PIC12F675", "f675.hex", "f675.hex"},
                                           TCase{"PIC12F675", "f675.cof", "f675.hex"}),
                         [](const auto& info) {
                             std::string n = info.param.file;
                             for (char& ch : n)
                                 if (ch == '.') ch = '_';
                             return n;
                         });

TEST_F(Programming, DownloadFailuresSayWhy) {
    ASSERT_TRUE(Connect());
    uint8_t debug = 0;
    EXPECT_FALSE(icdprogram::DownloadToTarget("prog.bin", debug, nullptr, true, err_, 255));
    EXPECT_EQ(Error(), "Unrecognized file format for file: prog.bin");
    EXPECT_EQ(Vpp(), -1) << "a failed download leaves no programming voltage behind";
    const std::string missing = Fixture("missing.hex");
    EXPECT_FALSE(icdprogram::DownloadToTarget(missing, debug, nullptr, true, err_, 255));
    EXPECT_EQ(Error(), "Could not open file: " + missing);
    EXPECT_EQ(Vpp(), -1);
}

TEST_F(Programming, ALinkFaultDuringTheDownloadIsAnError) {
    ASSERT_TRUE(Connect());
    // Every reply from the 40th frame on is lost: the download cannot finish.
    for (int n = 40; n < 80; ++n)
        icd_->Inject({simicd::TFaultKind::Drop, simicd::TDirection::FromIcd, n});
    uint8_t debug = 0;
    EXPECT_FALSE(
        icdprogram::DownloadToTarget(Fixture("f877a.hex"), debug, nullptr, true, err_, 255));
    EXPECT_NE(Error(), "");
    icd_->ClearFaults();
    EXPECT_EQ(Vpp(), -1) << "programming voltage switched off after the failure";
}

TEST_F(Programming, EraseModeIsKeptWithoutACurrentChip) {
    // No connection yet, so no chip: the choice still reaches the next chip.
    EXPECT_TRUE(icdprogram::SetEraseMode(1, 1, err_, 255));
    EXPECT_EQ(icdchips::GetPic().EraseMode, 1);
    EXPECT_FALSE(icdprogram::SetEraseMode(2, 0, err_, 255));
    EXPECT_EQ(Error(), "This erase mode cannot be used with the programming mode selected");
    ASSERT_TRUE(Connect());
    EXPECT_EQ(icdchips::GetPic().TargetChip()->EraseMode, 1);
    // The 16F877A has no 3 V programming and is no 16F8X.
    EXPECT_FALSE(icdprogram::SetEraseMode(0, 1, err_, 255));
    EXPECT_EQ(Error(), "This program mode is not supported for this chip");
    EXPECT_TRUE(icdprogram::SetEraseMode(5, 7, err_, 255)) << "another program mode: nothing";
}

TEST_F(Programming, ConfigurationWordsWithTheirFuseNames) {
    ASSERT_TRUE(Connect());
    uint8_t debug = 0;
    ASSERT_TRUE(icdprogram::DownloadToTarget(Fixture("f877a.hex"), debug, nullptr, true, err_, 255))
        << Error();
    std::string values, fuses;
    ASSERT_TRUE(icdprogram::ReadConfigurationWords(values, 255, fuses, 255, err_, 255)) << Error();
    // The image's word 0x3F72 written under the part's RESERVED mask 0x2FCF
    // as 0x2F42; the part reads its unimplemented bits 12, 5 and 4 as 1.
    EXPECT_EQ(values, "72\t3F");
    EXPECT_NE(fuses.find("HS"), std::string::npos) << fuses;
    EXPECT_EQ(fuses.find(' '), std::string::npos);
    EXPECT_NE(fuses.front(), '\t');
}

// The configuration cells of a part as its data sheet gives them, written
// here apart from the stand-in's table: the bits each cell implements, what
// the others read, and a setting of the implemented bits for the image
// (debugging off, no protection, the bandgap bits of the parts' factory
// calibration, so the driver writes the image's bits as they are).
struct TConfigCell {
    uint32_t implemented, reads, setting;
};

struct TConfigPart {
    const char* part;
    int width;      // bytes a cell: 2 (14-bit word), 1 (PIC18 byte), 3 (dsPIC word)
    uint32_t keep;  // bits the driver takes from the part (the bandgap calibration)
    std::vector<TConfigCell> cells;
    // The part's debug bit, which a verify against a file leaves out (a
    // download sets it as its session needs); none on a part without one.
    size_t debugCell = 0;
    uint32_t debugBit = 0;
    uint32_t Base() const { return width == 2 ? 0x2007 : width == 1 ? 0x300000 : 0xF80000; }
    uint32_t Address(size_t cell) const {
        return Base() + static_cast<uint32_t>(width == 3 ? 2 * cell : cell);
    }
    uint32_t All() const { return width == 2 ? 0x3FFF : width == 1 ? 0xFF : 0xFFFFFF; }
};

std::vector<TConfigPart> ConfigParts() {
    const std::vector<TConfigCell> f675 = {{0x31FF, 0, 0x11B4}};
    auto bytes = [](std::vector<uint8_t> implemented, std::vector<uint8_t> setting) {
        std::vector<TConfigCell> cells;
        for (size_t i = 0; i < implemented.size(); ++i)
            cells.push_back({implemented[i], 0, setting[i]});
        return cells;
    };
    return {
        {"PIC16F877A", 2, 0, {{0x2FCF, 0x1030, 0x2F0A}}, 0, 0x0800},
        {"PIC12F675", 2, 0x3000, f675},
        {"PIC12F629", 2, 0x3000, f675},
        {"PIC16F630", 2, 0x3000, f675},
        {"PIC16F676", 2, 0x3000, f675},
        {"PIC16F84A", 2, 0, {{0x3FFF, 0, 0x3FF1}}},
        {"PIC16F628A", 2, 0, {{0x21FF, 0, 0x2118}}},
        {"PIC16F887", 2, 0, {{0x3FFF, 0, 0x23F4}, {0x0700, 0x38FF, 0x0700}}, 0, 0x2000},
        {"PIC18F452", 1, 0,
         bytes(
             {0x00, 0x27, 0x0F, 0x0F, 0x00, 0x01, 0x85, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40},
             {0x00, 0x22, 0x0E, 0x0E, 0x00, 0x01, 0x81, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40}),
         6, 0x80},
        {"PIC18F4520", 1, 0,
         bytes(
             {0x00, 0xCF, 0x1F, 0x1F, 0x00, 0x87, 0xC5, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40},
             {0x00, 0x02, 0x1E, 0x1E, 0x00, 0x87, 0x81, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40}),
         6, 0x80},
        {"PIC18F4550", 1, 0,
         bytes(
             {0x3F, 0xCF, 0x3F, 0x1F, 0x00, 0x87, 0xE5, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40},
             {0x24, 0x0E, 0x3E, 0x1E, 0x00, 0x87, 0x81, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40}),
         6, 0x80},
        // CONFIG3H's bit 1 reads 1.
        {"PIC18F6720", 1, 0,
         [&] {
             auto cells = bytes({0x00, 0x27, 0x0F, 0x0F, 0x00, 0x01, 0x85, 0x00, 0xFF, 0xC0, 0xFF,
                                 0xE0, 0xFF, 0x40},
                                {0x00, 0x22, 0x0E, 0x0E, 0x00, 0x01, 0x81, 0x00, 0xFF, 0xC0, 0xFF,
                                 0xE0, 0xFF, 0x40});
             cells[5].reads = 0x02;
             return cells;
         }(),
         6, 0x80},
        // FOSC, FWDT, FBORPOR (BOREN clear), FBS, FSS, FGS, FICD (BKBUG is
        // the debug bit).
        {"DSPIC30F2010",
         3,
         0,
         {{0xC30F, 0, 0xC302},
          {0x803F, 0, 0x003F},
          {0x87B3, 0, 0x8703},
          {0, 0, 0},
          {0, 0, 0},
          {0x0003, 0, 0x0003},
          {0xC003, 0, 0xC003}},
         6,
         0x8000},
        // FBS, FSS, FGS, FOSCSEL, FOSC, FWDT, FPOR, FICD (the two bits kept
        // for the development tools, the first the debug bit): eight bits
        // each; then the four user ID bytes.
        {"DSPIC33FJ128GP7",
         3,
         0,
         {{0xCF, 0, 0xCF},
          {0xCF, 0, 0xCF},
          {0x07, 0, 0x07},
          {0x87, 0, 0x82},
          {0xC7, 0, 0xC6},
          {0xDF, 0, 0x5F},
          {0x07, 0, 0x07},
          {0xE3, 0, 0xC3},
          {0xFF, 0, 0x12},
          {0xFF, 0, 0x34},
          {0xFF, 0, 0x56},
          {0xFF, 0, 0x78}},
         7,
         0x80},
    };
}

// A HEX file that holds only the part's configuration, each cell's
// unimplemented bits set or clear, and bit flipped in cell flipCell.
void WriteConfigImage(const TConfigPart& p, bool unimplementedSet, const std::string& file,
                      size_t flipCell = 0, uint32_t flip = 0) {
    std::vector<uint8_t> data;
    for (size_t i = 0; i < p.cells.size(); ++i) {
        const auto& c = p.cells[i];
        const uint32_t v = (c.setting ^ (i == flipCell ? flip : 0)) |
                           (unimplementedSet ? p.All() & ~c.implemented : 0);
        for (int b = 0; b < p.width; ++b) data.push_back(static_cast<uint8_t>(v >> (8 * b)));
        if (p.width == 3) data.push_back(0);  // the hex file's fourth byte of a word
    }
    const uint32_t hex = p.width == 2 ? 0x400E : p.width == 1 ? 0x300000 : 0x1F00000;
    std::ofstream out(file, std::ios::binary);
    out << qeltest::HexRecord(4, 0,
                              {static_cast<uint8_t>(hex >> 24), static_cast<uint8_t>(hex >> 16)});
    for (size_t at = 0; at < data.size(); at += 16) {
        const std::vector<uint8_t> chunk(
            data.begin() + static_cast<long>(at),
            data.begin() + static_cast<long>(std::min(at + 16, data.size())));
        out << qeltest::HexRecord(0, static_cast<uint16_t>(hex + at), chunk);
    }
    out << qeltest::HexRecord(1, 0, {});
}

TEST_F(Programming, ConfigurationWordsAreVerifiedInTheBitsThePartImplements) {
    qeltest::TempDir dir;
    for (const auto& p : ConfigParts()) {
        SCOPED_TRACE(p.part);
        LibraryUnload();
        LibraryLoad();
        icd_ = std::make_shared<simicd::TSimIcd>();
        err_[0] = 0;
        ASSERT_TRUE(Connect(p.part)) << Error();
        const std::string set = (dir.Path() / "set.hex").string();
        const std::string clear = (dir.Path() / "clear.hex").string();
        WriteConfigImage(p, true, set);
        WriteConfigImage(p, false, clear);
        // What the part reads, cell by cell, as the driver reads it back.
        std::string wanted;
        for (const auto& c : p.cells) {
            const uint32_t v = c.setting | (c.reads & ~c.implemented);
            for (int b = 0; b < p.width; ++b)
                wanted += (wanted.empty() ? "" : "\t") + icdexceptions::Hex2(uint8_t(v >> (8 * b)));
        }
        // The images differ from each other and from the part only where
        // the part has no bits: each downloads and verifies clean.
        for (const auto* file : {&set, &clear}) {
            uint8_t debug = 0;
            ASSERT_TRUE(icdprogram::DownloadToTarget(*file, debug, nullptr, true, err_, 255))
                << Error();
            EXPECT_EQ(Report(), "") << *file;
            std::string values, fuses;
            ASSERT_TRUE(icdprogram::ReadConfigurationWords(values, 255, fuses, 255, err_, 255));
            EXPECT_EQ(values, wanted) << *file;
            for (const auto* other : {&set, &clear}) {
                ASSERT_TRUE(icdprogram::VerifyHexFile(*other, nullptr, err_, 255)) << Error();
                EXPECT_EQ(Report(), "") << *other << " on a part programmed from " << *file;
            }
        }
        // Every implemented bit that the part holds otherwise fails the
        // verify, whichever way it differs: the part or the file holding it
        // set. The debug bit alone never does.
        auto* target = icd_->Target();
        const std::string flipped = (dir.Path() / "flipped.hex").string();
        for (size_t i = 0; i < p.cells.size(); ++i) {
            for (uint32_t bit = 1; bit <= p.All(); bit <<= 1) {
                if ((p.cells[i].implemented & bit) == 0 || (p.keep & bit) != 0) continue;
                SCOPED_TRACE("cell " + std::to_string(i) + " bit " + std::to_string(bit));
                const bool debugBit = i == p.debugCell && bit == p.debugBit;
                const uint32_t address = p.Address(i);
                auto flip = [&] {
                    if (p.width == 2) {
                        target->State().config.at(address - 0x2000) ^= static_cast<uint16_t>(bit);
                        return;
                    }
                    auto cell = target->Peek(address, static_cast<size_t>(p.width)).value();
                    for (int b = 0; b < p.width; ++b) cell[size_t(b)] ^= uint8_t(bit >> (8 * b));
                    ASSERT_TRUE(target->Poke(address, cell));
                };
                flip();
                ASSERT_TRUE(icdprogram::VerifyHexFile(clear, nullptr, err_, 255)) << Error();
                EXPECT_EQ(Report() != "", !debugBit)
                    << "the part differs, holding the bit " << ((p.cells[i].setting & bit) ? 0 : 1);
                flip();
                WriteConfigImage(p, false, flipped, i, bit);
                ASSERT_TRUE(icdprogram::VerifyHexFile(flipped, nullptr, err_, 255)) << Error();
                EXPECT_EQ(Report() != "", !debugBit)
                    << "the file differs, holding the bit " << ((p.cells[i].setting & bit) ? 0 : 1);
            }
        }
    }
}

// The four report lines of the configuration word whose byte lines begin
// with address (eight hex digits); empty when there is none.
std::vector<std::string> ConfigGroup(const std::string& report, const std::string& address) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < report.size();) {
        const size_t end = report.find("\r\n", at);
        lines.push_back(report.substr(at, end == std::string::npos ? end : end - at));
        if (end == std::string::npos) break;
        at = end + 2;
    }
    // Program lines, an empty line, data lines, an empty line, then four a word.
    size_t first = 0;
    for (int empty = 0; first < lines.size() && empty < 2; ++first)
        if (lines[first].empty()) ++empty;
    for (size_t i = first; i + 3 < lines.size(); i += 4)
        if (lines[i].rfind(address + "\t", 0) == 0)
            return {lines.begin() + long(i), lines.begin() + long(i + 4)};
    return {};
}

TEST_F(Programming, AConfigurationDifferenceIsToldAtItsWordWithThatWordsFuses) {
    const struct {
        const char* part;
        size_t cell;
        uint32_t bit;
        const char* address;     // the word's, for both its byte lines
        const char* actual;      // a keyword the part's word selects
        const char* expected;    // one the file's selects
        const char* otherWords;  // a keyword only another word has
    } cases[] = {
        {"PIC16F887", 1, 0x0100, "00002008", "BORV40", "BORV21", "LP"},
        {"DSPIC30F2010", 2, 0x0080, "00F80004", "NOBROWNOUT", "BROWNOUT", "WDT"},
        {"DSPIC33FJ128GP7", 5, 0x0080, "00F8000A", "NOWDT", "WDT", "NOWRTB"},
        // A PIC18 part's configuration is byte addressed: its low byte's.
        {"PIC18F452", 6, 0x01, "00300006", "STVREN", "NOSTVREN", "NOOSCSEN"},
    };
    qeltest::TempDir dir;
    const std::string clear = (dir.Path() / "clear.hex").string();
    const std::string flipped = (dir.Path() / "flipped.hex").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        const auto parts = ConfigParts();
        const auto p = std::find_if(parts.begin(), parts.end(), [&](const TConfigPart& q) {
            return q.part == std::string(c.part);
        });
        ASSERT_NE(p, parts.end());
        LibraryUnload();
        LibraryLoad();
        icd_ = std::make_shared<simicd::TSimIcd>();
        ASSERT_TRUE(Connect(c.part)) << Error();
        WriteConfigImage(*p, false, clear);
        WriteConfigImage(*p, false, flipped, c.cell, c.bit);
        uint8_t debug = 0;
        ASSERT_TRUE(icdprogram::DownloadToTarget(clear, debug, nullptr, true, err_, 255))
            << Error();
        ASSERT_EQ(Report(), "");
        const auto names = [](const std::string& line) { return "\t" + line + "\t"; };
        // The words as the part holds them, each told by its own fuses.
        std::string values, fuses;
        ASSERT_TRUE(icdprogram::ReadConfigurationWords(values, 255, fuses, 255, err_, 255));
        EXPECT_NE(names(fuses).find(names(c.actual)), std::string::npos) << fuses;
        EXPECT_EQ(names(fuses).find(names(c.expected)), std::string::npos) << fuses;

        ASSERT_TRUE(icdprogram::VerifyHexFile(flipped, nullptr, err_, 255)) << Error();
        const std::string report = Report();
        const auto group = ConfigGroup(report, c.address);
        ASSERT_EQ(group.size(), 4u) << report;
        EXPECT_NE(names(group[2]).find(names(c.actual)), std::string::npos) << group[2];
        EXPECT_NE(names(group[3]).find(names(c.expected)), std::string::npos) << group[3];
        for (const auto& line : {group[2], group[3]})
            EXPECT_EQ(names(line).find(names(c.otherWords)), std::string::npos)
                << line << ": a keyword of another word";
        if (std::string(c.part) != "PIC18F452") {
            EXPECT_EQ(group[1].rfind(std::string(c.address) + "\t", 0), 0u)
                << "the high byte under its word's address too: " << group[1];
        }
    }
}

TEST_F(Programming, TheKindOfIcdDecidesTheConnection) {
    using simicd::TPersonality;
    struct {
        TPersonality personality;
        bool applicationValid;
        uint8_t type;
        bool connected;
        const char* message;
        const char* firmware;  // prefix of the firmware text
    } cases[] = {
        {TPersonality::Application, true, itZuvIcd, true, "", "ZUV "},
        {TPersonality::IcdBootloader, true, itZuvIcd, true, "", "ZUV "},
        {TPersonality::VorkaBootloader, true, itVorka, true, "", "ZUV VORKA "},
        {TPersonality::ProductionProgrammer, true, itUnexpected, false,
         "The current ICD firmware is not supported", "Unknown"},
        {TPersonality::NeedsReload, true, itNeedsReload, true,
         "The ZUV firmware needs to be reloaded", "Unknown"},
        {TPersonality::IcdBootloader, false, itFirmwareFailed, true,
         "The ZUV firmware needs to be reloaded", "Unknownnew"},
        {TPersonality::MicrochipIcd, true, itNone, false, "No response from icd", "Unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.personality));
        LibraryLoad();
        icd_ = std::make_shared<simicd::TSimIcd>();
        icd_->SetPersonality(c.personality);
        icd_->SetApplicationValid(c.applicationValid);
        err_[0] = 0;
        EXPECT_EQ(Connect(), c.connected) << Error();
        EXPECT_EQ(State().IcdType, c.type);
        EXPECT_EQ(State().IcdFirmwareText.rfind(c.firmware, 0), 0u) << State().IcdFirmwareText;
        if (*c.message) {
            EXPECT_EQ(Error(), c.message);
        } else {
            EXPECT_EQ(Error(), "") << "the target was found too";
        }
        EXPECT_EQ(comdeviceu::IcdPort() != nullptr, c.connected)
            << "a failed connection frees the port";
    }
}

TEST_F(Programming, RevisionByteAndTargetSupply) {
    ASSERT_TRUE(Connect());
    icd_->SetHardwareRevision(0x23);
    uint8_t revision = 0;
    ASSERT_TRUE(icdconnect::ReadRevision(revision, err_, 255)) << Error();
    EXPECT_EQ(revision, 0x23);
    ASSERT_TRUE(icdconnect::WriteRevision(0x41, err_, 255)) << Error();
    EXPECT_EQ(icd_->Eeprom()[0], 0x41);
    icd_->SetTargetVdd(5.0);
    double volts = 0;
    ASSERT_TRUE(icdconnect::ReadTargetVddIcd(volts, err_, 255)) << Error();
    EXPECT_NEAR(volts, 5.0, 0.03);
    EXPECT_TRUE(icdconnect::SetProgrammingVoltage(1, err_, 255)) << Error();
    EXPECT_NE(Vpp(), -1);
    EXPECT_TRUE(icdconnect::SetProgrammingVoltage(0, err_, 255)) << Error();
    EXPECT_EQ(Vpp(), -1);
    EXPECT_TRUE(icdconnect::HoldReset(err_, 255)) << Error();
    EXPECT_TRUE(icd_->TargetInReset());
    EXPECT_TRUE(icdconnect::ReleaseReset(err_, 255)) << Error();
    EXPECT_FALSE(icd_->TargetInReset());
}

TEST_F(Programming, AnIcdThatAnswersTheProbeWithAnotherCodeStillResponds) {
    // The ICD's first frame, the probe's reply, carries another code.
    icd_->Inject({simicd::TFaultKind::Replace, simicd::TDirection::FromIcd, 1, 0,
                  simicd::TSimIcd::MakeFrame(0x97, {0x00, 0x10})});
    comdeviceu::SetIcdPort(std::make_unique<simicd::TSimIcdPort>(icd_));
    State().IcdFirmwareText = "ZUV 2.05";
    EXPECT_NO_THROW(icdconnect::EnsureIcdResponds());
    EXPECT_EQ(State().IcdFirmwareText, "Unknown");
}

TEST_F(Programming, AnUnknownDeviceIdIsNamed) {
    icd_->TargetRom()[0x2006] = 0x34;
    icd_->TargetRom()[0x2007] = 0x12;
    ASSERT_TRUE(Connect(nullptr));
    EXPECT_EQ(Error(),
              "Unknown PIC12/16 device, ID: 1234 if this is a valid id, then make sure the "
              "algorithm inside partedit is set correctly.\r\nMake sure you update the ICD to "
              "firmware that supports the target\n\rchip's device family.");
}

TEST_F(Programming, VerifyFindsAChangedWordAndTheReportIsFetchedOnce) {
    ASSERT_TRUE(Connect());
    uint8_t debug = 0;
    ASSERT_TRUE(icdprogram::DownloadToTarget(Fixture("f877a.hex"), debug, nullptr, true, err_, 255))
        << Error();
    icd_->Target()->State().program.at(0x11) = 0x0000;
    ASSERT_TRUE(icdprogram::VerifyHexFile(Fixture("f877a.hex"), nullptr, err_, 255)) << Error();
    int32_t size = 0;
    ASSERT_TRUE(icdprogram::GetVerificationResults({}, size, err_, 255));
    ASSERT_GT(size, 1);
    std::vector<char> small(static_cast<size_t>(size - 1));
    EXPECT_FALSE(icdprogram::GetVerificationResults(small, size, err_, 255));
    EXPECT_EQ(Error(), "Internal memory error in function: GetVerificationResultsZUV");
    const std::string report = Report();
    EXPECT_EQ(report.substr(0, report.find('\r')), "0011\t0000\t0086\t")
        << "address, actual, expected";
    EXPECT_EQ(Report(), "") << "fetching clears the results";
}

TEST_F(Programming, PatchesJoinTheNextDownload) {
    ASSERT_TRUE(Connect());
    const uint16_t words[] = {0x3412};
    const uint8_t bytes[] = {0x99};
    ASSERT_TRUE(icdprogram::ModifyRom(0x30, words, err_, 255)) << Error();
    ASSERT_TRUE(icdprogram::ModifyEeprom(0x02, bytes, err_, 255)) << Error();
    uint8_t debug = 0;
    ASSERT_TRUE(icdprogram::DownloadToTarget(Fixture("f877a.hex"), debug, nullptr, true, err_, 255))
        << Error();
    EXPECT_EQ(Word(0x30), 0x3412);
    EXPECT_EQ(icd_->Target()->State().eeprom.at(2), 0x99);
    EXPECT_EQ(icd_->Target()->State().eeprom.at(1), 'E') << "the file's other bytes stay";
}

TEST_F(Programming, APatchIsForOneDownloadAndANewOneReplacesIt) {
    ASSERT_TRUE(Connect());
    const uint16_t first[] = {0x3401, 0x3402, 0x3403};
    const uint16_t second[] = {0x3407, 0x3400};
    ASSERT_TRUE(icdprogram::ModifyRom(0x100, first, err_, 255)) << Error();
    ASSERT_TRUE(icdprogram::ModifyRom(0x100, second, err_, 255)) << Error();
    uint8_t debug = 0;
    const std::string file = Fixture("f877a.hex");
    ASSERT_TRUE(icdprogram::DownloadToTarget(file, debug, nullptr, true, err_, 255)) << Error();
    EXPECT_EQ(Word(0x100), 0x3407);
    EXPECT_EQ(Word(0x101), 0x3400);
    EXPECT_EQ(Word(0x102), 0x3FFF) << "nothing of the first patch is left past the field";

    // A download that fails takes its patch along: the next one is plain.
    const uint8_t id[] = {0x99};
    ASSERT_TRUE(icdprogram::ModifyEeprom(0x02, id, err_, 255)) << Error();
    qeltest::TempDir dir;
    EXPECT_FALSE(
        icdprogram::DownloadToTarget((dir / "none.hex").string(), debug, nullptr, true, err_, 255));
    ASSERT_TRUE(icdprogram::DownloadToTarget(file, debug, nullptr, true, err_, 255)) << Error();
    EXPECT_EQ(icd_->Target()->State().eeprom.at(2), 'P') << "the file's byte, not the patch";
    EXPECT_EQ(Word(0x100), 0x3FFF);
}

TEST_F(Programming, EraseByRegions) {
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(icdprogram::SetBurnMode(3, err_, 255));
    ASSERT_TRUE(icdprogram::EraseChip(2, err_, 255)) << Error();
    EXPECT_EQ(icd_->Erases(), (std::vector<uint8_t>{0, 1})) << "no bulk erase without config";
    EXPECT_TRUE(icdprogram::SetBurnMode(7, err_, 255));
    ASSERT_TRUE(icdprogram::EraseChip(2, err_, 255)) << Error();
    EXPECT_EQ(icd_->Erases(), (std::vector<uint8_t>{0, 1, 2, 0, 1}));
    ASSERT_TRUE(icdprogram::EraseChip(1, err_, 255)) << Error();
    EXPECT_EQ(icd_->Erases().back(), 1);
    EXPECT_EQ(Vpp(), -1);
}

TEST_F(Programming, ADownloadWithoutATargetSaysSo) {
    icd_->TargetRom()[0x2007] = 0x3F;
    ASSERT_TRUE(Connect(nullptr));
    qeltest::TempDir dir;
    const auto file = dir.Path() / "named.hex";
    // The trailer names a PIC16 part, a family the ICD supports.
    qeltest::WriteText(file, ":020000001028C6\n:00000001FF\n;PIC16F877A\n");
    uint8_t debug = 0;
    EXPECT_FALSE(icdprogram::DownloadToTarget(file.string(), debug, nullptr, true, err_, 255));
    EXPECT_EQ(Error(), "Could not detect the target chip");
    EXPECT_FALSE(icdprogram::UploadFromTarget(file.string(), nullptr, err_, 255));
    EXPECT_EQ(Error(), "Could not detect the target chip");
    // A COFF file the reader cannot take says why, as the loader would.
    const auto junk = dir.Path() / "junk.cof";
    qeltest::WriteText(junk, std::string(200, 'x'));
    EXPECT_FALSE(icdprogram::DownloadToTarget(junk.string(), debug, nullptr, true, err_, 255));
    EXPECT_EQ(Error(), "Error loading the COF file: " + junk.string() + ": Coff file '" +
                           junk.string() + "' does not appear to be a valid COFF file.");
}
