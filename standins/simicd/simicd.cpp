#include "standins/simicd/simicd.h"

#include <algorithm>
#include <cstdio>

namespace simicd {

namespace {

constexpr uint8_t kStart = 0x04;
constexpr uint8_t kNak = 0x05;
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kUserStream = 0x08;
constexpr uint8_t kStopTarget = 0x02;

// Baud codes of the change-baud-rate command.
int BaudOfCode(uint8_t code) {
    switch (code) {
        case 0:
            return 9600;
        case 1:
            return 19200;
        case 2:
            return 38400;
        case 3:
            return 57600;
        case 6:
            return 115200;
        case 7:
            return 250000;
        default:
            return 0;
    }
}

Bytes Pc24(uint32_t pc) {
    return {static_cast<uint8_t>(pc), static_cast<uint8_t>(pc >> 8),
            static_cast<uint8_t>(pc >> 16)};
}

}  // namespace

TSimIcd::TSimIcd() {
    eeprom_[0] = 0x25;
    targetEeprom_.fill(0xFF);
}

Bytes TSimIcd::MakeFrame(uint8_t code, const Bytes& payload) {
    Bytes f{kStart, static_cast<uint8_t>(1 + payload.size()), code};
    f.insert(f.end(), payload.begin(), payload.end());
    uint8_t cs = 0;
    for (size_t i = 1; i < f.size(); ++i) cs ^= f[i];
    f.push_back(cs);
    return f;
}

const TFault* TSimIcd::TakeFault(TFaultKind kind, TDirection dir, int count) const {
    for (const auto& f : faults_)
        if (f.kind == kind && f.direction == dir && f.nth == count) return &f;
    return nullptr;
}

void TSimIcd::Inject(TFault fault) { faults_.push_back(std::move(fault)); }

// --- the host's side ---

bool TSimIcd::IsMcAt(int64_t nowMs) {
    if (IsMc() && mc_.TakeRestart(nowMs)) {
        // By our convention Microchip's ICD just took the maker's bootloader:
        // from now on it speaks the maker's protocol, quiet until a reset on
        // DTR, with no application yet.
        personality_ = TPersonality::IcdBootloader;
        processor_ = TIcdProcessor::Pic16;
        applicationValid_ = false;
        mcReplaced_ = true;
        icdBaud_ = 19200;
        pendingBaud_ = 0;
        state_ = TState::Idle;
        frameIn_.clear();
        toIcd_.clear();
        toHost_.clear();
        lastToIcdMs_ = nowMs;
        inBootloader_ = true;
    }
    return IsMc();
}

void TSimIcd::HostWrite(std::span<const uint8_t> bytes, int64_t nowMs) {
    if (IsMcAt(nowMs)) {
        lastNowMs_ = nowMs;
        mc_.HostWrite(bytes, nowMs);
        return;
    }
    Service(nowMs);
    for (uint8_t b : bytes) transcript_.push_back({nowMs, TDirection::ToIcd, b});
    if (bytes.empty() || hostBaud_ != icdBaud_) return;  // garbled at another speed
    Bytes data(bytes.begin(), bytes.end());
    int64_t restAt = nowMs;
    size_t restFrom = data.size();
    const TDirection dir = TDirection::ToIcd;
    if (data[0] == kStart && data.size() >= 4) {
        ++hostFrames_;
        if (TakeFault(TFaultKind::Drop, dir, hostFrames_)) return;
        if (TakeFault(TFaultKind::Corrupt, dir, hostFrames_)) data.back() ^= 0x5A;
        if (TakeFault(TFaultKind::Truncate, dir, hostFrames_)) data.resize(data.size() / 2);
        if (auto* f = TakeFault(TFaultKind::Stall, dir, hostFrames_)) {
            restFrom = data.size() / 2;
            restAt = nowMs + f->delayMs;
        }
        if (auto* f = TakeFault(TFaultKind::Stray, dir, hostFrames_)) {
            for (uint8_t b : f->bytes) toIcd_.push_back({std::max(nowMs, lastToIcdMs_), b});
        }
    } else if (data.size() == 1 && data[0] == kAck) {
        ++hostAcks_;
        if (TakeFault(TFaultKind::DropAck, dir, hostAcks_)) return;
    }
    // The line keeps its order: what follows a stalled frame arrives after it.
    for (size_t i = 0; i < data.size(); ++i) {
        const int64_t at = std::max(i < restFrom ? nowMs : restAt, lastToIcdMs_);
        lastToIcdMs_ = at;
        toIcd_.push_back({at, data[i]});
    }
    Service(nowMs);
}

size_t TSimIcd::HostAvailable(int64_t nowMs) {
    if (IsMcAt(nowMs)) {
        lastNowMs_ = nowMs;
        return mc_.HostAvailable(nowMs);
    }
    Service(nowMs);
    size_t n = 0;
    while (n < toHost_.size() && toHost_[n].atMs <= nowMs) ++n;
    return n;
}

uint8_t TSimIcd::HostRead(int64_t nowMs) {
    if (IsMcAt(nowMs)) return mc_.HostRead(nowMs);
    if (HostAvailable(nowMs) == 0) return 0;
    const uint8_t b = toHost_.front().value;
    toHost_.pop_front();
    return b;
}

uint8_t TSimIcd::HostPeek(size_t pos, int64_t nowMs) {
    if (IsMcAt(nowMs)) return mc_.HostPeek(pos, nowMs);
    if (pos == 0 || HostAvailable(nowMs) < pos) return 0;
    return toHost_[pos - 1].value;
}

void TSimIcd::HostPurgeRx(int64_t nowMs) {
    if (IsMcAt(nowMs)) {
        mc_.HostPurgeRx(nowMs);
        return;
    }
    Service(nowMs);
    while (!toHost_.empty() && toHost_.front().atMs <= nowMs) toHost_.pop_front();
}

uint8_t TSimIcd::PortBLevels() const {
    uint8_t b = signals_[4];
    // B4 as an input is wired to the host's RTS through an inverter.
    if (signals_[1] & kB4) {
        const bool high = stuckB4_ ? *stuckB4_ : !rts_;
        b = static_cast<uint8_t>(high ? b | kB4 : b & ~kB4);
    }
    return b;
}

bool TSimIcd::HostCts() const {
    if (IsMc()) return false;
    if (stuckCts_) return *stuckCts_;
    // CTS follows output B5 through an inverter; an input drives nothing.
    return (signals_[1] & kB5) == 0 && (signals_[4] & kB5) == 0;
}

void TSimIcd::HostSetRts(bool on, int64_t nowMs) {
    rts_ = on;
    lastNowMs_ = std::max(lastNowMs_, nowMs);
    if (IsMcAt(lastNowMs_)) mc_.HostSetRts(on, lastNowMs_);
}

void TSimIcd::HostSetDtr(bool on, int64_t nowMs) {
    IsMcAt(nowMs);
    Service(nowMs);
    const bool wasOn = dtr_;
    dtr_ = on;
    if (!on) {
        // Held in reset: whatever it had not yet sent never goes out.
        inReset_ = true;
        while (!toHost_.empty() && toHost_.back().atMs > nowMs) toHost_.pop_back();
        toIcd_.clear();
        lastToIcdMs_ = nowMs;
        return;
    }
    if (!wasOn && inReset_) PowerOn(nowMs);
}

void TSimIcd::PowerOn(int64_t nowMs) {
    inReset_ = false;
    icdBaud_ = 19200;
    pendingBaud_ = 0;
    state_ = TState::Idle;
    frameIn_.clear();
    busyUntil_ = nowMs + kStartupMs;
    inBootloader_ = false;
    Announce(nowMs + kStartupMs);
}

void TSimIcd::SendRaw(const Bytes& bytes, int64_t nowMs) {
    Service(nowMs);
    Emit(bytes, nowMs);
}

// --- the device ---

void TSimIcd::CheckFrameTimeout(int64_t nowMs) {
    if (state_ == TState::Collecting && nowMs - lastByteMs_ > kFrameTimeoutMs) {
        // An unfinished frame is given up and refused, so the host sends it again.
        frameIn_.clear();
        state_ = TState::Idle;
        Emit({kNak}, lastByteMs_ + kFrameTimeoutMs);
    }
}

void TSimIcd::Service(int64_t nowMs) {
    lastNowMs_ = std::max(lastNowMs_, nowMs);
    while (!toIcd_.empty() && toIcd_.front().atMs <= nowMs) {
        const TTimedByte t = toIcd_.front();
        toIcd_.pop_front();
        CheckFrameTimeout(t.atMs);
        RunTarget(t.atMs);
        TakeByte(t.value, t.atMs);
    }
    CheckFrameTimeout(nowMs);
    RunTarget(nowMs);
}

void TSimIcd::TakeByte(uint8_t b, int64_t atMs) {
    if (inReset_ || atMs < busyUntil_) return;  // lost: the ICD is not listening
    switch (state_) {
        case TState::AwaitAck:
            if (b == kAck) {
                LeaveAwaitAck();
                return;
            }
            if (b == kNak) {
                EmitFrame(lastReply_, atMs);
                return;
            }
            // The host has moved on: take the byte as the start of what follows.
            LeaveAwaitAck();
            [[fallthrough]];
        case TState::Idle:
            if (b == kStart) {
                state_ = TState::Collecting;
                frameIn_.clear();
                lastByteMs_ = atMs;
            } else if (b == kUserStream) {
                state_ = TState::UserStreamIn;
            } else if (b == kStopTarget && target_ && target_->State().running) {
                // The host stops a running target with this one raw byte.
                target_->Halt();
                if (!target_->State().running && target_->State().reportHalt)
                    Reply(MakeFrame(0xD0, TargetStatus()), atMs);
            }
            return;  // stray ACKs, NAKs and noise are ignored
        case TState::UserStreamIn:
            targetInput_.push_back(b);
            if (target_) target_->TakeInput(b);
            state_ = TState::Idle;
            return;
        case TState::Collecting:
            frameIn_.push_back(b);
            lastByteMs_ = atMs;
            if (frameIn_.size() == static_cast<size_t>(frameIn_[0]) + 2) FrameComplete(atMs);
            return;
    }
}

void TSimIcd::FrameComplete(int64_t atMs) {
    state_ = TState::Idle;
    // The start byte counts too.
    if (FaultAtThisSpeed(TBaudFaultKind::Drop) && frameIn_.size() + 1 > kShortFrameBytes) return;
    uint8_t cs = 0;
    for (size_t i = 0; i + 1 < frameIn_.size(); ++i) cs ^= frameIn_[i];
    if (frameIn_[0] == 0 || cs != frameIn_.back()) {
        Emit({kNak}, atMs);
        return;
    }
    ++goodFrames_;
    if (TakeFault(TFaultKind::Nak, TDirection::ToIcd, goodFrames_)) {
        Emit({kNak}, atMs);
        return;
    }
    EmitAck(kAck, atMs);
    int64_t doneAt = atMs;
    if (auto* f = TakeFault(TFaultKind::Late, TDirection::FromIcd, goodFrames_))
        doneAt += f->delayMs;
    if (auto* f = TakeFault(TFaultKind::Late, TDirection::ToIcd, goodFrames_)) doneAt += f->delayMs;
    busyUntil_ = std::max(busyUntil_, doneAt);
    const Bytes payload(frameIn_.begin() + 2, frameIn_.end() - 1);
    Execute(frameIn_[1], payload, doneAt);
}

void TSimIcd::LeaveAwaitAck() {
    state_ = TState::Idle;
    if (pendingBaud_ != 0) {
        icdBaud_ = pendingBaud_;
        pendingBaud_ = 0;
    }
}

void TSimIcd::Announce(int64_t atMs) {
    if (personality_ == TPersonality::Application ||
        personality_ == TPersonality::ProductionProgrammer) {
        if (!applicationValid_) {
            Reply(MakeFrame(0xB1, {}), atMs);
            return;
        }
        LoadVersionFromFlash();
    }
    const Bytes version{version_[0], version_[1], eeprom_[0]};
    switch (personality_) {
        case TPersonality::Application:
            Reply(MakeFrame(0x90, version), atMs);
            break;
        case TPersonality::ProductionProgrammer:
            Reply(MakeFrame(0xA1, version), atMs);
            break;
        case TPersonality::IcdBootloader:
            inBootloader_ = true;
            Reply(MakeFrame(0xE4, version), atMs);
            break;
        case TPersonality::VorkaBootloader:
            inBootloader_ = true;
            Reply(MakeFrame(0xE1, version), atMs);
            break;
        case TPersonality::NeedsReload:
            Reply(MakeFrame(0xB1, {}), atMs);
            break;
        case TPersonality::MicrochipIcd:  // it announces nothing
            break;
    }
}

void TSimIcd::Execute(uint8_t code, const Bytes& p, int64_t atMs) {
    executed_.push_back(code);
    const Bytes version{version_[0], version_[1], eeprom_[0]};
    const Bytes wrongMode = MakeFrame(0xFF, {});
    if (inBootloader_ || WaitsForReload()) {
        if (code == 0xB0 && inBootloader_) {
            CheckApplication();
            if (!applicationValid_) {
                Reply(MakeFrame(0xB1, {}), atMs);
                return;
            }
            inBootloader_ = false;
            LoadVersionFromFlash();
            const bool vorka = personality_ == TPersonality::VorkaBootloader;
            Reply(MakeFrame(vorka ? 0xA1 : 0x90, {version_[0], version_[1], eeprom_[0]}), atMs);
            return;
        }
        if (ExecuteReload(code, p, atMs)) return;
        Reply(wrongMode, atMs);
        return;
    }
    if (reloading_ && ExecuteReload(code, p, atMs)) return;
    const bool vorka = IsVorkaApplication();
    auto status = [&](bool running) {
        Bytes s{static_cast<uint8_t>(running ? 1 : 0)};
        const Bytes pc = running ? Bytes{0xFF, 0xFF, 0xFF} : Pc24(pc_);
        s.insert(s.end(), pc.begin(), pc.end());
        return MakeFrame(0xD0, s);
    };
    auto addr2 = [&] { return static_cast<size_t>(p[0] | (p[1] << 8)); };
    if (target_ && ExecuteTargetCommand(code, p, atMs)) return;
    switch (code) {
        case 0x10:
            Reply(MakeFrame(vorka ? 0xA1 : 0x90, version), atMs);
            return;
        case 0x11:
            if (p.size() == 1 && BaudOfCode(p[0]) != 0) {
                pendingBaud_ = BaudOfCode(p[0]);
                Reply(MakeFrame(0x91, {p[0]}), atMs);
                return;
            }
            break;
        case 0x12: {
            bool good = p.size() == 64;
            for (size_t i = 0; good && i < 64; ++i) good = p[i] == static_cast<uint8_t>(i * 5);
            Bytes r{static_cast<uint8_t>(good ? 0 : 1)};
            r.insert(r.end(), p.begin(), p.end());
            Reply(MakeFrame(0x92, r), atMs);
            return;
        }
        case 0x14:
            if (p.size() != 6) break;
            std::copy(p.begin(), p.end(), signals_.begin());
            [[fallthrough]];
        case 0x15:
            // Ports read back their output levels; AI0 shows a 5 V target,
            // AI1 the programming voltage while it is on.
            Reply(MakeFrame(0x95, {signals_[3], PortBLevels(), signals_[5], analog_[0],
                                   vpp_ >= 0 ? kVppReading : analog_[1]}),
                  atMs);
            return;
        case 0x17:
            if (p.empty() || p[0] + p.size() - 1 > eeprom_.size()) break;
            std::copy(p.begin() + 1, p.end(), eeprom_.begin() + p[0]);
            Reply({kDone}, atMs);
            return;
        case 0x18: {
            if (p.size() != 2 || p[0] + p[1] > static_cast<int>(eeprom_.size()) || p[1] > 253)
                break;
            Bytes r{p[0]};
            r.insert(r.end(), eeprom_.begin() + p[0], eeprom_.begin() + p[0] + p[1]);
            Reply(MakeFrame(0xE3, r), atMs);
            return;
        }
        case 0x1A:
            Reply(MakeFrame(0xE5, {families_}), atMs);
            return;
        case 0x1B:
            Reply(MakeFrame(0xE7, {maxPacketSize_}), atMs);
            return;
        case 0x1C:
            ++toggles_;
            Reply({kDone}, atMs);
            return;
        case 0x50:
            targetInReset_ = true;
            halted_ = true;
            Reply(status(false), atMs);
            return;
        case 0x51:
            targetInReset_ = false;
            halted_ = false;
            Reply(status(true), atMs);
            return;
        case 0x52:
            targetInReset_ = false;
            halted_ = true;
            pc_ = 0;
            Reply(status(false), atMs);
            return;
        case 0x53:
            halted_ = true;
            Reply(status(false), atMs);
            return;
        case 0x55:
            if (halted_) pc_ = (pc_ + 1) & 0xFFFFFF;
            Reply(status(false), atMs);
            return;
        case 0x56:
            Reply(status(!halted_), atMs);
            return;
        case 0x60: {
            if (p.size() != 3 || p[2] > 252 || addr2() + p[2] > ram_.size()) break;
            Bytes r{p[0], p[1]};
            r.insert(r.end(), ram_.begin() + addr2(), ram_.begin() + addr2() + p[2]);
            Reply(MakeFrame(0xE0, r), atMs);
            return;
        }
        case 0x61:
            if (p.size() < 2 || addr2() + p.size() - 2 > ram_.size()) break;
            std::copy(p.begin() + 2, p.end(), ram_.begin() + addr2());
            Reply({kDone}, atMs);
            return;
        default:
            if (ExecuteCommand(code, p, atMs)) return;
            break;
    }
    Reply(wrongMode, atMs);
}

void TSimIcd::Reply(const Bytes& frame, int64_t atMs) {
    if (frame.size() > 1) {
        lastReply_ = frame;
        state_ = TState::AwaitAck;
    }
    EmitFrame(frame, atMs);
}

void TSimIcd::EmitFrame(Bytes frame, int64_t atMs) {
    ++icdFrames_;
    const TDirection dir = TDirection::FromIcd;
    if (auto* f = TakeFault(TFaultKind::Unsolicited, dir, icdFrames_)) Emit(f->bytes, atMs);
    if (auto* f = TakeFault(TFaultKind::Stray, dir, icdFrames_)) Emit(f->bytes, atMs);
    if (TakeFault(TFaultKind::Drop, dir, icdFrames_)) return;
    if (auto* f = TakeFault(TFaultKind::Replace, dir, icdFrames_)) frame = f->bytes;
    if (TakeFault(TFaultKind::Corrupt, dir, icdFrames_)) frame.back() ^= 0x5A;
    if (TakeFault(TFaultKind::Truncate, dir, icdFrames_)) frame.resize(frame.size() / 2);
    if (auto* f = TakeFault(TFaultKind::Stall, dir, icdFrames_)) {
        const size_t half = frame.size() / 2;
        Emit(Bytes(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(half)), atMs);
        Emit(Bytes(frame.begin() + static_cast<std::ptrdiff_t>(half), frame.end()),
             atMs + f->delayMs);
        busyUntil_ = std::max(busyUntil_, atMs + f->delayMs);
        return;
    }
    Emit(frame, atMs);
}

void TSimIcd::EmitAck(uint8_t b, int64_t atMs) {
    ++icdAcks_;
    if (TakeFault(TFaultKind::DropAck, TDirection::FromIcd, icdAcks_)) return;
    Emit({b}, atMs);
}

void TSimIcd::Emit(const Bytes& bytes, int64_t atMs) {
    if (hostBaud_ != icdBaud_) return;  // the host cannot make sense of it
    if (FaultAtThisSpeed(TBaudFaultKind::Mute)) return;
    const int64_t at = std::max(atMs, lastReleaseMs_);
    lastReleaseMs_ = at;
    for (uint8_t b : bytes) {
        toHost_.push_back({at, b});
        transcript_.push_back({at, TDirection::FromIcd, b});
    }
}

std::string TSimIcd::TranscriptText() const {
    std::string s;
    bool first = true;
    TDirection last = TDirection::ToIcd;
    char buf[32];
    for (const auto& w : transcript_) {
        if (first || w.direction != last) {
            std::snprintf(buf, sizeof buf, "%s%6lld %s", first ? "" : "\n",
                          static_cast<long long>(w.timeMs),
                          w.direction == TDirection::ToIcd ? "PC>" : "ICD>");
            s += buf;
            first = false;
            last = w.direction;
        }
        std::snprintf(buf, sizeof buf, " %02X", w.value);
        s += buf;
    }
    return s;
}

}  // namespace simicd
