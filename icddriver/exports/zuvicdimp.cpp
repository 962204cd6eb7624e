#include "icddriver/exports/zuvicdimp.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "icddriver/chips/chip_dspic.h"
#include "icddriver/chips/chip_icd.h"
#include "icddriver/chips/chip_pic16.h"
#include "icddriver/chips/chip_pic18.h"
#include "icddriver/chips/getpic.h"
#include "icddriver/chips/verifyresults.h"
#include "icddriver/exports/llprocessor.h"
#include "icddriver/link/applicationinfo.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/debuglog.h"
#include "icddriver/link/fileloaders.h"
#include "icddriver/link/icdexceptions.h"
#include "icddriver/link/zuvll.h"
#include "platform/inifile.h"

namespace zuvicdimp {

namespace {

TLibraryState state;
// Guards the running call's name: a call refused on another thread reads it
// while the holder's thread may be setting it.
std::mutex runningName;

}  // namespace

TLibraryState& State() { return state; }

std::string FromShortString(const uint8_t* buf) {
    if (!buf) return {};
    return std::string(reinterpret_cast<const char*>(buf + 1), buf[0]);
}

void ToShortString(std::string_view text, uint8_t* buf) {
    if (!buf) return;
    const size_t n = std::min<size_t>(text.size(), 255);
    buf[0] = static_cast<uint8_t>(n);
    std::copy_n(text.begin(), n, buf + 1);
}

void StoreError(uint8_t* errBuf, int32_t maxLen, std::string_view text) {
    if (!errBuf) return;
    const size_t limit = static_cast<size_t>(std::clamp<int32_t>(maxLen, 0, 255));
    ToShortString(text.substr(0, std::min(text.size(), limit)), errBuf);
}

bool TryBeginCommand(std::string_view name) {
    // One test-and-set: of two threads that arrive together exactly one
    // takes the lock.
    const std::lock_guard<std::mutex> lock(runningName);
    if (comdeviceu::BusyFlag.exchange(1) != 0) return false;
    state.RunningOperation = std::string(name);
    return true;
}

std::string BusyMessage() {
    const std::lock_guard<std::mutex> lock(runningName);
    return kBusyMessage + state.RunningOperation;
}

bool BeginCommand(std::string_view name, uint8_t* errBuf, int32_t maxLen) {
    if (TryBeginCommand(name)) return true;
    StoreError(errBuf, maxLen, BusyMessage());
    return false;
}

void EndCommand() { comdeviceu::BusyFlag = 0; }

bool CheckConnected(uint8_t* errBuf, int32_t maxLen) {
    if (comdeviceu::IcdPort()) return true;
    StoreError(errBuf, maxLen, kNotConnected);
    return false;
}

std::string IniSectionName(std::string_view name) {
    std::string section(name);
    for (char& c : section)
        c = c == ' ' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return section;
}

int32_t ReadBaudRate(const platform::TIniFile& ini, std::string_view section, std::string_view key,
                     int32_t def) {
    // Integers of a settings file fit 32 bits.
    const auto baud = static_cast<int32_t>(ini.ReadInteger(section, key, def));
    return zuvll::BaudToCode(baud) != 255 ? baud : def;
}

bool Guarded(uint8_t* errBuf, int32_t maxLen, const std::function<bool()>& op) noexcept {
    try {
        return op();
    } catch (const icdexceptions::EICDException& e) {
        StoreError(errBuf, maxLen, e.Message());
    } catch (const std::exception& e) {
        StoreError(errBuf, maxLen, e.what());
    } catch (...) {
        StoreError(errBuf, maxLen, "Internal Error");
    }
    return false;
}

bool RunLocked(std::string_view name, uint8_t* errBuf, int32_t maxLen, TIcdTypes kinds,
               const std::function<bool()>& op, bool checkConnected) noexcept {
    // A refused call leaves the running call's lock alone.
    if (!BeginCommand(name, errBuf, maxLen)) return false;
    bool ok = false;
    if (!checkConnected || CheckConnected(errBuf, maxLen)) {
        if (state.IcdType < 8 && (kinds >> state.IcdType) & 1)
            ok = Guarded(errBuf, maxLen, op);
        else
            StoreError(errBuf, maxLen, kUnsupportedIcdType);
    }
    EndCommand();
    return ok;
}

icdchips::TProgressCallback WrapProgress(TZuvProgressCallback callback) {
    if (!callback) return {};
    return [callback](int percent, bool canCancel, const std::string& text) {
        TShortString buf;
        ToShortString(text, buf);
        return callback(percent, canCancel ? 1 : 0, buf) != 0;
    };
}

void ShowIcdWarning(const std::string& text, const std::string& caption) {
    if (!state.WarningCallback) return;
    TShortString t;
    TShortString c;
    ToShortString(text, t);
    ToShortString(caption, c);
    if (state.WarningCallback(t, c) == 1) throw icdexceptions::EICDException(kCanceled);
}

std::vector<std::string> OptionLines(const std::string& portLine, const std::string& baudLine) {
    return {
        "ICD F/W;SR;;" + state.IcdFirmwareText + ";The version of the firmware in the ICD unit",
        "Processor;SR;;" + state.DetectedTargetName + ";The target microcontroller part number",
        portLine,
        baudLine,
        "CPU Fuse Warning;B;;True;Warns when the CCP2MX is set to Microprocessor mode",
        "Low Voltage Warning;B;;True;Warns when the current settings are not compatible with "
        "3V programming",
    };
}

void ForgetConnection() {
    zuvll::IcdBootloaderPresent = false;
    zuvll::VorkaBootloaderPresent = false;
    icdchips::GetPic().DropTarget();
    icdchips::VerificationResults().Clear();
}

namespace {
TEstablish establishHandler;
}  // namespace

void SetEstablishHandler(TEstablish handler) { establishHandler = std::move(handler); }

bool Reestablish(uint8_t* errBuf, int32_t maxLen) {
    if (!establishHandler) {
        StoreError(errBuf, maxLen, kNotConnected);
        return false;
    }
    const std::string iniFile = state.SettingsFile;
    return establishHandler(iniFile, errBuf, maxLen);
}

void LibraryLoad() {
    // The install folder caches start empty with the library's own statics.
    // The D2XX binding and the serial port layer join here with their
    // transports, the file loaders and the low-level command processor with
    // theirs.
    icdchips::FreeVerificationResults();
    icdchips::FreeGetPic();
    llprocessor::FreeLLProcessor();
    applicationinfo::FreeApplicationInfo();
    applicationinfo::ApplicationInfo();
    debuglog::DebugLog().Finish();
    state = TLibraryState{};
    zuvll::IcdBootloaderPresent = false;
    zuvll::VorkaBootloaderPresent = false;
    zuvll::BootloaderRevision = 0;
    comdeviceu::InitComDevice();
    icdchips::RegisterPic16Chip();
    icdchips::RegisterPic18Chip(ShowIcdWarning);
    icdchips::RegisterDsPicChip();
    icdchips::RegisterIcdChips();
    fileloaders::RegisterFileLoaders();
}

void LibraryUnload() {
    fileloaders::FreeFileLoaderRegistry();
    // A port the host still borrows goes before the driver's own.
    llprocessor::FreeLLProcessor();
    comdeviceu::ShutdownComDevice();
    state = TLibraryState{};
    debuglog::FreeDebugLog();
    applicationinfo::FreeApplicationInfo();
    icdchips::FreeGetPic();
    icdchips::FreeVerificationResults();
}

}  // namespace zuvicdimp
