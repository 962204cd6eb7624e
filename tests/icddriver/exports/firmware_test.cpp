// Replacing the ICD's own firmware against the simulated ICD: through its
// application's reload mode, through its bootloader, on a unit whose
// firmware needs reloading, and on Microchip's ICD; and programming a target
// through Microchip's ICD. Every failure is reported as one.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <vector>

#include "common/hexfile.h"
#include "icddriver/chips/chip_icd.h"
#include "icddriver/chips/getpic.h"
#include "icddriver/exports/icdconnect.h"
#include "icddriver/exports/icdfirmware.h"
#include "icddriver/exports/icdprogram.h"
#include "icddriver/exports/zuvicdimp.h"
#include "icddriver/link/applicationinfo.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/mccommands.h"
#include "icddriver/link/zuvll.h"
#include "standins/simicd/simicdport.h"
#include "tests/icddriver/exports/simicd_fixture.h"
#include "tests/support/tempdir.h"

using namespace zuvicdimp;
using simicd::TPersonality;

namespace {

using TBlocks = std::map<uint32_t, std::vector<uint8_t>>;

// Bytes 0..n-1 of a firmware image with a recognisable pattern.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
    return v;
}

// A HEX file made with our writer: comment lines first, the blocks, then the
// trailer line (written as it stands, ";" included).
std::string HexText(const TBlocks& blocks, const std::string& trailer,
                    const std::string& comments = "") {
    hexfile::THEXWriter w;
    for (const auto& [address, data] : blocks) {
        // Records of 16 bytes, as the public assemblers write them.
        for (size_t off = 0; off < data.size(); off += 16) {
            hexfile::memdata m;
            m.Address = address + static_cast<uint32_t>(off);
            m.Data.assign(data.begin() + static_cast<long>(off),
                          data.begin() + static_cast<long>(std::min(data.size(), off + 16)));
            w.Add(m);
        }
    }
    return comments + w.Format(trailer, false);
}

class Firmware : public qeltest::SimIcdFixture {
 protected:
    std::string File(const std::string& name, const std::string& text) {
        const std::string path = (dir_ / name).string();
        qeltest::WriteText(path, text);
        return path;
    }
    bool Update(const std::string& file, icdchips::TProgressCallback progress = {}) {
        err_[0] = 0;
        return icdfirmware::UpdateFirmware(file, progress, err_, 255);
    }
    bool ConnectAs(TPersonality p, bool applicationValid = true) {
        icd_->SetPersonality(p);
        icd_->SetApplicationValid(applicationValid);
        return Connect();
    }
    size_t Count(uint8_t code) {
        const auto& e = icd_->Executed();
        return static_cast<size_t>(std::count(e.begin(), e.end(), code));
    }
    // The simulated ICD's flash equals data from address (byte addresses).
    void ExpectFlash(uint32_t address, const std::vector<uint8_t>& data) {
        for (size_t i = 0; i < data.size(); ++i)
            ASSERT_EQ(icd_->IcdRomByte(address + static_cast<uint32_t>(i)), data[i])
                << "at " << address + i;
    }
    // Connects to Microchip's ICD as the serial build finds it (kind 0).
    void ConnectMicrochip() {
        icd_->SetPersonality(TPersonality::MicrochipIcd);
        comdeviceu::SetIcdPort(std::make_unique<simicd::TSimIcdPort>(icd_));
        State().IcdType = itNone;
    }

    qeltest::TempDir dir_;
};

TEST_F(Firmware, TheApplicationReloadsPic18FirmwareAtItsOwnAddresses) {
    ASSERT_TRUE(ConnectAs(TPersonality::Application)) << Error();
    const auto code = Pattern(200, 1);
    const std::string file =
        File("fw.hex", HexText({{0x0000, code}, {0x300000, {0x22, 0x0F}}, {0xF00000, {1, 2, 3, 4}}},
                               ";ZUV firmware for PIC18F452"));
    std::vector<std::string> texts;
    ASSERT_TRUE(Update(file, [&](int, bool, const std::string& t) {
        texts.push_back(t);
        return true;
    })) << Error();
    ExpectFlash(0, code);
    EXPECT_EQ(icd_->IcdRom().count(0x300000), 0u) << "configuration is not written";
    EXPECT_EQ(icd_->IcdRom().count(0xF00000), 0u) << "EEPROM is not written";
    EXPECT_EQ(Count(0x31), 1u) << "the application was put into reload mode";
    EXPECT_EQ(Count(0x33), 1u) << "and the reload was finished";
    EXPECT_EQ(Count(0x3A), 0u) << "only a bootloader erases";
    EXPECT_EQ(Count(0x34), 0u) << "only a bootloader verifies";
    ASSERT_FALSE(texts.empty());
    EXPECT_TRUE(std::all_of(texts.begin(), texts.end(),
                            [](const std::string& t) { return t == "Update Firmware"; }));
}

TEST_F(Firmware, ABootloaderErasesWritesVerifiesAndStartsTheNewFirmware) {
    ASSERT_TRUE(ConnectAs(TPersonality::IcdBootloader)) << Error();
    ASSERT_TRUE(zuvll::IcdBootloaderPresent);
    const auto code = Pattern(300 * 64, 3);
    const std::string file = File("fw18.hex", HexText({{0x0000, code}}, ";pic18f4520 firmware"));
    std::vector<std::string> texts;
    ASSERT_TRUE(Update(file, [&](int, bool, const std::string& t) {
        texts.push_back(t);
        return true;
    })) << Error();
    ExpectFlash(0, code);
    EXPECT_EQ(Count(0x3A), 2u) << "300 blocks take two erase commands";
    EXPECT_GE(Count(0x34), 300u) << "every block was read back";
    EXPECT_EQ(Count(0xB0), 2u) << "the bootloader started the application after the update";
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Verify Firmware: fw18.hex"), texts.end());
}

// A firmware image whose version (major at hex 0x20, minor at 0x22, as the
// simulated ICD reads it when the application starts) is major.minor.
std::vector<uint8_t> Versioned(size_t n, uint8_t major, uint8_t minor) {
    auto v = Pattern(n, 0x11);
    for (size_t i = 1; i < v.size(); i += 2) v[i] &= 0x3F;  // also whole 14-bit words
    v[0x20] = major;
    v[0x22] = minor;
    return v;
}

TEST_F(Firmware, AnUpdateThroughTheBootloaderEndsInTheNewVersionAnnounced) {
    struct {
        simicd::TIcdProcessor processor;
        size_t blocks;
        const char* trailer;
        size_t erases;
    } cases[] = {
        {simicd::TIcdProcessor::Pic18, 3, ";PIC18F452", 1},
        {simicd::TIcdProcessor::Pic18, 600, ";PIC18F4520", 3},  // 255 + 255 + 90 blocks
        {simicd::TIcdProcessor::Pic16, 200, ";ZUV firmware for PIC16F877A", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocks);
        LibraryLoad();
        icd_ = std::make_shared<simicd::TSimIcd>();
        icd_->SetIcdProcessor(c.processor);
        icd_->SetFirmwareVersion(2, 5);
        ASSERT_TRUE(ConnectAs(TPersonality::IcdBootloader)) << Error();
        const auto image = Versioned(c.blocks * 64, 3, 7);
        ASSERT_TRUE(Update(File("fw.hex", HexText({{0x0000, image}}, c.trailer)))) << Error();
        EXPECT_EQ(Count(0x3A), c.erases);
        EXPECT_EQ(icd_->FirmwareVersion(), (std::array<uint8_t, 2>{3, 7}));
        if (c.processor == simicd::TIcdProcessor::Pic16) {
            for (uint32_t w = 0; w < image.size() / 2; ++w)
                ASSERT_EQ(icd_->IcdRomWord(w), image[w * 2] | image[w * 2 + 1] << 8) << w;
        } else {
            ExpectFlash(0, image);
        }
        // The new application answers a new connection.
        ASSERT_TRUE(Connect(nullptr)) << Error();
        EXPECT_EQ(State().IcdType, itZuvIcd);
    }
}

TEST_F(Firmware, AFirmwareReachingIntoTheBootloaderIsRefusedByTheIcd) {
    ASSERT_TRUE(ConnectAs(TPersonality::IcdBootloader)) << Error();
    const std::string file =
        File("fw.hex", HexText({{0x1FDC0, Pattern(128, 1)}}, ";PIC18F4550 firmware"));
    EXPECT_FALSE(Update(file));
    EXPECT_EQ(Error(), "Unit in wrong mode or command not supported");
    EXPECT_EQ(Count(0x32), 0u) << "nothing was written";
}

TEST_F(Firmware, TheProductionProgrammerIsUpdatedThroughItsBootloader) {
    ASSERT_TRUE(ConnectAs(TPersonality::VorkaBootloader)) << Error();
    ASSERT_EQ(State().IcdType, itVorka);
    const auto code = Pattern(640, 4);
    ASSERT_TRUE(Update(File("vorka.hex", HexText({{0x0000, code}}, ";PIC18F452")))) << Error();
    ExpectFlash(0, code);
    EXPECT_EQ(Count(0x3A), 1u);
    EXPECT_EQ(Count(0xB0), 2u);
}

TEST_F(Firmware, AnIcdThatDoesNotReturnToItsBootloaderIsNotUpdated) {
    struct {
        TPersonality after;  // what the unit answers as once connected
        const char* message;
    } cases[] = {
        {TPersonality::Application, "Cannot reset ICD."},
        {TPersonality::MicrochipIcd, "No response from the device."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        LibraryLoad();
        icd_ = std::make_shared<simicd::TSimIcd>();
        ASSERT_TRUE(ConnectAs(TPersonality::IcdBootloader)) << Error();
        icd_->SetPersonality(c.after);
        EXPECT_FALSE(Update(File("fw.hex", HexText({{0x0000, Pattern(64, 1)}}, ";PIC18F452"))));
        EXPECT_EQ(Error(), c.message);
        EXPECT_EQ(Count(0x32), 0u) << "nothing was written";
    }
}

TEST_F(Firmware, AFirmwareThatDoesNotReadBackIsAFailure) {
    struct TBadFlash : icdchips::TFZUVICD {
        void ReadRomBlock(uint32_t address, uint32_t count, hexfile::memdata& block) override {
            TFZUVICD::ReadRomBlock(address, count, block);
            if (address == 0x40 && !block.Data.empty()) block.Data[0] ^= 1;
        }
    };
    icdchips::RegisterChipClass(icdchips::TChipClass::ZuvIcd,
                                [] { return std::make_unique<TBadFlash>(); });
    ASSERT_TRUE(ConnectAs(TPersonality::IcdBootloader)) << Error();
    const std::string file =
        File("fw.hex", HexText({{0x0000, Pattern(256, 9)}}, ";PIC18 firmware"));
    EXPECT_FALSE(Update(file));
    EXPECT_EQ(Error(), "Verify Firmware failed: 1 block(s) differ, the first at address 0040");
}

TEST_F(Firmware, AUnitWhoseFirmwareNeedsReloadingIsWrittenWithoutHandshakes) {
    ASSERT_TRUE(ConnectAs(TPersonality::NeedsReload)) << Error();
    ASSERT_EQ(State().IcdType, itNeedsReload);
    const auto code = Pattern(128, 5);
    ASSERT_TRUE(Update(File("fw.hex", HexText({{0x0100, code}}, ";PIC18F452")))) << Error();
    ExpectFlash(0x0100, code);
    EXPECT_EQ(Count(0x31), 0u);
    EXPECT_EQ(Count(0xB0), 0u);
    EXPECT_EQ(Count(0x33), 1u);
}

TEST_F(Firmware, FilesThatCannotBeWrittenAsTheySayAreRefused) {
    ASSERT_TRUE(ConnectAs(TPersonality::Application)) << Error();
    struct {
        const char* name;
        std::string text;  // "" : no file at all
        const char* message;
    } cases[] = {
        {"missing.hex", "", "Could not open file: "},
        {"bad.hex", ":10000000FFFF\r\n", "Bad file format or checksum"},
        {"empty.hex", ":00000001FF\r\n;PIC18F452", "The firmware file holds no program data: "},
        // Configuration alone is not written to the ICD.
        {"config.hex", HexText({{0x300000, {0x22}}}, ";PIC18F452"),
         "The firmware file holds no program data: "},
        // PIC18 places without the line that says PIC18: the addresses
        // would be halved.
        {"unmarked.hex", HexText({{0x0000, Pattern(32, 1)}, {0x300000, {0x22}}}, ""),
         "The firmware file holds PIC18 addresses but its last line does not name PIC18: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = *c.text.c_str() ? File(c.name, c.text) : (dir_ / c.name).string();
        const size_t writes = Count(0x32);
        EXPECT_FALSE(Update(path));
        EXPECT_EQ(Error().rfind(c.message, 0), 0u) << Error();
        EXPECT_EQ(Count(0x32), writes) << "nothing was written";
    }
}

TEST_F(Firmware, Pic16FirmwareIsFiledAtWordAddresses) {
    icdchips::TFZUVICD chip;
    chip.SetPic18Firmware(false);
    const std::string file =
        File("fw16.hex",
             HexText({{0x0000, Pattern(64, 1)}, {0x400E, {0x3A, 0x3F}}, {0x4200, {1, 0, 2, 0}}},
                     ";ZUV firmware"));
    std::string comment, error;
    chip.LoadHexFile(file, comment, error);
    ASSERT_EQ(error, "");
    chip.SplitBlocks(icdchips::TFZUVICD::kBlockBytes);
    chip.ToDeviceAddresses();
    ASSERT_EQ(chip.ProgramImage.size(), 1u) << "configuration and EEPROM are not written";
    EXPECT_EQ(chip.ProgramImage[0].Address, 0);
    EXPECT_EQ(chip.ProgramImage[0].Data.size(), 64u);
    EXPECT_FALSE(chip.HeldPic18Records);
}

TEST_F(Firmware, CancellingStopsAnUpdateButNotTheBootloaderStage) {
    ASSERT_TRUE(ConnectAs(TPersonality::Application)) << Error();
    const std::string text = HexText({{0x0000, Pattern(256, 2)}}, ";PIC18F452");
    auto refuse = [](int, bool, const std::string&) { return false; };
    EXPECT_FALSE(Update(File("fw.hex", text), refuse));
    EXPECT_EQ(Error(), "Canceled by the user");
    EXPECT_TRUE(Update(File(icdfirmware::kBootloaderFile, text), refuse)) << Error();
    ExpectFlash(0, Pattern(256, 2));
}

TEST_F(Firmware, StartingTheBootloaderPutsTheIcdIntoReload) {
    ASSERT_TRUE(ConnectAs(TPersonality::Application)) << Error();
    ASSERT_TRUE(icdfirmware::StartBootloader(err_, 255)) << Error();
    EXPECT_TRUE(icd_->Reloading());
}

TEST_F(Firmware, MicrochipIcdFirmwareWritesItsSwitchCodeLast) {
    ConnectMicrochip();
    // Words 0x000-0x01F; the switch code is words 0x008-0x00F.
    const auto code = Pattern(64, 0x10);
    std::vector<uint8_t> words(code);
    for (size_t i = 1; i < words.size(); i += 2) words[i] &= 0x3F;  // 14-bit words
    const std::string comments = ";SWITCH_CODE_START=0x0008\r\n;SWITCH_CODE_LENGTH=0x0007\r\n";
    const std::string file = File("mcfw.hex", HexText({{0x0000, words}}, "", comments));
    ASSERT_TRUE(Update(file)) << Error();
    std::vector<uint16_t> written;
    for (uint32_t a = 0; a < 32; ++a) {
        const uint16_t w = static_cast<uint16_t>(words[a * 2] | words[a * 2 + 1] << 8);
        EXPECT_EQ(icd_->Mc().OwnWord(a), w) << "word " << a;
        written.push_back(w);
    }
    // The order on the wire: words 0-7 and 16-31 first, then 8-15.
    const auto& cmds = icd_->Mc().Commands();
    auto at = [&](uint16_t w) { return std::find(cmds.begin(), cmds.end(), w) - cmds.begin(); };
    EXPECT_GT(at(written[8]), at(written[31]));
    EXPECT_EQ(cmds.back(), 0x6308) << "the ICD is restarted into the new firmware";
}

TEST_F(Firmware, TheMakersFirmwareGoesOntoMicrochipsIcdInTwoStagesUnderOneLock) {
    ConnectMicrochip();
    // The bootloader image beside the host's executable.
    applicationinfo::ApplicationInfo().SetExeName(dir_ / "host");
    std::vector<uint8_t> loader = Pattern(64, 0x20);
    for (size_t i = 1; i < loader.size(); i += 2) loader[i] &= 0x3F;
    File(icdfirmware::kBootloaderFile,
         HexText({{0x3E00, loader}}, "",
                 ";SWITCH_CODE_START=0x1F00\r\n;SWITCH_CODE_LENGTH=0x0010\r\n"));
    // Connecting again runs the connection step on the same port.
    SetEstablishHandler([](const std::string&, uint8_t* errBuf, int32_t maxLen) {
        return icdconnect::ConnectIcd(errBuf, maxLen);
    });
    const auto image = Versioned(128, 4, 1);
    const std::string file = File("fw.hex", HexText({{0x0000, image}}, ";ZUV firmware"));
    int refusedCalls = 0;
    const bool ok = RunLocked("DBG_UPDATE_FIRMWARE", err_, 255, kEveryIcdType, [&] {
        return icdfirmware::UpdateFirmware(
            file,
            [&](int, bool, const std::string&) {
                // A host call while the update runs finds the lock taken.
                if (!TryBeginCommand("DBG_READ_RAM")) ++refusedCalls;
                return true;
            },
            err_, 255);
    });
    SetEstablishHandler(nullptr);
    ASSERT_TRUE(ok) << Error();
    EXPECT_EQ(Error(), "");
    EXPECT_TRUE(icd_->Personality() != TPersonality::MicrochipIcd) << "the maker's bootloader runs";
    for (uint32_t w = 0; w < 32; ++w)
        EXPECT_EQ(icd_->Mc().OwnWord(0x1F00 + w), loader[w * 2] | loader[w * 2 + 1] << 8);
    for (uint32_t w = 0; w < image.size() / 2; ++w)
        ASSERT_EQ(icd_->IcdRomWord(w), image[w * 2] | image[w * 2 + 1] << 8) << w;
    EXPECT_EQ(icd_->FirmwareVersion(), (std::array<uint8_t, 2>{4, 1}));
    EXPECT_GT(refusedCalls, 0);
    EXPECT_EQ(comdeviceu::BusyFlag, 0) << "the lock is released at the end";
}

TEST_F(Firmware, MicrochipIcdFirmwareWithoutSwitchCodeIsRefused) {
    ConnectMicrochip();
    const std::string file = File("mcfw.hex", HexText({{0x0000, {0x01, 0x28}}}, ""));
    EXPECT_FALSE(Update(file));
    EXPECT_EQ(Error(),
              "The firmware file does not give its switch code (SWITCH_CODE_START and "
              "SWITCH_CODE_LENGTH)");
    EXPECT_EQ(icd_->Mc().OwnWord(0), 0x3FFF) << "nothing was written";
}

TEST_F(Firmware, MicrochipsIcdThatDoesNotAnswerIsBroughtBackAtThePortsRate) {
    ConnectMicrochip();
    mccommands::McSetBaudRate(38400);
    ASSERT_EQ(icd_->Mc().IcdBaudRate(), 38400);
    icd_->Mc().Inject({simicd::TMcFaultKind::Mute, 1});
    uint8_t debug = 0;
    ASSERT_TRUE(
        icdprogram::McDownloadToTarget(qeltest::Pic16Fixture("f675.hex"), debug, {}, err_, 255))
        << Error();
    EXPECT_EQ(comdeviceu::IcdPort()->BaudRate(), 38400);
    EXPECT_EQ(icd_->Mc().IcdBaudRate(), 38400);
}

TEST_F(Firmware, ATargetIsProgrammedThroughMicrochipsIcd) {
    ConnectMicrochip();
    const std::string file = qeltest::Pic16Fixture("f877a.hex");
    uint8_t debug = 1;
    ASSERT_TRUE(icdprogram::McDownloadToTarget(file, debug, {}, err_, 255)) << Error();
    EXPECT_EQ(debug, 0);
    hexfile::THEXLoader loader;
    ASSERT_TRUE(loader.Open(file));
    hexfile::memdata block;
    int words = 0, eeprom = 0;
    while (loader.ReadRecord(block) && !block.Data.empty()) {
        for (size_t i = 0; i + 1 < block.Data.size(); i += 2) {
            const uint32_t word = (block.Address + static_cast<uint32_t>(i)) / 2;
            const uint16_t value = static_cast<uint16_t>(block.Data[i] | block.Data[i + 1] << 8);
            if (word == 0x2007) continue;
            if (word >= 0x2100) {
                EXPECT_EQ(icd_->Mc().DataByte(word & 0xFF), block.Data[i]) << word;
                ++eeprom;
            } else {
                EXPECT_EQ(icd_->Mc().ProgramWord(word), value) << word;
                ++words;
            }
        }
        block = {};
    }
    EXPECT_GT(words, 0);
    EXPECT_GT(eeprom, 0);
    EXPECT_EQ(icd_->Mc().Commands().back(), 0x7001) << "the program write is ended";
}

}  // namespace
