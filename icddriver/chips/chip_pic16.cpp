#include "icddriver/chips/chip_pic16.h"

#include <algorithm>
#include <array>

#include "common/fuseinfo.h"
#include "icddriver/chips/chiptexts.h"
#include "icddriver/chips/getpic.h"
#include "icddriver/chips/verifyresults.h"
#include "icddriver/link/cmdutil.h"
#include "icddriver/link/icdexceptions.h"
#include "icddriver/link/zuvcommands.h"
#include "icddriver/link/zuvll.h"

namespace icdchips {

using icdexceptions::EICDException;
using pc_chipr::TDeviceFamily;

namespace {

constexpr uint32_t kConfigHex = 0x400E;
constexpr uint32_t kEepromHex = 0x4200;
constexpr uint8_t kPic16BreakWord[2] = {0x61, 0x00};

uint16_t Word(const std::vector<uint8_t>& d, size_t at = 0) {
    return static_cast<uint16_t>(d.at(at) | d.at(at + 1) << 8);
}

std::vector<uint8_t> Bytes(uint16_t w) { return {uint8_t(w), uint8_t(w >> 8)}; }

// The ICD writes program memory in whole words: a byte whose word the file
// does not give whole gets the erased word's other byte, which is what an
// erased part holds there.
void PadToWords(StoredMem& m, uint16_t erased) {
    if (m.Address % 2 != 0) {
        m.Data.insert(m.Data.begin(), static_cast<uint8_t>(erased));
        --m.Address;
    }
    if (m.Data.size() % 2 != 0) m.Data.push_back(static_cast<uint8_t>(erased >> 8));
}

}  // namespace

int TFPIC16::AccessIndex(uint8_t algorithm, uint8_t programMode) {
    const bool erase = programMode == 1;
    switch (algorithm) {
        case 1:
            return erase ? 1 : 0;
        case 2:
            return erase ? 3 : 2;
        case 6:
            return 4;
        case 7:
            return 10;
        case 8:
            return erase ? 6 : 5;
        case 9:
            return erase ? 13 : 12;
        case 10:
            return 17;
        case 11:
            return erase ? 19 : 18;
        case 12:
            return 20;
        case 13:
            return 21;
        case 16:
            return 11;
        case 18:
            return 32;
        case 19:
            return 33;
        case 21:
            return 35;
        case 24:
            return 38;
        case 25:
            return 39;
        case 26:
            return 40;
        case 27:
            return 41;
        case 28:
            return 42;
        case 29:
            return 43;
        case 32:
            return 44;
        case 34:
            return 46;
        case 35:
            return 47;
        default:
            return -1;
    }
}

bool TFPIC16::IsBandgapPart() const {
    return IsPart("PIC12F675") || IsPart("PIC12F629") || IsPart("PIC16F630") || IsPart("PIC16F676");
}

bool TFPIC16::WordFamily() const {
    return DeviceLoaded &&
           (Family() == TDeviceFamily::Pic14Bit || Family() == TDeviceFamily::Memory);
}

uint32_t TFPIC16::ConfigAddress() const {
    if (DeviceLoaded && Family() == TDeviceFamily::Pic12Bit) return DeviceRecord.ConfigLocation();
    return kPic16ConfigWord;
}

uint16_t TFPIC16::ErasedWord() const {
    return DeviceLoaded && Family() == TDeviceFamily::Pic12Bit ? 0x0FFF : 0x3FFF;
}

bool TFPIC16::DebugBitEnabled() {
    if (ConfigBlock.Data.size() < 2) return false;
    // The debug bit lies where the part's NODEBUG entry says (bit 13 of a
    // PIC16F88x's first word, bit 12 of a PIC16F193x's second); a table that
    // names none leaves the usual places of the first word.
    bool known = false;
    const bool clear = DebugBitClear(known);
    if (known) return clear;
    const bool bit12 =
        IsPart("PIC16F913") || IsPart("PIC16F914") || IsPart("PIC16F916") || IsPart("PIC16F917");
    return (Word(ConfigBlock.Data) & (bit12 ? 0x1000 : 0x0800)) == 0;
}

void TFPIC16::DisableDebugBit() {
    if (ConfigBlock.Data.size() > 1 && (Flags & mfConfig)) SetNoDebugBits();
}

void TFPIC16::BeginConfigWrite() {
    if ((Flags & mfConfig) && DeviceLoaded && DeviceRecord.ProgrammingAlgorithm() == 2)
        zuvcommands::SetTargetRomAccess(0, 2);
}

void TFPIC16::EnterProgrammingMode() {
    if (!zuvll::VorkaBootloaderPresent)
        cmdutil::SelectProgrammingVoltage(cmdutil::GetIcdRevision(0), true);
    if (!DeviceLoaded) return;
    const int index = AccessIndex(DeviceRecord.ProgrammingAlgorithm(), ProgramMode);
    if (index >= 0) zuvcommands::SetTargetRomAccess(0, index);
}

void TFPIC16::EraseBeforeProgram(bool erase) {
    memdata block;
    zuvcommands::ReadTargetRom(ConfigAddress(), 2, block);
    if (!DeviceLoaded) return;
    const uint16_t w = block.Data.size() >= 2 ? Word(block.Data) : ErasedWord();
    bool doErase = EraseMode == 0 && erase;
    if (Family() == TDeviceFamily::Pic12Bit)
        doErase = doErase || (w & 0x0008) == 0;
    else if (WordFamily())
        doErase = doErase || (w & 0x3000) == 0;
    if (doErase) cmdutil::EraseTargetRegions(Flags, Family() == TDeviceFamily::Pic24Bit);
}

bool TFPIC16::AddHexRecord(const memdata& record, hexfile::THEXLoader* /*loader*/) {
    if (record.Kind != 0) return false;
    StoredMem m;
    m.Address = static_cast<int32_t>(record.Address);
    m.Data = record.Data;
    const uint32_t a = record.Address;
    if (WordFamily()) {
        // The EEPROM range ends before 0x4200 + two hex bytes per EEPROM
        // byte; a record at that end lies outside the part. A record that
        // begins in a configuration word (its high byte alone, the second
        // word) is configuration too.
        const uint32_t eepromEnd = kEepromHex + DeviceRecord.DataEeBytes() * 2;
        const uint32_t words = DeviceLoaded ? fuseinfo::ConfigWordCount(DeviceRecord) : 0;
        if (a >= kConfigHex && a < kConfigHex + 2 * std::max<uint32_t>(words, 1)) {
            ConfigRecords.push_back(std::move(m));
        } else if (a < kEepromHex) {
            PadToWords(m, ErasedWord());
            ProgramImage.push_back(std::move(m));
        } else if (a < eepromEnd) {
            // Each EEPROM byte is the low one of its two hex bytes, whichever
            // of them the record begins with.
            const uint32_t skip = a % 2;
            StoredMem e;
            e.Address = static_cast<int32_t>(((a + skip) / 2) & 0xFF);
            for (size_t i = skip; i < record.Data.size(); i += 2) e.Data.push_back(record.Data[i]);
            if (!e.Data.empty()) EepromImage.push_back(std::move(e));
        }
    } else if (DeviceLoaded && Family() == TDeviceFamily::Pic12Bit) {
        if (a == 0x1FFE || a == 0x1FFF) {
            m.Address = static_cast<int32_t>(DeviceRecord.ConfigLocation() * 2u + (a - 0x1FFE));
            ConfigRecords.push_back(std::move(m));
        } else if (a < 0x1000) {
            PadToWords(m, ErasedWord());
            ProgramImage.push_back(std::move(m));
        }
    }
    return true;
}

void TFPIC16::EraseProgram(uint32_t /*address*/, bool erase) {
    if (EraseMode == 1 && !ProgramImage.empty() && erase && (Flags & mfProgram))
        cmdutil::EraseProgramUnlessSkipped(DeviceLoaded && Family() == TDeviceFamily::Pic24Bit);
}

void TFPIC16::EraseEeprom(uint32_t /*address*/, bool erase) {
    if (EraseMode == 1 && !EepromImage.empty() && erase && (Flags & mfEeprom))
        cmdutil::EraseEepromUnlessSkipped(DeviceLoaded && Family() == TDeviceFamily::Pic24Bit);
}

void TFPIC16::WriteRomBlock(const memdata& block) { zuvcommands::WriteTargetRom(block); }
void TFPIC16::ExitProgrammingMode() {
    try {
        zuvcommands::ProgrammingVoltageOff();
    } catch (const std::exception&) {
        // Leaving programming mode never fails the operation around it.
    }
}

void TFPIC16::ReadConfiguration() {
    const uint32_t words = DeviceLoaded ? fuseinfo::ConfigWordCount(DeviceRecord) : 0;
    if (!DeviceLoaded || Family() == TDeviceFamily::Pic24Bit || Family() == TDeviceFamily::Pic18)
        return;
    if (Family() != TDeviceFamily::Pic12Bit && !WordFamily()) return;
    memdata block;
    ReadRomBlock(ConfigAddress(), 2 * std::max<uint32_t>(words, 1), block);
    ConfigBlock = block;
    ConfigBlock.Address = ConfigAddress();
    // The block now holds a device address.
    ConfigAddressConverted = true;
}

void TFPIC16::CheckConfigBits() {
    ReadConfiguration();
    ConfigBlock.Address = DeviceToHexAddress(ConfigBlock.Address);
    ConfigAddressConverted = false;
    for (const auto& r : ConfigRecords) {
        const int64_t offset = int64_t(r.Address) - int64_t(ConfigBlock.Address);
        if (offset < 0 || offset + int64_t(r.Data.size()) > int64_t(ConfigBlock.Data.size()))
            throw icdexceptions::EICDZUVInvalidCheckSum("Bad HEX file config bits");
        std::copy(r.Data.begin(), r.Data.end(), ConfigBlock.Data.begin() + offset);
    }
}

void TFPIC16::AdjustAddress(uint32_t& address) {
    if (IsPart("MCP250XX") && address != kConfigHex) address += 32;
}

void TFPIC16::MergeRomPatch() {
    if ((Flags & mfProgram) && !RomPatch.Data.empty()) SplicePatch(ProgramImage, RomPatch, 2);
    RomPatch.Data.clear();
}

void TFPIC16::KeepBandgapBits() {
    if (!IsBandgapPart() || ConfigBlock.Data.size() < 2) return;
    uint8_t part[2] = {0, 0};
    ReadProgramBytes(kPic16ConfigWord, 2, part);
    const uint16_t partWord = static_cast<uint16_t>(part[0] | part[1] << 8);
    const uint16_t image = Word(ConfigBlock.Data);
    ConfigBlock.Data = Bytes(static_cast<uint16_t>(image & ((partWord & 0x3000) | 0x0FFF)));
}

void TFPIC16::RestoreBandgapBits() {
    if (!IsBandgapPart() || ConfigBlock.Data.size() < 2) return;
    uint8_t part[2] = {0, 0};
    ReadProgramBytes(kPic16ConfigWord, 2, part);
    const uint16_t partWord = static_cast<uint16_t>(part[0] | part[1] << 8);
    const auto word =
        Bytes(static_cast<uint16_t>((Word(ConfigBlock.Data) & 0x3000) | (partWord & 0x0FFF)));
    WriteProgramBytes(nullptr, "", word, kPic16ConfigWord);
}

void TFPIC16::ApplyConfigMask() {
    uint16_t bits = 0;
    if (ConfigBlock.Data.size() > 1 && DeviceLoaded && Family() == TDeviceFamily::Pic14Bit &&
        fuseinfo::ReservedBits(DeviceRecord, bits))
        ConfigBlock.Data = Bytes(static_cast<uint16_t>(Word(ConfigBlock.Data) & bits));
}

void TFPIC16::CompareBlock(const memdata& expected, const memdata& actual, int kind) {
    auto& results = VerificationResults();
    results.SetDeviceRecord(DeviceRecord);
    const size_t n = std::min(expected.Data.size(), actual.Data.size());
    if (kind == 1) {
        for (size_t i = 0; i + 1 < n; i += 2) {
            const uint16_t e = Word(expected.Data, i), g = Word(actual.Data, i);
            if (e != g) results.Add(expected.Address + static_cast<uint32_t>(i / 2), e, 2, g);
        }
    } else if (kind == 0) {
        for (size_t i = 0; i < n; ++i)
            if (expected.Data[i] != actual.Data[i])
                results.Add(expected.Address + static_cast<uint32_t>(i), expected.Data[i], 0,
                            actual.Data[i]);
    } else if (kind == 2) {
        // Both bytes of a configuration word go under the word's address.
        for (size_t i = 0; i < n; ++i)
            results.Add(expected.Address + static_cast<uint32_t>(i / 2), expected.Data[i], 3,
                        actual.Data[i]);
    }
}

void TFPIC16::AddBlankProgram() {
    const uint32_t total = DeviceLoaded ? DeviceToHexAddress(DeviceRecord.ProgramSize()) : 0;
    const uint8_t high = DeviceLoaded && Family() == TDeviceFamily::Pic12Bit ? 0x0F : 0x3F;
    for (uint32_t at = 0; at < total; at += 16) {
        memdata block;
        block.Address = at;
        const uint32_t n = std::min<uint32_t>(16, total - at);
        for (uint32_t i = 0; i < n; ++i) block.Data.push_back(i % 2 ? high : 0xFF);
        AddHexRecord(block, nullptr);
    }
}

void TFPIC16::BlankImage() {
    ClearImage();
    if (Flags & mfProgram) AddBlankProgram();
    if (Flags & mfEeprom) AddBlankEeprom();
    if (Flags & mfConfig) ConfigBlock.Data.clear();
    FileName = "Blank";
}

void TFPIC16::BlankProgramImage() {
    ClearImage();
    AddBlankProgram();
    if (Flags & mfConfig) ConfigBlock.Data.clear();
    FileName = "Blank Program";
}

void TFPIC16::BlankEepromImage() {
    ClearImage();
    AddBlankEeprom();
    if (Flags & mfConfig) ConfigBlock.Data.clear();
    FileName = "Blank EEPROM";
}

uint16_t TFPIC16::Checksum() { return ImageChecksum(); }

void TFPIC16::EepromBlockToHex(const memdata& block, memdata& hexBlock) {
    hexBlock = {};
    hexBlock.Address = block.Address * 2 | kEepromHex;
    for (uint8_t b : block.Data) {
        hexBlock.Data.push_back(b);
        hexBlock.Data.push_back(0);
    }
}

// Breakpoints and calibration --------------------------------------------------

uint32_t TFPIC16::PatchGroupWords() const {
    const uint8_t alg = DeviceLoaded ? DeviceRecord.ProgrammingAlgorithm() : 0;
    return alg == 2 || alg == 11 || alg == 12 ? 4 : 1;
}

void TFPIC16::WriteBreakWord(uint32_t address, const std::vector<uint8_t>& bytes) {
    memdata block;
    block.Address = address;
    block.Data = bytes;
    zuvcommands::DebugWriteRom(block);
}

bool TFPIC16::AddBreakpoint(uint32_t address) {
    if (!Breakpoints.Add(address)) return false;
    TBreakPoint* bp = Breakpoints.Find(address);
    bp->Mode = BreakMode;
    if (BreakMode != 1) return true;
    const uint32_t g = PatchGroupWords();
    const uint32_t alignment = g;
    if (g < alignment)
        throw EICDException(
            "Internal Error: PIC16 word alignment and word count are not compatible");
    const uint32_t base = address - address % alignment;
    const uint32_t offset = address - base;
    // The command counts bytes: two per program word.
    memdata group;
    zuvcommands::DebugReadRom(base, static_cast<uint8_t>(2 * g), group);
    if (group.Data.size() < 2 * (offset + 1))
        throw icdexceptions::EICDMemoryReadFailed(kWrongAmount);
    bp->SetSavedBytes({group.Data[2 * offset], group.Data[2 * offset + 1]});
    group.Data[2 * offset] = kPic16BreakWord[0];
    group.Data[2 * offset + 1] = kPic16BreakWord[1];
    group.Address = base;
    zuvcommands::DebugWriteRom(group);
    return true;
}

bool TFPIC16::RemoveBreakpoint(uint32_t address) {
    TBreakPoint* bp = Breakpoints.Find(address);
    if (!bp) return false;
    if (bp->Mode == 1 && bp->SavedBytes.size() == 2) WriteBreakWord(address, bp->SavedBytes);
    Breakpoints.Remove(address);
    return true;
}

void TFPIC16::SetBreakMode(uint8_t mode) {
    if (mode == BreakMode) return;
    BreakMode = mode;
    Breakpoints.BreakMode = mode;
    for (int i = 0; i < Breakpoints.Count(); ++i) {
        TBreakPoint& bp = Breakpoints.Items(i);
        if (mode == 0) {
            bp.Mode = 0;
            if (bp.SavedBytes.size() == 2) WriteBreakWord(bp.Address, bp.SavedBytes);
        } else if (mode == 1) {
            bp.Mode = 1;
            memdata word;
            zuvcommands::DebugReadRom(bp.Address, 2, word);
            if (word.Data.size() >= 2) bp.SetSavedBytes({word.Data[0], word.Data[1]});
            WriteBreakWord(bp.Address, {kPic16BreakWord[0], kPic16BreakWord[1]});
        }
    }
    zuvcommands::ResetIntoDebugger();
}

void TFPIC16::Calibrate(uint16_t& value, double& frequency) {
    if (!DeviceLoaded || DeviceRecord.OsccalLocation() == 0)
        TDebugCapable::Calibrate(value, frequency);
    const uint16_t reg = DeviceRecord.OsccalLocation();
    double f = DebugClockMhz();
    uint8_t current = 0;
    ReadRam(reg, 1, std::span<uint8_t>(&current, 1));
    int low = f < 4.0 ? current : 0;
    int high = f < 4.0 ? 0xFC : current;
    int m = 0;
    while (low <= high) {
        m = (low + high) / 2;
        memdata block;
        block.Address = reg;
        block.Data = {static_cast<uint8_t>(m)};
        WriteRam(block);
        f = DebugClockMhz();
        if (f == 4.0) break;
        if (f > 4.0) {
            if (m - 1 < 0) break;
            high = m - 1;
        } else {
            low = m + 1;
        }
    }
    value = static_cast<uint16_t>((m & 0xFC) | 0x3400);
    CalibrationWord = value;
    frequency = f;
}

void RegisterPic16Chip() {
    RegisterChipClass(TChipClass::Pic16, [] { return std::make_unique<TFPIC16>(); });
}

}  // namespace icdchips
