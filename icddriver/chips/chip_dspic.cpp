#include "icddriver/chips/chip_dspic.h"

#include <algorithm>

#include "common/fuseinfo.h"
#include "icddriver/chips/getpic.h"
#include "icddriver/chips/verifyresults.h"
#include "icddriver/link/cmdutil.h"
#include "icddriver/link/icdexceptions.h"
#include "icddriver/link/zuvcommands.h"
#include "icddriver/link/zuvll.h"

namespace icdchips {

using pc_chipr::TDeviceFamily;

namespace {

constexpr uint8_t kDspicBreakWord[2] = {0xE0, 0x00};
constexpr uint8_t kDsPicAlgorithm = 20;
constexpr int kDsPicAccess = 34;
constexpr int kDspicLongWriteMs = 8000;
constexpr int kDspicShortWriteMs = 5000;
// Three data bytes per program word, four hex-address units.
constexpr uint32_t kWordBytes = 3;
constexpr uint32_t kWordHexUnits = 4;

}  // namespace

uint32_t Tfdspic::ConfigCount() const {
    return DeviceLoaded ? fuseinfo::ConfigWordCount(DeviceRecord) : 7;
}

bool Tfdspic::SkipErase() const { return DeviceLoaded && Family() == TDeviceFamily::Pic24Bit; }

// The debug bit is the one the part's NODEBUG entry names (BKBUG, bit 15 of
// a dsPIC30F's FICD). A part whose table names none has no bit that keeps
// the debugger out, and nothing of its image is touched.
bool Tfdspic::DebugBitEnabled() {
    if (ConfigBlock.Data.size() < 2 * ConfigCount()) return false;
    bool known = false;
    const bool clear = DebugBitClear(known);
    return known ? clear : true;
}

void Tfdspic::DisableDebugBit() { SetNoDebugBits(); }

void Tfdspic::EnterProgrammingMode() {
    if (!zuvll::VorkaBootloaderPresent)
        cmdutil::SelectProgrammingVoltage(cmdutil::GetIcdRevision(0), true);
    if (DeviceLoaded && ProgramMode == 0 && DeviceRecord.ProgrammingAlgorithm() == kDsPicAlgorithm)
        zuvcommands::SetTargetRomAccess(1, kDsPicAccess);
}

void Tfdspic::EraseBeforeProgram(bool erase) {
    if (!DeviceLoaded) return;
    EnterProgrammingMode();
    // Only a bulk erase reaches these parts, so only a download of every
    // region erases.
    if (EraseMode == 0 && erase && (Flags & mfAll) == mfAll) zuvcommands::EraseTarget(2);
}

bool Tfdspic::AddHexRecord(const memdata& record, hexfile::THEXLoader* /*loader*/) {
    if (record.Kind != 0) return false;
    StoredMem m;
    m.Address = static_cast<int32_t>(record.Address);
    m.Data = record.Data;
    if (record.Address >= kConfigHex && record.Address < kConfigHex + kWordHexUnits * ConfigCount())
        ConfigRecords.push_back(std::move(m));
    else
        ProgramImage.push_back(std::move(m));
    return true;
}

void Tfdspic::EraseProgram(uint32_t /*address*/, bool erase) {
    if (EraseMode == 1 && !ProgramImage.empty() && erase && (Flags & mfProgram))
        cmdutil::EraseProgramUnlessSkipped(SkipErase());
}

void Tfdspic::EraseEeprom(uint32_t /*address*/, bool erase) {
    if (EraseMode == 1 && !EepromImage.empty() && erase && (Flags & mfEeprom))
        cmdutil::EraseEepromUnlessSkipped(SkipErase());
}

void Tfdspic::WriteRomBlock(const memdata& block) {
    zuvcommands::WriteTargetRomTimeout(block,
                                       ProgramMode == 1 ? kDspicLongWriteMs : kDspicShortWriteMs);
}

void Tfdspic::WriteStackBlock(const memdata& block) { zuvcommands::DebugWriteStack(block); }

void Tfdspic::ReadStackBlock(uint32_t address, uint32_t count, memdata& block) {
    zuvcommands::DebugReadStack(address, static_cast<uint8_t>(count), block);
}

void Tfdspic::ExitProgrammingMode() { zuvcommands::ProgrammingVoltageOff(); }

void Tfdspic::ReadConfiguration() {
    ConfigBlock = {};
    ConfigBlock.Address = kConfigAddress;
    memdata block;
    ReadRomBlock(kConfigAddress, kWordBytes * ConfigCount(), block);
    ConfigBlock.Data = block.Data;
    // The block holds a device address.
    ConfigAddressConverted = true;
}

void Tfdspic::CheckConfigBits() {
    ReadConfiguration();
    ConfigBlock.Address = DeviceToHexAddress(ConfigBlock.Address);
    ConfigAddressConverted = false;
    for (const auto& r : ConfigRecords) {
        const int64_t units = int64_t(r.Address) - int64_t(ConfigBlock.Address);
        if (units < 0) throw icdexceptions::EICDZUVInvalidCheckSum("Bad HEX file config bits");
        const int64_t offset = units / kWordHexUnits * kWordBytes;
        // The HEX and COFF loaders deliver a 24-bit part's words as their
        // three data bytes already; only a record in hex-file form still
        // has the zero byte of each word to drop.
        std::vector<uint8_t> data;
        if (DsPicAddressing) {
            data = r.Data;
        } else {
            for (size_t i = 0; i < r.Data.size(); ++i)
                if (i % kWordHexUnits != kWordHexUnits - 1) data.push_back(r.Data[i]);
        }
        if (offset + int64_t(data.size()) > int64_t(ConfigBlock.Data.size()))
            throw icdexceptions::EICDZUVInvalidCheckSum("Bad HEX file config bits");
        std::copy(data.begin(), data.end(), ConfigBlock.Data.begin() + offset);
    }
}

void Tfdspic::MergeRomPatch() {
    if (!RomPatch.Data.empty()) SplicePatch(ProgramImage, RomPatch, 1);
    RomPatch.Data.clear();
}

bool Tfdspic::InDataEeprom(uint32_t address) const {
    const uint32_t bytes = DeviceLoaded ? DeviceRecord.DataEeBytes() : 0;
    // Two address units a 16-bit word, so as many units as bytes.
    return address < kEepromEnd && address >= kEepromEnd - std::min(bytes, kEepromEnd);
}

void Tfdspic::CompareBlock(const memdata& expected, const memdata& actual, int kind) {
    if (kind != 1) {
        CompareBytes(expected, actual, kind);
        return;
    }
    // Program space in device form, three bytes a word over two address
    // units: each byte goes under its word's address. A data EEPROM word is
    // 16 bits; its upper byte holds nothing and reads as 0 whatever the
    // file gave, so it is not compared.
    auto& results = VerificationResults();
    results.SetDeviceRecord(DeviceRecord);
    const size_t n = std::min(expected.Data.size(), actual.Data.size());
    for (size_t i = 0; i < n; ++i) {
        const uint32_t word = expected.Address + static_cast<uint32_t>(i / kWordBytes * 2);
        const bool eeprom = InDataEeprom(word);
        if ((eeprom && i % kWordBytes == kWordBytes - 1) || expected.Data[i] == actual.Data[i])
            continue;
        results.Add(word, expected.Data[i], eeprom ? pkEepromByte : pkProgramByte, actual.Data[i]);
    }
}

void Tfdspic::AddBlankProgram() {
    // Every 16 hex-address units hold four program words; the image keeps
    // their three data bytes each, as a loaded file does, so the blank
    // check reads whole words and ends with program memory.
    const uint32_t units = DeviceLoaded ? 2 * DeviceToHexAddress(DeviceRecord.ProgramSize()) : 0;
    for (uint32_t at = 0; at < units; at += 16) {
        memdata block;
        block.Address = at;
        block.Data.assign(std::min<uint32_t>(16, units - at) / kWordHexUnits * kWordBytes, 0xFF);
        AddHexRecord(block, nullptr);
    }
}

void Tfdspic::BlankImage() {
    ClearImage();
    AddBlankProgram();
    AddBlankEeprom();
    ConfigBlock.Data.clear();
    FileName = "Blank";
}

void Tfdspic::BlankProgramImage() {
    ClearImage();
    AddBlankProgram();
    ConfigBlock.Data.clear();
    FileName = "Blank Program";
}

void Tfdspic::BlankEepromImage() {
    ClearImage();
    AddBlankEeprom();
    ConfigBlock.Data.clear();
    FileName = "Blank EEPROM";
}

uint16_t Tfdspic::Checksum() { return ImageChecksum(); }

void Tfdspic::EepromBlockToHex(const memdata& block, memdata& hexBlock) {
    hexBlock = block;
    hexBlock.Address = block.Address | kEepromHex;
}

// Breakpoints ------------------------------------------------------------------

int Tfdspic::FindBlock(uint32_t address, size_t& offset, uint32_t& start) const {
    for (size_t i = 0; i < ProgramImage.size(); ++i) {
        const auto& b = ProgramImage[i];
        const auto a = static_cast<uint32_t>(b.Address);
        const uint32_t first = ImageInDeviceForm ? a : a / 2;
        if (address < first) continue;
        // Two address units per word, three bytes per word in the block.
        const uint64_t at = uint64_t(address - first) / 2 * kWordBytes;
        if (at + 2 <= b.Data.size()) {
            offset = static_cast<size_t>(at);
            start = first;
            return static_cast<int>(i);
        }
    }
    return -1;
}

StoredMem Tfdspic::CurrentBlock(int index) {
    // The copies stand at the list position of the block they copy.
    if (PatchedProgramImage.size() < ProgramImage.size())
        PatchedProgramImage.resize(ProgramImage.size());
    const StoredMem& block = ProgramImage[static_cast<size_t>(index)];
    const StoredMem& copy = PatchedProgramImage[static_cast<size_t>(index)];
    if (copy.Address == block.Address && copy.Data.size() == block.Data.size()) return copy;
    return block;
}

bool Tfdspic::Patch(TBreakPoint& bp) {
    size_t offset = 0;
    uint32_t start = 0;
    const int index = FindBlock(bp.Address, offset, start);
    // An address outside the downloaded program has no block to patch.
    if (index < 0) return false;
    bp.Mode = 1;
    const StoredMem& original = ProgramImage[static_cast<size_t>(index)];
    bp.SetSavedBytes({original.Data[offset], original.Data[offset + 1]});
    StoredMem patched = CurrentBlock(index);
    patched.Data[offset] = kDspicBreakWord[0];
    patched.Data[offset + 1] = kDspicBreakWord[1];
    memdata block;
    block.Address = start;
    block.Data = patched.Data;
    zuvcommands::DebugWriteRom(block);
    PatchedProgramImage[static_cast<size_t>(index)] = std::move(patched);
    memdata back;
    zuvcommands::DebugReadRom(start, static_cast<uint8_t>(block.Data.size()), back);
    return true;
}

void Tfdspic::Unpatch(TBreakPoint& bp) {
    size_t offset = 0;
    uint32_t start = 0;
    const int index = FindBlock(bp.Address, offset, start);
    if (index < 0 || bp.SavedBytes.size() != 2) return;
    StoredMem restored = CurrentBlock(index);
    restored.Data[offset] = bp.SavedBytes[0];
    restored.Data[offset + 1] = bp.SavedBytes[1];
    memdata block;
    block.Address = start;
    block.Data = restored.Data;
    zuvcommands::DebugWriteRom(block);
    // The copy stays true to program memory, so a later breakpoint in the
    // block does not bring this one back.
    PatchedProgramImage[static_cast<size_t>(index)] = std::move(restored);
}

bool Tfdspic::AddBreakpoint(uint32_t address) {
    if (!Breakpoints.Add(address)) return false;
    if (BreakMode != 1) return true;
    return Patch(*Breakpoints.Find(address));
}

bool Tfdspic::RemoveBreakpoint(uint32_t address) {
    TBreakPoint* bp = Breakpoints.Find(address);
    if (!bp) return false;
    if (bp->Mode == 1) Unpatch(*bp);
    Breakpoints.Remove(address);
    return true;
}

void Tfdspic::SetBreakMode(uint8_t mode) {
    if (mode == BreakMode) return;
    BreakMode = mode;
    Breakpoints.BreakMode = mode;
    // Breakpoints already set follow the mode, patched the same way as a
    // new one (the 24-bit breakpoint word in its block), or put back.
    for (int i = 0; i < Breakpoints.Count(); ++i) {
        TBreakPoint& bp = Breakpoints.Items(i);
        if (mode == 1 && bp.Mode != 1) {
            Patch(bp);
        } else if (mode != 1 && bp.Mode == 1) {
            Unpatch(bp);
            bp.Mode = mode;
            bp.SavedBytes.clear();
        }
    }
    zuvcommands::ResetIntoDebugger();
}

void RegisterDsPicChip() {
    RegisterChipClass(TChipClass::DsPic, [] { return std::make_unique<Tfdspic>(); });
}

}  // namespace icdchips
