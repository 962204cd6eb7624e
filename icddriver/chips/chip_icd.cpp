#include "icddriver/chips/chip_icd.h"

#include <algorithm>
#include <cmath>

#include "icddriver/chips/chip_pic16.h"
#include "icddriver/chips/chiptexts.h"
#include "icddriver/chips/getpic.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/icdexceptions.h"
#include "icddriver/link/mccommands.h"
#include "icddriver/link/zuvcommands.h"
#include "icddriver/link/zuvll.h"

namespace icdchips {

using icdexceptions::EICDMemoryVerifyFailed;
using icdexceptions::EICDMemoryWriteFailed;

namespace {

constexpr const char* kUpdateText = "Update Firmware";

// The PIC16 hex-file places of the configuration word and data EEPROM.
constexpr uint32_t kPic16ConfigHex = 0x400E;
constexpr uint32_t kPic16EepromHex = 0x4200;
// PIC18 configuration bytes and data EEPROM in the hex file.
constexpr uint32_t kPic18ConfigHex = 0x300000;
constexpr uint32_t kPic18EepromHex = 0xF00000;
// Word addresses of a 14-bit part's data EEPROM (its configuration word:
// kPic16ConfigWord).
constexpr uint32_t kEepromWord = 0x2100;
constexpr uint32_t kEepromWordEnd = 0x21FF;
// The highest hex address a PIC16 firmware can hold (the end of its EEPROM).
constexpr uint32_t kPic16HexEnd = 0x10000;

// Records filed at word addresses are cut into pieces no longer than one
// packet, so that cutting the image later (which counts bytes) never has to
// split them: a piece of n bytes covers n / 2 words.
void FileWords(TMemImage& image, uint32_t wordAddress, const std::vector<uint8_t>& data) {
    for (size_t off = 0; off < data.size(); off += TFZUVICD::kBlockBytes) {
        StoredMem m;
        m.Address = static_cast<int32_t>(wordAddress + off / 2);
        const size_t n = std::min<size_t>(TFZUVICD::kBlockBytes, data.size() - off);
        m.Data.assign(data.begin() + static_cast<long>(off),
                      data.begin() + static_cast<long>(off + n));
        image.push_back(std::move(m));
    }
}

}  // namespace

// The maker's ICD -------------------------------------------------------------

void TFZUVICD::ClearImage() {
    TFPIC::ClearImage();
    HeldPic18Records = false;
}

bool TFZUVICD::AddHexRecord(const memdata& record, hexfile::THEXLoader* /*loader*/) {
    StoredMem m;
    m.Address = static_cast<int32_t>(record.Address);
    m.Data = record.Data;
    const uint32_t a = record.Address;
    if (Pic18Firmware) {
        if (a != kPic18ConfigHex && a < kPic18EepromHex) ProgramImage.push_back(std::move(m));
    } else {
        if (a != kPic16ConfigHex && a < kPic16EepromHex) ProgramImage.push_back(std::move(m));
        if (a >= kPic16HexEnd) HeldPic18Records = true;
    }
    return true;
}

void TFZUVICD::ReadRomBlock(uint32_t address, uint32_t count, memdata& block) {
    zuvcommands::ReadIcdRom(address, static_cast<uint8_t>(std::min<uint32_t>(count, 255)), block);
}

void TFZUVICD::Program(const TProgressCallback& progress, bool canCancel, bool verifyCanCancel,
                       int writeStart, int writeEnd, int verifyStart, int /*verifyEnd*/,
                       bool /*erase*/) {
    SplitBlocks(kBlockBytes);
    ToDeviceAddresses();
    const uint32_t total = ProgramImageSize() + EepromImageSize();
    if (ProgramImage.empty()) return;
    const double step = double(writeEnd - writeStart) / total;

    if (!Report(progress, writeStart, canCancel, kUpdateText))
        throw EICDMemoryWriteFailed(kCanceled);

    const bool bootloader = zuvll::IcdBootloaderPresent || zuvll::VorkaBootloaderPresent;
    if (!bootloader && IcdType != 2 && IcdType != 5)
        zuvcommands::StartFirmwareReload(1000, IcdType);

    if (bootloader) {
        // One erase command takes at most 255 blocks; the next one starts
        // where those end, in the device's own address units.
        const uint32_t first = static_cast<uint32_t>(ProgramImage.front().Address);
        const uint32_t unitsPerBlock = Pic18Firmware ? kBlockBytes : kBlockBytes / 2;
        uint32_t left = static_cast<uint32_t>(ProgramImage.size());
        for (uint32_t done = 0; left > 0;) {
            const uint32_t n = std::min(left, kMaxEraseBlocks);
            zuvcommands::EraseIcdRom(first + done * unitsPerBlock, static_cast<uint8_t>(n));
            done += n;
            left -= n;
        }
    }

    uint32_t written = 0;
    for (const auto& b : ProgramImage) {
        zuvcommands::WriteIcdRom(ToMemData(b));
        written += static_cast<uint32_t>(b.Data.size());
        if (!Report(progress, writeStart + written * step, canCancel, kUpdateText))
            throw EICDMemoryWriteFailed(kCanceled);
    }

    if (!bootloader && IcdType != 5) zuvcommands::FinishFirmwareReload();

    if (bootloader) {
        // A block that reads back different means the ICD would start a
        // damaged firmware: the update fails, naming the first such block.
        uint32_t checked = 0;
        int differing = 0;
        uint32_t firstBad = 0;
        const std::string text = "Verify Firmware: " + FileName;
        for (const auto& b : ProgramImage) {
            memdata expected = ToMemData(b);
            // The ICD writes whole words: an odd last byte was not sent.
            if (expected.Data.size() % 2) expected.Data.pop_back();
            memdata actual;
            const bool same = VerifyRomBlock(expected, actual);
            if (actual.Data.size() != expected.Data.size())
                throw EICDMemoryVerifyFailed(kWrongAmount);
            if (!same) {
                CompareBlock(expected, actual, 1);
                if (differing++ == 0) firstBad = expected.Address;
            }
            checked += static_cast<uint32_t>(b.Data.size());
            if (!Report(progress, verifyStart + checked * step, verifyCanCancel, text)) break;
        }
        if (differing)
            throw EICDMemoryVerifyFailed("Verify Firmware failed: " + std::to_string(differing) +
                                         " block(s) differ, the first at address " +
                                         icdexceptions::Hex4(firstBad));
    }
}

// Microchip's ICD ----------------------------------------------------------------

bool TFMCICD::AddHexRecord(const memdata& record, hexfile::THEXLoader* loader) {
    if (loader) {
        SwitchCodeStart = loader->SwitchCodeStart();
        SwitchCodeLength = loader->SwitchCodeLength();
    }
    const uint32_t word = record.Address / 2;
    if (word == kPic16ConfigWord) return true;
    // Data EEPROM begins at word 0x2100 itself; this model never writes it.
    FileWords(word >= kEepromWord ? EepromImage : ProgramImage, word, record.Data);
    return true;
}

void TFMCICD::Program(const TProgressCallback& progress, bool canCancel, bool /*verifyCanCancel*/,
                      int writeStart, int writeEnd, int /*verifyStart*/, int /*verifyEnd*/,
                      bool /*erase*/) {
    BeginProgram();
    // Without the switch code the firmware cannot be written in the order
    // that keeps the ICD able to start: refuse rather than write nothing
    // and answer success.
    if (SwitchCodeLength == 0)
        throw EICDMemoryWriteFailed(
            "The firmware file does not give its switch code (SWITCH_CODE_START and "
            "SWITCH_CODE_LENGTH)");
    {
        const uint64_t from = SwitchCodeStart;
        const uint64_t to = from + SwitchCodeLength;
        auto inSwitch = [&](const StoredMem& b) {
            return static_cast<uint32_t>(b.Address) >= from &&
                   static_cast<uint32_t>(b.Address) <= to;
        };
        std::stable_partition(ProgramImage.begin(), ProgramImage.end(),
                              [&](const StoredMem& b) { return !inSwitch(b); });
    }
    ToDeviceAddresses();
    const uint32_t total = ProgramImageSize() + EepromImageSize();
    if (ProgramImage.empty()) return;
    const double step = double(writeEnd - writeStart) / total;

    if (!Report(progress, writeStart, canCancel, kUpdateText)) {
        ExitProgrammingMode();
        throw EICDMemoryWriteFailed(kCanceled);
    }
    memdata start;
    start.Address = static_cast<uint32_t>(ProgramImage.front().Address);
    mccommands::McStartIcdWrite(start);
    uint32_t written = 0;
    for (const auto& b : ProgramImage) {
        mccommands::McWriteIcdMemory(ToMemData(b));
        written += static_cast<uint32_t>(b.Data.size());
        if (!Report(progress, writeStart + written * step, canCancel, kUpdateText))
            throw EICDMemoryWriteFailed(kCanceled);
    }
    // The ICD restarts into the new firmware on this command and answers
    // nothing, so it is written raw.
    comdeviceu::Delay(1000);
    if (auto* port = comdeviceu::IcdPort()) {
        port->SetRts(true);
        static constexpr uint8_t kFinish[] = {'$', '6', '3', '0', '8', '\r'};
        port->WriteString(kFinish);
    }
    comdeviceu::Delay(1000);
}

// A target behind Microchip's ICD -----------------------------------------------

bool TFMCTARGET::AddHexRecord(const memdata& record, hexfile::THEXLoader* /*loader*/) {
    const uint32_t word = record.Address / 2;
    if (word == kPic16ConfigWord) return true;
    if (word >= kEepromWord && word <= kEepromWordEnd)
        FileWords(EepromImage, word & 0xFF, record.Data);
    else
        FileWords(ProgramImage, word, record.Data);
    return true;
}

void TFMCTARGET::EraseProgram(uint32_t address, bool /*erase*/) {
    memdata start;
    start.Address = address;
    mccommands::McStartTargetReload(start);
}

void TFMCTARGET::WriteRomBlock(const memdata& block) { mccommands::McWriteProgramWord(block); }

void TFMCTARGET::WriteEepromBlock(const memdata& block) { mccommands::McWriteDataByte(block); }

void TFMCTARGET::EndRomWrite() { mccommands::McFinishTargetReload(); }

void TFMCTARGET::EndEepromWrite() { mccommands::McFinishDataWrite(); }

void TFMCTARGET::EraseEeprom(uint32_t address, bool /*erase*/) {
    memdata start;
    start.Address = address;
    mccommands::McStartDataWrite(start);
}

void RegisterIcdChips() {
    RegisterChipClass(TChipClass::ZuvIcd, [] { return std::make_unique<TFZUVICD>(); });
    RegisterChipClass(TChipClass::McIcd, [] { return std::make_unique<TFMCICD>(); });
}

}  // namespace icdchips
