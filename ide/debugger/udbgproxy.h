// The debugger's gateway to one ICD driver (or simulator) library: binds its
// DBG_* entry points at run time, counts the calls that are inside the
// library, and lets the owner unload it only once none is. While a long call
// (DBG_GO1, a download) waits, the driver pumps our messages, so a Halt
// click or the stop timer reaches the proxy in the middle of that call; the
// counter is therefore a plain one, only ever touched on the GUI thread.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "abi/zuvicd.h"
#include "platform/dynamiclibrary.h"

// The 49 entry points in binding order.
#define QEL_DBG_ENTRIES(X)          \
    X(DBG_NAME)                     \
    X(DBG_DLL_VERSION)              \
    X(DBG_GET_OPTIONS)              \
    X(DBG_ESTABLISH_COMMUNICATION)  \
    X(DBG_DOWNLOAD_TO_TARGET)       \
    X(DBG_RESET)                    \
    X(DBG_UPDATE_FIRMWARE)          \
    X(DBG_TEST_TARGET)              \
    X(DBG_TEST_ICD)                 \
    X(DBG_TEST_PRODUCTION)          \
    X(DBG_IS_PORT_AVALIBLE)         \
    X(DBG_TEST_COMM)                \
    X(DBG_READ_REVISION)            \
    X(DBG_WRITE_REVISION)           \
    X(DBG_HALT)                     \
    X(DBG_RUN)                      \
    X(DBG_GET_TARGET_NAME)          \
    X(DBG_SET_TARGET_OUTPUT)        \
    X(DBG_SEND_TARGET_INPUT)        \
    X(DBG_GO)                       \
    X(DBG_GO1)                      \
    X(DBG_STOP)                     \
    X(DBG_STEP)                     \
    X(DBG_SET_BREAK)                \
    X(DBG_CLEAR_BREAK)              \
    X(DBG_READ_RAM)                 \
    X(DBG_VALID_RAM)                \
    X(DBG_READ_ROM)                 \
    X(DBG_READ_EEPROM)              \
    X(DBG_WRITE_RAM)                \
    X(DBG_WRITE_ROM)                \
    X(DBG_WRITE_EEPROM)             \
    X(DBG_READ_STACK)               \
    X(DBG_LAUNCH_CONFIGURATION)     \
    X(DBG_STARTLOG)                 \
    X(DBG_FINISHLOG)                \
    X(DBG_SET_DIRECTORY)            \
    X(DBG_LOCK)                     \
    X(DBG_GET_VERIFICATION_RESULTS) \
    X(DBG_FORCE_CHIP)               \
    X(DBG_SET_WARNING_CALLBACK)     \
    X(DBG_SET_ERASE_MODE)           \
    X(DBG_READ_VDD)                 \
    X(DBG_GET_SUPPORTED_TARGETS)    \
    X(DBG_SET_BREAK_MODE)           \
    X(DBG_GET_CLOCK_SPEED)          \
    X(DBG_WRITE_HSTACK)             \
    X(DBG_VORKA_SET_TARGET)         \
    X(DBG_VORKA_DEACTIVATE)

namespace debugger {

// The most a driver call may copy into a caller's short string.
inline constexpr int32_t kMaxLen = ZUVICD_SHORT_STRING_SIZE - 1;

// Raised by a wrapped call refused (or finished) after an unload request.
// Not an error: every debugger operation that reaches the driver ends
// quietly when it meets one.
class TRequestUnloadException : public std::exception {
 public:
    const char* what() const noexcept override { return ""; }
};

// The progress callback TDbgProxy::Download hands to the driver: it cancels
// once an unload was requested, else answers what the caller's callback
// answers (true without one).
uint8_t DownloadProgressRelay(int32_t Percent, uint8_t CanCancel, const uint8_t* Text);

class TDbgProxy {
 public:
    // Loads the library and binds the 49 names in their order; throws
    // std::runtime_error with the message the user sees. Nothing stays
    // loaded after a failure.
    explicit TDbgProxy(const std::string& dllPath);
    ~TDbgProxy() = default;
    TDbgProxy(const TDbgProxy&) = delete;
    TDbgProxy& operator=(const TDbgProxy&) = delete;

    const std::string DllPath;

    bool UnloadRequested() const { return unloadRequested_; }
    bool GoRunning() const { return goRunning_; }
    int BusyCount() const { return busyCount_; }

    // Raises TRequestUnloadException after an unload request; else counts
    // the call in.
    void EnterCall();
    // Counts the call out; raises TRequestUnloadException after an unload
    // request (the library's answer is then thrown away).
    void LeaveCall();
    // The first call stops a running DBG_GO1 and cancels a running download,
    // then refuses every further wrapped call. True when no call is inside
    // the library, so the owner may free the proxy.
    bool RequestUnload();
    void StopRunningGo();

    // The wrappers: counted calls with the caller's arguments in the
    // library's order. ErrBuf is the caller's 256-byte short string buffer;
    // texts passed in are copied first, so the library never writes into the
    // caller's own.
    bool GetOptions(TShortString* Options, int32_t& Count);
    bool ReadRevision(uint8_t& Revision, uint8_t* ErrBuf, int32_t MaxLen);
    bool SetTargetOutput(TZuvTargetOutputCallback Callback);
    bool Stop(uint8_t* ErrBuf, int32_t MaxLen);
    bool StartLog(uint8_t* ErrBuf, int32_t MaxLen);
    // The driver builds choose their device database themselves and take no
    // argument; the path is accepted for the callers and not passed on.
    bool SetDirectory(std::string_view Path);
    bool Reset(uint8_t* ErrBuf, int32_t MaxLen);
    bool GetTargetName(uint8_t* Name, int32_t NameLen, uint8_t Flag, uint8_t* ErrBuf,
                       int32_t MaxLen);
    bool SendTargetInput(uint8_t Value, uint8_t* ErrBuf, int32_t MaxLen);
    bool Step(int32_t& PC, uint8_t& W, uint8_t Flag, uint8_t* ErrBuf, int32_t MaxLen);
    bool SetBreak(int32_t Address, uint8_t* ErrBuf, int32_t MaxLen);
    bool ClearBreak(int32_t Address, uint8_t* ErrBuf, int32_t MaxLen);
    bool ReadStack(uint16_t& Count, void* Stack, uint8_t* ErrBuf, int32_t MaxLen);
    // Msg is copied, so nothing the library writes there comes back.
    bool GetVerificationResults(char* Buffer, int32_t BufSize, uint32_t& Size,
                                std::string_view Msg);
    bool ValidRam(uint16_t Start, uint16_t Count, uint8_t* Map, uint8_t* ErrBuf, int32_t MaxLen);
    bool EstablishCommunication(std::string_view IniFile, uint8_t* ErrBuf, int32_t MaxLen);
    // Progress goes through DownloadProgressRelay, which this call arms anew.
    bool Download(std::string_view FileName, uint8_t& Debug, TZuvProgressCallback Progress,
                  uint8_t* ErrBuf, int32_t MaxLen);
    bool VorkaSetTarget(char Pin, uint16_t Vdd, uint8_t* ErrBuf, int32_t MaxLen);
    bool VorkaDeactivate(uint8_t Status, uint8_t* ErrBuf, int32_t MaxLen);
    // DBG_GO1; GoRunning is set while it is inside the library.
    bool Go(int32_t& PC, uint8_t& W, uint8_t& StopKind, uint8_t* ErrBuf, int32_t MaxLen,
            uint8_t UserStream);
    bool LaunchConfiguration(std::string_view Dir, TConnectionSettings& Settings, uint8_t* ErrBuf,
                             int32_t MaxLen);
    bool ReadRam(uint16_t Address, uint16_t Count, uint8_t* Buffer, uint8_t* ErrBuf,
                 int32_t MaxLen);
    bool ReadEeprom(uint8_t Flag, uint16_t Address, uint16_t Count, uint8_t* Buffer,
                    uint8_t* ErrBuf, int32_t MaxLen);
    bool WriteRam(uint16_t Address, uint16_t Count, const uint8_t* Data, uint8_t* ErrBuf,
                  int32_t MaxLen);
    bool WriteEeprom(uint8_t Flag, uint16_t Address, uint16_t Count, const uint8_t* Data,
                     uint8_t* ErrBuf, int32_t MaxLen);
    bool ForceChip(std::string_view PartName, uint8_t* ErrBuf, int32_t MaxLen);
    bool GetClockSpeed(uint8_t Flag, double& Mhz, uint8_t* ErrBuf, int32_t MaxLen);

 private:
    platform::TDynamicLibrary Module;

 public:
    // The bound entry points, in binding order (the order decides which
    // name a binding failure reports). DBG_SET_WARNING_CALLBACK,
    // DBG_SET_ERASE_MODE, DBG_READ_VDD, DBG_GET_SUPPORTED_TARGETS and
    // DBG_SET_BREAK_MODE are called directly through these fields, outside
    // the busy count.
#define QEL_DBG_FIELD(name) decltype(&::name) name = nullptr;
    QEL_DBG_ENTRIES(QEL_DBG_FIELD)
#undef QEL_DBG_FIELD

 private:
    template <typename Fn, typename... Args>
    bool Wrapped(Fn fn, Args... args);

    bool unloadRequested_ = false;
    bool goRunning_ = false;
    int busyCount_ = 0;
};

}  // namespace debugger
