// The target chip on the simulated ICD's cable: a 14-bit core part with its
// program, ID, configuration and data EEPROM memories, its device ID, the
// factory calibration (OSCCAL word and bandgap bits) where it has them, code
// protection, the programming rules of the flash, and the debug state that
// the in-circuit debug executive gives (halted or running, PC, breakpoints,
// the user stream).
//
// Program memory is addressed in words as the ICD's commands address it;
// data move as bytes, two per word, low byte first.
//
// The parts come from a small table of public datasheet facts of our own.
// The state lives in plain containers (TTargetState) so it can be saved.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standins/simicd/simexec14.h"

namespace simicd {

using Bytes = std::vector<uint8_t>;

struct TTargetInfo {
    const char* name;
    uint16_t deviceId;  // the word at 0x2006, revision bits included
    uint32_t programWords;
    uint32_t eepromBytes;
    int configWords;            // from 0x2007
    TRegisterMap map;           // banks and the registers every bank shares
    uint16_t cpMask;            // program code protection: protected when any bit is 0
    uint16_t cpdMask;           // data EEPROM protection, 0 none
    uint16_t debugMask;         // the DEBUG bit (0: the part debugs on a header, no bit)
    int osccalRegister;         // RAM address of OSCCAL, -1 none
    uint16_t bandgapMask;       // calibration bits of the configuration word
    uint8_t accessProgramOnly;  // access codes the ICD takes for this part
    int accessProgramErase;     // -1 none
};

const TTargetInfo* FindTargetInfo(std::string_view name);

struct TTargetState {
    static constexpr uint32_t kConfigBase = 0x2000;
    static constexpr uint32_t kDebugVector = 0x2004;
    static constexpr uint32_t kDeviceIdWord = 0x2006;
    static constexpr uint32_t kConfigWord = 0x2007;

    std::vector<uint16_t> program;  // erased 0x3FFF
    std::vector<uint16_t> config;   // words from 0x2000 to the last configuration word
    std::vector<uint8_t> eeprom;    // erased 0xFF
    TCore14 core;

    int vpp = -1;          // -1 off, else the level asked for
    int accessCode = -1;   // -1 none set
    bool inReset = false;  // held in reset by the ICD
    bool running = false;
    bool debugging = false;       // under the debug executive (halts report)
    int hardwareBreakpoint = -1;  // -1 none
    bool reportHalt = false;      // the continue asked for a status when the target halts
    bool leavingBreak = false;    // the run's first instruction may sit on the breakpoint
    bool awaitingInput = false;   // the target asked for a byte of user-stream input
};

enum class TRunStop { Budget, Breakpoint, Trap, Sleep, WaitInput, NotRunning };

class TSimTarget {
 public:
    static constexpr uint16_t kErasedWord = 0x3FFF;
    // What the parts with an OSCCAL word carry from the factory.
    static constexpr uint16_t kFactoryOsccal = 0x3480;
    static constexpr uint16_t kFactoryBandgap = 0x1000;  // BG1:BG0 = 01

    explicit TSimTarget(const TTargetInfo& info);

    const TTargetInfo& Info() const { return info_; }
    TTargetState& State() { return s_; }
    const TTargetState& State() const { return s_; }

    // Any word by its word address (program, ID, vector, device ID,
    // configuration); 0x3FFF outside them.
    uint16_t Word(uint32_t address) const;
    bool CodeProtected() const;
    bool DataProtected() const;
    // The executive's address from the GOTO at the debug vector.
    std::optional<uint16_t> ExecutiveAddress() const;
    // The debug executive is in place and the DEBUG bit enables it.
    bool CanDebug() const;

    // --- programming (false: the ICD refuses the command) ---
    bool WriteRom(uint32_t address, const Bytes& data);
    std::optional<Bytes> ReadRom(uint32_t address, size_t count) const;
    bool Erase(int kind);
    bool WriteEeprom(uint32_t address, const Bytes& data);
    std::optional<Bytes> ReadEeprom(uint32_t address, size_t count) const;

    // --- debugging through the executive ---
    bool DebugWriteRom(uint32_t address, const Bytes& data);
    std::optional<Bytes> DebugReadRom(uint32_t address, size_t count) const;
    bool DebugWriteEeprom(uint32_t address, const Bytes& data);
    std::optional<Bytes> DebugReadEeprom(uint32_t address, size_t count) const;

    void HoldReset();
    void ReleaseReset();  // runs free, not under the debugger
    // Halts at the reset vector under the debugger; false when the part cannot debug.
    bool ResetIntoDebugger();
    void Halt();
    // Runs on from the PC; breakpoint is the hardware breakpoint, or none
    // when it is the executive's address.
    void Continue(uint32_t breakpoint, bool reportHalt);
    // One instruction; a breakpoint word is stepped over. A user-stream
    // call sends its bytes to stream as a run does.
    void SingleStep(Bytes& stream);
    // Runs at most budget instructions; user-stream bytes for the host are
    // appended to stream (each request with its 0x08 prefixes).
    TRunStop Run(int64_t budget, Bytes& stream);
    // A byte of user-stream input from the host.
    void TakeInput(uint8_t b);

    uint16_t Pc() const { return s_.core.pc; }
    uint8_t ReadRam(uint16_t address);
    void WriteRam(uint16_t address, uint8_t value);

 private:
    bool WritableForProgramming() const;
    bool ValidRomRange(uint32_t address, size_t count) const;
    uint16_t* WordSlot(uint32_t address);
    bool UserStreamCall(Bytes& stream);
    TExec14 Exec();

    const TTargetInfo& info_;
    TTargetState s_;
};

}  // namespace simicd
