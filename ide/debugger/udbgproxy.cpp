#include "ide/debugger/udbgproxy.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace debugger {

namespace {

// One download at a time: the relay outlives the proxy that armed it.
bool relayEnabled = false;
TZuvProgressCallback callerProgress = nullptr;

struct TShortCopy {
    TShortString buf = {};
    explicit TShortCopy(std::string_view s) {
        const size_t n = std::min<size_t>(s.size(), ZUVICD_SHORT_STRING_SIZE - 1);
        buf[0] = static_cast<uint8_t>(n);
        std::memcpy(buf + 1, s.data(), n);
    }
};

}  // namespace

uint8_t DownloadProgressRelay(int32_t Percent, uint8_t CanCancel, const uint8_t* Text) {
    // The caller's callback gets its own copy, whatever the driver does with
    // its buffer afterwards.
    TShortString text = {};
    if (Text != nullptr) std::memcpy(text, Text, static_cast<size_t>(Text[0]) + 1);
    if (!relayEnabled) return 0;
    if (callerProgress == nullptr) return 1;
    return callerProgress(Percent, CanCancel, text);
}

TDbgProxy::TDbgProxy(const std::string& dllPath) : DllPath(dllPath) {
    if (!Module.TryLoad(dllPath))
        throw std::runtime_error("Couldn't load the debugging library. The file \"" + dllPath +
                                 "\" couldn't be found.");
    // A throw from here on destroys Module, which frees the library again.
    auto bind = [this, &dllPath](auto& field, const char* name) {
        field = Module.FindFunction<std::remove_reference_t<decltype(field)>>(name);
        if (field == nullptr)
            throw std::runtime_error("The file \"" + dllPath +
                                     "\" doesn't seem to be a valid ZUV debugging library. "
                                     "The function " +
                                     name + " coudln't be found");
    };
#define QEL_DBG_BIND(name) bind(name, #name);
    QEL_DBG_ENTRIES(QEL_DBG_BIND)
#undef QEL_DBG_BIND
}

void TDbgProxy::EnterCall() {
    if (unloadRequested_) throw TRequestUnloadException();
    ++busyCount_;
}

void TDbgProxy::LeaveCall() {
    --busyCount_;
    if (unloadRequested_) throw TRequestUnloadException();
}

bool TDbgProxy::RequestUnload() {
    if (!unloadRequested_) {
        // The stop must still pass EnterCall, so the flag comes after it.
        StopRunningGo();
        unloadRequested_ = true;
    }
    return busyCount_ == 0;
}

void TDbgProxy::StopRunningGo() {
    relayEnabled = false;
    if (goRunning_) {
        TShortString msg = {};
        Stop(msg, ZUVICD_SHORT_STRING_SIZE - 1);
        goRunning_ = false;
    }
}

template <typename Fn, typename... Args>
bool TDbgProxy::Wrapped(Fn fn, Args... args) {
    EnterCall();
    uint8_t result = 0;
    try {
        result = fn(args...);
    } catch (...) {
        // None of our driver builds lets one escape; should one, the count
        // still comes back down.
        --busyCount_;
        throw;
    }
    LeaveCall();
    return result != 0;
}

bool TDbgProxy::GetOptions(TShortString* Options, int32_t& Count) {
    return Wrapped(DBG_GET_OPTIONS, Options, &Count);
}

bool TDbgProxy::ReadRevision(uint8_t& Revision, uint8_t* ErrBuf, int32_t MaxLen) {
    return Wrapped(DBG_READ_REVISION, &Revision, ErrBuf, MaxLen);
}

bool TDbgProxy::SetTargetOutput(TZuvTargetOutputCallback Callback) {
    return Wrapped(DBG_SET_TARGET_OUTPUT, Callback);
}

bool TDbgProxy::Stop(uint8_t* ErrBuf, int32_t MaxLen) { return Wrapped(DBG_STOP, ErrBuf, MaxLen); }

bool TDbgProxy::StartLog(uint8_t* ErrBuf, int32_t MaxLen) {
    return Wrapped(DBG_STARTLOG, ErrBuf, MaxLen);
}

bool TDbgProxy::SetDirectory(std::string_view) { return Wrapped(DBG_SET_DIRECTORY); }

bool TDbgProxy::Reset(uint8_t* ErrBuf, int32_t MaxLen) {
    return Wrapped(DBG_RESET, ErrBuf, MaxLen);
}

bool TDbgProxy::GetTargetName(uint8_t* Name, int32_t NameLen, uint8_t Flag, uint8_t* ErrBuf,
                              int32_t MaxLen) {
    return Wrapped(DBG_GET_TARGET_NAME, Name, NameLen, Flag, ErrBuf, MaxLen);
}

bool TDbgProxy::SendTargetInput(uint8_t Value, uint8_t* ErrBuf, int32_t MaxLen) {
    return Wrapped(DBG_SEND_TARGET_INPUT, Value, ErrBuf, MaxLen);
}

bool TDbgProxy::Step(int32_t& PC, uint8_t& W, uint8_t Flag, uint8_t* ErrBuf, int32_t MaxLen) {
    return Wrapped(DBG_STEP, &PC, &W, Flag, ErrBuf, MaxLen);
}

bool TDbgProxy::SetBreak(int32_t Address, uint8_t* ErrBuf, int32_t MaxLen) {
    return Wrapped(DBG_SET_BREAK, Address, ErrBuf, MaxLen);
}

bool TDbgProxy::ClearBreak(int32_t Address, uint8_t* ErrBuf, int32_t MaxLen) {
    return Wrapped(DBG_CLEAR_BREAK, Address, ErrBuf, MaxLen);
}

bool TDbgProxy::ReadStack(uint16_t& Count, void* Stack, uint8_t* ErrBuf, int32_t MaxLen) {
    return Wrapped(DBG_READ_STACK, &Count, Stack, ErrBuf, MaxLen);
}

bool TDbgProxy::GetVerificationResults(char* Buffer, int32_t BufSize, uint32_t& Size,
                                       std::string_view Msg) {
    TShortCopy msg(Msg);
    return Wrapped(DBG_GET_VERIFICATION_RESULTS, Buffer, BufSize, &Size, msg.buf);
}

bool TDbgProxy::ValidRam(uint16_t Start, uint16_t Count, uint8_t* Map, uint8_t* ErrBuf,
                         int32_t MaxLen) {
    return Wrapped(DBG_VALID_RAM, Start, Count, Map, ErrBuf, MaxLen);
}

bool TDbgProxy::EstablishCommunication(std::string_view IniFile, uint8_t* ErrBuf, int32_t MaxLen) {
    TShortCopy ini(IniFile);
    return Wrapped(DBG_ESTABLISH_COMMUNICATION, ini.buf, ErrBuf, MaxLen);
}

bool TDbgProxy::Download(std::string_view FileName, uint8_t& Debug, TZuvProgressCallback Progress,
                         uint8_t* ErrBuf, int32_t MaxLen) {
    TShortCopy file(FileName);
    callerProgress = Progress;
    relayEnabled = true;
    return Wrapped(DBG_DOWNLOAD_TO_TARGET, file.buf, &Debug, &DownloadProgressRelay, ErrBuf,
                   MaxLen);
}

bool TDbgProxy::VorkaSetTarget(char Pin, uint16_t Vdd, uint8_t* ErrBuf, int32_t MaxLen) {
    return Wrapped(DBG_VORKA_SET_TARGET, Pin, Vdd, ErrBuf, MaxLen);
}

bool TDbgProxy::VorkaDeactivate(uint8_t Status, uint8_t* ErrBuf, int32_t MaxLen) {
    return Wrapped(DBG_VORKA_DEACTIVATE, Status, ErrBuf, MaxLen);
}

bool TDbgProxy::Go(int32_t& PC, uint8_t& W, uint8_t& StopKind, uint8_t* ErrBuf, int32_t MaxLen,
                   uint8_t UserStream) {
    EnterCall();
    goRunning_ = true;
    uint8_t result = 0;
    try {
        result = DBG_GO1(&PC, &W, &StopKind, ErrBuf, MaxLen, UserStream);
    } catch (...) {
        goRunning_ = false;
        --busyCount_;
        throw;
    }
    goRunning_ = false;
    LeaveCall();
    return result != 0;
}

bool TDbgProxy::LaunchConfiguration(std::string_view Dir, TConnectionSettings& Settings,
                                    uint8_t* ErrBuf, int32_t MaxLen) {
    TShortCopy dir(Dir);
    return Wrapped(DBG_LAUNCH_CONFIGURATION, dir.buf, &Settings, ErrBuf, MaxLen);
}

bool TDbgProxy::ReadRam(uint16_t Address, uint16_t Count, uint8_t* Buffer, uint8_t* ErrBuf,
                        int32_t MaxLen) {
    return Wrapped(DBG_READ_RAM, Address, Count, Buffer, ErrBuf, MaxLen);
}

bool TDbgProxy::ReadEeprom(uint8_t Flag, uint16_t Address, uint16_t Count, uint8_t* Buffer,
                           uint8_t* ErrBuf, int32_t MaxLen) {
    return Wrapped(DBG_READ_EEPROM, Flag, Address, Count, Buffer, ErrBuf, MaxLen);
}

bool TDbgProxy::WriteRam(uint16_t Address, uint16_t Count, const uint8_t* Data, uint8_t* ErrBuf,
                         int32_t MaxLen) {
    return Wrapped(DBG_WRITE_RAM, Address, Count, Data, ErrBuf, MaxLen);
}

bool TDbgProxy::WriteEeprom(uint8_t Flag, uint16_t Address, uint16_t Count, const uint8_t* Data,
                            uint8_t* ErrBuf, int32_t MaxLen) {
    return Wrapped(DBG_WRITE_EEPROM, Flag, Address, Count, Data, ErrBuf, MaxLen);
}

bool TDbgProxy::ForceChip(std::string_view PartName, uint8_t* ErrBuf, int32_t MaxLen) {
    TShortCopy part(PartName);
    return Wrapped(DBG_FORCE_CHIP, part.buf, ErrBuf, MaxLen);
}

bool TDbgProxy::GetClockSpeed(uint8_t Flag, double& Mhz, uint8_t* ErrBuf, int32_t MaxLen) {
    return Wrapped(DBG_GET_CLOCK_SPEED, Flag, &Mhz, ErrBuf, MaxLen);
}

}  // namespace debugger
