#include "icddriver/exports/icddebug.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "icddriver/chips/debugcapable.h"
#include "icddriver/chips/getpic.h"
#include "icddriver/exports/icdconnect.h"
#include "icddriver/exports/zuvicdimp.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/icdexceptions.h"

namespace icddebug {

using icdchips::TDebugCapable;
using icdchips::TFPIC;
using icdexceptions::EICDException;

namespace {

constexpr const char* kNoTargetChip = "Could not detect target chip";
constexpr const char* kNoTarget = "Could not detect target";
constexpr const char* kNoDebugSupport = "There is no support for debugging the current target chip";
constexpr const char* kNoDebugging = "The target chip does not support debugging";
constexpr const char* kNoClockSpeed =
    "Cannot calculate the clock speed for a target that does not support debugging";
constexpr const char* kNoBuffer = "No buffer was given";
constexpr const char* kBadRange = "Invalid address or count";

// The most bytes one program-memory read asks of the chip model, whose
// count is 16 bits wide: whole 16-byte pieces of whole 16- and 24-bit words.
constexpr uint32_t kRomChunkBytes = 0xFFF0;

TFPIC* CurrentChip() { return icdchips::GetPic().TargetChip(); }

// The ICD must still answer; a failure gets the prefix.
void CheckIcd(const char* prefix) {
    try {
        icdconnect::EnsureIcdResponds();
    } catch (EICDException& e) {
        e.Prefix(prefix);
        throw;
    }
}

// The operations whose exports take no connection check first make sure a
// port is there, so nothing talks to a port that was never opened or is
// closed.
void CheckPort() {
    if (!comdeviceu::IcdPort()) throw EICDException(zuvicdimp::kNotConnected);
}

TFPIC& Chip() {
    TFPIC* chip = CurrentChip();
    if (!chip) throw EICDException(kNoTargetChip);
    return *chip;
}

TDebugCapable& DebugChip(const char* notDebugMessage = kNoDebugSupport) {
    auto* chip = dynamic_cast<TDebugCapable*>(&Chip());
    if (!chip) throw EICDException(notDebugMessage);
    return *chip;
}

// The check of the ICD, then the current debug-capable chip.
TDebugCapable& CheckedDebugChip(const char* notDebugMessage = kNoDebugSupport) {
    CheckIcd("Communication failed ");
    return DebugChip(notDebugMessage);
}

// The chip model's call: whatever it raises reaches the host behind prefix.
template <class F>
auto Call(const char* prefix, F&& body) {
    try {
        return body();
    } catch (EICDException& e) {
        e.Prefix(prefix);
        throw;
    } catch (const std::exception& e) {
        throw EICDException(prefix + std::string(e.what()));
    }
}

template <class T>
std::span<T> HostBuffer(T* buffer, size_t count, const char* prefix) {
    if (count > 0 && !buffer) throw EICDException(prefix + std::string(kNoBuffer));
    return count > 0 ? std::span<T>(buffer, count) : std::span<T>();
}

std::string Hex8(int32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%.8X", static_cast<uint32_t>(address));
    return text;
}

// A go call on the chip that is current when it starts; the checks that
// follow find the same chip (none of them detects the target again).
class TGoCall {
 public:
    explicit TGoCall(TDebugCapable* chip) : chip_(chip) {
        if (chip_) chip_->BeginGo();
    }
    ~TGoCall() {
        if (chip_) chip_->EndGo();
    }
    TGoCall(const TGoCall&) = delete;
    TGoCall& operator=(const TGoCall&) = delete;

 private:
    TDebugCapable* chip_;
};

uint8_t HaltValue(TDebugCapable& chip) {
    hexfile::memdata block;
    chip.ReadHaltValue(block);
    if (block.Data.empty())
        throw icdexceptions::EICDMemoryReadFailed(
            "The ICD did not return the request amount of data");
    return block.Data[0];
}

// Program memory for a host: address and count as the host gave them, which
// may lie beyond 64 KB; the count in bytes for the whole request.
struct TRomRange {
    uint32_t address;
    uint32_t bytes;
};

TRomRange RomRange(int32_t address, int32_t count, const char* prefix) {
    if (address < 0 || count < 0 || count > INT32_MAX / 2)
        throw EICDException(prefix + std::string(kBadRange));
    return {static_cast<uint32_t>(address), static_cast<uint32_t>(count) * 2};
}

// The first device address past program memory: the device record counts
// program words, which are the addresses on the 12- and 14-bit cores and
// two addresses each on a PIC18 (bytes) and a dsPIC (address units).
uint32_t ProgramEnd(const TFPIC& chip) {
    const uint32_t words = chip.DeviceRecord.ProgramSize();
    const auto family = chip.DeviceRecord.Family();
    const bool wide =
        family == pc_chipr::TDeviceFamily::Pic18 || family == pc_chipr::TDeviceFamily::Pic24Bit;
    return wide ? 2 * words : words;
}

// The device address where a read of done bytes from address goes on, as
// the chip model steps its pieces.
uint32_t RomAddressAfter(TFPIC& chip, uint32_t address, uint32_t done) {
    if (chip.DsPicAddressing) return address + done / 3 * 2;
    return chip.HexToDeviceAddress(chip.DeviceToHexAddress(address) + done);
}

}  // namespace

void EnterDebugMode() {
    CheckIcd("Could not enter debug mode: ");
    std::string message;
    TFPIC* found = icdconnect::DetectTarget(true, message);
    if (!found) throw EICDException(kNoTargetChip);
    auto* chip = dynamic_cast<TDebugCapable*>(found);
    if (!chip) throw EICDException(kNoDebugSupport);
    try {
        // The detection left the part in programming mode, where nothing
        // would halt it at the executive.
        chip->ExitProgrammingMode();
        chip->ResetTarget();
    } catch (const std::exception& e) {
        throw EICDException("Could not start target: " + std::string(e.what()) +
                            " Check the target oscillator and MCLR.");
    }
}

uint8_t GoTarget(int32_t& pc, uint8_t& value, uint8_t wait) {
    // Marked before the check of the ICD, whose waits let the host's stop in.
    TGoCall call(dynamic_cast<TDebugCapable*>(CurrentChip()));
    TDebugCapable& chip = CheckedDebugChip();
    return Call("Could not run program: ", [&] {
        const uint8_t result = chip.RunUntilHalt(pc, wait);
        value = HaltValue(chip);
        return result;
    });
}

void StepTarget(int32_t& pc, uint8_t& value) {
    TDebugCapable& chip = CheckedDebugChip();
    Call("Could not single step: ", [&] {
        pc = static_cast<int32_t>(chip.Step());
        value = HaltValue(chip);
    });
}

void StopTarget() {
    TDebugCapable& chip = DebugChip();
    Call("Could not stop target: ", [&] { chip.Stop(); });
}

void SetBreakpoint(int32_t address) {
    CheckPort();
    TDebugCapable& chip = CheckedDebugChip();
    // The ICD's breakpoint register keeps only the part's program address
    // bits: an address past program memory would halt somewhere else.
    if (address < 0 || static_cast<uint32_t>(address) >= ProgramEnd(chip))
        throw EICDException("Could not add breakpoint address: " + Hex8(address) +
                            ", it is outside program memory");
    const int max = chip.MaxBreakpoints();
    if (max != -1 && chip.Breakpoints.Count() >= max)
        throw EICDException("The target chip does not support more than " + std::to_string(max) +
                            " breakpoints");
    if (!chip.AddBreakpoint(static_cast<uint32_t>(address)))
        throw EICDException("Could not add breakpoint address: " + Hex8(address) +
                            (max == -1 ? ", could not modify memory" : " it is already set"));
}

void ClearBreakpoint(int32_t address) {
    CheckPort();
    TDebugCapable& chip = CheckedDebugChip();
    if (address == -1) {
        chip.SetBreakMode(0);
        chip.Breakpoints.Clear();
        return;
    }
    if (chip.RemoveBreakpoint(static_cast<uint32_t>(address))) return;
    if (chip.MaxBreakpoints() == -1)
        throw EICDException("Could not remove breakpoint address: " + Hex8(address) +
                            ", could not modify memory");
    throw EICDException("Could not remove, breakpoint address: " + Hex8(address) + " was not set");
}

void SetBreakMode(uint8_t mode) {
    // The factory keeps the mode for chips made later and hands it to the
    // current debug-capable chip.
    icdchips::GetPic().SetBreakMode(mode);
    TFPIC* chip = CurrentChip();
    if (!chip) throw EICDException(kNoTarget);
    if (auto* debug = dynamic_cast<TDebugCapable*>(chip)) debug->Breakpoints.BreakMode = mode;
}

bool SetTargetOutput(comdeviceu::TTargetOutputCallback callback) noexcept {
    comdeviceu::TargetOutputCallback = callback;
    TFPIC* chip = CurrentChip();
    if (!chip) return false;
    if (auto* debug = dynamic_cast<TDebugCapable*>(chip)) {
        try {
            debug->SetTargetOutput(callback);
        } catch (...) {
            return false;
        }
    }
    return true;
}

void SendTargetInput(uint8_t value) { DebugChip(kNoDebugging).SendTargetInput(value); }

void ReadTargetRam(uint16_t address, uint16_t count, uint8_t* buffer) {
    TDebugCapable& chip = CheckedDebugChip();
    const char* prefix = "Could not read RAM: ";
    auto out = HostBuffer(buffer, count, prefix);
    Call(prefix, [&] { chip.ReadRam(address, count, out); });
}

void WriteTargetRam(uint16_t address, uint16_t count, const uint8_t* data) {
    TDebugCapable& chip = CheckedDebugChip();
    const char* prefix = "Could not write RAM: ";
    auto in = HostBuffer(data, count, prefix);
    Call(prefix, [&] {
        hexfile::memdata block;
        block.Address = address;
        block.Data.assign(in.begin(), in.end());
        chip.WriteRam(block);
    });
}

void GetValidRam(uint16_t start, uint16_t count, uint8_t* map) {
    TDebugCapable& chip = CheckedDebugChip();
    const char* prefix = "Could not get valid RAM: ";
    auto out = HostBuffer(map, count, prefix);
    Call(prefix, [&] { chip.ValidRam(start, count, out); });
}

void ReadTargetRom(uint8_t flag, int32_t address, int32_t count, uint16_t* buffer) {
    CheckIcd("Communication failed ");
    TFPIC& chip = Chip();
    // Program memory goes only through the programmer.
    if (flag != 0) return;
    const char* prefix = "Could not read ROM: ";
    const TRomRange range = RomRange(address, count, prefix);
    auto out = HostBuffer(buffer, static_cast<size_t>(count), prefix);
    Call(prefix, [&] {
        // The chip model counts bytes in 16 bits, so a long read goes in
        // chunks, each at the device address where the last one ended.
        std::vector<uint8_t> bytes;
        for (uint32_t done = 0; done < range.bytes;) {
            const uint32_t n = std::min(kRomChunkBytes, range.bytes - done);
            // What the ICD leaves out reads as 0.
            bytes.assign(n, 0);
            chip.ReadProgramBytes(RomAddressAfter(chip, range.address, done),
                                  static_cast<uint16_t>(n), bytes);
            for (uint32_t i = 0; i < n; i += 2) out[(done + i) / 2] = byteorder::GetU16(bytes, i);
            done += n;
        }
    });
}

void WriteTargetRomWords(uint8_t flag, int32_t address, int32_t count, const uint16_t* words) {
    CheckIcd("Communication failed ");
    TFPIC& chip = Chip();
    if (flag != 0) return;
    const char* prefix = "Could not write ROM: ";
    const TRomRange range = RomRange(address, count, prefix);
    auto in = HostBuffer(words, static_cast<size_t>(count), prefix);
    Call(prefix, [&] {
        std::vector<uint8_t> bytes(range.bytes);
        for (size_t i = 0; i < in.size(); ++i) byteorder::PutU16(bytes, 2 * i, in[i]);
        chip.WriteProgramBytes(nullptr, "", bytes, range.address);
    });
}

void ReadTargetEepromBytes(uint8_t flag, uint16_t address, uint16_t count, uint8_t* buffer) {
    CheckIcd("Communication failed ");
    TFPIC& chip = Chip();
    const char* prefix = "Could not read EEPROM: ";
    auto out = HostBuffer(buffer, count, prefix);
    if (flag != 0) {
        TDebugCapable& debug = DebugChip();
        Call(prefix, [&] {
            hexfile::memdata block;
            debug.DebugReadEepromBytes(address, count, block);
            // Only what the executive delivered.
            std::copy_n(block.Data.begin(), std::min(block.Data.size(), out.size()), out.begin());
        });
        return;
    }
    Call(prefix, [&] { chip.ReadEepromBytes(address, count, out); });
}

void WriteTargetEepromBytes(uint8_t flag, uint16_t address, uint16_t count, const uint8_t* bytes) {
    CheckIcd("Communication failed ");
    TFPIC& chip = Chip();
    const char* prefix = "Could not write EEPROM: ";
    auto in = HostBuffer(bytes, count, prefix);
    if (flag != 0) {
        TDebugCapable& debug = DebugChip();
        Call(prefix, [&] {
            hexfile::memdata block;
            block.Address = address;
            block.Data.assign(in.begin(), in.end());
            debug.DebugWriteEepromBytes(block);
        });
        return;
    }
    Call(prefix, [&] { chip.WriteEepromBytes(nullptr, "", in, address); });
}

void ReadTargetStack(uint16_t& count, uint8_t* stack) {
    // A locked call that is running (DBG_GO1 waiting for the target) owns
    // the line: its traffic must not be interleaved, and the stack is the
    // driver's own copy.
    if (comdeviceu::BusyFlag == 0) CheckIcd("Communication failed ");
    TDebugCapable& chip = DebugChip(kNoDebugging);
    const std::span<uint8_t> out = stack ? std::span<uint8_t>(stack, count) : std::span<uint8_t>();
    Call("Could not read target stack: ", [&] { chip.ReadByteStackTop(count, out); });
}

void ReadHardwareStack(uint16_t address, uint16_t count, uint8_t* data) {
    CheckIcd("Communication failed ");
    TFPIC& chip = Chip();
    const char* prefix = "Could not modify ROM: ";
    auto out = HostBuffer(data, count, prefix);
    Call(prefix, [&] { chip.ReadStack(address, count, out); });
}

void WriteHardwareStack(uint16_t address, uint16_t count, const uint8_t* data) {
    CheckIcd("Communication failed ");
    TFPIC& chip = Chip();
    const char* prefix = "Could not modify ROM: ";
    auto in = HostBuffer(data, count, prefix);
    Call(prefix, [&] { chip.WriteStack(address, in); });
}

void GetClockSpeed(uint8_t detect, double& mhz) {
    icdconnect::EnsureIcdResponds();
    TDebugCapable* chip = nullptr;
    if (detect != 0) {
        std::string message;
        TFPIC* found = icdconnect::DetectTarget(true, message);
        if (!found) throw EICDException(kNoTarget);
        chip = dynamic_cast<TDebugCapable*>(found);
        if (!chip) throw EICDException(kNoClockSpeed);
        const bool byteAddressing = chip->DeviceRecord.Family() == pc_chipr::TDeviceFamily::Pic18;
        // The detection only reads the part: the executive needs it open for
        // writing, and the reset needs it out of programming mode again.
        chip->BeginWrite();
        chip->DownloadDebugExecutive(nullptr, false, false, 0, 100, 0, 100, byteAddressing);
        chip->ExitProgrammingMode();
        chip->ResetTarget();
    } else {
        chip = dynamic_cast<TDebugCapable*>(CurrentChip());
        if (!chip) throw EICDException(kNoClockSpeed);
    }
    mhz = chip->DebugClockMhz();
}

}  // namespace icddebug
