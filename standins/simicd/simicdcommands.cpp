// The ICD's command set beyond the link's own exchanges: target memories,
// programming state, debugger reads and writes, its own flash and EEPROM,
// ports and analog inputs, and the production programmer's socket commands.
#include <algorithm>
#include <cmath>

#include "standins/simicd/simicd.h"

namespace simicd {

namespace {

Bytes Le16(uint32_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }

uint8_t ByteAt(const std::map<uint32_t, uint8_t>& m, uint32_t address) {
    auto it = m.find(address);
    return it == m.end() ? 0xFF : it->second;
}

// The echoed request bytes, then count bytes of memory from address.
Bytes ReadReply(const Bytes& echo, const std::map<uint32_t, uint8_t>& m, uint32_t address,
                size_t count) {
    Bytes r = echo;
    for (size_t i = 0; i < count; ++i) r.push_back(ByteAt(m, address + static_cast<uint32_t>(i)));
    return r;
}

}  // namespace

void TSimIcd::SetTargetVdd(double volts) {
    analog_[0] = static_cast<uint8_t>(std::lround(std::fmin(volts / 0.026195, 255.0)));
    vorkaVdd_ = static_cast<uint16_t>(std::lround(volts * 100));
}

uint8_t TSimIcd::TargetRomByte(uint32_t address) const { return ByteAt(targetRom_, address); }

uint8_t TSimIcd::IcdRomByte(uint32_t address) const {
    auto it = icdRom_.find(address);
    if (it != icdRom_.end()) return it->second;
    // An erased 14-bit word reads 0x3FFF: its high byte is 0x3F.
    return processor_ == TIcdProcessor::Pic16 && (address & 1) ? 0x3F : 0xFF;
}

uint16_t TSimIcd::IcdRomWord(uint32_t address) const {
    const uint32_t at = processor_ == TIcdProcessor::Pic16 ? address * 2 : address;
    return static_cast<uint16_t>(IcdRomByte(at) | (IcdRomByte(at + 1) << 8));
}

bool TSimIcd::ApplicationValid() const {
    return personality_ != TPersonality::NeedsReload && applicationValid_;
}

bool TSimIcd::WaitsForReload() const {
    switch (personality_) {
        case TPersonality::NeedsReload:
            return true;
        case TPersonality::Application:
        case TPersonality::ProductionProgrammer:
            return !applicationValid_;
        default:
            return false;
    }
}

bool TSimIcd::ResetVectorWritten() const {
    const uint32_t step = processor_ == TIcdProcessor::Pic16 ? 1 : 2;
    for (uint32_t a = 0; a < EraseBlockUnits(); a += step)
        if (IcdRomWord(a) != ErasedWord()) return true;
    return false;
}

void TSimIcd::CheckApplication() {
    if (ApplicationValid() || !ResetVectorWritten()) return;
    applicationValid_ = true;
    if (personality_ == TPersonality::NeedsReload) personality_ = TPersonality::Application;
}

void TSimIcd::LoadVersionFromFlash() {
    const auto& at = processor_ == TIcdProcessor::Pic16 ? kPic16VersionWords : kPic18VersionBytes;
    const uint16_t major = IcdRomWord(at[0]);
    const uint16_t minor = IcdRomWord(at[1]);
    if (major == ErasedWord() || minor == ErasedWord()) return;
    version_ = {static_cast<uint8_t>(major), static_cast<uint8_t>(minor)};
}

void TSimIcd::RestartApplication(int64_t atMs) {
    // The new application comes up like after a reset: deaf while it
    // starts, then it announces itself (0xB1 while it is not intact).
    CheckApplication();
    busyUntil_ = std::max(busyUntil_, atMs + kStartupMs);
    Announce(atMs + kStartupMs);
}

bool TSimIcd::IcdRangeWritable(uint32_t address, uint32_t units) const {
    return address <= LoaderRegionStart() && units <= LoaderRegionStart() - address;
}

bool TSimIcd::ExecuteReload(uint8_t code, const Bytes& p, int64_t atMs) {
    const bool pic16 = processor_ == TIcdProcessor::Pic16;
    switch (code) {
        case 0x31:  // from now on the ICD takes a new application
            reloading_ = true;
            Reply(MakeFrame(0xB1, {}), atMs);
            return true;
        case 0x32: {
            // The bootloader takes 24-bit addresses, the application's
            // reload 16-bit ones; the data are whole words.
            const size_t width = inBootloader_ ? 3 : 2;
            if (p.size() < width || (p.size() - width) % 2 != 0) return false;
            const uint32_t address = width == 3 ? A24(p) : A16(p);
            const auto bytes = static_cast<uint32_t>(p.size() - width);
            if (!IcdRangeWritable(address, pic16 ? bytes / 2 : bytes)) return false;
            const uint32_t at = pic16 ? address * 2 : address;
            for (uint32_t i = 0; i < bytes; ++i) {
                uint8_t b = p[width + i];
                if (pic16 && (i & 1)) b &= 0x3F;  // the flash keeps 14 bits of a word
                icdRom_[at + i] = b;
            }
            Reply({kDone}, atMs);
            return true;
        }
        case 0x33:
            reloading_ = false;
            Reply({kDone}, atMs);
            // Without a bootloader the reload ends in the new application.
            if (!inBootloader_) RestartApplication(atMs);
            return true;
        case 0x34:
            return ExecuteCommand(code, p, atMs);
        case 0x3A: {
            if (p.size() != 4) return false;
            const uint32_t from = A24(p);
            const uint32_t units = p[3] * EraseBlockUnits();
            if (!IcdRangeWritable(from, units)) return false;
            const uint32_t scale = pic16 ? 2 : 1;
            icdRom_.erase(icdRom_.lower_bound(from * scale),
                          icdRom_.lower_bound((from + units) * scale));
            if (units > 0) applicationValid_ = false;
            Reply({kDone}, atMs);
            return true;
        }
        default:
            return false;
    }
}

bool TSimIcd::ExecuteCommand(uint8_t code, const Bytes& p, int64_t atMs) {
    const bool vorka = IsVorkaApplication();
    auto done = [&] {
        Reply({kDone}, atMs);
        return true;
    };
    auto writeMap = [&](std::map<uint32_t, uint8_t>& m, uint32_t address, size_t from) {
        for (size_t i = from; i < p.size(); ++i)
            m[address + static_cast<uint32_t>(i - from)] = p[i];
    };
    switch (code) {
        // The production programmer's socket.
        case 0x20:
            if (!vorka || p.size() != 3) return false;
            vorka_.pinout = p;
            return done();
        case 0x21:
        case 0x22:
        case 0x23:
        case 0x25: {
            if (!vorka || p.size() != 1) return false;
            int& field = code == 0x21   ? vorka_.deactivated
                         : code == 0x22 ? vorka_.vpp
                         : code == 0x23 ? vorka_.leds
                                        : vorka_.button;
            field = p[0];
            return done();
        }
        case 0x24:
            if (!vorka || p.size() != 1) return false;
            Reply(MakeFrame(0xA2, Le16(vorkaVdd_)), atMs);
            return true;
        case 0x26:
            ++vorka_.configured;
            return done();

        // The ICD's own flash.
        case 0x31:
            return ExecuteReload(code, p, atMs);
        case 0x34: {
            if (p.size() != 4 || p[3] + 3u > kMaxReply) return false;
            // A PIC16-based ICD counts bytes from a word address.
            const uint32_t scale = processor_ == TIcdProcessor::Pic16 ? 2 : 1;
            const uint32_t from = A24(p) * scale;
            if (from > IcdFlashSize() * scale || p[3] > IcdFlashSize() * scale - from) return false;
            Bytes r{p[0], p[1], p[2]};
            for (uint32_t i = 0; i < p[3]; ++i) r.push_back(IcdRomByte(from + i));
            Reply(MakeFrame(0x38, r), atMs);
            return true;
        }

        // Programming the target.
        case 0x40:
            if (p.size() != 1) return false;
            vpp_ = p[0] == 1 ? 1 : 0;
            return done();
        case 0x47:
            vpp_ = -1;
            return done();
        case 0x41:
            if (p.size() != 1) return false;
            accessCode_ = p[0];
            return done();
        case 0x42:
        case 0x64:
            if (p.size() < 3) return false;
            if (!emptySocket_) writeMap(targetRom_, A24(p), 3);
            return done();
        case 0x43:
            if (p.size() != 1 || p[0] > 2) return false;
            erases_.push_back(p[0]);
            if (p[0] != 1) targetRom_.clear();
            if (p[0] != 0) targetEeprom_.fill(0xFF);
            return done();
        case 0x44:
        case 0x65: {
            if (p.size() != 4 || p[3] + 3u > kMaxReply) return false;
            Bytes r = ReadReply({p[0], p[1], p[2]}, targetRom_, A24(p), p[3]);
            if (emptySocket_) std::fill(r.begin() + 3, r.end(), 0);  // no chip drives the line
            Reply(MakeFrame(0xC4, r), atMs);
            return true;
        }
        case 0x45:
        case 0x63:
            if (p.size() < 2 || A16(p) + p.size() - 2 > targetEeprom_.size()) return false;
            if (!emptySocket_) std::copy(p.begin() + 2, p.end(), targetEeprom_.begin() + A16(p));
            return done();
        case 0x46:
        case 0x62: {
            if (p.size() != 3 || p[2] + 2u > kMaxReply || A16(p) + p[2] > targetEeprom_.size())
                return false;
            Bytes r{p[0], p[1]};
            r.insert(r.end(), targetEeprom_.begin() + A16(p),
                     targetEeprom_.begin() + A16(p) + p[2]);
            if (emptySocket_) std::fill(r.begin() + 2, r.end(), 0);
            Reply(MakeFrame(0xE2, r), atMs);
            return true;
        }

        // Debugging.
        case 0x54:
            // The target runs from the address; the status follows when it stops.
            if (p.size() != 4) return false;
            pc_ = A24(p);
            halted_ = false;
            return true;
        case 0x66:
            Reply(MakeFrame(0x97, Le16(speedCount_)), atMs);
            return true;
        case 0x67: {
            if (p.size() != 3 || p[2] + 3u > kMaxReply || A16(p) + p[2] > stack_.size())
                return false;
            Bytes r = p;
            r.insert(r.end(), stack_.begin() + A16(p), stack_.begin() + A16(p) + p[2]);
            Reply(MakeFrame(0xE6, r), atMs);
            return true;
        }
        case 0x68:
            if (p.size() < 2 || A16(p) + p.size() - 2 > stack_.size()) return false;
            std::copy(p.begin() + 2, p.end(), stack_.begin() + A16(p));
            return done();
        default:
            return false;
    }
}

}  // namespace simicd
