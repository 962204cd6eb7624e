// The two builds of the ICD driver library: the serial build zuvicd (index
// 0) and the USB build zuvusb (index 1). Both are loaded at start; the
// current one's operations are bound by name into one table through which
// icd calls the driver. A table entry that is not bound raises
// EICDDLLError when called, so a failed binding can never call into a
// library that is gone or was never there.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "abi/zuvicd.h"
#include "common/icdbuild.h"

namespace icd {

class EICDDLLError : public std::runtime_error {
 public:
    using std::runtime_error::runtime_error;
};

// One bound operation: the typed entry point and its name.
template <typename Fn>
class TDriverEntry {
 public:
    explicit TDriverEntry(const char* name) : name_(name) {}
    const char* Name() const { return name_; }
    bool Bound() const { return fn_ != nullptr; }
    void Bind(Fn fn) { fn_ = fn; }
    void Clear() { fn_ = nullptr; }
    template <typename... A>
    auto operator()(A&&... args) const {
        if (fn_ == nullptr) throw EICDDLLError(std::string("Could not load function: ") + name_);
        return fn_(std::forward<A>(args)...);
    }

 private:
    Fn fn_ = nullptr;
    const char* name_;
};

// The operations bound from the current library, in binding order.
#define ICD_DRIVER_ENTRIES(X)       \
    X(DBG_NAME)                     \
    X(DBG_DLL_VERSION)              \
    X(DBG_GET_OPTIONS)              \
    X(DBG_ESTABLISH_COMMUNICATION)  \
    X(DBG_DOWNLOAD_TO_TARGET)       \
    X(DBG_DOWNLOAD_TO_TARGET1)      \
    X(DBG_RESET)                    \
    X(DBG_UPDATE_FIRMWARE)          \
    X(DBG_TEST_TARGET)              \
    X(DBG_TEST_ICD)                 \
    X(DBG_TEST_ICD1)                \
    X(DBG_TEST_PRODUCTION)          \
    X(DBG_IS_PORT_AVALIBLE)         \
    X(DBG_TEST_COMM)                \
    X(DBG_READ_REVISION)            \
    X(DBG_WRITE_REVISION)           \
    X(DBG_HALT)                     \
    X(DBG_RUN)                      \
    X(DBG_MCLR_VDD)                 \
    X(DBG_GET_TARGET_NAME)          \
    X(DBG_SET_TARGET_OUTPUT)        \
    X(DBG_SEND_TARGET_INPUT)        \
    X(DBG_GO)                       \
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
    X(DBG_FORCE_CHIP)               \
    X(DBG_ERASE_CHIP)               \
    X(DBG_UPLOAD_FROM_TARGET)       \
    X(DBG_VERIFY_HEX_FILE)          \
    X(DBG_GET_VERIFICATION_RESULTS) \
    X(DBG_SET_PROGRAMMING_VOLTAGE)  \
    X(DBG_VERIFY_BLANK)             \
    X(DBG_READ_CONFIGURATION)       \
    X(DBG_GET_DEVICE_ID)            \
    X(DBG_READ_VDD)                 \
    X(DBG_CALC_CHECKSUM)            \
    X(DBG_SET_BREAK_MODE)           \
    X(DBG_SET_ERASE_MODE)           \
    X(DBG_DISCONNECT)               \
    X(DBG_SEND_LL_COMMAND)          \
    X(DBG_SET_WARNING_CALLBACK)     \
    X(DBG_GET_CLOCK_SPEED)          \
    X(DBG_GET_SUPPORTED_TARGETS)    \
    X(DBG_CALIBRATE_TARGET)         \
    X(DBG_MODIFY_ROM)               \
    X(DBG_MODIFY_EEPROM)            \
    X(DBG_VORKA_SET_TARGET)         \
    X(DBG_VORKA_DEACTIVATE)         \
    X(DBG_VORKA_BUTTON_PRESSED)     \
    X(DBG_VORKA_SET_STATUS)         \
    X(DBG_SET_BURN_MODE)            \
    X(DBG_VORKA_PRODUCTION)         \
    X(DBG_UMBO_CHECK)               \
    X(DBG_VORKA_CHECK)              \
    X(DBG_VORKA_BUTTON_CONTROL)     \
    X(DBG_VORKA_PRODUCTION_TEST)

struct TDriverEntries {
#define ICD_DRIVER_ENTRY(name) TDriverEntry<decltype(&::name)> name{#name};
    ICD_DRIVER_ENTRIES(ICD_DRIVER_ENTRY)
#undef ICD_DRIVER_ENTRY
};

// The table every part of icd calls the driver through.
const TDriverEntries& Driver();
// How many entries are bound (0 after a failed binding or an unload).
int BoundDriverEntries();

constexpr uint8_t kSerialDriver = icdbuild::kSerial;
constexpr uint8_t kUsbDriver = icdbuild::kUsb;
// "zuvicd", "zuvusb".
const char* DriverName(uint8_t index);

// Loads the library of index from pc_dirs::DebuggerDllPath; false when it
// cannot be loaded (its handle stays empty).
bool LoadDriverLibrary(uint8_t index);
// Loads index 0, then 1; true when at least one loaded.
bool LoadDriverLibraries();
bool DriverLoaded(uint8_t index);
uint8_t SelectedDriver();
// Disconnects the current driver (a failure keeps it current and answers
// false), then makes index current and binds it; false when its library is
// not loaded.
bool SelectDriver(uint8_t index);
// Binds the current library's operations and installs the warning
// callback. A missing operation is reported with "ICD Error", leaves the
// table empty and answers false.
bool BindDriver();
// The address of name in the current library; EICDDLLError when the
// library is not loaded or lacks it.
void* GetDriverProc(const char* name);
// The driver's option lines "Name;Type;Choices;Value;Description" appended
// to list; the call's result.
bool GetDriverOptions(std::vector<std::string>& list);

// Looked up at every call, whichever build is current.
uint8_t GetUsbDeviceInfo(int32_t& count, TUsbDeviceInfo* devices);
bool IsPortAvailable(int32_t port);
// The link's log of each driver build the run selects, started as it is
// first selected (a failure to create it is told then); a build the run
// never uses keeps its last log.
void StartDriverLogs();
// Finishes the logs the run started.
bool FinishDriverLogs(uint8_t* errBuf, int32_t maxLen);

// Disconnects the current driver, frees both libraries and empties the
// table.
void UnloadDrivers();

// The part the current build was told to take for the chip on the cable
// (DBG_FORCE_CHIP), and whether the user assigned it by hand; an empty
// part while the build detects the chip. Each build keeps its own, and a
// build loaded afresh none.
struct TForcedPart {
    std::string Part;
    bool ByHand = false;
};
TForcedPart& ForcedPart();

}  // namespace icd
