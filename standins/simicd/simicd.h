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
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

namespace simicd {

using Bytes = std::vector<uint8_t>;

enum class TPersonality {
    Application,           // the ICD application: announces 0x90
    ProductionProgrammer,  // the production programmer's application: 0xA1
    IcdBootloader,         // the ICD's bootloader: 0xE4, then 0x90 on 0xB0
    VorkaBootloader,       // the production programmer's bootloader: 0xE1, then 0xA1
    NeedsReload,           // no valid application: 0xB1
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
};

struct TFault {
    TFaultKind kind;
    TDirection direction = TDirection::FromIcd;
    int nth = 1;  // counted from 1 per kind of traffic (frames, ACKs, commands)
    int delayMs = 0;
    Bytes bytes = {};  // Stray: the bytes; Unsolicited: the whole frame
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
    void HostSetBaudRate(int baud) { hostBaud_ = baud; }
    int HostBaudRate() const { return hostBaud_; }
    // DTR is the ICD's reset line: off holds it in reset; on again restarts it.
    void HostSetDtr(bool on, int64_t nowMs);
    bool HostDtr() const { return dtr_; }
    void HostSetRts(bool on) { rts_ = on; }
    bool HostRts() const { return rts_; }
    // Advances the device to nowMs (the host calls reach here too).
    void Service(int64_t nowMs);

    // --- set-up and inspection for tests ---
    void SetPersonality(TPersonality p) { personality_ = p; }
    // Whether a bootloader finds a valid application to start on 0xB0.
    void SetApplicationValid(bool valid) { applicationValid_ = valid; }
    void SetFirmwareVersion(uint8_t major, uint8_t minor) { version_ = {major, minor}; }
    void SetMaxPacketSize(uint8_t size) { maxPacketSize_ = size; }
    void SetHardwareRevision(uint8_t rev) { eeprom_[0] = rev; }
    // Starts the ICD at once as if it had just been reset (it announces).
    void PowerOn(int64_t nowMs);
    void Inject(TFault fault);
    void ClearFaults() { faults_.clear(); }
    // Sends bytes to the host now, outside any exchange (user stream, tests).
    void SendRaw(const Bytes& bytes, int64_t nowMs);

    int IcdBaudRate() const { return icdBaud_; }
    const std::vector<TWireByte>& Transcript() const { return transcript_; }
    std::string TranscriptText() const;
    // The command codes the ICD carried out, in order.
    const std::vector<uint8_t>& Executed() const { return executed_; }
    uint32_t ProgramCounter() const { return pc_; }
    int ToggleCount() const { return toggles_; }
    std::array<uint8_t, kRamSize>& Ram() { return ram_; }
    std::array<uint8_t, 256>& Eeprom() { return eeprom_; }
    // Bytes the host sent for the target program (0x08 b).
    const Bytes& TargetInput() const { return targetInput_; }

    static Bytes MakeFrame(uint8_t code, const Bytes& payload);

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

    TPersonality personality_ = TPersonality::Application;
    bool applicationValid_ = true;
    std::array<uint8_t, 2> version_{2, 5};
    uint8_t maxPacketSize_ = 0;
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
    int hostFrames_ = 0, hostAcks_ = 0, icdFrames_ = 0, icdAcks_ = 0, goodFrames_ = 0;
    std::vector<TWireByte> transcript_;
};

}  // namespace simicd
