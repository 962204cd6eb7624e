/*
 * Simulates a 12- or 14-bit core target part for the ICD, and hands most PIC18 and dsPIC work to
 * the wide-target methods as each public method's first step. A static table of parts supplies
 * sizes, masks and access codes, and the constructor builds erased memories with the device ID and
 * factory calibration before settling the configuration cells. Programming methods act only while
 * Vpp is on (vpp >= 0), checking access code, protection and range, and WordSlot maps command word
 * addresses onto the program and config vectors. Debug methods act only while halted under the
 * executive, and EnterExecutive and LeaveExecutive carry W between the core and the executive's
 * RAM byte.
 */
#include "standins/simicd/simtarget.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace simicd {

namespace {

// Public datasheet facts; the device IDs carry a silicon revision in their
// low five bits. Where the debug executive keeps W is the ICD firmware's
// choice, for the parts it debugs.
const TTargetInfo kTargets[] = {
    // clang-format off
    {"PIC16F877A", 0x0E23, 8192, 256, 1, {4, 0x70, 0x7F}, 0x2000, 0x0100, 0x0800, -1, 0, 0x1A, 0x19, TTargetFamily::Core14, 0, 0, 0, 0x70},
    {"PIC12F675",  0x0FC4, 1024, 128, 1, {2, 0x20, 0x5F}, 0x0080, 0x0100, 0, 0x90, 0x3000, 0x17, -1},
    {"PIC12F629",  0x0F83, 1024, 128, 1, {2, 0x20, 0x5F}, 0x0080, 0x0100, 0, 0x90, 0x3000, 0x17, -1},
    {"PIC16F630",  0x10C2, 1024, 128, 1, {2, 0x20, 0x5F}, 0x0080, 0x0100, 0, 0x90, 0x3000, 0x17, -1},
    {"PIC16F676",  0x10E2, 1024, 128, 1, {2, 0x20, 0x5F}, 0x0080, 0x0100, 0, 0x90, 0x3000, 0x17, -1},
    {"PIC16F84A",  0x0562, 1024, 64,  1, {2, 0x0C, 0x4F}, 0x3FF0, 0, 0, -1, 0, 0x18, -1},
    {"PIC16F628A", 0x1062, 2048, 128, 1, {4, 0x70, 0x7F}, 0x2000, 0x0100, 0, -1, 0, 0x1C, -1},
    {"PIC16F887",  0x2085, 8192, 256, 2, {4, 0x70, 0x7F}, 0x0040, 0x0080, 0x2000, -1, 0, 0x1D, -1, TTargetFamily::Core14, 0, 0, 0, 0x70},
    // 12-bit: CP is bit 3 of the configuration word (protected when clear).
    {"PIC10F200",  0,      256,  0,   1, {1, 0x70, 0x7F}, 0x0008, 0,      0,      5,  0, 0x03, -1, TTargetFamily::Core14, 0, 0, 0, -1, true},
    // PIC18: CP0..CPn of CONFIG5L, CPD of CONFIG5H, DEBUG of CONFIG4L; 31 stack levels.
    {"PIC18F452",  0x0427, 16384, 256,  7, {}, 0x0F, 0x80, 0x80, -1, 0, 0x28, 0x2B, TTargetFamily::Pic18, 0, 4096, 31, 0x5F4},
    {"PIC18F4520", 0x1087, 16384, 256,  7, {}, 0x0F, 0x80, 0x80, -1, 0, 0x22, 0x30, TTargetFamily::Pic18, 0, 4096, 31, 0x5F4},
    {"PIC18F4550", 0x1203, 16384, 256,  7, {}, 0x0F, 0x80, 0x80, -1, 0, 0x25, 0x31, TTargetFamily::Pic18, 0, 4096, 31, 0x7F4},
    {"PIC18F6720", 0x0621, 65536, 1024, 7, {}, 0xFF, 0x80, 0x80, -1, 0, 0x29, 0x2C, TTargetFamily::Pic18, 0, 4096, 31},
    // dsPIC: GCP of FGS (dsPIC30F); data memory up to the end of RAM; no hardware stack.
    {"DSPIC30F2010",    0x0040, 4096,  1024, 7,  {}, 0x0002, 0, 0, -1, 0, 0x40, -1, TTargetFamily::DsPic, 0x1003, 0x0C00, 0},
    {"DSPIC33FJ128GP7", 0x00D9, 44032, 0,    12, {}, 0,      0, 0, -1, 0, 0x40, -1, TTargetFamily::DsPic, 0x3002, 0x4800, 0},
    // clang-format on
};

// Case-insensitive equal-length compare; the unsigned char cast keeps toupper defined for bytes
// above 0x7F.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// Matches only the opcode bits above the 11-bit target, so a CALL to any address in the page
// passes.
bool IsCall(uint16_t op) { return (op & 0x3800) == 0x2000; }
bool IsGoto(uint16_t op) { return (op & 0x3800) == 0x2800; }

}  // namespace

// Examples: 0x40 gives DsPic, 0x28 gives Pic18, 0x33 and 0x1A give Core14; any code not listed
// falls to Core14.
TTargetFamily AccessFamily(uint8_t accessCode) {
    if (accessCode == 0x40) return TTargetFamily::DsPic;
    if (accessCode >= 0x20 && accessCode <= 0x34 && accessCode != 0x33) return TTargetFamily::Pic18;
    return TTargetFamily::Core14;
}

// Returns the first entry whose name matches in any case, as a pointer into the static table;
// nullptr when none does.
const TTargetInfo* FindTargetInfo(std::string_view name) {
    for (const auto& t : kTargets)
        if (SameName(t.name, name)) return &t;
    return nullptr;
}

// The order matters: configuration is settled before RAM is sized and the core reset, and OSCCAL
// is written only after RAM exists, since WriteRam stores into core.ram.
TSimTarget::TSimTarget(const TTargetInfo& info)
    : info_(info), configCells_(ConfigCells(info.name)) {
    if (Wide()) {
        InitWide();
        SettleConfiguration();
        return;
    }
    // Program memory starts as the erased word of the core width, 0x3FFF or 0x0FFF.
    s_.program.assign(info.programWords, WordMask());
    s_.eeprom.assign(info.eepromBytes, 0xFF);
    if (Baseline()) {
        // Four IDs, the backup OSCCAL word at index 4, then the configuration words from index 5.
        s_.config.assign(kBaselineIdWords + 1 + info.configWords, kBaselineErasedWord);
        // The factory's calibration, and its backup after the IDs.
        if (info.osccalRegister >= 0)
            s_.program.back() = s_.config[kBaselineIdWords] = kFactoryBaselineOsccal;
    } else {
        // Covers 0x2000 through the last configuration word: with one configuration word that is 8
        // entries, the device ID at index 6.
        s_.config.assign(TTargetState::kConfigWord - TTargetState::kConfigBase + info.configWords,
                         kErasedWord);
        s_.config[TTargetState::kDeviceIdWord - TTargetState::kConfigBase] = info.deviceId;
        if (info.osccalRegister >= 0) s_.program.back() = kFactoryOsccal;
    }
    // Keeps every erased bit outside the bandgap field and sets that field to the factory value.
    if (info.bandgapMask != 0)
        s_.config[TTargetState::kConfigWord - TTargetState::kConfigBase] =
            static_cast<uint16_t>((kErasedWord & ~info.bandgapMask) | kFactoryBandgap);
    SettleConfiguration();
    // Each bank is 128 bytes, so four banks give 512 bytes.
    s_.core.ram.assign(static_cast<size_t>(info.map.banks) * 128, 0);
    Exec().Reset();
    if (info.osccalRegister >= 0) WriteRam(static_cast<uint16_t>(info.osccalRegister), 0x80);
}

// Built fresh on each call, reading the program through a fetch that wraps the PC modulo program
// size: with 1024 words, PC 1025 fetches word 1.
TExec14 TSimTarget::Exec() {
    return TExec14(s_.core, info_.map,
                   [this](uint16_t pc) { return s_.program[pc % s_.program.size()]; });
}

// Returns nullptr for any address that belongs to no memory, which lets callers test a range end.
const uint16_t* TSimTarget::WordSlot(uint32_t address) const {
    const size_t programWords = s_.program.size();
    if (address < programWords) return &s_.program[address];
    if (Baseline()) {
        // The IDs and the backup OSCCAL word follow program memory.
        if (address - programWords <= kBaselineIdWords) return &s_.config[address - programWords];
        // The configuration word at 0xFFF maps to index 5 onward, one word per configuration word
        // the config vector holds after the IDs.
        if (address >= kBaselineConfigWord &&
            address - kBaselineConfigWord < s_.config.size() - ConfigWordIndex())
            return &s_.config[ConfigWordIndex() + (address - kBaselineConfigWord)];
        return nullptr;
    }
    // On a 14-bit part every address from 0x2000 to the end of the config vector is one slot.
    if (address >= TTargetState::kConfigBase &&
        address - TTargetState::kConfigBase < s_.config.size())
        return &s_.config[address - TTargetState::kConfigBase];
    return nullptr;
}

uint16_t* TSimTarget::WordSlot(uint32_t address) {
    // The const overload does the mapping; casting const away is valid because this object is not
    // const.
    return const_cast<uint16_t*>(std::as_const(*this).WordSlot(address));
}

uint32_t TSimTarget::ConfigWordAddress() const {
    return Baseline() ? kBaselineConfigWord : TTargetState::kConfigWord;
}

size_t TSimTarget::ConfigWordIndex() const {
    return Baseline() ? kBaselineIdWords + 1
                      : TTargetState::kConfigWord - TTargetState::kConfigBase;
}

uint16_t TSimTarget::Word(uint32_t address) const {
    if (Wide()) {
        const auto b = Peek(address, 2);
        // Two bytes from Peek, low first; 0xFFFF when no memory lies there.
        return b ? static_cast<uint16_t>((*b)[0] | ((*b)[1] << 8)) : 0xFFFF;
    }
    const uint16_t* slot = WordSlot(address);
    return slot ? *slot : WordMask();
}

void TSimTarget::SettleConfiguration() {
    // Wide cells are read into a value low byte first, settled and written back the same way, and
    // the loop stops at the last cell whose bytes fit wholly in fuses.
    if (Wide()) {
        // PIC18 cells are bytes, dsPIC cells three bytes (low first).
        const size_t width = info_.family == TTargetFamily::DsPic ? 3 : 1;
        for (size_t i = 0; i < configCells_.size() && (i + 1) * width <= s_.fuses.size(); ++i) {
            uint32_t value = 0;
            for (size_t b = 0; b < width; ++b)
                value |= uint32_t{s_.fuses[i * width + b]} << (8 * b);
            value = configCells_[i].Settle(value);
            for (size_t b = 0; b < width; ++b)
                s_.fuses[i * width + b] = static_cast<uint8_t>(value >> (8 * b));
        }
        return;
    }
    // On core parts the cells follow one another from the first configuration word; cells past the
    // config vector are left alone.
    const size_t first = ConfigWordIndex();
    for (size_t i = 0; i < configCells_.size() && first + i < s_.config.size(); ++i)
        s_.config[first + i] = static_cast<uint16_t>(configCells_[i].Settle(s_.config[first + i]));
}

bool TSimTarget::CodeProtected() const {
    if (Wide()) return WideCodeProtected();
    // Protected when any masked bit is clear: with mask 0x2000, a word 0x3FFF is unprotected and
    // 0x1FFF protected.
    return (Word(ConfigWordAddress()) & info_.cpMask) != info_.cpMask;
}

bool TSimTarget::DataProtected() const {
    if (Wide()) return WideDataProtected();
    // A zero mask leaves nothing to compare, so such a part's EEPROM is never protected.
    return (Word(ConfigWordAddress()) & info_.cpdMask) != info_.cpdMask;
}

std::optional<uint16_t> TSimTarget::ExecutiveAddress() const {
    if (Wide() || Baseline()) return std::nullopt;
    const uint16_t op = Word(TTargetState::kDebugVector);
    if (!IsGoto(op)) return std::nullopt;
    // The GOTO carries 11 address bits; the page bits come from program size.
    const uint16_t address = op & 0x7FF;
    // The GOTO reaches the top page's executive: the part's last 2K words.
    const uint32_t page = s_.program.size() > 0x800 ? (s_.program.size() - 1) & 0x1800 : 0;
    return static_cast<uint16_t>(page | address);
}

bool TSimTarget::CanDebug() const {
    if (Wide()) return WideCanDebug();
    const auto exec = ExecutiveAddress();
    // The executive must be a GOTO target inside program memory.
    if (!exec || *exec >= s_.program.size()) return false;
    // The DEBUG bit enables debugging when clear, so an erased configuration word with the bit set
    // disables it.
    if (info_.debugMask != 0 && (Word(TTargetState::kConfigWord) & info_.debugMask) != 0)
        return false;
    return true;
}

// --- programming ---

bool TSimTarget::WrongFamily() const {
    // With no access code set, no family is wrong.
    if (s_.accessCode < 0) return false;
    // A 12-bit part answers only its own programming protocol, not the
    // 14-bit parts' of the same family.
    if (Baseline())
        return s_.accessCode != info_.accessProgramOnly &&
               s_.accessCode != info_.accessProgramErase;
    // Otherwise the code's family must match the part's.
    return AccessFamily(static_cast<uint8_t>(s_.accessCode)) != info_.family;
}

bool TSimTarget::WritableForProgramming() const {
    // The >= 0 check stops an unset access code (-1) from matching a part whose erase code is -1.
    if (s_.vpp < 0) return false;
    return s_.accessCode == info_.accessProgramOnly ||
           (info_.accessProgramErase >= 0 && s_.accessCode == info_.accessProgramErase);
}

bool TSimTarget::ValidRomRange(uint32_t address, size_t count) const {
    // Program memory or the configuration space, never across their ends.
    const size_t words = std::max<size_t>(1, (count + 1) / 2);
    // A range that starts in program memory must end there; it cannot run on into the IDs or
    // configuration.
    if (address < s_.program.size()) return address + words <= s_.program.size();
    if (Baseline()) {
        const uint32_t last = address + static_cast<uint32_t>(words) - 1;
        // Both ends must fall among the IDs and the backup word.
        const bool ids = address - s_.program.size() <= kBaselineIdWords &&
                         last - s_.program.size() <= kBaselineIdWords;
        // A range starting at 0xFFF is valid when its last word has a slot.
        return ids || (address >= kBaselineConfigWord && WordSlot(last) != nullptr);
    }
    return address >= TTargetState::kConfigBase &&
           address - TTargetState::kConfigBase + words <= s_.config.size();
}

bool TSimTarget::WriteRom(uint32_t address, const Bytes& data) {
    if (Wide()) return WideWriteRom(address, data);
    // Refuses odd byte counts, since every word takes two bytes.
    if (!WritableForProgramming() || data.size() % 2 != 0 || !ValidRomRange(address, data.size()))
        return false;
    // Without an erase cycle the flash only clears bits.
    const bool programOnly = s_.accessCode == info_.accessProgramOnly;
    for (size_t i = 0; i < data.size(); i += 2) {
        const uint32_t a = address + static_cast<uint32_t>(i / 2);
        if (a == TTargetState::kDeviceIdWord) continue;          // read-only
        // Protection is read afresh for each word, from the configuration as it stands.
        if (a < s_.program.size() && CodeProtected()) continue;  // ignored, as the part does
        // The worn word keeps its old value so a later verify finds the mismatch.
        if (wornWord_ == a) continue;
        const uint16_t value = static_cast<uint16_t>((data[i] | (data[i + 1] << 8)) & WordMask());
        uint16_t* slot = WordSlot(a);
        *slot = programOnly ? static_cast<uint16_t>(*slot & value) : value;
    }
    // Settling after the loop makes written configuration cells read as the part holds them.
    SettleConfiguration();
    return true;
}

std::optional<Bytes> TSimTarget::ReadRom(uint32_t address, size_t count) const {
    // Checked before the wide branch, so a part of any family answers another family's code with
    // count zeros.
    if (s_.vpp >= 0 && WrongFamily()) return Bytes(count, 0);  // the part does not answer
    if (Wide()) return WideReadRom(address, count);
    if (s_.vpp < 0 || !ValidRomRange(address, count)) return std::nullopt;
    Bytes r;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t a = address + static_cast<uint32_t>(i / 2);
        // A protected part reads zeros.
        const uint16_t w = a < s_.program.size() && CodeProtected() ? 0 : Word(a);
        // Even bytes take the low half of the word, odd bytes the high; an odd count ends on a low
        // byte.
        r.push_back(static_cast<uint8_t>(i % 2 == 0 ? w : w >> 8));
    }
    return r;
}

bool TSimTarget::Erase(int kind) {
    // Kind 0 erases program and configuration, 1 the EEPROM only, 2 both.
    if (s_.vpp < 0 || kind < 0 || kind > 2 || WrongFamily()) return false;
    if (Wide()) return WideErase(kind);
    if (kind != 1) {
        // Program memory, IDs, the vector and the configuration (with its
        // protection, calibration word and bandgap bits); never the device ID.
        std::fill(s_.program.begin(), s_.program.end(), WordMask());
        if (Baseline()) {
            // The backup OSCCAL word survives the bulk erase; the copy at
            // the top of program memory does not.
            const uint16_t backup = s_.config[kBaselineIdWords];
            std::fill(s_.config.begin(), s_.config.end(), kBaselineErasedWord);
            s_.config[kBaselineIdWords] = backup;
        } else {
            // The device ID is read before the fill and put back after it.
            const uint16_t id = Word(TTargetState::kDeviceIdWord);
            std::fill(s_.config.begin(), s_.config.end(), kErasedWord);
            s_.config[TTargetState::kDeviceIdWord - TTargetState::kConfigBase] = id;
        }
        SettleConfiguration();
    }
    if (kind != 0) std::fill(s_.eeprom.begin(), s_.eeprom.end(), 0xFF);
    return true;
}

bool TSimTarget::WriteEeprom(uint32_t address, const Bytes& data) {
    if (!WritableForProgramming() || address + data.size() > s_.eeprom.size()) return false;
    // Returns success without storing, so the host sees no refusal.
    if (DataProtected()) return true;  // ignored, as the part does
    std::copy(data.begin(), data.end(), s_.eeprom.begin() + address);
    return true;
}

std::optional<Bytes> TSimTarget::ReadEeprom(uint32_t address, size_t count) const {
    if (s_.vpp >= 0 && WrongFamily()) return Bytes(count, 0);
    if (s_.vpp < 0 || address + count > s_.eeprom.size()) return std::nullopt;
    // A protected EEPROM reads as zeros of the requested length.
    if (DataProtected()) return Bytes(count, 0);
    return Bytes(s_.eeprom.begin() + address, s_.eeprom.begin() + address + count);
}

// --- debugging ---

bool TSimTarget::DebugWriteRom(uint32_t address, const Bytes& data) {
    // Unlike WriteRom, this ignores code protection, the worn word and the clear-bits-only rule,
    // and takes only program memory.
    if (Wide()) return WideDebugWriteRom(address, data);
    // The executive erases and writes whole words of program memory.
    if (!s_.debugging || s_.running || data.size() % 2 != 0 ||
        address + data.size() / 2 > s_.program.size())
        return false;
    for (size_t i = 0; i < data.size(); i += 2)
        s_.program[address + i / 2] =
            static_cast<uint16_t>((data[i] | (data[i + 1] << 8)) & WordMask());
    return true;
}

std::optional<Bytes> TSimTarget::DebugReadRom(uint32_t address, size_t count) const {
    if (Wide()) return WideDebugReadRom(address, count);
    // Uses the programming range check, so IDs and configuration are readable too, and protection
    // does not zero the result.
    if (!s_.debugging || s_.running || !ValidRomRange(address, count)) return std::nullopt;
    Bytes r;
    for (size_t i = 0; i < count; ++i) {
        const uint16_t w = Word(address + static_cast<uint32_t>(i / 2));
        r.push_back(static_cast<uint8_t>(i % 2 == 0 ? w : w >> 8));
    }
    return r;
}

bool TSimTarget::DebugWriteEeprom(uint32_t address, const Bytes& data) {
    // Debug EEPROM access ignores data protection.
    if (!s_.debugging || s_.running || address + data.size() > s_.eeprom.size()) return false;
    std::copy(data.begin(), data.end(), s_.eeprom.begin() + address);
    return true;
}

std::optional<Bytes> TSimTarget::DebugReadEeprom(uint32_t address, size_t count) const {
    if (!s_.debugging || s_.running || address + count > s_.eeprom.size()) return std::nullopt;
    return Bytes(s_.eeprom.begin() + address, s_.eeprom.begin() + address + count);
}

// Leaves debugging as it was; ReleaseReset or ResetIntoDebugger sets it again.
void TSimTarget::HoldReset() {
    s_.inReset = true;
    s_.running = false;
    s_.awaitingInput = false;
    s_.returnAtTos = false;
    if (Wide())
        ResetWide();
    else
        Exec().Reset();
}

void TSimTarget::ReleaseReset() {
    // The core is reset only when the part was held, so releasing a running part leaves its PC
    // alone.
    if (s_.inReset && Wide())
        ResetWide();
    else if (s_.inReset)
        Exec().Reset();
    s_.inReset = false;
    // With the supply on MCLR a released reset ends programming mode: the
    // part runs, and programming needs the voltage switched on again.
    s_.vpp = -1;
    s_.running = true;
    // Runs free, yet a breakpoint or trap halts it when the executive and DEBUG bit allow
    // debugging.
    s_.debugging = CanDebug();
    s_.hardwareBreakpoint = -1;
    s_.reportHalt = false;
    s_.returnAtTos = false;
}

bool TSimTarget::ResetIntoDebugger() {
    s_.inReset = false;
    s_.awaitingInput = false;
    s_.hardwareBreakpoint = -1;
    s_.returnAtTos = false;
    if (Wide())
        ResetWide();
    else
        Exec().Reset();
    // With Vpp still on the part neither runs nor debugs; without an executive it runs free.
    if (!CanDebug() || s_.vpp >= 0) {
        // No executive to stop it: the part just runs.
        s_.debugging = false;
        s_.running = s_.vpp < 0;
        return false;
    }
    s_.debugging = true;
    s_.running = false;
    // Saves W into the executive's byte so the host can read it while halted.
    EnterExecutive();
    return true;
}

void TSimTarget::Halt() {
    // Does nothing unless the part is running under the debugger.
    if (!s_.debugging || !s_.running) return;
    s_.running = false;
    EnterExecutive();
}

void TSimTarget::EnterExecutive() {
    // A request for input that the host has not answered when the target
    // halts is given up: the PC stays on the call, so the next run or step
    // makes it again and the host hears of it.
    s_.awaitingInput = false;
    const int at = info_.executiveW;
    // A part with no executive W address keeps W only in the core.
    if (at < 0) return;
    if (Wide())
        s_.ram.at(static_cast<size_t>(at)) = s_.ram.at(kPic18Wreg);
    else
        Exec().WriteAbsolute(static_cast<uint16_t>(at), s_.core.w);
}

void TSimTarget::LeaveExecutive() {
    // A wide target first leaves the executive through its return stack, then reloads WREG from
    // the executive's byte.
    if (Wide()) ReturnFromTrap();
    const int at = info_.executiveW;
    if (at < 0) return;
    if (Wide())
        s_.ram.at(kPic18Wreg) = s_.ram.at(static_cast<size_t>(at));
    else
        s_.core.w = Exec().ReadAbsolute(static_cast<uint16_t>(at));
}

// Used by Run so each halting stop saves W the same way.
TRunStop TSimTarget::HaltRun(TRunStop why) {
    s_.running = false;
    EnterExecutive();
    return why;
}

void TSimTarget::Continue(uint32_t breakpoint, bool reportHalt) {
    // Ignored while held in reset or in programming mode.
    if (s_.inReset || s_.vpp >= 0) return;
    if (Wide()) {
        const auto exec = WideExecutiveAddress();
        s_.hardwareBreakpoint =
            exec && breakpoint == *exec ? -1 : static_cast<int>(breakpoint & 0xFFFFFF);
    } else {
        const auto exec = ExecutiveAddress();
        // A breakpoint equal to the executive's address means none; others are cut to 13 bits (24
        // on wide targets).
        s_.hardwareBreakpoint =
            exec && breakpoint == *exec ? -1 : static_cast<int>(breakpoint & 0x1FFF);
    }
    s_.reportHalt = reportHalt;
    // W is reloaded from the executive's byte only when leaving a halt, so a host's edit of that
    // byte becomes W.
    if (s_.debugging && !s_.running) LeaveExecutive();
    s_.running = true;
}

void TSimTarget::SingleStep(Bytes& stream) {
    // A pending input request blocks stepping until TakeInput answers it.
    if (!s_.debugging || s_.running || s_.awaitingInput) return;
    LeaveExecutive();
    if (Wide())
        s_.pc = (s_.pc + 2) % ProgramUnits();  // over a breakpoint word too
    else if (!UserStreamCall(stream) && Exec().Step() == TStepResult::Trap)
        s_.core.pc = (s_.core.pc + 1) & 0x1FFF;
    EnterExecutive();
}

bool TSimTarget::UserStreamCall(Bytes& stream) {
    // The executive's user-stream entry is its own address: a CALL to it
    // hands W over (1 asks for input, 2 pushes FSR, 3 pops, else a display
    // byte) and returns at once, or with the input in W.
    const auto exec = ExecutiveAddress();
    // The CALL target's bits 11-12 come from PCLATH bits 3-4: PCLATH 0x18 with CALL 0x700 gives
    // 0x1F00.
    const uint16_t op = Word(s_.core.pc % s_.program.size());
    if (!s_.debugging || !exec || !IsCall(op) ||
        ((s_.core.ram[TExec14::kPclath] & 0x18) << 8 | (op & 0x7FF)) != *exec)
        return false;
    const uint8_t w = s_.core.w;
    switch (w) {
        case 1:
            // Each message starts with 0x08; this one asks the host for a byte.
            stream.insert(stream.end(), {0x08, 0x01});
            s_.awaitingInput = true;
            return true;  // the PC stays until the input arrives
        case 2:
            stream.insert(stream.end(), {0x08, 0x02, 0x08, s_.core.ram[TExec14::kFsr]});
            break;
        case 3:
            stream.insert(stream.end(), {0x08, 0x03});
            break;
        default:
            stream.insert(stream.end(), {0x08, w});
            break;
    }
    // The call is passed over without pushing a return address, as if the executive had returned
    // at once.
    s_.core.pc = (s_.core.pc + 1) & 0x1FFF;
    return true;
}

void TSimTarget::TakeInput(uint8_t b) {
    // A byte that arrives while nothing asked for one is dropped.
    if (!s_.awaitingInput) return;
    s_.awaitingInput = false;
    s_.core.w = b;
    // The input completes the pending call, so the PC moves past it.
    s_.core.pc = (s_.core.pc + 1) & 0x1FFF;
}

TRunStop TSimTarget::Run(int64_t budget, Bytes& stream) {
    if (Wide()) return WideRun(budget);
    // Baseline code is not executed: a running part just uses up the budget.
    if (Baseline()) return s_.running && !s_.inReset ? TRunStop::Budget : TRunStop::NotRunning;
    TExec14 exec = Exec();
    // A budget of zero or less returns Budget without looking at the state.
    for (; budget > 0; --budget) {
        if (!s_.running || s_.inReset) return TRunStop::NotRunning;
        if (s_.awaitingInput) return TRunStop::WaitInput;
        if (s_.core.sleeping) return TRunStop::Sleep;
        // The breakpoint register matches the instruction being executed;
        // the halt comes once it has run.
        const bool atBreak = s_.debugging && s_.hardwareBreakpoint == static_cast<int>(s_.core.pc);
        if (UserStreamCall(stream)) {
            if (s_.awaitingInput) return TRunStop::WaitInput;
            // A user-stream call at the breakpoint also halts once its message is sent.
            if (atBreak) return HaltRun(TRunStop::Breakpoint);
            continue;
        }
        switch (exec.Step()) {
            case TStepResult::Trap:
                if (s_.debugging) return HaltRun(TRunStop::Trap);
                s_.core.pc = (s_.core.pc + 1) & 0x1FFF;  // without the executive: no operation
                break;
            case TStepResult::Sleep:
                return TRunStop::Sleep;
            case TStepResult::Executed:
                break;
        }
        if (atBreak) return HaltRun(TRunStop::Breakpoint);
    }
    return TRunStop::Budget;
}

uint8_t TSimTarget::ReadRam(uint16_t address) {
    if (Wide()) return ReadWideRam(address);
    return Exec().ReadAbsolute(address);
}

void TSimTarget::WriteRam(uint16_t address, uint8_t value) {
    if (Wide())
        WriteWideRam(address, value);
    else
        Exec().WriteAbsolute(address, value);
}

std::optional<Bytes> TSimTarget::ReadStack(uint32_t address, size_t count) const {
    // Two bytes a level on the 14-bit core, three (TOSL, TOSH, TOSU) on a PIC18.
    const size_t width = Wide() ? 3 : 2;
    const size_t levels = Wide() ? s_.stack.size() : s_.core.stack.size();
    // Byte addresses over all levels; any range past the last level is refused whole.
    if (address + count > levels * width) return std::nullopt;
    Bytes r;
    for (uint32_t i = address; i < address + count; ++i) {
        // Byte i comes from level i / width, at byte i % width low first: on a 14-bit core,
        // address 3 is the high byte of level 1.
        const uint32_t level = Wide() ? s_.stack[i / width] : s_.core.stack[i / width];
        r.push_back(static_cast<uint8_t>(level >> (8 * (i % width))));
    }
    return r;
}

bool TSimTarget::WriteStack(uint32_t address, const Bytes& data) {
    const size_t width = Wide() ? 3 : 2;
    const size_t levels = Wide() ? s_.stack.size() : s_.core.stack.size();
    if (address + data.size() > levels * width) return false;
    // The return addresses are 13 bits on the 14-bit core, 21 on a PIC18.
    const uint32_t mask = Wide() ? 0x1FFFFF : 0x1FFF;
    for (size_t i = 0; i < data.size(); ++i) {
        const uint32_t at = address + static_cast<uint32_t>(i);
        // Each byte replaces one byte of its level, then the level is masked to the return-address
        // width.
        const int shift = 8 * static_cast<int>(at % width);
        auto put = [&](uint32_t level) {
            // 14-bit example: level 0x0123, byte 1 set to 0xFF gives 0xFF23, masked to 0x1F23.
            return ((level & ~(0xFFu << shift)) | (uint32_t{data[i]} << shift)) & mask;
        };
        if (Wide())
            s_.stack[at / width] = put(s_.stack[at / width]);
        else
            s_.core.stack[at / width] = static_cast<uint16_t>(put(s_.core.stack[at / width]));
    }
    return true;
}

}  // namespace simicd
