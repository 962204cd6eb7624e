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
// PIC18 and dsPIC parts (the wide targets) are programmed and debugged
// through the same commands with their own memory maps:
// - PIC18: byte addresses; program memory from 0 (erased 0xFF), the ID
//   locations and the debug vector at 0x200000, the configuration bytes at
//   0x300000, the device ID word at 0x3FFFFE; code protection by CONFIG5L/H.
// - dsPIC: 24-bit program words at even addresses, three data bytes each as
//   the commands carry them (erased 0xFFFFFF); the data EEPROM, where the
//   part has one, at the top of user program space (to 0x7FFFFE: from
//   0x7FFC00 for 1 KB), programmed and read there as 16-bit words whose
//   upper byte reads 0 (erased 0x00FFFF); executive memory at 0x800000,
//   the configuration words at 0xF80000, DEVID and DEVREV at 0xFF0000; code
//   protection by the GCP bit of FGS.
// Their data EEPROM is addressed by its byte offset (erased 0xFF). The ICD
// writes program memory in whole 16-bit or 24-bit words; configuration
// cells are written one by one and need no erase. The code of a wide target
// is not executed: under the debugger it halts, runs and steps, and every
// instruction counts as a one-word no-operation (the erased word is a NOP on
// both cores), so a run walks program memory until it has passed the
// hardware breakpoint or reaches a breakpoint word (bytes 0xE0, 0x00). A
// dsPIC has no debug executive of its own to write and debugs whenever it
// is out of programming mode; a PIC18 needs the GOTO at its debug vector
// and its DEBUG bit (CONFIG4L bit 7) clear.
//
// The hardware breakpoint halts the target after the instruction at its
// address has run, so the PC then stands on the next one. A PIC18 runs a
// breakpoint word the same way, into its executive as through a call: the
// PC stands on the next word, and that return address is pushed on the
// return stack, where STKPTR (0xFFC, the number of levels in use in its low
// five bits) and the top-of-stack registers (TOSL, TOSH, TOSU at
// 0xFFD-0xFFF, the top level) show it; the executive returns through it
// when the target leaves it (a run or a step), so a host that points TOS
// back at the breakpoint, its saved word restored, has that instruction run
// next. A reset empties the stack. A breakpoint word halts the other cores
// on the word itself: the debugger steps off a software breakpoint before
// every run that follows a halt on one, and only the PIC18's host moves
// the return address itself. Whenever the target enters the debug
// executive (a halt, a single step, the reset into the debugger) the
// executive keeps W (a PIC18's WREG) at its own RAM address, where the host
// reads it; it loads W from there again when the target leaves it (a run
// or a step), so a host's change of that byte becomes W.
//
// 12-bit (baseline) parts answer the PIC12/16 family's commands with 12-bit
// words (erased 0x0FFF): program memory from 0, then the four user ID words
// and the backup OSCCAL word right after it (PIC10F200: 0x100-0x103 and
// 0x104); the configuration word, which the part keeps at the top of its
// programming map, the ICD addresses at 0xFFF, where the hex file keeps it.
// They answer only their own access code (reads under another give zeros,
// so the device ID a host looks for reads 0), have no debug executive, and
// their code is not executed.
//
// A part does not answer another family's programming protocol: with the
// access code of another family set, reads give zeros and writes and erases
// are refused.
//
// The parts come from a small table of public datasheet facts of our own;
// their configuration cells, read as the data sheets say, from simconfig.h.
// The state lives in plain containers (TTargetState) so it can be saved.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standins/simicd/simconfig.h"
#include "standins/simicd/simexec14.h"

namespace simicd {

using Bytes = std::vector<uint8_t>;

// Numbered as the bits of the ICD's supported-families reply.
enum class TTargetFamily { Core14 = 0, Pic18 = 1, DsPic = 2 };

struct TTargetInfo {
    const char* name;
    uint16_t deviceId;      // the word at 0x2006 (PIC18 0x3FFFFE), revision bits
                            // included; dsPIC: DEVID at 0xFF0000
    uint32_t programWords;  // PIC18: two bytes each; dsPIC: 24-bit words
    uint32_t eepromBytes;
    int configWords;            // from 0x2007 (PIC18: 0x300000, dsPIC: 0xF80000)
    TRegisterMap map;           // banks and the registers every bank shares
    uint16_t cpMask;            // program code protection: protected when any bit is 0
                                // (PIC18: of CONFIG5L, dsPIC: of FGS)
    uint16_t cpdMask;           // data EEPROM protection, 0 none (PIC18: of CONFIG5H)
    uint16_t debugMask;         // the DEBUG bit (0: the part debugs on a header, no bit)
    int osccalRegister;         // RAM address of OSCCAL, -1 none
    uint16_t bandgapMask;       // calibration bits of the configuration word
    uint8_t accessProgramOnly;  // access codes the ICD takes for this part
    int accessProgramErase;     // -1 none
    TTargetFamily family = TTargetFamily::Core14;
    uint16_t deviceRevision = 0;  // dsPIC: DEVREV at 0xFF0002
    uint32_t ramBytes = 0;        // wide targets: the data memory the debugger reads
    int stackLevels = 0;          // PIC18: the hardware return stack
    int executiveW = -1;          // RAM address where the executive keeps W, -1 none
    bool baseline = false;        // a 12-bit core part (Core14 commands, 12-bit words)
};

// The family whose programming protocol an access code selects.
TTargetFamily AccessFamily(uint8_t accessCode);

const TTargetInfo* FindTargetInfo(std::string_view name);

struct TTargetState {
    static constexpr uint32_t kConfigBase = 0x2000;
    static constexpr uint32_t kDebugVector = 0x2004;
    static constexpr uint32_t kDeviceIdWord = 0x2006;
    static constexpr uint32_t kConfigWord = 0x2007;

    std::vector<uint16_t> program;  // erased 0x3FFF (12-bit parts 0x0FFF)
    // Words from 0x2000 to the last configuration word; on a 12-bit part the
    // IDs, the backup OSCCAL word and then the configuration word.
    std::vector<uint16_t> config;
    std::vector<uint8_t> eeprom;  // erased 0xFF
    TCore14 core;

    // The wide targets' memories (simtargetwide.cpp).
    Bytes flash;                  // program memory: PIC18 one byte, dsPIC three bytes per word
    Bytes test;                   // PIC18 IDs and debug vector; dsPIC executive memory
    Bytes fuses;                  // the configuration bytes (dsPIC: three per word)
    Bytes ids;                    // the device ID (dsPIC: DEVID and DEVREV)
    Bytes ram;                    // the data memory as the debugger reads it
    std::vector<uint32_t> stack;  // PIC18 return stack, 21 bits a level
    uint32_t pc = 0;

    int vpp = -1;          // -1 off, else the level asked for
    int accessCode = -1;   // -1 none set
    bool inReset = false;  // held in reset by the ICD
    bool running = false;
    bool debugging = false;       // under the debug executive (halts report)
    int hardwareBreakpoint = -1;  // -1 none
    bool reportHalt = false;      // the continue asked for a status when the target halts
    bool awaitingInput = false;   // the target asked for a byte of user-stream input
    bool returnAtTos = false;     // PIC18 halted by a breakpoint word: it goes on at TOS
};

enum class TRunStop { Budget, Breakpoint, Trap, Sleep, WaitInput, NotRunning };

class TSimTarget {
 public:
    static constexpr uint16_t kErasedWord = 0x3FFF;
    static constexpr uint16_t kBaselineErasedWord = 0x0FFF;
    static constexpr uint32_t kBaselineConfigWord = 0xFFF;
    static constexpr uint32_t kBaselineIdWords = 4;
    // The baseline OSCCAL word is a MOVLW of the value.
    static constexpr uint16_t kFactoryBaselineOsccal = 0x0C24;
    // What the parts with an OSCCAL word carry from the factory.
    static constexpr uint16_t kFactoryOsccal = 0x3480;
    static constexpr uint16_t kFactoryBandgap = 0x1000;  // BG1:BG0 = 01

    // The PIC18 and dsPIC breakpoint word, as its bytes in program memory.
    static constexpr uint8_t kBreakByte0 = 0xE0, kBreakByte1 = 0x00;
    static constexpr uint32_t kPic18IdBase = 0x200000, kPic18DebugVector = 0x200028,
                              kPic18ConfigBase = 0x300000, kPic18DeviceId = 0x3FFFFE;
    // A dsPIC's data EEPROM ends where user program space does.
    static constexpr uint32_t kDsPicEepromEnd = 0x800000;
    static constexpr uint32_t kDsPicExecBase = 0x800000, kDsPicExecWords = 736,
                              kDsPicConfigBase = 0xF80000, kDsPicDeviceId = 0xFF0000;
    static constexpr size_t kPic18TestBytes = 0x40;
    static constexpr size_t kPic18Wreg = 0xFE8;  // WREG in a PIC18's data memory
    static constexpr size_t kPic18Stkptr = 0xFFC;
    static constexpr size_t kPic18Tosl = 0xFFD;  // TOSL, then TOSH and TOSU
    static constexpr uint8_t kStackPointerBits = 0x1F, kStackFull = 0x80;
    static constexpr uint32_t kReturnAddressBits = 0x1FFFFF;

    explicit TSimTarget(const TTargetInfo& info);

    const TTargetInfo& Info() const { return info_; }
    bool Wide() const { return info_.family != TTargetFamily::Core14; }
    bool Baseline() const { return info_.baseline; }
    // The bits a program word holds (14 or 12), which is also the erased word.
    uint16_t WordMask() const { return Baseline() ? kBaselineErasedWord : kErasedWord; }
    TTargetState& State() { return s_; }
    const TTargetState& State() const { return s_; }

    // Any word by its word address (program, ID, vector, device ID,
    // configuration); the erased word outside them.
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

    uint32_t Pc() const { return Wide() ? s_.pc : s_.core.pc; }
    uint8_t ReadRam(uint16_t address);
    void WriteRam(uint16_t address, uint8_t value);
    size_t RamSize() const { return Wide() ? s_.ram.size() : s_.core.ram.size(); }
    // The hardware stack as the stack commands address it (14-bit: two bytes
    // a level, PIC18: three); none on a dsPIC.
    std::optional<Bytes> ReadStack(uint32_t address, size_t count) const;
    bool WriteStack(uint32_t address, const Bytes& data);

    // --- the wide targets' memories, by device address ---
    // The bytes from a device address as the ICD's commands carry them
    // (dsPIC: three per word); none outside the part's memories.
    std::optional<Bytes> Peek(uint32_t address, size_t count) const;
    // Stores bytes as they are, with no programming rules (test set-up);
    // configuration cells still hold only what the part can.
    bool Poke(uint32_t address, const Bytes& data);

    // A worn program word (by the word address the commands give, on a
    // 12- or 14-bit core part): programming leaves it as it is, so the
    // verify that follows finds it; an erase still erases it.
    void SetWornWord(uint32_t address) { wornWord_ = address; }

    // Puts every configuration cell as the part holds it: its unimplemented
    // bits as the data sheet says they read (after anything that changes
    // the memories from outside, such as a state file).
    void SettleConfiguration();

 private:
    bool WritableForProgramming() const;
    bool ValidRomRange(uint32_t address, size_t count) const;
    uint16_t* WordSlot(uint32_t address);
    const uint16_t* WordSlot(uint32_t address) const;
    // Where the (first) configuration word is, as the commands address it,
    // and its index in the state's config words.
    uint32_t ConfigWordAddress() const;
    size_t ConfigWordIndex() const;
    bool UserStreamCall(Bytes& stream);
    // The executive's entry and exit: W to its address and back.
    void EnterExecutive();
    void LeaveExecutive();
    // Ends a run in the executive.
    TRunStop HaltRun(TRunStop why);
    TExec14 Exec();
    bool WrongFamily() const;

    // The wide targets (simtargetwide.cpp).
    enum class TRegionKind { Program, Test, Config, DeviceId };
    struct TSpan {
        TRegionKind kind;
        size_t offset;  // in the region's bytes
    };
    // Where count bytes from a device address lie: wholly inside one memory.
    std::optional<TSpan> Locate(uint32_t address, size_t count) const;
    // The byte offset in the data EEPROM of count bytes from a device address
    // in a dsPIC's program space (three a word as the commands carry them,
    // two of which the EEPROM keeps), when they lie wholly in it.
    std::optional<size_t> DsPicEepromOffset(uint32_t address, size_t count) const;
    Bytes& Region(TRegionKind kind);
    const Bytes& Region(TRegionKind kind) const;
    void InitWide();
    bool WideCodeProtected() const;
    bool WideDataProtected() const;
    std::optional<uint32_t> WideExecutiveAddress() const;
    bool WideCanDebug() const;
    bool WideWriteRom(uint32_t address, const Bytes& data);
    std::optional<Bytes> WideReadRom(uint32_t address, size_t count) const;
    bool WideErase(int kind);
    bool WideDebugWriteRom(uint32_t address, const Bytes& data);
    std::optional<Bytes> WideDebugReadRom(uint32_t address, size_t count) const;
    bool AtBreakWord() const;
    // A PIC18's breakpoint word has run: the halt's return address is the
    // next word, kept in the top-of-stack registers.
    void TrapIntoExecutive();
    // Where a PIC18 halted by a breakpoint word goes on: the address in the
    // top-of-stack registers, popped.
    void ReturnFromTrap();
    // A PIC18's return stack as STKPTR and TOS show it: the levels in use,
    // and the top one (none when the stack is empty).
    size_t StackPointer() const;
    void SetStackPointer(size_t levels);
    uint32_t* TopOfStack();
    // Data memory as the debugger reads and writes it: a PIC18's TOS
    // registers are the top level of its return stack.
    uint8_t ReadWideRam(uint16_t address);
    void WriteWideRam(uint16_t address, uint8_t value);
    // PC at the reset vector, the return stack empty.
    void ResetWide();
    uint32_t ProgramUnits() const;
    TRunStop WideRun(int64_t budget);

    const TTargetInfo& info_;
    std::span<const TConfigCell> configCells_;
    TTargetState s_;
    std::optional<uint32_t> wornWord_;
};

}  // namespace simicd
