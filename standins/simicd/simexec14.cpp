#include "standins/simicd/simexec14.h"

namespace simicd {

namespace {

constexpr uint16_t kPcMask = 0x1FFF;

bool IsCoreRegister(uint8_t offset) {
    return offset == TExec14::kIndf || offset == TExec14::kPcl || offset == TExec14::kStatus ||
           offset == TExec14::kFsr || offset == TExec14::kPclath || offset == TExec14::kIntcon;
}

}  // namespace

void TExec14::Reset() {
    if (core_.ram.size() != RamSize()) core_.ram.assign(RamSize(), 0);
    core_.pc = 0;
    core_.ram[kStatus] = static_cast<uint8_t>((core_.ram[kStatus] & 0x07) | kTo | kPd);
    core_.ram[kPclath] = 0;
    core_.ram[kIntcon] &= 0x01;
    core_.sleeping = false;
}

size_t TExec14::Resolve(uint16_t address) const {
    const size_t size = RamSize();
    const uint8_t offset = address & 0x7F;
    if (IsCoreRegister(offset) || (offset >= map_.commonLo && offset <= map_.commonHi))
        return offset;
    return address % size;
}

uint8_t TExec14::ReadAbsolute(uint16_t address) const {
    if ((address & 0x7F) == kPcl) return static_cast<uint8_t>(core_.pc);
    return core_.ram[Resolve(address)];
}

void TExec14::WriteAbsolute(uint16_t address, uint8_t value) {
    if ((address & 0x7F) == kPcl) core_.pc = static_cast<uint16_t>((core_.pc & 0x1F00) | value);
    core_.ram[Resolve(address)] = value;
}

uint16_t TExec14::FileAddress(uint8_t f) const {
    if (f == kIndf) {
        const uint16_t irp = (Status() & kIrp) ? 0x100 : 0;
        return static_cast<uint16_t>(irp | core_.ram[kFsr]);
    }
    const uint16_t bank = static_cast<uint16_t>(((Status() & (kRp0 | kRp1)) >> 5) * 128);
    return static_cast<uint16_t>(bank | f);
}

uint8_t TExec14::ReadFile(uint8_t f) const {
    const uint16_t a = FileAddress(f);
    if ((a & 0x7F) == kIndf) return 0;  // INDF through FSR pointing at INDF reads 0
    return ReadAbsolute(a);
}

void TExec14::WriteFile(uint8_t f, uint8_t value, bool affectsFlags) {
    const uint16_t a = FileAddress(f);
    const uint8_t offset = a & 0x7F;
    if (offset == kIndf) return;  // no operation
    if (offset == kPcl) {
        // A computed jump: PCLATH gives the high bits.
        core_.pc = static_cast<uint16_t>(((core_.ram[kPclath] & 0x1F) << 8) | value);
        core_.ram[kPcl] = value;
        return;
    }
    if (offset == kStatus) {
        // TO and PD are read-only; flag-setting instructions keep their own flags.
        const uint8_t keep = static_cast<uint8_t>(kTo | kPd | (affectsFlags ? kC | kDc | kZ : 0));
        core_.ram[kStatus] = static_cast<uint8_t>((Status() & keep) | (value & ~keep));
        return;
    }
    core_.ram[Resolve(a)] = value;
}

void TExec14::SetFlag(uint8_t bit, bool on) {
    core_.ram[kStatus] = static_cast<uint8_t>(on ? (Status() | bit) : (Status() & ~bit));
}

void TExec14::Push(uint16_t address) {
    core_.stack[core_.sp] = address & kPcMask;
    core_.sp = static_cast<uint8_t>((core_.sp + 1) % core_.stack.size());
}

uint16_t TExec14::Pop() {
    core_.sp = static_cast<uint8_t>((core_.sp + core_.stack.size() - 1) % core_.stack.size());
    return core_.stack[core_.sp];
}

TStepResult TExec14::Step() {
    if (core_.ram.size() != RamSize()) core_.ram.assign(RamSize(), 0);
    const uint16_t op = fetch_(core_.pc) & 0x3FFF;
    if (op == kTrapWord) return TStepResult::Trap;
    core_.pc = (core_.pc + 1) & kPcMask;
    const uint8_t f = op & 0x7F;
    const bool toF = (op & 0x80) != 0;
    const uint8_t k = op & 0xFF;
    auto skip = [&] { core_.pc = (core_.pc + 1) & kPcMask; };
    auto store = [&](uint8_t v, bool flags) {
        if (toF)
            WriteFile(f, v, flags);
        else
            core_.w = v;
    };
    auto z = [&](uint8_t v) { SetFlag(kZ, v == 0); };
    auto add = [&](uint8_t a, uint8_t b) {
        const unsigned sum = unsigned(a) + b;
        SetFlag(kC, sum > 0xFF);
        SetFlag(kDc, (a & 0x0F) + (b & 0x0F) > 0x0F);
        z(static_cast<uint8_t>(sum));
        return static_cast<uint8_t>(sum);
    };
    auto sub = [&](uint8_t a, uint8_t b) {  // a - b, C and DC mean no borrow
        SetFlag(kC, a >= b);
        SetFlag(kDc, (a & 0x0F) >= (b & 0x0F));
        const uint8_t r = static_cast<uint8_t>(a - b);
        z(r);
        return r;
    };

    switch (op >> 12) {
        case 0: {  // byte-oriented file register operations
            const uint8_t fv = ReadFile(f);
            uint8_t r = 0;
            switch ((op >> 8) & 0x0F) {
                case 0x0:
                    if (toF) {
                        WriteFile(f, core_.w, false);  // MOVWF
                    } else if (op == 0x0008) {         // RETURN
                        core_.pc = Pop();
                    } else if (op == 0x0009) {  // RETFIE
                        core_.pc = Pop();
                        core_.ram[kIntcon] |= 0x80;
                    } else if (op == 0x0062) {  // OPTION
                        core_.ram[Resolve(0x81)] = core_.w;
                    } else if (op == 0x0063) {  // SLEEP
                        SetFlag(kPd, false);
                        SetFlag(kTo, true);
                        core_.sleeping = true;
                        return TStepResult::Sleep;
                    } else if (op == 0x0064) {  // CLRWDT
                        SetFlag(kPd, true);
                        SetFlag(kTo, true);
                    } else if (op >= 0x0065 && op <= 0x0067) {  // TRIS
                        core_.ram[Resolve(static_cast<uint16_t>(0x80 + f))] = core_.w;
                    }
                    // NOP and the unused encodings do nothing.
                    return TStepResult::Executed;
                case 0x1:  // CLRF, CLRW
                    store(0, true);
                    SetFlag(kZ, true);
                    return TStepResult::Executed;
                case 0x2:  // SUBWF
                    r = sub(fv, core_.w);
                    store(r, true);
                    return TStepResult::Executed;
                case 0x3:  // DECF
                    r = static_cast<uint8_t>(fv - 1);
                    z(r);
                    store(r, true);
                    return TStepResult::Executed;
                case 0x4:  // IORWF
                    r = fv | core_.w;
                    z(r);
                    store(r, true);
                    return TStepResult::Executed;
                case 0x5:  // ANDWF
                    r = fv & core_.w;
                    z(r);
                    store(r, true);
                    return TStepResult::Executed;
                case 0x6:  // XORWF
                    r = fv ^ core_.w;
                    z(r);
                    store(r, true);
                    return TStepResult::Executed;
                case 0x7:  // ADDWF
                    r = add(fv, core_.w);
                    store(r, true);
                    return TStepResult::Executed;
                case 0x8:  // MOVF
                    z(fv);
                    store(fv, true);
                    return TStepResult::Executed;
                case 0x9:  // COMF
                    r = static_cast<uint8_t>(~fv);
                    z(r);
                    store(r, true);
                    return TStepResult::Executed;
                case 0xA:  // INCF
                    r = static_cast<uint8_t>(fv + 1);
                    z(r);
                    store(r, true);
                    return TStepResult::Executed;
                case 0xB:  // DECFSZ
                    r = static_cast<uint8_t>(fv - 1);
                    store(r, false);
                    if (r == 0) skip();
                    return TStepResult::Executed;
                case 0xC: {  // RRF
                    r = static_cast<uint8_t>((fv >> 1) | ((Status() & kC) ? 0x80 : 0));
                    SetFlag(kC, fv & 1);
                    store(r, true);
                    return TStepResult::Executed;
                }
                case 0xD: {  // RLF
                    r = static_cast<uint8_t>((fv << 1) | ((Status() & kC) ? 1 : 0));
                    SetFlag(kC, fv & 0x80);
                    store(r, true);
                    return TStepResult::Executed;
                }
                case 0xE:  // SWAPF
                    store(static_cast<uint8_t>((fv << 4) | (fv >> 4)), false);
                    return TStepResult::Executed;
                default:  // INCFSZ
                    r = static_cast<uint8_t>(fv + 1);
                    store(r, false);
                    if (r == 0) skip();
                    return TStepResult::Executed;
            }
        }
        case 1: {  // bit operations
            const uint8_t bit = static_cast<uint8_t>(1u << ((op >> 7) & 7));
            const uint8_t fv = ReadFile(f);
            switch ((op >> 10) & 3) {
                case 0:  // BCF
                    WriteFile(f, static_cast<uint8_t>(fv & ~bit), false);
                    break;
                case 1:  // BSF
                    WriteFile(f, fv | bit, false);
                    break;
                case 2:  // BTFSC
                    if ((fv & bit) == 0) skip();
                    break;
                default:  // BTFSS
                    if (fv & bit) skip();
                    break;
            }
            return TStepResult::Executed;
        }
        case 2: {  // CALL, GOTO: PCLATH<4:3> selects the page
            const uint16_t target =
                static_cast<uint16_t>(((core_.ram[kPclath] & 0x18) << 8) | (op & 0x7FF));
            if ((op & 0x0800) == 0) Push(core_.pc);
            core_.pc = target;
            return TStepResult::Executed;
        }
        default:  // literal operations
            switch ((op >> 8) & 0x0F) {
                case 0x0:
                case 0x1:
                case 0x2:
                case 0x3:  // MOVLW
                    core_.w = k;
                    break;
                case 0x4:
                case 0x5:
                case 0x6:
                case 0x7:  // RETLW
                    core_.w = k;
                    core_.pc = Pop();
                    break;
                case 0x8:  // IORLW
                    core_.w |= k;
                    z(core_.w);
                    break;
                case 0x9:  // ANDLW
                    core_.w &= k;
                    z(core_.w);
                    break;
                case 0xA:  // XORLW
                    core_.w ^= k;
                    z(core_.w);
                    break;
                case 0xB:  // reserved: no operation
                    break;
                case 0xC:
                case 0xD:  // SUBLW: k - W
                    core_.w = sub(k, core_.w);
                    break;
                default:  // ADDLW
                    core_.w = add(core_.w, k);
                    break;
            }
            return TStepResult::Executed;
    }
}

}  // namespace simicd
