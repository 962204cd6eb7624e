// The simulated ICD: the device's side of the wire, for tests and demos.
// It frames, checks and acknowledges packets, answers commands, announces
// itself after a reset on DTR, changes its baud rate on request, records
// every byte both ways, and injects faults on request. It is written from
// the protocol tables alone and knows nothing of the driver, so a driver
// that misreads the protocol fails against it.
//
// Time is passed in by the caller (milliseconds on any monotonic scale):
// bytes the ICD sends become readable at their release time, a frame that
// stops arriving is dropped after kFrameTimeoutMs, and a slow command keeps
// the ICD busy. While busy, in reset, or at another baud rate than the host
// the ICD loses what it is sent, as the real unit's serial port does.
//
// With a target chip attached (AttachTarget, simtarget.h) the target
// commands act on that part with its rules and run its code in step with
// the time passed in; without one they act on plain memories.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/byteorder.h"
#include "standins/simicd/simmcicd.h"
#include "standins/simicd/simtarget.h"

namespace simicd {

using Bytes = std::vector<uint8_t>;

// The frame byte that ends a carried-out command.
inline constexpr uint8_t kDone = 0x07;
// A reply holds at most 254 payload bytes: the echoed address comes first.
inline constexpr size_t kMaxReply = 254;
// The little-endian address at the start of a command's payload.
inline uint32_t A16(const Bytes& p) { return byteorder::GetU16(p, 0); }
inline uint32_t A24(const Bytes& p) { return byteorder::GetU24(p, 0); }

enum class TPersonality {
    Application,           // the ICD application: announces 0x90
    ProductionProgrammer,  // the production programmer's application: 0xA1
    IcdBootloader,         // the ICD's bootloader: 0xE4, then 0x90 on 0xB0
    VorkaBootloader,       // the production programmer's bootloader: 0xE1, then 0xA1
    NeedsReload,           // no valid application: 0xB1
    MicrochipIcd,          // Microchip's ICD: the ASCII protocol of TSimMcIcd
};

// The processor inside the maker's ICD, which sets how the reload commands
// (0x32 write, 0x34 read, 0x3A erase) address its flash.
enum class TIcdProcessor {
    Pic18,  // byte addresses, 128 KB (0x00000-0x1FFFF); erased bytes read 0xFF
    Pic16,  // 14-bit word addresses, 8K words (0x0000-0x1FFF); a word travels as two
            // bytes, low first; erased words read 0x3FFF; a 64-byte erase block is 32 words
};

enum class TDirection { ToIcd, FromIcd };

enum class TFaultKind {
    Drop,         // the nth frame is lost
    Corrupt,      // the nth frame arrives with a damaged checksum
    Truncate,     // only the first half of the nth frame arrives
    DropAck,      // the nth ACK byte is lost
    Nak,          // the ICD refuses its nth good command frame (ToIcd only)
    Stray,        // bytes appear on the line before the nth frame
    Unsolicited,  // the ICD sends a packet of its own before its nth frame (FromIcd)
    Stall,        // the nth frame stops halfway and the rest follows delayMs later
    Late,         // the ICD works delayMs on its nth command before replying
    Replace,      // the nth frame from the ICD is bytes instead (wrong code or echo)
};

struct TFault {
    TFaultKind kind;
    TDirection direction = TDirection::FromIcd;
    int nth = 1;  // counted from 1 per kind of traffic (frames, ACKs, commands)
    int delayMs = 0;
    Bytes bytes = {};  // Stray: the bytes; Unsolicited, Replace: the whole frame
};

// A line that fails at one speed only, as a marginal link does at its
// fastest rate. At that speed:
enum class TBaudFaultKind {
    None,
    Drop,  // frames from the host longer than kShortFrameBytes are lost
           // unanswered (short commands still pass, a burst does not)
    Mute,  // the ICD hears and obeys, but nothing it sends arrives
};

struct TWireByte {
    int64_t timeMs;
    TDirection direction;
    uint8_t value;
};

class TSimIcd {
 public:
    static constexpr int kFrameTimeoutMs = 50;
    static constexpr int kStartupMs = 50;
    static constexpr int kRamSize = 4096;

    TSimIcd();

    // --- the host's side of the wire ---
    void HostWrite(std::span<const uint8_t> bytes, int64_t nowMs);
    // Bytes the host can read now.
    size_t HostAvailable(int64_t nowMs);
    // Takes the oldest readable byte (0 when there is none).
    uint8_t HostRead(int64_t nowMs);
    // The readable byte at 1-based pos without taking it (0 when there is none).
    uint8_t HostPeek(size_t pos, int64_t nowMs);
    void HostPurgeRx(int64_t nowMs);
    void HostSetBaudRate(int baud) {
        hostBaud_ = baud;
        mc_.HostSetBaudRate(baud);
    }
    int HostBaudRate() const { return hostBaud_; }
    // DTR is the ICD's reset line: off holds it in reset; on again restarts it.
    void HostSetDtr(bool on, int64_t nowMs);
    bool HostDtr() const { return dtr_; }
    void HostSetRts(bool on) { HostSetRts(on, lastNowMs_); }
    void HostSetRts(bool on, int64_t nowMs);
    bool HostRts() const { return rts_; }
    // The maker's ICD wires the host's RTS, inverted, to port B bit 4 (read
    // there while B4 is an input), and drives CTS from output B5, inverted.
    bool HostCts() const;
    // A broken loop, as the production test finds it: B4 (an input) reads
    // b4 whatever RTS is, and CTS reads cts whatever B5 drives; nullopt
    // wires the line as above.
    void SetStuckLoop(std::optional<bool> b4, std::optional<bool> cts) {
        stuckB4_ = b4;
        stuckCts_ = cts;
    }
    // Advances the device to nowMs (the host calls reach here too).
    void Service(int64_t nowMs);

    // --- set-up and inspection for tests ---
    void SetPersonality(TPersonality p) { personality_ = p; }
    TPersonality Personality() const { return personality_; }
    // Whether the application is intact: a bootloader starts it on 0xB0, a
    // unit without one runs it after a reset (else it announces 0xB1).
    void SetApplicationValid(bool valid) { applicationValid_ = valid; }
    void SetFirmwareVersion(uint8_t major, uint8_t minor) { version_ = {major, minor}; }
    void SetMaxPacketSize(uint8_t size) { maxPacketSize_ = size; }
    // The target families the firmware supports (bit 0 PIC16, 1 PIC18, 2
    // dsPIC); it takes no access code of another family.
    void SetSupportedFamilies(uint8_t bits) { families_ = bits; }
    void SetHardwareRevision(uint8_t rev) { eeprom_[0] = rev; }
    // Starts the ICD at once as if it had just been reset (it announces).
    void PowerOn(int64_t nowMs);
    void Inject(TFault fault);
    void ClearFaults() { faults_.clear(); }
    // One fault at one speed in place of any before; TBaudFaultKind::None
    // clears it.
    void SetBaudFault(int baud, TBaudFaultKind kind) {
        faultBaud_ = baud;
        baudFault_ = kind;
    }
    static constexpr size_t kShortFrameBytes = 16;
    // Sends bytes to the host now, outside any exchange (user stream, tests).
    void SendRaw(const Bytes& bytes, int64_t nowMs);

    int IcdBaudRate() const { return icdBaud_; }
    const std::vector<TWireByte>& Transcript() const { return transcript_; }
    std::string TranscriptText() const;
    // The command codes the ICD carried out, in order.
    const std::vector<uint8_t>& Executed() const { return executed_; }
    uint32_t ProgramCounter() const { return target_ ? target_->Pc() : pc_; }
    int ToggleCount() const { return toggles_; }
    std::array<uint8_t, kRamSize>& Ram() { return ram_; }
    std::array<uint8_t, 256>& Eeprom() { return eeprom_; }
    // Bytes the host sent for the target program (0x08 b).
    const Bytes& TargetInput() const { return targetInput_; }

    static Bytes MakeFrame(uint8_t code, const Bytes& payload);

    // --- the command set's state (simicdcommands.cpp) ---
    // The target's supply as analog input 0 reads it (steps of 0.026195 V).
    void SetTargetVdd(double volts);
    // AI1 while the programming voltage is off; on, it reads kVppReading.
    void SetAnalogInputs(uint8_t ai0, uint8_t ai1) { analog_ = {ai0, ai1}; }
    static constexpr uint8_t kVppReading = 150;
    // The count the debugger's speed measurement reports.
    void SetTargetSpeedCount(uint16_t count) { speedCount_ = count; }
    // What the production programmer's Vdd reading reports, in hundredths
    // of a volt (SetTargetVdd sets it too).
    void SetVorkaVdd(uint16_t value) { vorkaVdd_ = value; }
    // Target program memory, byte-addressed as the commands address it;
    // erased bytes read 0xFF. The ICD's own flash by byte offset: the
    // commands' address on a PIC18, bytes 2w (low) and 2w+1 (high) of word w
    // on a PIC16 (an erased word reads 0xFF 0x3F).
    std::map<uint32_t, uint8_t>& TargetRom() { return targetRom_; }
    std::map<uint32_t, uint8_t>& IcdRom() { return icdRom_; }
    uint8_t TargetRomByte(uint32_t address) const;
    uint8_t IcdRomByte(uint32_t address) const;
    std::array<uint8_t, 1024>& TargetEeprom() { return targetEeprom_; }
    std::array<uint8_t, 256>& Stack() { return stack_; }
    // -1 until the host sets an access code.
    int AccessCode() const { return accessCode_; }
    // -1 off, else the level the host asked for (1 the 3 V supply, 0 5 V).
    int ProgrammingVoltage() const { return vpp_; }
    bool TargetRunning() const { return target_ ? target_->State().running : !halted_; }
    bool TargetInReset() const { return targetInReset_; }
    // The erase kinds carried out, in order.
    const Bytes& Erases() const { return erases_; }
    // The ICD answered 0x31 and takes a new application.
    bool Reloading() const { return reloading_; }
    struct TVorkaState {
        Bytes pinout;  // pinout, Vdd low, Vdd high
        int vpp = -1, deactivated = -1, leds = -1, button = -1;
        int configured = 0;
    };
    const TVorkaState& Vorka() const { return vorka_; }

    // --- the target chip (simicdtarget.cpp) ---
    // Without one the target commands act on plain memories with no rules.
    // Attaches a part by name; false when the name is not a known part.
    bool AttachTarget(std::string_view device);
    // The part QEL_SIMICD_TARGET names, PIC16F877A when it is not set.
    bool AttachTargetFromEnvironment();
    TSimTarget* Target() { return target_ ? &*target_ : nullptr; }
    // No chip in the socket at all (a part the simulator does not model):
    // the target commands are taken, but nothing keeps what is written and
    // reads give zeros, so nothing reads back or verifies.
    void EmptySocket() { emptySocket_ = true; }
    // Instructions the target carries out per millisecond (4 MHz).
    static constexpr int kInstructionsPerMs = 1000;
    // The target's clock as the debugger's speed measurement sees it.
    void SetTargetClockMhz(double mhz) { targetClockMhz_ = mhz; }

    // The Microchip-ICD personality's own state and faults.
    TSimMcIcd& Mc() { return mc_; }

    // --- the ICD's own flash, its bootloader and its application (simicdcommands.cpp) ---
    // The conventions of this stand-in, in the units the commands address
    // (words for a PIC16-based ICD, bytes for a PIC18-based one):
    // - The loader's own region is the top of the flash: words 0x1F00-0x1FFF
    //   (PIC16) or bytes 0x1FE00-0x1FFFF (PIC18). A write (0x32) or erase
    //   (0x3A) that touches it, or reaches past the end of the flash, is
    //   refused whole with 0xFF (rspWrongMode), and nothing is changed.
    // - The application area is everything below it. An erase of any of it
    //   makes the application invalid. It becomes valid again when a reload
    //   finishes (0x33, or 0xB0 in a bootloader) while the reset-vector area,
    //   the first 64-byte block (words 0x00-0x1F or bytes 0x00-0x3F), holds a
    //   non-erased word.
    // - Whenever the application starts (a reset of a unit without a
    //   bootloader, 0xB0 in a bootloader, the restart after 0x33) it takes its
    //   version from the low bytes of two program words: words 0x0010 (major)
    //   and 0x0011 (minor) on a PIC16, bytes 0x0020 and 0x0022 on a PIC18; in
    //   a HEX file both sit at byte addresses 0x20 and 0x22 ("retlw major",
    //   "retlw minor"). While either word is erased the version stays as it was.
    // - The count of a read (0x34) is in bytes on both: a PIC16 answers
    //   count / 2 words from the word address, each low byte first.
    // - After 0x33 the ICD answers 0x07 and its application restarts: after
    //   kStartupMs it announces itself (0x90, 0xA1 for the production
    //   programmer), or 0xB1 when it is still invalid.
    void SetIcdProcessor(TIcdProcessor p) { processor_ = p; }
    TIcdProcessor IcdProcessor() const { return processor_; }
    // In addresses of the processor's own unit.
    uint32_t IcdFlashSize() const { return processor_ == TIcdProcessor::Pic16 ? 0x2000 : 0x20000; }
    uint32_t LoaderRegionStart() const {
        return processor_ == TIcdProcessor::Pic16 ? 0x1F00 : 0x1FE00;
    }
    // Addresses one 64-byte erase block spans.
    uint32_t EraseBlockUnits() const { return processor_ == TIcdProcessor::Pic16 ? 32 : 64; }
    static constexpr std::array<uint32_t, 2> kPic16VersionWords{0x0010, 0x0011};
    static constexpr std::array<uint32_t, 2> kPic18VersionBytes{0x0020, 0x0022};
    bool ApplicationValid() const;
    std::array<uint8_t, 2> FirmwareVersion() const { return version_; }
    // One program word: the 14-bit word at a word address (PIC16), or the
    // two bytes from a byte address, low first (PIC18); erased reads 0x3FFF
    // or 0xFFFF.
    uint16_t IcdRomWord(uint32_t address) const;
    // Microchip's ICD took a new firmware of its own; by our convention that
    // is the maker's bootloader (see simmcicd.h), so the unit became an
    // IcdBootloader on a PIC16 with no valid application.
    bool McFirmwareReplaced() const { return mcReplaced_; }

 private:
    enum class TState { Idle, Collecting, UserStreamIn, AwaitAck };
    struct TTimedByte {
        int64_t atMs;
        uint8_t value;
    };

    void TakeByte(uint8_t b, int64_t atMs);
    void FrameComplete(int64_t atMs);
    void Execute(uint8_t code, const Bytes& payload, int64_t atMs);
    void Reply(const Bytes& frame, int64_t atMs);
    void EmitFrame(Bytes frame, int64_t atMs);
    void EmitAck(uint8_t b, int64_t atMs);
    void Emit(const Bytes& bytes, int64_t atMs);
    void Announce(int64_t atMs);
    void LeaveAwaitAck();
    void CheckFrameTimeout(int64_t nowMs);
    const TFault* TakeFault(TFaultKind kind, TDirection dir, int count) const;
    // The commands beyond the link's own (simicdcommands.cpp); false when
    // the code is not one of them.
    bool ExecuteCommand(uint8_t code, const Bytes& payload, int64_t atMs);
    // What a bootloader, or an ICD that waits for a reload, takes.
    bool ExecuteReload(uint8_t code, const Bytes& payload, int64_t atMs);
    // The target commands when a target is attached; false when the code is not one of them.
    bool ExecuteTargetCommand(uint8_t code, const Bytes& payload, int64_t atMs);
    Bytes TargetStatus() const;
    // Runs the attached target up to untilMs and sends what it reports.
    void RunTarget(int64_t untilMs);
    bool IsMc() const { return personality_ == TPersonality::MicrochipIcd; }
    // The production programmer's application runs (past the bootloader
    // for a unit that starts in it).
    bool IsVorkaApplication() const {
        return personality_ == TPersonality::ProductionProgrammer ||
               (personality_ == TPersonality::VorkaBootloader && !inBootloader_);
    }
    static constexpr uint8_t kB4 = 0x10, kB5 = 0x20;
    // Port B as the ICD reads it back: its output levels with B4 from RTS.
    uint8_t PortBLevels() const;
    // Applies a restart of Microchip's ICD that fell due by nowMs; then IsMc().
    bool IsMcAt(int64_t nowMs);

    // The ICD's own flash, its bootloader and its application.
    // A unit without a bootloader whose application is not intact: it takes
    // only the reload commands.
    bool WaitsForReload() const;
    bool ResetVectorWritten() const;
    // Makes the application valid when a finished reload left a reset vector.
    void CheckApplication();
    void LoadVersionFromFlash();
    // The restart of the application after 0x33.
    void RestartApplication(int64_t atMs);
    bool IcdRangeWritable(uint32_t address, uint32_t units) const;
    uint16_t ErasedWord() const { return processor_ == TIcdProcessor::Pic16 ? 0x3FFF : 0xFFFF; }

    TPersonality personality_ = TPersonality::Application;
    bool applicationValid_ = true;
    std::array<uint8_t, 2> version_{2, 5};
    uint8_t maxPacketSize_ = 0;
    uint8_t families_ = 0x07;
    std::array<uint8_t, 256> eeprom_{};
    std::array<uint8_t, kRamSize> ram_{};
    std::array<uint8_t, 6> signals_{0xFF, 0xFF, 0xFF, 0, 0, 0};
    uint32_t pc_ = 0;
    bool halted_ = true;
    bool targetInReset_ = false;
    int toggles_ = 0;
    Bytes targetInput_;
    std::vector<uint8_t> executed_;

    int hostBaud_ = 19200;
    int icdBaud_ = 19200;
    int pendingBaud_ = 0;  // switched to once the reply that confirms it is done
    bool dtr_ = false;
    bool rts_ = false;
    std::optional<bool> stuckB4_, stuckCts_;
    bool inReset_ = false;
    // The bootloader announced itself and waits for 0xB0.
    bool inBootloader_ = false;

    TState state_ = TState::Idle;
    Bytes frameIn_;
    int64_t lastByteMs_ = 0;
    int64_t busyUntil_ = 0;
    Bytes lastReply_;

    std::deque<TTimedByte> toIcd_;
    std::deque<TTimedByte> toHost_;
    int64_t lastReleaseMs_ = 0;
    int64_t lastToIcdMs_ = 0;

    std::vector<TFault> faults_;
    int faultBaud_ = 0;
    TBaudFaultKind baudFault_ = TBaudFaultKind::None;
    bool FaultAtThisSpeed(TBaudFaultKind kind) const {
        return baudFault_ == kind && icdBaud_ == faultBaud_;
    }
    int hostFrames_ = 0, hostAcks_ = 0, icdFrames_ = 0, icdAcks_ = 0, goodFrames_ = 0;
    std::vector<TWireByte> transcript_;
    int64_t lastNowMs_ = 0;

    // The command set's state.
    std::array<uint8_t, 2> analog_{191, 0};  // 191 steps: a 5 V target
    uint16_t speedCount_ = 8;
    uint16_t vorkaVdd_ = 500;  // 5.00 V
    std::map<uint32_t, uint8_t> targetRom_;
    bool emptySocket_ = false;
    std::map<uint32_t, uint8_t> icdRom_;
    std::array<uint8_t, 1024> targetEeprom_{};
    std::array<uint8_t, 256> stack_{};
    int accessCode_ = -1;
    int vpp_ = -1;
    Bytes erases_;
    bool reloading_ = false;
    TVorkaState vorka_;

    TSimMcIcd mc_;
    bool mcReplaced_ = false;
    TIcdProcessor processor_ = TIcdProcessor::Pic18;

    std::optional<TSimTarget> target_;
    int64_t targetRunMs_ = 0;
    double targetClockMhz_ = 4.0;
};

}  // namespace simicd
