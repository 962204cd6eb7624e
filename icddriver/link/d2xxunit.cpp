#include "icddriver/link/d2xxunit.h"

#include <cstdlib>

#include "platform/dynamiclibrary.h"

namespace d2xxunit {

namespace {

platform::TDynamicLibrary library;
TEntryPoints entryPoints;
bool loadResult = false;
std::string loadError;
FT_STATUS lastStatus = FT_OK;
std::string lastStatusText;

std::string LibraryName() {
    const char* named = std::getenv("QEL_FTD2XX");
    return named != nullptr && *named != '\0' ? named : "libftd2xx.so";
}

template <typename Fn>
bool Bind(Fn& slot, const char* name) {
    slot = library.FindFunction<Fn>(name);
    if (slot == nullptr && loadError.empty())
        loadError = std::string("missing entry point ") + name;
    return slot != nullptr;
}

}  // namespace

const TEntryPoints& Ftdi() { return entryPoints; }

void LoadFtdiDriver() {
    FreeFtdiDriver();
    if (!library.TryLoad(LibraryName())) {
        loadError = library.LastError();
        return;
    }
    TEntryPoints& e = entryPoints;
    // Every name is looked up even after one is missing, as the load reports
    // the outcome only as a whole.
    bool all = true;
    all &= Bind(e.EE_Read, "FT_EE_Read");
    all &= Bind(e.EE_Program, "FT_EE_Program");
    all &= Bind(e.SetDivisor, "FT_SetDivisor");
    all &= Bind(e.Open, "FT_Open");
    all &= Bind(e.Close, "FT_Close");
    all &= Bind(e.Read, "FT_Read");
    all &= Bind(e.Write, "FT_Write");
    all &= Bind(e.SetBaudRate, "FT_SetBaudRate");
    all &= Bind(e.SetDataCharacteristics, "FT_SetDataCharacteristics");
    all &= Bind(e.SetFlowControl, "FT_SetFlowControl");
    all &= Bind(e.ResetDevice, "FT_ResetDevice");
    all &= Bind(e.SetDtr, "FT_SetDtr");
    all &= Bind(e.ClrDtr, "FT_ClrDtr");
    all &= Bind(e.SetRts, "FT_SetRts");
    all &= Bind(e.ClrRts, "FT_ClrRts");
    all &= Bind(e.GetModemStatus, "FT_GetModemStatus");
    all &= Bind(e.SetChars, "FT_SetChars");
    all &= Bind(e.Purge, "FT_Purge");
    all &= Bind(e.SetTimeouts, "FT_SetTimeouts");
    all &= Bind(e.GetQueueStatus, "FT_GetQueueStatus");
    all &= Bind(e.ListDevicesCount, "FT_ListDevices");
    all &= Bind(e.ListDevicesByIndex, "FT_ListDevices");
    all &= Bind(e.OpenEx, "FT_OpenEx");
    all &= Bind(e.SetBreakOff, "FT_SetBreakOff");
    all &= Bind(e.SetBreakOn, "FT_SetBreakOn");
    all &= Bind(e.GetStatus, "FT_GetStatus");
    loadResult = all;
}

void FreeFtdiDriver() {
    library.Unload();
    entryPoints = {};
    loadResult = false;
    loadError.clear();
}

bool FtdiDriverLoaded() { return loadResult && library.IsLoaded(); }

const std::string& LoadErrorText() { return loadError; }

bool FtdiStatusText(FT_STATUS status) {
    if (status == FT_OK) return true;
    lastStatus = status;
    switch (status) {
        case FT_INVALID_HANDLE:
            lastStatusText = "Invalid Handle.";
            break;
        case FT_DEVICE_NOT_FOUND:
            lastStatusText = "Device Not Found.";
            break;
        case FT_DEVICE_NOT_OPENED:
            lastStatusText = "Device Not Opened.";
            break;
        case FT_IO_ERROR:
            lastStatusText = "General IO Error.";
            break;
        case FT_INSUFFICIENT_RESOURCES:
            lastStatusText = "Insufficient Resources.";
            break;
        case FT_INVALID_PARAMETER:
            lastStatusText = "Invalid Parameter.";
            break;
        default:
            lastStatusText = "ERROR CODE " + std::to_string(status);
            break;
    }
    return false;
}

FT_STATUS LastStatus() { return lastStatus; }

const std::string& LastStatusText() { return lastStatusText; }

}  // namespace d2xxunit
