/*
 * Plays the ICD's end of a serial line: each host byte is logged and goes to TakeByte, which
 * handles the speed probe, the "$" that starts a command or acknowledges an answer, hex digits and
 * the closing carriage return. A complete four-digit word goes to Execute, which applies any
 * injected fault and gets the reply word from Answer. Answer keeps the write mode, the addresses
 * and the three memories. Send makes the first reply byte readable at once and holds the rest
 * until HostSetRts sees the host ready again. Bytes in both directions are logged with their times
 * in the transcript.
 */
#include "standins/simicd/simmcicd.h"

#include <cstdio>

namespace simicd {

namespace {

// Takes upper and lower case alike; -1 marks any other byte.
int HexDigit(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

TSimMcIcd::TSimMcIcd() = default;

// Returns the first injected fault matching the count. WrongProbe faults match only probes, and
// every other kind matches only commands.
const TMcFault* TSimMcIcd::FaultFor(bool probe, int count) const {
    for (const auto& f : faults_) {
        if (f.nth != count || (f.kind == TMcFaultKind::WrongProbe) != probe) continue;
        return &f;
    }
    return nullptr;
}

void TSimMcIcd::HostWrite(std::span<const uint8_t> bytes, int64_t nowMs) {
    for (uint8_t b : bytes) {
        transcript_.push_back({nowMs, true, b});
        TakeByte(b, nowMs);
    }
}

// Counts only the leading run of due bytes, so a byte due later holds back any behind it and order
// is kept.
size_t TSimMcIcd::HostAvailable(int64_t nowMs) {
    size_t n = 0;
    while (n < toHost_.size() && toHost_[n].atMs <= nowMs) ++n;
    return n;
}

uint8_t TSimMcIcd::HostRead(int64_t nowMs) {
    // A 0 here cannot be told from a real zero byte, so callers check HostAvailable first.
    if (HostAvailable(nowMs) == 0) return 0;
    const uint8_t b = toHost_.front().value;
    toHost_.pop_front();
    // Emptying the queue counts as the host having taken the byte, which lets the next rising RTS
    // release a held one.
    if (toHost_.empty()) taken_ = true;
    return b;
}

uint8_t TSimMcIcd::HostPeek(size_t pos, int64_t nowMs) {
    // Positions start at 1; 0 or a position past the due bytes reads 0.
    if (pos == 0 || HostAvailable(nowMs) < pos) return 0;
    return toHost_[pos - 1].value;
}

void TSimMcIcd::HostPurgeRx(int64_t nowMs) {
    while (!toHost_.empty() && toHost_.front().atMs <= nowMs) toHost_.pop_front();
    if (toHost_.empty()) taken_ = true;
}

void TSimMcIcd::HostSetRts(bool on, int64_t nowMs) {
    // The next byte of an answer goes out once the host has taken the last
    // one and signals with RTS that it is ready again.
    if (on && !rts_ && taken_ && !held_.empty()) {
        const int64_t at = nowMs + heldDelayMs_;
        toHost_.push_back({at, held_.front()});
        transcript_.push_back({at, false, held_.front()});
        held_.pop_front();
        heldDelayMs_ = 0;
        taken_ = false;
    }
    rts_ = on;
}

void TSimMcIcd::Send(const std::vector<uint8_t>& bytes, int64_t nowMs, int secondDelayMs) {
    if (bytes.empty()) return;
    // Any bytes of an earlier answer not yet released are dropped.
    held_.clear();
    toHost_.push_back({nowMs, bytes[0]});
    transcript_.push_back({nowMs, false, bytes[0]});
    held_.assign(bytes.begin() + 1, bytes.end());
    heldDelayMs_ = secondDelayMs;
    taken_ = false;
}

void TSimMcIcd::TakeByte(uint8_t b, int64_t nowMs) {
    if (b == 'U' && !collecting_) {
        // The baud probe: the ICD locks on to the speed it is called at.
        ++probeCount_;
        if (bauds_.count(hostBaud_) == 0) return;
        icdBaud_ = hostBaud_;
        const TMcFault* f = FaultFor(true, probeCount_);
        Send({f ? static_cast<uint8_t>(f->word) : static_cast<uint8_t>('u')}, nowMs);
        return;
    }
    if (hostBaud_ != icdBaud_) return;  // garbled at another speed
    if (b == '$') {
        if (awaitingAck_) {
            // The acknowledgement of the last answer, not a command start.
            awaitingAck_ = false;
            collecting_ = false;
            digits_.clear();
            return;
        }
        collecting_ = true;
        digits_.clear();
        return;
    }
    // Digits collect even without a "$"; the carriage return then decides what they were.
    if (HexDigit(b) >= 0) {
        digits_.push_back(static_cast<char>(b));
        return;
    }
    if (b == '\r' && !digits_.empty()) {
        // For example, "$6300" followed by a carriage return gives 0x6300. A word of any other
        // length is dropped without an answer.
        if (collecting_ && digits_.size() == 4) {
            uint16_t word = 0;
            for (char c : digits_)
                word = static_cast<uint16_t>(word << 4 | HexDigit(static_cast<uint8_t>(c)));
            Execute(word, nowMs);
        } else if (!collecting_) {
            ++ignored_;  // a command whose "$" was taken as the acknowledgement
        }
    }
    collecting_ = false;
    digits_.clear();
}

void TSimMcIcd::Execute(uint16_t word, int64_t nowMs) {
    commands_.push_back(word);
    // A muted command is still counted and logged, and since awaitingAck_ stays unset, the next
    // "$" starts a new command.
    ++commandCount_;
    // Any command keeps the ICD from restarting after a finished own write.
    restartAtMs_ = -1;
    const TMcFault* f = FaultFor(false, commandCount_);
    if (f && f->kind == TMcFaultKind::Mute) return;
    const uint16_t answer =
        f && f->kind == TMcFaultKind::WrongAnswer ? f->word : Answer(word, nowMs);
    const int delay = f && f->kind == TMcFaultKind::Stall ? f->delayMs : 0;
    Send({static_cast<uint8_t>(answer >> 8), static_cast<uint8_t>(answer)}, nowMs, delay);
    awaitingAck_ = true;
}

uint16_t TSimMcIcd::Answer(uint16_t word, int64_t nowMs) {
    // While writing the ICD's own memory, any word below 0x4000 is data, so words from 0x2000 to
    // 0x3FFF do not set the target address then.
    if (mode_ == TMode::OwnWrite && word < 0x4000) {
        own_[ownAddress_++] = word;
        ++ownWords_;
        return word;
    }
    switch (word) {
        case 0x6308:  // finish writing the own memory
            // The restart is scheduled only if at least one word was written, and any later
            // command cancels it in Execute.
            if (mode_ == TMode::OwnWrite && ownWords_ > 0) restartAtMs_ = nowMs + kRestartMs;
            mode_ = TMode::None;
            return word;
        case 0x6300:  // initialise
        case 0x7001:  // end of a target write
            mode_ = TMode::None;
            return word;
        case 0x6356:
            ownWriteOpened_ = true;
            return word;
        case 0x6365:
            // Own-write mode opens only after a 0x6356 since the last 0x6365.
            if (ownWriteOpened_) {
                mode_ = TMode::OwnWrite;
                ownWords_ = 0;
            }
            ownWriteOpened_ = false;
            return word;
        case 0x7000:  // begin a target access: a status word
        case 0x7020:  // target setup
            return 0x0000;
        case 0x7F00:  // the firmware version
            return static_cast<uint16_t>(version_[0] << 8 | version_[1]);
        case 0x7005:
            mode_ = TMode::TargetProgram;
            return word;
        case 0x7006:
            mode_ = TMode::TargetData;
            return word;
        default:
            break;
    }
    if (word >= 0x4000 && word < 0x6000) {
        // Keeps the low 13 bits, so 0x4123 sets the own address to 0x0123.
        ownAddress_ = word & 0x1FFF;
        return word;
    }
    if (word >= 0x2000 && word < 0x4000) {
        targetAddress_ = word & 0x1FFF;
        return word;
    }
    if (word & 0x8000) {
        if (mode_ == TMode::TargetProgram) {
            program_[targetAddress_++] = word & 0x7FFF;
            return word & 0x7FFF;
        }
        if (mode_ == TMode::TargetData) {
            data_[targetAddress_++] = static_cast<uint8_t>(word);
            // For example, 0x80A5 stores 0xA5 and answers 0x3FA5. Top-bit words outside these two
            // modes fall through to 0xFFFF.
            return static_cast<uint16_t>(0x3F00 + (word & 0xFF));
        }
    }
    return 0xFFFF;  // not understood here
}

uint16_t TSimMcIcd::ProgramWord(uint32_t address) const {
    auto it = program_.find(address);
    return it == program_.end() ? 0x3FFF : it->second;
}

uint16_t TSimMcIcd::OwnWord(uint32_t address) const {
    auto it = own_.find(address);
    return it == own_.end() ? 0x3FFF : it->second;
}

uint8_t TSimMcIcd::DataByte(uint32_t address) const {
    auto it = data_.find(address);
    return it == data_.end() ? 0xFF : it->second;
}

std::string TSimMcIcd::TranscriptText() const {
    std::string s;
    bool first = true;
    bool lastToIcd = true;
    char buf[32];
    for (const auto& w : transcript_) {
        // Starts a new line with the time and direction whenever the direction changes, so "$"
        // from the host at 0 ms answered at 5 ms reads "     0 PC> 24" then "     5 MC> ..." on
        // the next line.
        if (first || w.toIcd != lastToIcd) {
            std::snprintf(buf, sizeof buf, "%s%6lld %s", first ? "" : "\n",
                          static_cast<long long>(w.timeMs), w.toIcd ? "PC>" : "MC>");
            s += buf;
            first = false;
            lastToIcd = w.toIcd;
        }
        std::snprintf(buf, sizeof buf, " %02X", w.value);
        s += buf;
    }
    return s;
}

}  // namespace simicd
