/* The USB-serial driver library as the USB transport binds it at run time:
 * only the entry points, arguments, flags and status codes that the
 * transport uses. Both the transport and the stand-in library
 * (standins/ftd2xx) include this header, so a signature that drifts fails to
 * compile. The library is loaded by name (libftd2xx.so, or the file named by
 * QEL_FTD2XX) and every entry point is looked up by the names below; the
 * default C calling convention applies. */
#ifndef QEL_ABI_D2XX_H
#define QEL_ABI_D2XX_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* FT_HANDLE;
/* Every call answers a status; 0 is success. */
typedef unsigned long FT_STATUS;

enum {
    FT_OK = 0,
    FT_INVALID_HANDLE = 1,
    FT_DEVICE_NOT_FOUND = 2,
    FT_DEVICE_NOT_OPENED = 3,
    FT_IO_ERROR = 4,
    FT_INSUFFICIENT_RESOURCES = 5,
    FT_INVALID_PARAMETER = 6,
    FT_OTHER_ERROR = 18
};

/* FT_ListDevices flags. */
#define FT_LIST_NUMBER_ONLY 0x80000000u
#define FT_LIST_BY_INDEX 0x40000000u
/* FT_ListDevices and FT_OpenEx: what the text names. */
#define FT_OPEN_BY_SERIAL_NUMBER 1u
#define FT_OPEN_BY_DESCRIPTION 2u

/* FT_Purge masks. */
#define FT_PURGE_RX 1u
#define FT_PURGE_TX 2u

/* FT_GetModemStatus bits. */
#define FT_MODEM_STATUS_CTS 0x10u
#define FT_MODEM_STATUS_DSR 0x20u

/* The EEPROM record of FT_EE_Read. The caller sets the two signatures and
 * points the four text fields at its own buffers (32, 16, 64 and 16 bytes);
 * the library fills the ids and zero-terminated texts. The library may write
 * further settings after these fields, so the record keeps room for them. */
typedef struct FT_PROGRAM_DATA {
    uint32_t Signature1; /* 0x00000000 */
    uint32_t Signature2; /* 0xFFFFFFFF */
    uint32_t Version;
    uint16_t VendorId;
    uint16_t ProductId;
    char* Manufacturer;
    char* ManufacturerId;
    char* Description;
    char* SerialNumber;
    uint8_t Reserved[1024];
} FT_PROGRAM_DATA;

/* Buffer sizes the transport hands to FT_EE_Read. */
#define FT_EE_MANUFACTURER_SIZE 32
#define FT_EE_MANUFACTURER_ID_SIZE 16
#define FT_EE_DESCRIPTION_SIZE 64
#define FT_EE_SERIAL_NUMBER_SIZE 16

/* FT_ListDevices by index: arg1 carries the index itself (cast to a
 * pointer), arg2 the caller's buffer. Counting: arg1 points at a uint32_t. */
typedef FT_STATUS (*FT_ListDevices_t)(void* arg1, void* arg2, uint32_t flags);
typedef FT_STATUS (*FT_Open_t)(int deviceNumber, FT_HANDLE* handle);
typedef FT_STATUS (*FT_OpenEx_t)(void* arg1, uint32_t flags, FT_HANDLE* handle);
typedef FT_STATUS (*FT_Close_t)(FT_HANDLE handle);
typedef FT_STATUS (*FT_Read_t)(FT_HANDLE handle, void* buffer, uint32_t count, uint32_t* read);
typedef FT_STATUS (*FT_Write_t)(FT_HANDLE handle, void* buffer, uint32_t count, uint32_t* written);
typedef FT_STATUS (*FT_SetBaudRate_t)(FT_HANDLE handle, unsigned long baud);
typedef FT_STATUS (*FT_SetDivisor_t)(FT_HANDLE handle, uint16_t divisor);
typedef FT_STATUS (*FT_SetDataCharacteristics_t)(FT_HANDLE handle, uint8_t wordLength,
                                                 uint8_t stopBits, uint8_t parity);
typedef FT_STATUS (*FT_SetFlowControl_t)(FT_HANDLE handle, uint16_t mode, uint8_t xon,
                                         uint8_t xoff);
typedef FT_STATUS (*FT_ResetDevice_t)(FT_HANDLE handle);
typedef FT_STATUS (*FT_SetLine_t)(FT_HANDLE handle); /* FT_SetDtr, FT_ClrDtr, FT_SetRts,
                                                        FT_ClrRts, FT_SetBreakOn, FT_SetBreakOff */
typedef FT_STATUS (*FT_GetModemStatus_t)(FT_HANDLE handle, unsigned long* status);
typedef FT_STATUS (*FT_SetChars_t)(FT_HANDLE handle, uint8_t eventChar, uint8_t eventEnabled,
                                   uint8_t errorChar, uint8_t errorEnabled);
typedef FT_STATUS (*FT_Purge_t)(FT_HANDLE handle, unsigned long mask);
typedef FT_STATUS (*FT_SetTimeouts_t)(FT_HANDLE handle, unsigned long readMs,
                                      unsigned long writeMs);
typedef FT_STATUS (*FT_GetQueueStatus_t)(FT_HANDLE handle, uint32_t* rxBytes);
typedef FT_STATUS (*FT_GetStatus_t)(FT_HANDLE handle, uint32_t* rxBytes, uint32_t* txBytes,
                                    uint32_t* eventStatus);
typedef FT_STATUS (*FT_EE_Read_t)(FT_HANDLE handle, FT_PROGRAM_DATA* data);
typedef FT_STATUS (*FT_EE_Program_t)(FT_HANDLE handle, FT_PROGRAM_DATA* data);

/* The library's side, for an implementation of it (the stand-in). */
#define QEL_D2XX_EXPORT __attribute__((visibility("default")))
QEL_D2XX_EXPORT FT_STATUS FT_ListDevices(void* arg1, void* arg2, uint32_t flags);
QEL_D2XX_EXPORT FT_STATUS FT_Open(int deviceNumber, FT_HANDLE* handle);
QEL_D2XX_EXPORT FT_STATUS FT_OpenEx(void* arg1, uint32_t flags, FT_HANDLE* handle);
QEL_D2XX_EXPORT FT_STATUS FT_Close(FT_HANDLE handle);
QEL_D2XX_EXPORT FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, uint32_t count, uint32_t* read);
QEL_D2XX_EXPORT FT_STATUS FT_Write(FT_HANDLE handle, void* buffer, uint32_t count,
                                   uint32_t* written);
QEL_D2XX_EXPORT FT_STATUS FT_SetBaudRate(FT_HANDLE handle, unsigned long baud);
QEL_D2XX_EXPORT FT_STATUS FT_SetDivisor(FT_HANDLE handle, uint16_t divisor);
QEL_D2XX_EXPORT FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t wordLength,
                                                    uint8_t stopBits, uint8_t parity);
QEL_D2XX_EXPORT FT_STATUS FT_SetFlowControl(FT_HANDLE handle, uint16_t mode, uint8_t xon,
                                            uint8_t xoff);
QEL_D2XX_EXPORT FT_STATUS FT_ResetDevice(FT_HANDLE handle);
QEL_D2XX_EXPORT FT_STATUS FT_SetDtr(FT_HANDLE handle);
QEL_D2XX_EXPORT FT_STATUS FT_ClrDtr(FT_HANDLE handle);
QEL_D2XX_EXPORT FT_STATUS FT_SetRts(FT_HANDLE handle);
QEL_D2XX_EXPORT FT_STATUS FT_ClrRts(FT_HANDLE handle);
QEL_D2XX_EXPORT FT_STATUS FT_GetModemStatus(FT_HANDLE handle, unsigned long* status);
QEL_D2XX_EXPORT FT_STATUS FT_SetChars(FT_HANDLE handle, uint8_t eventChar, uint8_t eventEnabled,
                                      uint8_t errorChar, uint8_t errorEnabled);
QEL_D2XX_EXPORT FT_STATUS FT_Purge(FT_HANDLE handle, unsigned long mask);
QEL_D2XX_EXPORT FT_STATUS FT_SetTimeouts(FT_HANDLE handle, unsigned long readMs,
                                         unsigned long writeMs);
QEL_D2XX_EXPORT FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, uint32_t* rxBytes);
QEL_D2XX_EXPORT FT_STATUS FT_SetBreakOn(FT_HANDLE handle);
QEL_D2XX_EXPORT FT_STATUS FT_SetBreakOff(FT_HANDLE handle);
QEL_D2XX_EXPORT FT_STATUS FT_GetStatus(FT_HANDLE handle, uint32_t* rxBytes, uint32_t* txBytes,
                                       uint32_t* eventStatus);
QEL_D2XX_EXPORT FT_STATUS FT_EE_Read(FT_HANDLE handle, FT_PROGRAM_DATA* data);
QEL_D2XX_EXPORT FT_STATUS FT_EE_Program(FT_HANDLE handle, FT_PROGRAM_DATA* data);
#undef QEL_D2XX_EXPORT

#ifdef __cplusplus
}
#endif

#endif
