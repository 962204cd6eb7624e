// The binding of the USB-serial driver library, loaded at run time by name:
// libftd2xx.so, or the file that QEL_FTD2XX names (the simulated ICD's
// stand-in for tests and for users without hardware). A failing call is
// recorded here, not raised: the USB transport reads the record.
//
// The library's releases give its ULONG and DWORD values 32 or 64 bits
// (abi/d2xx.h); the calls below work with either and hand the transport
// 32-bit values: every status by its low 32 bits, every value the library
// writes through a pointer by the low 32 bits of 8 bytes of storage.
#pragma once

#include <cstdint>
#include <string>

#include "abi/d2xx.h"

namespace d2xxunit {

// What FT_EE_Read tells of a device.
struct TEeprom {
    uint16_t VendorId = 0;
    uint16_t ProductId = 0;
    std::string Manufacturer;
    std::string ManufacturerId;
    std::string Description;
    std::string SerialNumber;
};

// The bound entry points, each answering the low 32 bits of its status.
// FT_EE_Program, FT_ResetDevice and FT_SetChars are bound but never called.
class TFtdi {
 public:
    // FT_ListDevices, counting (count receives the number) and by index
    // (index carries the index itself, buffer receives the text).
    uint32_t ListDevicesCount(uint32_t* count, void* unused, uint32_t flags) const;
    uint32_t ListDevicesByIndex(void* index, void* buffer, uint32_t flags) const;
    uint32_t Open(int index, FT_HANDLE* handle) const;
    uint32_t OpenEx(void* text, uint32_t flags, FT_HANDLE* handle) const;
    uint32_t Close(FT_HANDLE handle) const;
    uint32_t Read(FT_HANDLE handle, void* buffer, uint32_t count, uint32_t* read) const;
    uint32_t Write(FT_HANDLE handle, void* buffer, uint32_t count, uint32_t* written) const;
    uint32_t SetBaudRate(FT_HANDLE handle, uint32_t baud) const;
    uint32_t SetDivisor(FT_HANDLE handle, uint16_t divisor) const;
    uint32_t SetDataCharacteristics(FT_HANDLE handle, uint8_t wordLength, uint8_t stopBits,
                                    uint8_t parity) const;
    uint32_t SetFlowControl(FT_HANDLE handle, uint16_t mode, uint8_t xon, uint8_t xoff) const;
    uint32_t SetDtr(FT_HANDLE handle) const;
    uint32_t ClrDtr(FT_HANDLE handle) const;
    uint32_t SetRts(FT_HANDLE handle) const;
    uint32_t ClrRts(FT_HANDLE handle) const;
    uint32_t SetBreakOn(FT_HANDLE handle) const;
    uint32_t SetBreakOff(FT_HANDLE handle) const;
    uint32_t GetModemStatus(FT_HANDLE handle, uint32_t* status) const;
    uint32_t Purge(FT_HANDLE handle, uint32_t mask) const;
    uint32_t SetTimeouts(FT_HANDLE handle, uint32_t readMs, uint32_t writeMs) const;
    uint32_t GetQueueStatus(FT_HANDLE handle, uint32_t* rxBytes) const;
    uint32_t GetStatus(FT_HANDLE handle, uint32_t* rxBytes, uint32_t* txBytes,
                       uint32_t* eventStatus) const;
    // The record is laid out for the library's DWORD width, which a count
    // teaches (one is made first when none has been).
    uint32_t EE_Read(FT_HANDLE handle, TEeprom& data) const;

    // The DWORD width in bits the library showed, 0 before any count.
    int DwordBits() const { return dwordBits_; }

 private:
    friend void LoadFtdiDriver();
    friend void FreeFtdiDriver();

    FT_EE_Read_t EE_Read_ = nullptr;
    FT_EE_Program_t EE_Program_ = nullptr;
    FT_SetDivisor_t SetDivisor_ = nullptr;
    FT_Open_t Open_ = nullptr;
    FT_Close_t Close_ = nullptr;
    FT_Read_t Read_ = nullptr;
    FT_Write_t Write_ = nullptr;
    FT_SetBaudRate_t SetBaudRate_ = nullptr;
    FT_SetDataCharacteristics_t SetDataCharacteristics_ = nullptr;
    FT_SetFlowControl_t SetFlowControl_ = nullptr;
    FT_ResetDevice_t ResetDevice_ = nullptr;
    FT_SetLine_t SetDtr_ = nullptr;
    FT_SetLine_t ClrDtr_ = nullptr;
    FT_SetLine_t SetRts_ = nullptr;
    FT_SetLine_t ClrRts_ = nullptr;
    FT_GetModemStatus_t GetModemStatus_ = nullptr;
    FT_SetChars_t SetChars_ = nullptr;
    FT_Purge_t Purge_ = nullptr;
    FT_SetTimeouts_t SetTimeouts_ = nullptr;
    FT_GetQueueStatus_t GetQueueStatus_ = nullptr;
    // The same entry point, kept once for counting and once for listing by index.
    FT_ListDevices_t ListDevicesCount_ = nullptr;
    FT_ListDevices_t ListDevicesByIndex_ = nullptr;
    FT_OpenEx_t OpenEx_ = nullptr;
    FT_SetLine_t SetBreakOff_ = nullptr;
    FT_SetLine_t SetBreakOn_ = nullptr;
    FT_GetStatus_t GetStatus_ = nullptr;
    mutable int dwordBits_ = 0;
};

// One of the line calls (SetDtr ... SetBreakOff), for callers that pick one.
using TLineCall = uint32_t (TFtdi::*)(FT_HANDLE) const;

// The bound entry points; meaningful only while FtdiDriverLoaded().
const TFtdi& Ftdi();

// Loads the library and binds every name; LoadResult is true only when the
// library loaded and no name was missing. Loading again first frees the old one.
void LoadFtdiDriver();
void FreeFtdiDriver();
bool FtdiDriverLoaded();
// Why the last load failed (the loader's own text), empty after a good load.
const std::string& LoadErrorText();

// Records a failing status and its text; returns whether status is success.
bool FtdiStatusText(uint32_t status);
uint32_t LastStatus();
const std::string& LastStatusText();

}  // namespace d2xxunit
