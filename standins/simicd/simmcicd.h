// The simulated Microchip ICD: the device's side of its ASCII protocol, for
// tests and demos. It takes "$XXXX" + carriage return commands, answers each
// with a 16-bit word (high byte first), sends the second byte only after the
// host has lowered and raised RTS for the first, and wants a "$" for every
// answer before it listens to the next command. "U" is answered with "u" at
// every speed it can lock on to. It keeps the ICD's own program memory and
// its target's program and data memory.
//
// Its own firmware: an own-memory write (0x4000 OR address, 0x6356, 0x6365,
// data words) closed by 0x6308 after at least one word, and followed by no
// further command for kRestartMs, restarts the ICD with what was written.
// (A 0x6308 that the host follows with the next block's start within that
// time only closes one run of the write.) By this stand-in's convention the
// firmware so written is always the maker's bootloader: TSimIcd sees
// TakeRestart and from then on speaks the maker's protocol (simicd.h).
//
// Written from the protocol tables alone; it shares nothing with the driver.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace simicd {

enum class TMcFaultKind {
    Mute,         // the nth command gets no answer
    Stall,        // the second byte of the nth answer comes delayMs late
    WrongAnswer,  // the nth command is answered with word instead
    WrongProbe,   // the nth "U" is answered with word's low byte instead of "u"
};

struct TMcFault {
    TMcFaultKind kind;
    int nth = 1;  // commands and probes are counted apart, from 1
    int delayMs = 0;
    uint16_t word = 0;
};

struct TMcWireByte {
    int64_t timeMs;
    bool toIcd;
    uint8_t value;
};

class TSimMcIcd {
 public:
    TSimMcIcd();

    // --- the host's side of the wire ---
    void HostWrite(std::span<const uint8_t> bytes, int64_t nowMs);
    size_t HostAvailable(int64_t nowMs);
    uint8_t HostRead(int64_t nowMs);
    uint8_t HostPeek(size_t pos, int64_t nowMs);
    void HostPurgeRx(int64_t nowMs);
    void HostSetRts(bool on, int64_t nowMs);
    void HostSetBaudRate(int baud) { hostBaud_ = baud; }

    // --- set-up and inspection ---
    // The speeds the ICD locks on to when it hears "U".
    void SetSupportedBauds(std::set<int> bauds) { bauds_ = std::move(bauds); }
    // What 0x7F00 answers: the major number in the high byte, the minor
    // number in the low byte's seven lower bits (the top bit is a flag of
    // the ICD's own, set by default).
    void SetFirmwareVersion(uint8_t major, uint8_t minor) { version_ = {major, minor}; }
    void Inject(TMcFault fault) { faults_.push_back(fault); }
    int IcdBaudRate() const { return icdBaud_; }
    // Every command word taken, in order.
    const std::vector<uint16_t>& Commands() const { return commands_; }
    // Answers sent whose "$" has not come yet.
    bool AwaitingAck() const { return awaitingAck_; }
    // Commands lost because they came before the last answer was acknowledged.
    int CommandsIgnored() const { return ignored_; }
    // Word-addressed; erased words read 0x3FFF.
    uint16_t ProgramWord(uint32_t address) const;
    uint16_t OwnWord(uint32_t address) const;
    // Byte-addressed; erased bytes read 0xFF.
    uint8_t DataByte(uint32_t address) const;
    static constexpr int kRestartMs = 500;
    // Whether the ICD has restarted with new firmware of its own by nowMs;
    // true once for each restart.
    bool TakeRestart(int64_t nowMs) {
        if (restartAtMs_ < 0 || nowMs < restartAtMs_) return false;
        restartAtMs_ = -1;
        return true;
    }
    const std::vector<TMcWireByte>& Transcript() const { return transcript_; }
    std::string TranscriptText() const;

 private:
    enum class TMode { None, OwnWrite, TargetProgram, TargetData };

    void TakeByte(uint8_t b, int64_t nowMs);
    void Execute(uint16_t word, int64_t nowMs);
    uint16_t Answer(uint16_t word, int64_t nowMs);
    void Send(const std::vector<uint8_t>& bytes, int64_t nowMs, int secondDelayMs = 0);
    const TMcFault* FaultFor(bool probe, int count) const;

    std::set<int> bauds_{9600, 19200, 38400, 57600};
    std::array<uint8_t, 2> version_{0x0B, 0x85};
    int hostBaud_ = 19200;
    int icdBaud_ = 19200;
    bool rts_ = false;

    bool collecting_ = false;
    std::string digits_;
    bool awaitingAck_ = false;
    int ignored_ = 0;

    struct TTimed {
        int64_t atMs;
        uint8_t value;
    };
    std::deque<TTimed> toHost_;
    std::deque<uint8_t> held_;  // answer bytes waiting for the handshake
    int heldDelayMs_ = 0;
    bool taken_ = false;  // the host took the last byte released

    TMode mode_ = TMode::None;
    bool ownWriteOpened_ = false;  // 0x6356 came, 0x6365 is next
    uint32_t ownAddress_ = 0;
    int ownWords_ = 0;  // written since the write was opened
    int64_t restartAtMs_ = -1;
    uint32_t targetAddress_ = 0;
    std::map<uint32_t, uint16_t> own_;
    std::map<uint32_t, uint16_t> program_;
    std::map<uint32_t, uint8_t> data_;

    std::vector<TMcFault> faults_;
    int commandCount_ = 0;
    int probeCount_ = 0;
    std::vector<uint16_t> commands_;
    std::vector<TMcWireByte> transcript_;
};

}  // namespace simicd
