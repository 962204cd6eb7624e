// The binding of the USB-serial driver library, loaded at run time by name:
// libftd2xx.so, or the file that QEL_FTD2XX names (the simulated ICD's
// stand-in for tests and for users without hardware). A failing call is
// recorded here, not raised: the USB transport reads the record.
#pragma once

#include <string>

#include "abi/d2xx.h"

namespace d2xxunit {

struct TEntryPoints {
    FT_EE_Read_t EE_Read = nullptr;
    FT_EE_Program_t EE_Program = nullptr;
    FT_SetDivisor_t SetDivisor = nullptr;
    FT_Open_t Open = nullptr;
    FT_Close_t Close = nullptr;
    FT_Read_t Read = nullptr;
    FT_Write_t Write = nullptr;
    FT_SetBaudRate_t SetBaudRate = nullptr;
    FT_SetDataCharacteristics_t SetDataCharacteristics = nullptr;
    FT_SetFlowControl_t SetFlowControl = nullptr;
    FT_ResetDevice_t ResetDevice = nullptr;
    FT_SetLine_t SetDtr = nullptr;
    FT_SetLine_t ClrDtr = nullptr;
    FT_SetLine_t SetRts = nullptr;
    FT_SetLine_t ClrRts = nullptr;
    FT_GetModemStatus_t GetModemStatus = nullptr;
    FT_SetChars_t SetChars = nullptr;
    FT_Purge_t Purge = nullptr;
    FT_SetTimeouts_t SetTimeouts = nullptr;
    FT_GetQueueStatus_t GetQueueStatus = nullptr;
    // The same entry point, kept once for counting and once for listing by index.
    FT_ListDevices_t ListDevicesCount = nullptr;
    FT_ListDevices_t ListDevicesByIndex = nullptr;
    FT_OpenEx_t OpenEx = nullptr;
    FT_SetLine_t SetBreakOff = nullptr;
    FT_SetLine_t SetBreakOn = nullptr;
    FT_GetStatus_t GetStatus = nullptr;
};

// The bound entry points; meaningful only while FtdiDriverLoaded().
const TEntryPoints& Ftdi();

// Loads the library and binds every name; LoadResult is true only when the
// library loaded and no name was missing. Loading again first frees the old one.
void LoadFtdiDriver();
void FreeFtdiDriver();
bool FtdiDriverLoaded();
// Why the last load failed (the loader's own text), empty after a good load.
const std::string& LoadErrorText();

// Records a failing status and its text; returns whether status is success.
bool FtdiStatusText(FT_STATUS status);
FT_STATUS LastStatus();
const std::string& LastStatusText();

}  // namespace d2xxunit
