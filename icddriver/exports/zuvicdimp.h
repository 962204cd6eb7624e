// What every DBG_* export has in common: short strings in and out, the
// one-at-a-time guard, the connection check, the dispatch by the kind of
// ICD found, driver exceptions turned into the host's error text, the host
// callbacks, and the library's state with its load and unload order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "abi/zuvicd.h"
#include "icddriver/chips/virtualchip.h"

namespace platform {
class TIniFile;
}

namespace zuvicdimp {

// The kind of ICD the last identification found.
enum TIcdType : uint8_t {
    itNone = 0,            // no answer (serial build: also Microchip's ICD)
    itZuvIcd = 1,          // the maker's ICD running its application
    itNeedsReload = 2,     // its firmware needs reloading
    itUnexpected = 3,      // a reply that is no known announcement
    itVorka = 4,           // the production programmer
    itFirmwareFailed = 5,  // the boot loader answered, the new firmware did not start
};

// A set of TIcdType values, bit n for kind n.
using TIcdTypes = uint8_t;
constexpr TIcdTypes IcdTypeBit(TIcdType t) { return static_cast<TIcdTypes>(1u << t); }
// What most exports serve.
inline constexpr TIcdTypes kIcdAndVorka = IcdTypeBit(itZuvIcd) | IcdTypeBit(itVorka);
inline constexpr TIcdTypes kEveryIcdType = 0x3F;

inline constexpr const char* kBusyMessage =
    "Cannot perform command, the ICD is still executing the last command: ";
inline constexpr const char* kNotConnected = "No communication has been established";
inline constexpr const char* kUnsupportedIcdType =
    "Current ICD type does not support this operation";
inline constexpr const char* kCanceled = "Canceled by the user";
inline constexpr int kDefaultBaudRate = 115200;

// The library's state; one per loaded library. The busy flag, the target
// output callback and the port live in comdeviceu beside the port, the boot
// loader announcement flags in the link layer.
struct TLibraryState {
    std::string RunningOperation;
    uint8_t IcdType = itNone;
    std::string SettingsFile;
    std::string PortSetting;
    int32_t BaudRate = kDefaultBaudRate;
    std::string IcdFirmwareText = "Unknown";
    std::string DetectedTargetName = "Unknown";
    std::string ForcedPartName;
    TZuvWarningCallback WarningCallback = nullptr;
};

TLibraryState& State();

// Short strings: the text of a buffer (null reads as empty), and a text
// stored with its length cut to 255.
std::string FromShortString(const uint8_t* buf);
void ToShortString(std::string_view text, uint8_t* buf);
// The export's error text: cut to 255, then to maxLen; no buffer, no text.
void StoreError(uint8_t* errBuf, int32_t maxLen, std::string_view text);

// The lock of the locking exports, one call at a time across the host's
// threads and its re-entrant messages alike. TryBeginCommand takes it under
// name (false, nothing changed, when a call holds it); BeginCommand also
// stores the refusal, BusyMessage, which names the holder.
bool TryBeginCommand(std::string_view name);
std::string BusyMessage();
bool BeginCommand(std::string_view name, uint8_t* errBuf, int32_t maxLen);
void EndCommand();
bool CheckConnected(uint8_t* errBuf, int32_t maxLen);
// Upper case, blanks as "_": the settings section of a driver name.
std::string IniSectionName(std::string_view name);
// A baud rate of a settings file: one the ICD can be switched to, else def,
// as for a key that is missing or no number.
int32_t ReadBaudRate(const platform::TIniFile& ini, std::string_view section, std::string_view key,
                     int32_t def);

// Runs op and turns any exception into the error text and false, so that
// nothing the driver raises reaches the host.
bool Guarded(uint8_t* errBuf, int32_t maxLen, const std::function<bool()>& op) noexcept;

// The frame of a locking export: the guard under name, the connection check
// when asked for, the dispatch to op when the current ICD kind is in
// kinds, and the lock released on every path.
bool RunLocked(std::string_view name, uint8_t* errBuf, int32_t maxLen, TIcdTypes kinds,
               const std::function<bool()>& op, bool checkConnected = true) noexcept;

// The host's progress callback as the chip models call it.
icdchips::TProgressCallback WrapProgress(TZuvProgressCallback callback);
// Calls the stored warning callback (none: nothing); a 1 raises
// EICDException "Canceled by the user".
void ShowIcdWarning(const std::string& text, const std::string& caption = "ICD Warning");

// The six option lines of DBG_GET_OPTIONS ("name;type;choices;value;
// description") around the build's own port and baud rate lines: the
// firmware text, the processor, the port, the baud rate, two warnings.
std::vector<std::string> OptionLines(const std::string& portLine, const std::string& baudLine);

// A connection starts, or ends: nothing of the last one reaches the next.
// The target chip goes with its images, breakpoints and run state, and so
// do unfetched verification results and the boot loaders' announcements;
// what the host set (modes, forced part, callbacks) stays.
void ForgetConnection();

// Connecting again inside a running locked call (the firmware update of
// Microchip's ICD needs it): each build hands in the connection step of its
// DBG_ESTABLISH_COMMUNICATION, which Reestablish runs with the settings file
// of the last connection while the caller keeps the lock.
using TEstablish = std::function<bool(const std::string& iniFile, uint8_t* errBuf, int32_t maxLen)>;
void SetEstablishHandler(TEstablish handler);
bool Reestablish(uint8_t* errBuf, int32_t maxLen);

// The modules' start-up, in the library's load order, and their shutdown in
// the reverse order.
void LibraryLoad();
void LibraryUnload();

}  // namespace zuvicdimp
