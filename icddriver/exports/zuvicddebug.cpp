// The debugging exports: each takes its guard through the export frame and
// calls its debugging operation, whose exception text becomes the host's
// error text. DBG_STOP, DBG_READ_STACK, DBG_SEND_TARGET_INPUT and
// DBG_SET_TARGET_OUTPUT take no lock, so a host can call them from its
// messages while DBG_GO1 waits for the target.
#include <span>
#include <string>

#include "abi/zuvicd.h"
#include "icddriver/exports/icddebug.h"
#include "icddriver/exports/icdprogram.h"
#include "icddriver/exports/zuvicdexports.h"
#include "icddriver/exports/zuvicdimp.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/icdexceptions.h"

using namespace zuvicdimp;
using zuvicdexports::LoadLibraryOnce;

namespace {

// Runs op under the lock with the connection check for the maker's ICD and
// programmer; op raises on failure.
template <typename Op>
uint8_t Locked(const char* name, uint8_t* errBuf, int32_t maxLen, Op op,
               bool checkConnected = true) {
    return RunLocked(
        name, errBuf, maxLen, kIcdAndVorka,
        [&] {
            op();
            return true;
        },
        checkConnected);
}

bool ServesKind(uint8_t* errBuf, int32_t maxLen) {
    const uint8_t type = State().IcdType;
    if (type == itZuvIcd || type == itVorka) return true;
    StoreError(errBuf, maxLen, kUnsupportedIcdType);
    return false;
}

void CheckCount(int32_t count, const void* data) {
    if (count < 0 || (count > 0 && data == nullptr))
        throw icdexceptions::EICDException("No data for a patch of " + std::to_string(count));
}

}  // namespace

extern "C" {

uint8_t DBG_RESET(uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return Locked("DBG_RESET", ErrBuf, MaxLen, [] { icddebug::EnterDebugMode(); });
}

uint8_t DBG_GO1(int32_t* PC, uint8_t* Value, uint8_t* Result, uint8_t* ErrBuf, int32_t MaxLen,
                uint8_t Wait) {
    LoadLibraryOnce();
    return Locked("DBG_GO1", ErrBuf, MaxLen, [&] {
        int32_t pc = 0;
        uint8_t value = 0;
        const uint8_t result = icddebug::GoTarget(pc, value, Wait);
        if (PC) *PC = pc;
        if (Value) *Value = value;
        if (Result) *Result = result;
    });
}

uint8_t DBG_GO(int32_t* PC, uint8_t* Value, uint8_t* Result, uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return DBG_GO1(PC, Value, Result, ErrBuf, MaxLen, 1);
}

uint8_t DBG_STEP(int32_t* PC, uint8_t* Value, uint8_t, uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return Locked("DBG_STEP", ErrBuf, MaxLen, [&] {
        int32_t pc = 0;
        uint8_t value = 0;
        icddebug::StepTarget(pc, value);
        if (PC) *PC = pc;
        if (Value) *Value = value;
    });
}

uint8_t DBG_STOP(uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    if (!CheckConnected(ErrBuf, MaxLen) || !ServesKind(ErrBuf, MaxLen)) return 0;
    return Guarded(ErrBuf, MaxLen, [] {
        icddebug::StopTarget();
        return true;
    });
}

uint8_t DBG_SET_BREAK(int32_t Address, uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return Locked(
        "DBG_SET_BREAK", ErrBuf, MaxLen, [&] { icddebug::SetBreakpoint(Address); }, false);
}

uint8_t DBG_CLEAR_BREAK(int32_t Address, uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return Locked(
        "DBG_CLEAR_BREAK", ErrBuf, MaxLen, [&] { icddebug::ClearBreakpoint(Address); }, false);
}

uint8_t DBG_SET_BREAK_MODE(uint8_t Mode, uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return Locked("DBG_SET_BREAK_MODE", ErrBuf, MaxLen, [&] { icddebug::SetBreakMode(Mode); });
}

uint8_t DBG_READ_RAM(uint16_t Address, uint16_t Count, uint8_t* Buffer, uint8_t* ErrBuf,
                     int32_t MaxLen) {
    LoadLibraryOnce();
    return Locked("DBG_READ_RAM", ErrBuf, MaxLen,
                  [&] { icddebug::ReadTargetRam(Address, Count, Buffer); });
}

uint8_t DBG_WRITE_RAM(uint16_t Address, uint16_t Count, const uint8_t* Data, uint8_t* ErrBuf,
                      int32_t MaxLen) {
    LoadLibraryOnce();
    return Locked("DBG_WRITE_RAM", ErrBuf, MaxLen,
                  [&] { icddebug::WriteTargetRam(Address, Count, Data); });
}

uint8_t DBG_READ_ROM(uint8_t Flag, int32_t Address, int32_t Count, uint16_t* Buffer,
                     uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return Locked("DBG_READ_ROM", ErrBuf, MaxLen,
                  [&] { icddebug::ReadTargetRom(Flag, Address, Count, Buffer); });
}

uint8_t DBG_WRITE_ROM(uint8_t Flag, int32_t Address, int32_t Count, const uint16_t* Data,
                      uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return Locked("DBG_WRITE_ROM", ErrBuf, MaxLen,
                  [&] { icddebug::WriteTargetRomWords(Flag, Address, Count, Data); });
}

uint8_t DBG_READ_EEPROM(uint8_t Flag, uint16_t Address, uint16_t Count, uint8_t* Buffer,
                        uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return Locked("DBG_READ_EEPROM", ErrBuf, MaxLen,
                  [&] { icddebug::ReadTargetEepromBytes(Flag, Address, Count, Buffer); });
}

uint8_t DBG_WRITE_EEPROM(uint8_t Flag, uint16_t Address, uint16_t Count, const uint8_t* Data,
                         uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return Locked("DBG_WRITE_EEPROM", ErrBuf, MaxLen,
                  [&] { icddebug::WriteTargetEepromBytes(Flag, Address, Count, Data); });
}

uint8_t DBG_MODIFY_ROM(int32_t Address, int32_t Count, const uint16_t* Data, uint8_t* ErrBuf,
                       int32_t MaxLen) {
    LoadLibraryOnce();
    return RunLocked("DBG_MODIFY_ROM", ErrBuf, MaxLen, kIcdAndVorka, [&] {
        CheckCount(Count, Data);
        // The address stays 32-bit: program memory reaches beyond 64 KB.
        return icdprogram::ModifyRom(
            static_cast<uint32_t>(Address),
            std::span<const uint16_t>(Data, Data ? static_cast<size_t>(Count) : 0), ErrBuf, MaxLen);
    });
}

uint8_t DBG_MODIFY_EEPROM(uint16_t Address, uint16_t Count, const uint8_t* Data, uint8_t* ErrBuf,
                          int32_t MaxLen) {
    LoadLibraryOnce();
    return RunLocked("DBG_MODIFY_EEPROM", ErrBuf, MaxLen, kIcdAndVorka, [&] {
        CheckCount(Count, Data);
        return icdprogram::ModifyEeprom(Address, std::span<const uint8_t>(Data, Data ? Count : 0u),
                                        ErrBuf, MaxLen);
    });
}

uint8_t DBG_READ_STACK(uint16_t* Count, void* Stack, uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    if (!CheckConnected(ErrBuf, MaxLen)) return 0;
    // The stack is read from the target: not under a running call's feet.
    if (zuvicdexports::RefuseWhileBusy(ErrBuf, MaxLen)) return 0;
    if (!ServesKind(ErrBuf, MaxLen)) return 0;
    return Guarded(ErrBuf, MaxLen, [&] {
        uint16_t count = Count ? *Count : 0;
        icddebug::ReadTargetStack(count, static_cast<uint8_t*>(Stack));
        if (Count) *Count = count;
        return true;
    });
}

uint8_t DBG_READ_HSTACK(uint16_t Address, uint16_t Count, void* Data, uint8_t* ErrBuf,
                        int32_t MaxLen) {
    LoadLibraryOnce();
    return Locked("DBG_READ_HSTACK", ErrBuf, MaxLen, [&] {
        icddebug::ReadHardwareStack(Address, Count, static_cast<uint8_t*>(Data));
    });
}

uint8_t DBG_WRITE_HSTACK(uint16_t Address, uint16_t Count, const void* Data, uint8_t* ErrBuf,
                         int32_t MaxLen) {
    LoadLibraryOnce();
    return Locked("DBG_WRITE_STACK", ErrBuf, MaxLen, [&] {
        icddebug::WriteHardwareStack(Address, Count, static_cast<const uint8_t*>(Data));
    });
}

uint8_t DBG_VALID_RAM(uint16_t Start, uint16_t Count, uint8_t* Map, uint8_t* ErrBuf,
                      int32_t MaxLen) {
    LoadLibraryOnce();
    return Locked("DBG_VALID_RAM", ErrBuf, MaxLen,
                  [&] { icddebug::GetValidRam(Start, Count, Map); });
}

uint8_t DBG_GET_CLOCK_SPEED(uint8_t Flag, double* Mhz, uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return RunLocked("DBG_GET_CLOCK_SPEED", ErrBuf, MaxLen, kEveryIcdType, [&] {
        double mhz = 0;
        icddebug::GetClockSpeed(Flag, mhz);
        if (Mhz) *Mhz = mhz;
        return true;
    });
}

uint8_t DBG_SET_TARGET_OUTPUT(TZuvTargetOutputCallback Callback) {
    LoadLibraryOnce();
    const uint8_t type = State().IcdType;
    if (type != itZuvIcd && type != itVorka) return 0;
    return icddebug::SetTargetOutput(Callback) ? 1 : 0;
}

uint8_t DBG_SEND_TARGET_INPUT(uint8_t Value, uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    if (!ServesKind(ErrBuf, MaxLen)) return 0;
    return Guarded(ErrBuf, MaxLen, [&] {
        icddebug::SendTargetInput(Value);
        return true;
    });
}

}  // extern "C"
