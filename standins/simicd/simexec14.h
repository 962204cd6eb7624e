// A small executor for the 14-bit (mid-range) core: the 35 instructions,
// banked file registers with the core registers shared by every bank
// (INDF, PCL, STATUS, FSR, PCLATH, INTCON), W, the 13-bit program counter
// and the 8-level circular hardware stack. Peripherals are plain RAM.
// The state is plain data so that it can be saved and restored whole.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace simicd {

// How the file registers of a part are laid out.
struct TRegisterMap {
    int banks = 4;  // 128 registers each
    // Offsets lo..hi of every bank that read and write bank 0's registers.
    uint8_t commonLo = 0x70, commonHi = 0x7F;
};

struct TCore14 {
    std::vector<uint8_t> ram;  // banks x 128, indexed by bank x 128 + offset
    std::array<uint16_t, 8> stack{};
    uint8_t sp = 0;  // the next free level; wraps after 8 pushes
    uint8_t w = 0;
    uint16_t pc = 0;
    bool sleeping = false;
};

enum class TStepResult {
    Executed,
    Trap,   // the ICD's breakpoint word (0x0061): the PC stays on it
    Sleep,  // SLEEP executed; the core stops until a reset
};

class TExec14 {
 public:
    static constexpr uint16_t kTrapWord = 0x0061;
    // Register offsets of the core.
    static constexpr uint8_t kIndf = 0x00, kPcl = 0x02, kStatus = 0x03, kFsr = 0x04, kPclath = 0x0A,
                             kIntcon = 0x0B;
    // STATUS bits.
    static constexpr uint8_t kC = 0x01, kDc = 0x02, kZ = 0x04, kPd = 0x08, kTo = 0x10, kRp0 = 0x20,
                             kRp1 = 0x40, kIrp = 0x80;

    // fetch reads a program word at a word address (already wrapped to the part).
    TExec14(TCore14& core, TRegisterMap map, std::function<uint16_t(uint16_t)> fetch)
        : core_(core), map_(map), fetch_(std::move(fetch)) {}

    // Power-on reset: PC 0, STATUS with TO and PD set, PCLATH and INTCON clear.
    void Reset();
    // Executes the instruction at PC.
    TStepResult Step();

    // A register by its absolute address (bank x 128 + offset), as the
    // debugger reads it: shared registers resolve to bank 0, PCL shows the PC.
    uint8_t ReadAbsolute(uint16_t address) const;
    void WriteAbsolute(uint16_t address, uint8_t value);
    // The storage index of an absolute address (mirrors resolved).
    size_t Resolve(uint16_t address) const;
    size_t RamSize() const { return static_cast<size_t>(map_.banks) * 128; }

    void Push(uint16_t address);
    uint16_t Pop();

 private:
    uint16_t FileAddress(uint8_t f) const;  // direct or indirect, to an absolute address
    uint8_t ReadFile(uint8_t f) const;
    // affectsFlags: the instruction sets Z/DC/C, so a write to STATUS keeps them.
    void WriteFile(uint8_t f, uint8_t value, bool affectsFlags);
    void SetFlag(uint8_t bit, bool on);
    uint8_t Status() const { return core_.ram[kStatus]; }

    TCore14& core_;
    TRegisterMap map_;
    std::function<uint16_t(uint16_t)> fetch_;
};

}  // namespace simicd
