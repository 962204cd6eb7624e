// The ICD's commands on an attached target chip: programming with its rules,
// and debugging through the executive with a real run of the target's code.
#include <cmath>
#include <cstdlib>

#include "standins/simicd/simicd.h"

namespace simicd {

namespace {

// The longest run carried out in one go, so a far jump of the clock stays cheap.
constexpr int64_t kMaxRunBudget = 2'000'000;

// The factor of the debugger's clock count by the ICD's hardware revision.
double ClockFactor(uint8_t revision) {
    // Keys on the top three bits of the revision only; for example a revision of 0x45 masks to
    // 0x40 and gives 20, and any pattern not listed gives 3.68.
    switch (revision & 0xE0) {
        case 0x20:
        case 0x40:
            return 20;
        case 0x60:
        case 0xA0:
            return 40;
        default:
            return 3.68;
    }
}

}  // namespace

// An unknown device name returns false and leaves any target already attached in place; a known
// one replaces the earlier target with a fresh one built from its info.
bool TSimIcd::AttachTarget(std::string_view device) {
    const TTargetInfo* info = FindTargetInfo(device);
    if (!info) return false;
    target_.emplace(*info);
    return true;
}

// An unset or empty variable falls back to the default part name, so this fails only when the
// variable names a part FindTargetInfo does not know.
bool TSimIcd::AttachTargetFromEnvironment() {
    const char* name = std::getenv("QEL_SIMICD_TARGET");
    return AttachTarget(name && *name ? name : "PIC16F877A");
}

// Expects an attached target. Running reads 1 then three 0xFF bytes; halted reads 0 then the PC
// low byte first, so a PC of 0x012345 gives {0, 0x45, 0x23, 0x01}.
Bytes TSimIcd::TargetStatus() const {
    if (target_->State().running) return {1, 0xFF, 0xFF, 0xFF};
    const uint32_t pc = target_->Pc();
    return {0, static_cast<uint8_t>(pc), static_cast<uint8_t>(pc >> 8),
            static_cast<uint8_t>(pc >> 16)};
}

// Runs the target's code for the host time since the last mark, at kInstructionsPerMs per
// millisecond, capped at kMaxRunBudget. The mark moves even while the target is halted, so halted
// time is never run later as one burst.
void TSimIcd::RunTarget(int64_t untilMs) {
    if (!target_ || untilMs <= targetRunMs_) return;
    const int64_t budget = std::min((untilMs - targetRunMs_) * kInstructionsPerMs, kMaxRunBudget);
    targetRunMs_ = untilMs;
    if (!target_->State().running) return;
    Bytes stream;
    const TRunStop stop = target_->Run(budget, stream);
    if (!stream.empty()) Emit(stream, untilMs);
    // A halt is reported only when the run stopped at a breakpoint or trap and the target asked
    // for halt reports; a stop for running out of budget stays silent.
    if ((stop == TRunStop::Breakpoint || stop == TRunStop::Trap) && target_->State().reportHalt) {
        if (state_ == TState::Collecting)
            EmitFrame(MakeFrame(0xD0, TargetStatus()), untilMs);  // the host is mid-frame
        else
            Reply(MakeFrame(0xD0, TargetStatus()), untilMs);
    }
}

// Returns false only for codes it does not handle, and true once it has replied or deliberately
// stayed silent. Every bad length or failed target call answers with the 0xFF frame with no
// payload instead of kDone.
bool TSimIcd::ExecuteTargetCommand(uint8_t code, const Bytes& p, int64_t atMs) {
    TSimTarget& t = *target_;
    TTargetState& s = t.State();
    const Bytes wrongMode = MakeFrame(0xFF, {});
    auto answer = [&](bool ok) {
        Reply(ok ? Bytes{kDone} : wrongMode, atMs);
        return true;
    };
    auto data = [&](size_t from) { return Bytes(p.begin() + static_cast<long>(from), p.end()); };
    // The reply echoes the request's address bytes ahead of the data read, and a failed read gets
    // the 0xFF frame.
    auto readReply = [&](uint8_t reply, const Bytes& echo, const std::optional<Bytes>& got) {
        if (!got) return answer(false);
        Bytes r = echo;
        r.insert(r.end(), got->begin(), got->end());
        Reply(MakeFrame(reply, r), atMs);
        return true;
    };
    auto status = [&] {
        Reply(MakeFrame(0xD0, TargetStatus()), atMs);
        return true;
    };
    switch (code) {
        case 0x40:
            if (p.size() != 1) return answer(false);
            // A payload byte of 1 gives 1, any other value gives 0; the ICD and the target keep
            // the same value.
            vpp_ = s.vpp = p[0] == 1 ? 1 : 0;
            s.running = false;  // programming mode holds the target
            s.debugging = false;
            return answer(true);
        case 0x47:
            vpp_ = s.vpp = -1;
            return answer(true);
        case 0x41: {
            if (p.size() != 1) return answer(false);
            // Firmware without a family's support knows none of its codes.
            const int bit = static_cast<int>(AccessFamily(p[0]));
            // For example, a family that maps to bit 2 needs 0x04 set in families_.
            if ((families_ & (1 << bit)) == 0) return answer(false);
            accessCode_ = s.accessCode = p[0];
            return answer(true);
        }
        case 0x42:
            return answer(p.size() >= 3 && t.WriteRom(A24(p), data(3)));
        case 0x43:
            if (p.size() != 1) return answer(false);
            erases_.push_back(p[0]);
            return answer(t.Erase(p[0]));
        case 0x44:
            // The reply carries the three echoed address bytes as well, so a count of 60 needs
            // room for 63 bytes.
            if (p.size() != 4 || p[3] + 3u > kMaxReply) return answer(false);
            return readReply(0xC4, {p[0], p[1], p[2]}, t.ReadRom(A24(p), p[3]));
        case 0x45:
            return answer(p.size() >= 2 && t.WriteEeprom(A16(p), data(2)));
        case 0x46:
            if (p.size() != 3 || p[2] + 2u > kMaxReply) return answer(false);
            return readReply(0xE2, {p[0], p[1]}, t.ReadEeprom(A16(p), p[2]));

        case 0x50:
            t.HoldReset();
            targetInReset_ = true;
            return status();
        case 0x51:
            t.ReleaseReset();
            // The run mark restarts here so the time spent held in reset is not run once the
            // target is released.
            targetRunMs_ = atMs;
            targetInReset_ = false;
            return status();
        case 0x52:
            targetRunMs_ = atMs;
            targetInReset_ = false;
            if (!t.ResetIntoDebugger()) {
                // Nothing halted it: no executive, or still in programming mode.
                Reply(MakeFrame(0xD0, {1, 0xFF, 0xFF, 0xFF}), atMs);
                return true;
            }
            return status();
        case 0x53:
            // Catching up to atMs first means the halt happens where the target's code has reached
            // by now.
            RunTarget(atMs);
            t.Halt();
            return status();
        case 0x54:
            // No reply of its own: the status follows at once when no halt
            // report is asked for, else when the target halts.
            if (p.size() != 4) return answer(false);
            RunTarget(atMs);
            t.Continue(A24(p), p[3] != 0);
            // Sets the mark again even when RunTarget returned early, so the run from the new
            // address counts only from atMs on.
            targetRunMs_ = atMs;
            if (p[3] == 0) status();
            return true;
        case 0x55: {
            Bytes stream;
            t.SingleStep(stream);
            if (!stream.empty()) Emit(stream, atMs);
            return status();
        }
        case 0x56:
            RunTarget(atMs);
            return status();

        case 0x60: {
            // The whole range must lie inside RAM, so 16 bytes from 0x1F0 end at 0x200 and need a
            // RamSize of at least 0x200.
            if (p.size() != 3 || p[2] + 2u > kMaxReply || A16(p) + p[2] > t.RamSize())
                return answer(false);
            Bytes r{p[0], p[1]};
            for (uint32_t i = 0; i < p[2]; ++i)
                r.push_back(t.ReadRam(static_cast<uint16_t>(A16(p) + i)));
            Reply(MakeFrame(0xE0, r), atMs);
            return true;
        }
        case 0x61:
            // The bytes written are the payload less its two address bytes.
            if (p.size() < 2 || A16(p) + p.size() - 2 > t.RamSize()) return answer(false);
            for (size_t i = 2; i < p.size(); ++i)
                t.WriteRam(static_cast<uint16_t>(A16(p) + i - 2), p[i]);
            return answer(true);
        case 0x62:
            if (p.size() != 3 || p[2] + 2u > kMaxReply) return answer(false);
            return readReply(0xE2, {p[0], p[1]}, t.DebugReadEeprom(A16(p), p[2]));
        case 0x63:
            return answer(p.size() >= 2 && t.DebugWriteEeprom(A16(p), data(2)));
        case 0x64:
            return answer(p.size() >= 3 && t.DebugWriteRom(A24(p), data(3)));
        case 0x65:
            if (p.size() != 4 || p[3] + 3u > kMaxReply) return answer(false);
            return readReply(0xC4, {p[0], p[1], p[2]}, t.DebugReadRom(A24(p), p[3]));
        case 0x66: {
            // The count the ICD measures: 32 x its factor / the clock in MHz.
            double mhz = targetClockMhz_;
            if (t.Info().osccalRegister >= 0) {
                const int reg = t.ReadRam(static_cast<uint16_t>(t.Info().osccalRegister));
                // A register value of 0x80 leaves the clock unchanged, and each step away moves it
                // by 1/512, so 0x90 scales it by 1.03125.
                mhz *= 1.0 + (reg - 0x80) / 512.0;
            }
            // The factor comes from the revision in eeprom_[0]; a factor of 20 at 20 MHz gives a
            // count of 32, sent low byte first.
            const auto count =
                static_cast<uint16_t>(std::lround(32.0 * ClockFactor(eeprom_[0]) / mhz));
            Reply(MakeFrame(0x97, {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8)}),
                  atMs);
            return true;
        }
        case 0x67: {
            // The hardware stack (simtarget.h gives its layout).
            if (p.size() != 3 || p[2] + 3u > kMaxReply) return answer(false);
            const auto got = t.ReadStack(A16(p), p[2]);
            if (!got) return answer(false);
            // This reply echoes the whole three-byte request, the count included, before the stack
            // words.
            Bytes r = p;
            r.insert(r.end(), got->begin(), got->end());
            Reply(MakeFrame(0xE6, r), atMs);
            return true;
        }
        case 0x68:
            return answer(p.size() >= 2 && t.WriteStack(A16(p), data(2)));
        default:
            // Leaves the code to other handlers.
            return false;
    }
}

}  // namespace simicd
