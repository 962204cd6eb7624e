// The PIC18 and dsPIC targets: their memory maps, programming rules and the
// debugger's view of a core whose code is not executed (simtarget.h).
#include <algorithm>

#include "standins/simicd/simtarget.h"

namespace simicd {

namespace {

constexpr uint8_t kErased = 0xFF;
constexpr size_t kDsPicWordBytes = 3;
// Configuration bytes of a PIC18: CONFIG4L holds DEBUG, CONFIG5L the
// program blocks' CPn bits, CONFIG5H CPB (bit 6) and CPD.
constexpr size_t kConfig4L = 6, kConfig5L = 8, kConfig5H = 9;
constexpr uint8_t kCpb = 0x40;
// FGS, the dsPIC30F's general segment word, holds GCP.
constexpr size_t kDsPicFgsWord = 5;
// A PIC18 GOTO: 0xEFkk then 0xFkkk, the word address in k.
constexpr uint16_t kGoto1 = 0xEF00, kGoto2 = 0xF000;

}  // namespace

void TSimTarget::InitWide() {
    const bool ds = info_.family == TTargetFamily::DsPic;
    const size_t word = ds ? kDsPicWordBytes : 2;
    s_.flash.assign(info_.programWords * word, kErased);
    s_.test.assign(ds ? kDsPicExecWords * kDsPicWordBytes : kPic18TestBytes, kErased);
    s_.fuses.assign(static_cast<size_t>(info_.configWords) * word, kErased);
    if (ds)
        s_.ids = {static_cast<uint8_t>(info_.deviceId),
                  static_cast<uint8_t>(info_.deviceId >> 8),
                  0,
                  static_cast<uint8_t>(info_.deviceRevision),
                  static_cast<uint8_t>(info_.deviceRevision >> 8),
                  0};
    else
        s_.ids = {static_cast<uint8_t>(info_.deviceId), static_cast<uint8_t>(info_.deviceId >> 8)};
    s_.eeprom.assign(info_.eepromBytes, kErased);
    s_.ram.assign(info_.ramBytes, 0);
    s_.stack.assign(static_cast<size_t>(info_.stackLevels), 0);
    s_.pc = 0;
}

void TSimTarget::ResetWide() {
    s_.pc = 0;
    // A reset empties a PIC18's return stack (its levels keep their values).
    if (info_.family == TTargetFamily::Pic18) s_.ram.at(kPic18Stkptr) = 0;
}

uint32_t TSimTarget::ProgramUnits() const {
    return info_.family == TTargetFamily::DsPic ? info_.programWords * 2
                                                : static_cast<uint32_t>(s_.flash.size());
}

Bytes& TSimTarget::Region(TRegionKind kind) {
    switch (kind) {
        case TRegionKind::Program:
            return s_.flash;
        case TRegionKind::Test:
            return s_.test;
        case TRegionKind::Config:
            return s_.fuses;
        case TRegionKind::DeviceId:
            break;
    }
    return s_.ids;
}

const Bytes& TSimTarget::Region(TRegionKind kind) const {
    return const_cast<TSimTarget*>(this)->Region(kind);
}

std::optional<TSimTarget::TSpan> TSimTarget::Locate(uint32_t address, size_t count) const {
    const bool ds = info_.family == TTargetFamily::DsPic;
    struct TMap {
        uint32_t base;
        TRegionKind kind;
    };
    const TMap maps[] = {
        {0, TRegionKind::Program},
        {ds ? kDsPicExecBase : kPic18IdBase, TRegionKind::Test},
        {ds ? kDsPicConfigBase : kPic18ConfigBase, TRegionKind::Config},
        {ds ? kDsPicDeviceId : kPic18DeviceId, TRegionKind::DeviceId},
    };
    // dsPIC words sit at even addresses and take two address units.
    if (ds && address % 2 != 0) return std::nullopt;
    for (const auto& m : maps) {
        const size_t size = Region(m.kind).size();
        const size_t units = ds ? size / kDsPicWordBytes * 2 : size;
        if (address < m.base || address - m.base >= units) continue;
        const size_t offset = ds ? (address - m.base) / 2 * kDsPicWordBytes : address - m.base;
        if (offset + std::max<size_t>(count, 1) > size) return std::nullopt;
        return TSpan{m.kind, offset};
    }
    return std::nullopt;
}

std::optional<size_t> TSimTarget::DsPicEepromOffset(uint32_t address, size_t count) const {
    const size_t bytes = s_.eeprom.size();
    if (info_.family != TTargetFamily::DsPic || bytes == 0 || address % 2 != 0 ||
        address >= kDsPicEepromEnd || address < kDsPicEepromEnd - bytes)
        return std::nullopt;
    // Two address units and two EEPROM bytes a word.
    const size_t offset = address - (kDsPicEepromEnd - bytes);
    const size_t words = (std::max<size_t>(count, 1) + kDsPicWordBytes - 1) / kDsPicWordBytes;
    if (offset + 2 * words > bytes) return std::nullopt;
    return offset;
}

std::optional<Bytes> TSimTarget::Peek(uint32_t address, size_t count) const {
    if (!Wide()) return std::nullopt;
    if (const auto at = DsPicEepromOffset(address, count)) {
        Bytes r;
        for (size_t i = 0; i < count; ++i) {
            const size_t k = i % kDsPicWordBytes;
            r.push_back(k == 2 ? 0 : s_.eeprom[*at + i / kDsPicWordBytes * 2 + k]);
        }
        return r;
    }
    const auto span = Locate(address, count);
    if (!span) return std::nullopt;
    const Bytes& r = Region(span->kind);
    return Bytes(r.begin() + static_cast<long>(span->offset),
                 r.begin() + static_cast<long>(span->offset + count));
}

bool TSimTarget::Poke(uint32_t address, const Bytes& data) {
    if (!Wide()) return false;
    const auto span = Locate(address, data.size());
    if (!span) return false;
    std::copy(data.begin(), data.end(),
              Region(span->kind).begin() + static_cast<long>(span->offset));
    if (span->kind == TRegionKind::Config) SettleConfiguration();
    return true;
}

bool TSimTarget::WideCodeProtected() const {
    if (info_.family == TTargetFamily::DsPic) {
        const size_t at = kDsPicFgsWord * kDsPicWordBytes;
        return info_.cpMask != 0 && at < s_.fuses.size() &&
               (s_.fuses[at] & info_.cpMask) != info_.cpMask;
    }
    return (s_.fuses[kConfig5L] & info_.cpMask) != info_.cpMask ||
           (s_.fuses[kConfig5H] & kCpb) == 0;
}

bool TSimTarget::WideDataProtected() const {
    if (info_.family == TTargetFamily::DsPic || info_.cpdMask == 0) return false;
    return (s_.fuses[kConfig5H] & info_.cpdMask) != info_.cpdMask;
}

std::optional<uint32_t> TSimTarget::WideExecutiveAddress() const {
    if (info_.family != TTargetFamily::Pic18) return std::nullopt;
    const size_t at = kPic18DebugVector - kPic18IdBase;
    const uint16_t w1 = static_cast<uint16_t>(s_.test[at] | (s_.test[at + 1] << 8));
    const uint16_t w2 = static_cast<uint16_t>(s_.test[at + 2] | (s_.test[at + 3] << 8));
    if ((w1 & 0xFF00) != kGoto1 || (w2 & 0xF000) != kGoto2) return std::nullopt;
    return ((static_cast<uint32_t>(w2 & 0x0FFF) << 8) | (w1 & 0x00FF)) << 1;
}

bool TSimTarget::WideCanDebug() const {
    if (info_.family == TTargetFamily::DsPic) return true;  // its debug module is on chip
    const auto exec = WideExecutiveAddress();
    return exec && *exec < s_.flash.size() && (s_.fuses[kConfig4L] & info_.debugMask) == 0;
}

bool TSimTarget::WideWriteRom(uint32_t address, const Bytes& data) {
    if (!WritableForProgramming() || data.empty()) return false;
    if (const auto at = DsPicEepromOffset(address, data.size())) {
        // Whole words, each EEPROM word erased and written as it comes; the
        // upper byte has no cell.
        if (data.size() % kDsPicWordBytes != 0) return false;
        for (size_t w = 0; w < data.size() / kDsPicWordBytes; ++w) {
            s_.eeprom[*at + 2 * w] = data[w * kDsPicWordBytes];
            s_.eeprom[*at + 2 * w + 1] = data[w * kDsPicWordBytes + 1];
        }
        return true;
    }
    const auto span = Locate(address, data.size());
    if (!span || span->kind == TRegionKind::DeviceId) return false;
    const bool ds = info_.family == TTargetFamily::DsPic;
    // Flash takes whole words; a PIC18 configuration cell takes single bytes.
    if (ds && data.size() % kDsPicWordBytes != 0) return false;
    if (!ds && span->kind != TRegionKind::Config && (address % 2 != 0 || data.size() % 2 != 0))
        return false;
    if (span->kind == TRegionKind::Program && CodeProtected())
        return true;  // ignored, as the part does
    // Configuration cells erase themselves on a write; flash without an
    // erase cycle only clears bits.
    const bool programOnly =
        span->kind != TRegionKind::Config && s_.accessCode == info_.accessProgramOnly;
    Bytes& r = Region(span->kind);
    for (size_t i = 0; i < data.size(); ++i) {
        uint8_t& cell = r[span->offset + i];
        cell = programOnly ? static_cast<uint8_t>(cell & data[i]) : data[i];
    }
    if (span->kind == TRegionKind::Config) SettleConfiguration();
    return true;
}

std::optional<Bytes> TSimTarget::WideReadRom(uint32_t address, size_t count) const {
    if (s_.vpp < 0) return std::nullopt;
    if (DsPicEepromOffset(address, count)) return Peek(address, count);
    const auto span = Locate(address, count);
    if (!span) return std::nullopt;
    if (span->kind == TRegionKind::Program && CodeProtected()) return Bytes(count, 0);
    return Peek(address, count);
}

bool TSimTarget::WideErase(int kind) {
    if (kind != 1) {
        // Program memory, the IDs and debug vector, and the configuration
        // with its protection; never the device ID nor dsPIC executive memory.
        std::fill(s_.flash.begin(), s_.flash.end(), kErased);
        if (info_.family == TTargetFamily::Pic18)
            std::fill(s_.test.begin(), s_.test.end(), kErased);
        std::fill(s_.fuses.begin(), s_.fuses.end(), kErased);
        SettleConfiguration();
    }
    if (kind != 0) std::fill(s_.eeprom.begin(), s_.eeprom.end(), kErased);
    return true;
}

bool TSimTarget::WideDebugWriteRom(uint32_t address, const Bytes& data) {
    // The debugger rewrites program memory only, whole words at a time.
    if (!s_.debugging || s_.running || data.empty()) return false;
    const auto span = Locate(address, data.size());
    if (!span || span->kind != TRegionKind::Program) return false;
    if (info_.family == TTargetFamily::DsPic ? data.size() % kDsPicWordBytes != 0
                                             : address % 2 != 0 || data.size() % 2 != 0)
        return false;
    std::copy(data.begin(), data.end(), s_.flash.begin() + static_cast<long>(span->offset));
    return true;
}

std::optional<Bytes> TSimTarget::WideDebugReadRom(uint32_t address, size_t count) const {
    if (!s_.debugging || s_.running) return std::nullopt;
    return Peek(address, count);
}

bool TSimTarget::AtBreakWord() const {
    const auto b = Peek(s_.pc, 2);
    return b && (*b)[0] == kBreakByte0 && (*b)[1] == kBreakByte1;
}

size_t TSimTarget::StackPointer() const { return s_.ram.at(kPic18Stkptr) & kStackPointerBits; }

void TSimTarget::SetStackPointer(size_t levels) {
    uint8_t& stkptr = s_.ram.at(kPic18Stkptr);
    stkptr = static_cast<uint8_t>((stkptr & ~kStackPointerBits) | levels);
}

uint32_t* TSimTarget::TopOfStack() {
    const size_t sp = StackPointer();
    // Level 0 is no level: with an empty stack TOS reads 0 and takes nothing.
    return sp == 0 || sp > s_.stack.size() ? nullptr : &s_.stack[sp - 1];
}

void TSimTarget::TrapIntoExecutive() {
    s_.pc = (s_.pc + 2) % ProgramUnits();
    // As a call: the return address is pushed; a full stack keeps its top
    // level for it and says so in STKFUL.
    const size_t sp = StackPointer();
    if (sp < s_.stack.size())
        SetStackPointer(sp + 1);
    else
        s_.ram.at(kPic18Stkptr) |= kStackFull;
    if (uint32_t* top = TopOfStack()) *top = s_.pc & kReturnAddressBits;
    s_.returnAtTos = true;
}

void TSimTarget::ReturnFromTrap() {
    if (!s_.returnAtTos) return;
    s_.returnAtTos = false;
    // As a return: popped, so a host's change of TOS decides where it goes.
    const uint32_t* top = TopOfStack();
    const uint32_t tos = top != nullptr ? *top : 0;
    if (top != nullptr) SetStackPointer(StackPointer() - 1);
    // Instructions start on even addresses.
    s_.pc = (tos & 0x1FFFFE) % ProgramUnits();
}

uint8_t TSimTarget::ReadWideRam(uint16_t address) {
    if (address >= s_.ram.size()) return 0;
    if (info_.family == TTargetFamily::Pic18 && address >= kPic18Tosl && address < kPic18Tosl + 3) {
        const uint32_t* top = TopOfStack();
        return top != nullptr ? static_cast<uint8_t>(*top >> (8 * (address - kPic18Tosl))) : 0;
    }
    return s_.ram[address];
}

void TSimTarget::WriteWideRam(uint16_t address, uint8_t value) {
    if (address >= s_.ram.size()) return;
    if (info_.family == TTargetFamily::Pic18 && address >= kPic18Tosl && address < kPic18Tosl + 3) {
        if (uint32_t* top = TopOfStack()) {
            const int shift = 8 * (address - kPic18Tosl);
            *top = ((*top & ~(0xFFu << shift)) | (uint32_t{value} << shift)) & kReturnAddressBits;
        }
        return;
    }
    s_.ram[address] = value;
}

TRunStop TSimTarget::WideRun(int64_t budget) {
    for (; budget > 0; --budget) {
        if (!s_.running || s_.inReset) return TRunStop::NotRunning;
        if (s_.debugging && AtBreakWord()) {
            if (info_.family == TTargetFamily::Pic18) TrapIntoExecutive();
            return HaltRun(TRunStop::Trap);
        }
        // The hardware breakpoint halts after its instruction.
        const bool atBreak = s_.debugging && s_.hardwareBreakpoint == static_cast<int>(s_.pc);
        s_.pc = (s_.pc + 2) % ProgramUnits();
        if (atBreak) return HaltRun(TRunStop::Breakpoint);
    }
    return TRunStop::Budget;
}

}  // namespace simicd
