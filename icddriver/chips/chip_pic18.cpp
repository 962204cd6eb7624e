/*
 * Implements the PIC18 chip model on top of TDebugCapable. It sorts hex records into config,
 * EEPROM and program images by their byte address. It prepares the part for erase and write: the
 * access index, the boot-mode warning, a microcontroller-mode config write and a code-protection
 * read. It reads configuration bytes and overlays the file's bytes on them. In break mode 1
 * breakpoints live in program memory: PatchRow rewrites a whole 64-byte row and reads it back,
 * SetPatch and ClearPatch swap the two-byte word at the breakpoint, and SetBreakMode brings every
 * listed breakpoint in line with the mode before resetting the target into the debugger.
 */
#include "icddriver/chips/chip_pic18.h"

#include <algorithm>

#include "common/fuseinfo.h"
#include "icddriver/chips/chiptexts.h"
#include "icddriver/chips/getpic.h"
#include "icddriver/chips/verifyresults.h"
#include "icddriver/link/cmdutil.h"
#include "icddriver/link/debuglog.h"
#include "icddriver/link/icdexceptions.h"
#include "icddriver/link/zuvcommands.h"
#include "icddriver/link/zuvll.h"

namespace icdchips {

namespace {

// The two bytes written, low address first, over the breakpoint's instruction word in break mode
// 1; SetPatch keeps the replaced pair so that ClearPatch can put it back.
constexpr uint8_t kPic18BreakWord[2] = {0xE0, 0x00};
// CONFIG3L of the PIC18FXX20 parts: microcontroller mode, so that the whole
// flash is reachable while the part is erased and written.
constexpr uint32_t kConfig3L = 0x300004;
constexpr uint8_t kMicrocontrollerMode = 0x83;
// CONFIG5L/5H: the code protection bits.
constexpr uint32_t kConfig5L = 0x300008;
// Acknowledgement waits for program-block writes: the long one when ProgramMode is 1, the short
// one otherwise (see WriteTimeoutMs); the CONFIG3L write in EraseBeforeProgram uses them the other
// way round.
constexpr int kPic18LongWriteMs = 8000;
constexpr int kPic18ShortWriteMs = 5000;

constexpr const char* kBootBlockWarning =
    "The file being downloaded is for Microprocessor Boot Block mode. Any code beyond the boot "
    "block will cause verification errors.";
constexpr const char* kMicroprocessorWarning =
    "The file being downloaded is for Microprocessor mode. Only the data EEPROM and the fuses "
    "will be written.";
constexpr const char* kWarningCaption = "ICD Warning";

}  // namespace

// Maps the part's programming algorithm to the index SetTargetRomAccess expects, and programMode 1
// picks the erase-side index. For example, algorithm 4 gives 8 in mode 0 and 15 in mode 1.
// Algorithms 22, 23, 33 and 36 have no mode-1 index. A programMode above 1 or an unlisted
// algorithm yields -1, which EnterProgrammingMode treats as nothing to send.
int TFPIC18::AccessIndex(uint8_t algorithm, uint8_t programMode) {
    if (programMode > 1) return -1;
    const bool erase = programMode == 1;
    switch (algorithm) {
        case 3:
            return erase ? 14 : 7;
        case 4:
            return erase ? 15 : 8;
        case 5:
            return erase ? 16 : 9;
        case 14:
            return erase ? 23 : 22;
        case 15:
            return erase ? 25 : 24;
        case 17:
            return erase ? 27 : 26;
        case 22:
            return erase ? -1 : 36;
        case 23:
            return erase ? -1 : 37;
        case 30:
            return erase ? 29 : 28;
        case 31:
            return erase ? 31 : 30;
        case 33:
            return erase ? -1 : 45;
        case 36:
            return erase ? -1 : 48;
        default:
            return -1;
    }
}

// Zero without a loaded device, so callers that size reads as 2 * ConfigCount() then read nothing.
uint32_t TFPIC18::ConfigCount() const {
    return DeviceLoaded ? fuseinfo::ConfigWordCount(DeviceRecord) : 0;
}

int TFPIC18::WriteTimeoutMs() const {
    return ProgramMode == 1 ? kPic18LongWriteMs : kPic18ShortWriteMs;
}

// DEBUG is bit 7 of CONFIG4L (byte 6) on the parts we know; the NODEBUG
// entry of the part's table says where when it has one.
bool TFPIC18::DebugBitEnabled() {
    // A configuration block shorter than the part's config bytes, for instance never read or
    // cleared by a Blank call, counts as debug off.
    if (ConfigBlock.Data.size() < 2 * ConfigCount()) return false;
    bool known = false;
    // The part table's NODEBUG entry decides whenever DebugBitClear reports it as known; only
    // without one is bit 7 of byte 6 tested, clear meaning debug on.
    const bool clear = DebugBitClear(known);
    if (known) return clear;
    return ConfigBlock.Data.size() > 6 && (ConfigBlock.Data[6] & 0x80) == 0;
}

void TFPIC18::DisableDebugBit() {
    // Acts only when configuration is among the selected memories; if SetNoDebugBits handled the
    // part's own NODEBUG entry, byte 6 is left alone, otherwise its bit 7 is set.
    if (!(Flags & mfConfig) || SetNoDebugBits()) return;
    if (ConfigBlock.Data.size() > 6) ConfigBlock.Data[6] |= 0x80;
}

void TFPIC18::EnterProgrammingMode() {
    // Programming voltage is selected only when VorkaBootloaderPresent is false; the ROM access
    // index is sent only for a loaded device whose index is not -1.
    if (!zuvll::VorkaBootloaderPresent)
        cmdutil::SelectProgrammingVoltage(cmdutil::GetIcdRevision(0), true);
    if (!DeviceLoaded) return;
    const int index = AccessIndex(DeviceRecord.ProgrammingAlgorithm(), ProgramMode);
    if (index >= 0) zuvcommands::SetTargetRomAccess(1, index);
}

void TFPIC18::BootModeWarning() {
    if (ConfigBlock.Data.size() <= 4) return;
    // The low two bits of config byte 4 select the case: 1 only warns, 2 warns and drops the
    // program image, and 0 and 3 pass silently. An exception from ShowWarning leaves before the
    // image is cleared.
    switch (ConfigBlock.Data[4] & 0x03) {
        case 1:
            if (ShowWarning) ShowWarning(kBootBlockWarning, kWarningCaption);
            break;
        case 2:
            if (ShowWarning) ShowWarning(kMicroprocessorWarning, kWarningCaption);
            // Program memory is outside the part in this mode.
            ClearProgramImage();
            break;
        default:
            break;
    }
}

void TFPIC18::EraseBeforeProgram(bool erase) {
    if (!DeviceLoaded) return;
    // Only algorithm 4 gets the boot-mode warning and a CONFIG3L write putting the part in
    // microcontroller mode before erasing; BeginWrite enters programming mode for that write.
    if (DeviceRecord.ProgrammingAlgorithm() == 4) {
        BootModeWarning();
        BeginWrite();
        memdata mode;
        mode.Address = kConfig3L;
        mode.Data = {kMicrocontrollerMode};
        // The configuration write waits the other way round from program blocks.
        zuvcommands::WriteTargetRomTimeout(
            mode, ProgramMode == 0 ? kPic18LongWriteMs : kPic18ShortWriteMs);
    }
    // Programming mode is entered again after the protection read, so the erase that may follow
    // starts from a fresh entry.
    EnterProgrammingMode();
    memdata protection;
    zuvcommands::ReadTargetRom(kConfig5L, 2, protection);
    EnterProgrammingMode();
    // The two bytes form a little-endian word; a short read gives 0xFFFF, which counts as
    // unprotected.
    const uint16_t bits = protection.Data.size() >= 2
                              ? static_cast<uint16_t>(protection.Data[0] | protection.Data[1] << 8)
                              : 0xFFFF;
    // Protected when every bit under the 0x80FF mask reads 0: {0x00, 0x7F} gives 0x7F00 and counts
    // as protected, while {0x00, 0x80} gives 0x8000 and does not.
    const bool protectedPart = (bits & 0x80FF) == 0;
    // EraseMode 0 always erases all target regions here. Otherwise only a protected part with
    // erase requested is erased here, and region erasing is left to EraseProgram and EraseEeprom.
    if (EraseMode == 0 || (protectedPart && erase)) cmdutil::EraseTargetRegions(Flags, false);
}

bool TFPIC18::AddHexRecord(const memdata& record, hexfile::THEXLoader* /*loader*/) {
    // Non-data records (Kind other than 0) are refused with false; every data record is reported
    // as taken, even one that is dropped.
    if (record.Kind != 0) return false;
    const uint32_t a = record.Address;
    const uint32_t configEnd = kConfigAddress + 2 * ConfigCount();
    // The EEPROM ends before base + its size; a record from there on lies
    // outside the part and is dropped, never written to program memory.
    const uint32_t eepromEnd = kEepromAddress + (DeviceLoaded ? DeviceRecord.DataEeBytes() : 0);
    StoredMem m;
    m.Address = static_cast<int32_t>(a);
    m.Data = record.Data;
    // Only a record's start address is tested. Config records keep their hex address. EEPROM
    // records are rebased to an offset: with 256 EEPROM bytes, one at 0xF00010 is stored at 0x10
    // and one at 0xF00100 is dropped. Anything below the EEPROM base that is not config, including
    // addresses past the config bytes, goes to the program image.
    if (a >= kConfigAddress && a < configEnd) {
        ConfigRecords.push_back(std::move(m));
    } else if (a >= kEepromAddress && a < eepromEnd) {
        m.Address = static_cast<int32_t>(a - kEepromAddress);
        EepromImage.push_back(std::move(m));
    } else if (a < kEepromAddress) {
        ProgramImage.push_back(std::move(m));
    }
    return true;
}

void TFPIC18::EraseProgram(uint32_t /*address*/, bool erase) {
    // Erases program memory only in EraseMode 1, with a program image to write, erase requested
    // and program memory selected; the address is ignored, and EraseEeprom follows the same rule
    // for EEPROM.
    if (EraseMode == 1 && !ProgramImage.empty() && erase && (Flags & mfProgram))
        cmdutil::EraseProgramUnlessSkipped(false);
}

void TFPIC18::EraseEeprom(uint32_t /*address*/, bool erase) {
    if (EraseMode == 1 && !EepromImage.empty() && erase && (Flags & mfEeprom))
        cmdutil::EraseEepromUnlessSkipped(false);
}

void TFPIC18::WriteRomBlock(const memdata& block) {
    zuvcommands::WriteTargetRomTimeout(block, WriteTimeoutMs());
}

void TFPIC18::WriteStackBlock(const memdata& block) { zuvcommands::DebugWriteStack(block); }

void TFPIC18::ReadStackBlock(uint32_t address, uint32_t count, memdata& block) {
    zuvcommands::DebugReadStack(address, static_cast<uint8_t>(count), block);
}

void TFPIC18::ExitProgrammingMode() { zuvcommands::ProgrammingVoltageOff(); }

void TFPIC18::ReadConfiguration() {
    // The block is reset first, so a part with no config words ends with empty Data. The address
    // is already a device address because PIC18 hex and device addresses agree, so
    // ConfigAddressConverted is set and DownloadDebugExecutive leaves it as is.
    ConfigBlock = {};
    ConfigBlock.Address = kConfigAddress;
    const uint32_t bytes = 2 * ConfigCount();
    if (bytes > 0) {
        memdata block;
        ReadRomBlock(kConfigAddress, bytes, block);
        ConfigBlock.Data = block.Data;
    }
    ConfigAddressConverted = true;
}

void TFPIC18::CheckConfigBits() {
    if (!(Flags & mfConfig)) return;
    // The part's current configuration is read first and the file's config records are copied over
    // it, so bytes the file does not give keep their read values. A record starting before the
    // config base or running past the bytes read raises: with 14 config bytes, a 4-byte record at
    // 0x30000C reaches offset 16 and is refused.
    ReadConfiguration();
    for (const auto& r : ConfigRecords) {
        const int64_t offset = int64_t(r.Address) - int64_t(kConfigAddress);
        if (offset < 0 || offset + int64_t(r.Data.size()) > int64_t(ConfigBlock.Data.size()))
            throw icdexceptions::EICDZUVInvalidCheckSum("Bad HEX file config bits");
        std::copy(r.Data.begin(), r.Data.end(), ConfigBlock.Data.begin() + offset);
    }
}

void TFPIC18::MergeRomPatch() {
    // The patch is merged only when program memory is selected, but it is cleared either way, so a
    // later call does not merge it again.
    if ((Flags & mfProgram) && !RomPatch.Data.empty()) SplicePatch(ProgramImage, RomPatch, 1);
    RomPatch.Data.clear();
}

void TFPIC18::CompareBlock(const memdata& expected, const memdata& actual, int kind) {
    CompareBytes(expected, actual, kind);
}

void TFPIC18::AddBlankProgram() {
    // Fills with 0xFF in 16-byte records routed through AddHexRecord like file data: a total of 40
    // bytes gives records of 16, 16 and 8 bytes at 0, 16 and 32. No loaded device gives no
    // records.
    const uint32_t total = DeviceLoaded ? 2 * DeviceToHexAddress(DeviceRecord.ProgramSize()) : 0;
    for (uint32_t at = 0; at < total; at += 16) {
        memdata block;
        block.Address = at;
        block.Data.assign(std::min<uint32_t>(16, total - at), 0xFF);
        AddHexRecord(block, nullptr);
    }
}

void TFPIC18::BlankImage() {
    ClearImage();
    if (Flags & mfProgram) AddBlankProgram();
    if (Flags & mfEeprom) AddBlankEeprom();
    // With config data cleared, DebugBitEnabled reports false for a part with config words until
    // the configuration is read again.
    if (Flags & mfConfig) ConfigBlock.Data.clear();
    FileName = "Blank";
}

void TFPIC18::BlankProgramImage() {
    ClearImage();
    // Program blanks are added whatever the memory selection, unlike in BlankImage.
    AddBlankProgram();
    if (Flags & mfConfig) ConfigBlock.Data.clear();
    FileName = "Blank Program";
}

void TFPIC18::BlankEepromImage() {
    ClearImage();
    AddBlankEeprom();
    if (Flags & mfConfig) ConfigBlock.Data.clear();
    FileName = "Blank EEPROM";
}

uint16_t TFPIC18::Checksum() { return ImageChecksum(); }

void TFPIC18::EepromBlockToHex(const memdata& block, memdata& hexBlock) {
    hexBlock = block;
    // The EEPROM base has its low 20 bits clear, so OR-ing it adds it for offsets below 0x100000:
    // offset 0x10 becomes 0xF00010, which AddHexRecord rebases back to 0x10.
    hexBlock.Address = block.Address | kEepromAddress;
}

// Breakpoints ------------------------------------------------------------------

int TFPIC18::PatchRow(uint32_t address, const std::vector<uint8_t>& bytes,
                      std::vector<uint8_t>* replaced) {
    // For 0x107E, row is 0x1040 and offset is 0x3E, so a two-byte patch ends at 0x40 and fits. An
    // offset of 0x3F would spill past the row and returns 0 before any target access.
    const uint32_t row = address & ~(kRowBytes - 1);
    const uint32_t offset = address & (kRowBytes - 1);
    // An instruction word never straddles a row; an odd address has no
    // word of its own to patch.
    if (offset + bytes.size() > kRowBytes) return 0;
    memdata block;
    // The row is read whole so that the write puts its other bytes back unchanged; a short read
    // raises before anything is written.
    zuvcommands::DebugReadRom(row, kRowBytes, block);
    if (block.Data.size() != kRowBytes) throw icdexceptions::EICDMemoryReadFailed(kWrongAmount);
    // Two bytes are saved whatever the patch length, the word at the breakpoint's address.
    if (replaced) replaced->assign(block.Data.begin() + offset, block.Data.begin() + offset + 2);
    std::copy(bytes.begin(), bytes.end(), block.Data.begin() + offset);
    block.Address = row;
    // Writes and reads back up to kPatchAttempts (10) times. It returns the 1-based number of the
    // attempt whose read-back matched, or 0 if none did.
    for (int attempt = 1; attempt <= kPatchAttempts; ++attempt) {
        zuvcommands::DebugWriteRom(block);
        memdata back;
        zuvcommands::DebugReadRom(row, kRowBytes, back);
        if (back.Data == block.Data) return attempt;
    }
    return 0;
}

bool TFPIC18::SetPatch(TBreakPoint& bp) {
    // Mode 1 is set before patching, so a breakpoint whose patch failed still counts as patched,
    // and RemoveBreakpoint or SetBreakMode will try to restore its saved word.
    bp.Mode = 1;
    std::vector<uint8_t> saved;
    const int attempt = PatchRow(bp.Address, {kPic18BreakWord[0], kPic18BreakWord[1]}, &saved);
    // The original word is kept whenever the row was read, even if every write then failed.
    if (saved.size() == 2) bp.SetSavedBytes(saved);
    if (attempt == 0) return false;
    debuglog::DebugLog().WriteLine("added breakpoint at " + icdexceptions::Hex2(bp.Address) +
                                   " on " + icdexceptions::Hex2(static_cast<uint32_t>(attempt)) +
                                   " attempt");
    return true;
}

bool TFPIC18::ClearPatch(TBreakPoint& bp) {
    // Without a saved word nothing was replaced, so there is nothing to restore and clearing
    // succeeds.
    if (bp.SavedBytes.size() != 2) return true;
    const int attempt = PatchRow(bp.Address, bp.SavedBytes, nullptr);
    if (attempt == 0) return false;
    debuglog::DebugLog().WriteLine("removed breakpoint at " + icdexceptions::Hex2(bp.Address) +
                                   " on " + icdexceptions::Hex2(static_cast<uint32_t>(attempt)) +
                                   " attempt");
    return true;
}

bool TFPIC18::AddBreakpoint(uint32_t address) {
    // When Add refuses the address the result is false. Outside break mode 1 the breakpoint is
    // only listed. In mode 1 the result is whether its patch held, though a failed patch stays
    // listed.
    if (!Breakpoints.Add(address)) return false;
    if (BreakMode != 1) return true;
    return SetPatch(*Breakpoints.Find(address));
}

bool TFPIC18::RemoveBreakpoint(uint32_t address) {
    TBreakPoint* bp = Breakpoints.Find(address);
    if (!bp) return false;
    // A breakpoint whose word cannot be restored stays listed and false is returned, so the list
    // and program memory stay in step.
    if (bp->Mode == 1 && !ClearPatch(*bp)) return false;
    Breakpoints.Remove(address);
    return true;
}

void TFPIC18::SetBreakMode(uint8_t mode) {
    if (mode == BreakMode) return;
    BreakMode = mode;
    Breakpoints.BreakMode = mode;
    // Breakpoints already set follow the mode: patched into program memory
    // in mode 1, their words put back otherwise, so none is left unpatched
    // or stale. One whose word cannot be put back stays in mode 1, so that
    // removing it tries again.
    for (int i = 0; i < Breakpoints.Count(); ++i) {
        TBreakPoint& bp = Breakpoints.Items(i);
        if (mode == 1 && bp.Mode != 1) {
            SetPatch(bp);
        } else if (mode != 1 && bp.Mode == 1 && ClearPatch(bp)) {
            bp.Mode = mode;
            bp.SavedBytes.clear();
        }
    }
    // The target is reset into the debugger after every change of mode, whether or not any patch
    // failed.
    zuvcommands::ResetIntoDebugger();
}

void RegisterPic18Chip(TIcdWarning warning) {
    // The lambda holds its own copy of warning, and each chip it makes gets a copy of that.
    RegisterChipClass(TChipClass::Pic18, [warning] {
        auto chip = std::make_unique<TFPIC18>();
        chip->ShowWarning = warning;
        return chip;
    });
}

}  // namespace icdchips
