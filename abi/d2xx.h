/* The USB-serial driver library as the USB transport binds it at run time:
 * only the entry points, arguments, flags and status codes that the
 * transport uses. Both the transport and the stand-in library
 * (standins/ftd2xx) include this header, so a signature that drifts fails to
 * compile. The library is loaded by name (libftd2xx.so, or the file named by
 * QEL_FTD2XX) and every entry point is looked up by the names below; the
 * default C calling convention applies.
 *
 * Widths. The library's Linux releases have not all given its ULONG and
 * DWORD values the same width on a 64-bit system: each is 32 bits in some
 * and 64 bits (unsigned long) in others. The prototypes at the end are the
 * library's own, at the widths that QEL_D2XX_ULONG_BITS and
 * QEL_D2XX_DWORD_BITS choose (32 or 64; 64 and 32 unless defined), for an
 * implementation of it: the stand-in is built at both combinations. The
 * binding's types (FT_..._t) are the same whatever the library's widths.
 * They rest on what this header assumes of the system, a little-endian LP64
 * one that carries every integer argument and result in a 64-bit register
 * (x86-64 and AArch64 Linux):
 * - a status is read by its low 32 bits: a library that returns 32 bits may
 *   leave anything in the upper half of the register, and every status
 *   fits in 32 bits;
 * - a ULONG or DWORD passed by value is passed zero-extended to 64 bits, so
 *   a 32-bit library reads the same value from the low half;
 * - a ULONG or DWORD that the library writes through a pointer is given 8
 *   bytes, and its low 32 bits (the first 4) are the value: a 32-bit
 *   library writes those alone. The binding starts the upper half with a
 *   mark that only a library of 64-bit values overwrites, and so learns the
 *   DWORD width from the count FT_ListDevices writes;
 * - the EEPROM record (FT_PROGRAM_DATA) begins with three DWORDs, so its
 *   layout follows the DWORD width: the binding lays it out for the width
 *   it has learned. */
#ifndef QEL_ABI_D2XX_H
#define QEL_ABI_D2XX_H

#include <stdint.h>

#if !defined(__LP64__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the USB-serial driver library's binding assumes a little-endian LP64 system"
#endif

#ifndef QEL_D2XX_ULONG_BITS
#define QEL_D2XX_ULONG_BITS 64
#endif
#ifndef QEL_D2XX_DWORD_BITS
#define QEL_D2XX_DWORD_BITS 32
#endif

#if QEL_D2XX_ULONG_BITS == 32
typedef uint32_t FT_ULONG;
#elif QEL_D2XX_ULONG_BITS == 64
typedef uint64_t FT_ULONG;
#else
#error "QEL_D2XX_ULONG_BITS is 32 or 64"
#endif

#if QEL_D2XX_DWORD_BITS == 32
typedef uint32_t FT_DWORD;
#elif QEL_D2XX_DWORD_BITS == 64
typedef uint64_t FT_DWORD;
#else
#error "QEL_D2XX_DWORD_BITS is 32 or 64"
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef void* FT_HANDLE;
/* Every call answers a status; 0 is success. */
typedef FT_ULONG FT_STATUS;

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

/* The EEPROM record of FT_EE_Read, whose first three fields are DWORDs. The
 * caller sets the two signatures and points the four text fields at its own
 * buffers (32, 16, 64 and 16 bytes); the library fills the ids and
 * zero-terminated texts. The library may write further settings after these
 * fields, so the record keeps room for them. */
#define QEL_D2XX_PROGRAM_DATA_FIELDS(Dword) \
    Dword Signature1; /* 0x00000000 */      \
    Dword Signature2; /* 0xFFFFFFFF */      \
    Dword Version;                          \
    uint16_t VendorId;                      \
    uint16_t ProductId;                     \
    char* Manufacturer;                     \
    char* ManufacturerId;                   \
    char* Description;                      \
    char* SerialNumber;                     \
    uint8_t Reserved[1024];

/* The library's record, and the binding's two, one per DWORD width. */
typedef struct FT_PROGRAM_DATA {
    QEL_D2XX_PROGRAM_DATA_FIELDS(FT_DWORD)
} FT_PROGRAM_DATA;
typedef struct FT_PROGRAM_DATA32 {
    QEL_D2XX_PROGRAM_DATA_FIELDS(uint32_t)
} FT_PROGRAM_DATA32;
typedef struct FT_PROGRAM_DATA64 {
    QEL_D2XX_PROGRAM_DATA_FIELDS(uint64_t)
} FT_PROGRAM_DATA64;

/* Buffer sizes the transport hands to FT_EE_Read. */
#define FT_EE_MANUFACTURER_SIZE 32
#define FT_EE_MANUFACTURER_ID_SIZE 16
#define FT_EE_DESCRIPTION_SIZE 64
#define FT_EE_SERIAL_NUMBER_SIZE 16

/* The binding's types, whatever the library's widths: the status's low 32
 * bits as the result, a ULONG or DWORD by value as 64 bits, one written
 * through a pointer into 8 bytes, the EEPROM record as the binding lays it
 * out. FT_ListDevices by index: arg1 carries the index itself (cast to a
 * pointer), arg2 the caller's buffer. Counting: arg1 points at the count. */
typedef uint32_t (*FT_ListDevices_t)(void* arg1, void* arg2, uint64_t flags);
typedef uint32_t (*FT_Open_t)(int deviceNumber, FT_HANDLE* handle);
typedef uint32_t (*FT_OpenEx_t)(void* arg1, uint64_t flags, FT_HANDLE* handle);
typedef uint32_t (*FT_Close_t)(FT_HANDLE handle);
typedef uint32_t (*FT_Read_t)(FT_HANDLE handle, void* buffer, uint64_t count, uint64_t* read);
typedef uint32_t (*FT_Write_t)(FT_HANDLE handle, void* buffer, uint64_t count, uint64_t* written);
typedef uint32_t (*FT_SetBaudRate_t)(FT_HANDLE handle, uint64_t baud);
typedef uint32_t (*FT_SetDivisor_t)(FT_HANDLE handle, uint16_t divisor);
typedef uint32_t (*FT_SetDataCharacteristics_t)(FT_HANDLE handle, uint8_t wordLength,
                                                uint8_t stopBits, uint8_t parity);
typedef uint32_t (*FT_SetFlowControl_t)(FT_HANDLE handle, uint16_t mode, uint8_t xon, uint8_t xoff);
typedef uint32_t (*FT_ResetDevice_t)(FT_HANDLE handle);
typedef uint32_t (*FT_SetLine_t)(FT_HANDLE handle); /* FT_SetDtr, FT_ClrDtr, FT_SetRts,
                                                       FT_ClrRts, FT_SetBreakOn, FT_SetBreakOff */
typedef uint32_t (*FT_GetModemStatus_t)(FT_HANDLE handle, uint64_t* status);
typedef uint32_t (*FT_SetChars_t)(FT_HANDLE handle, uint8_t eventChar, uint8_t eventEnabled,
                                  uint8_t errorChar, uint8_t errorEnabled);
typedef uint32_t (*FT_Purge_t)(FT_HANDLE handle, uint64_t mask);
typedef uint32_t (*FT_SetTimeouts_t)(FT_HANDLE handle, uint64_t readMs, uint64_t writeMs);
typedef uint32_t (*FT_GetQueueStatus_t)(FT_HANDLE handle, uint64_t* rxBytes);
typedef uint32_t (*FT_GetStatus_t)(FT_HANDLE handle, uint64_t* rxBytes, uint64_t* txBytes,
                                   uint64_t* eventStatus);
typedef uint32_t (*FT_EE_Read_t)(FT_HANDLE handle, void* data);
typedef uint32_t (*FT_EE_Program_t)(FT_HANDLE handle, void* data);

/* The library's side, for an implementation of it (the stand-in). */
#define QEL_D2XX_EXPORT __attribute__((visibility("default")))
QEL_D2XX_EXPORT FT_STATUS FT_ListDevices(void* arg1, void* arg2, FT_DWORD flags);
QEL_D2XX_EXPORT FT_STATUS FT_Open(int deviceNumber, FT_HANDLE* handle);
QEL_D2XX_EXPORT FT_STATUS FT_OpenEx(void* arg1, FT_DWORD flags, FT_HANDLE* handle);
QEL_D2XX_EXPORT FT_STATUS FT_Close(FT_HANDLE handle);
QEL_D2XX_EXPORT FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, FT_DWORD count, FT_DWORD* read);
QEL_D2XX_EXPORT FT_STATUS FT_Write(FT_HANDLE handle, void* buffer, FT_DWORD count,
                                   FT_DWORD* written);
QEL_D2XX_EXPORT FT_STATUS FT_SetBaudRate(FT_HANDLE handle, FT_ULONG baud);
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
QEL_D2XX_EXPORT FT_STATUS FT_GetModemStatus(FT_HANDLE handle, FT_ULONG* status);
QEL_D2XX_EXPORT FT_STATUS FT_SetChars(FT_HANDLE handle, uint8_t eventChar, uint8_t eventEnabled,
                                      uint8_t errorChar, uint8_t errorEnabled);
QEL_D2XX_EXPORT FT_STATUS FT_Purge(FT_HANDLE handle, FT_ULONG mask);
QEL_D2XX_EXPORT FT_STATUS FT_SetTimeouts(FT_HANDLE handle, FT_ULONG readMs, FT_ULONG writeMs);
QEL_D2XX_EXPORT FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, FT_DWORD* rxBytes);
QEL_D2XX_EXPORT FT_STATUS FT_SetBreakOn(FT_HANDLE handle);
QEL_D2XX_EXPORT FT_STATUS FT_SetBreakOff(FT_HANDLE handle);
QEL_D2XX_EXPORT FT_STATUS FT_GetStatus(FT_HANDLE handle, FT_DWORD* rxBytes, FT_DWORD* txBytes,
                                       FT_DWORD* eventStatus);
QEL_D2XX_EXPORT FT_STATUS FT_EE_Read(FT_HANDLE handle, FT_PROGRAM_DATA* data);
QEL_D2XX_EXPORT FT_STATUS FT_EE_Program(FT_HANDLE handle, FT_PROGRAM_DATA* data);
#undef QEL_D2XX_EXPORT

#ifdef __cplusplus
}

namespace qeld2xx {

/* The binding's type of an entry point, from the library's prototype by the
 * rules above; an implementation checks each of its entry points with it. */
template <typename T>
struct TBoundArg {
    using type = T;
};
template <>
struct TBoundArg<uint32_t> {
    using type = uint64_t;
};
template <>
struct TBoundArg<uint64_t> {
    using type = uint64_t;
};
template <>
struct TBoundArg<uint32_t*> {
    using type = uint64_t*;
};
template <>
struct TBoundArg<uint64_t*> {
    using type = uint64_t*;
};
template <>
struct TBoundArg<FT_PROGRAM_DATA*> {
    using type = void*;
};
template <typename Fn>
struct TBound;
template <typename... Args>
struct TBound<FT_STATUS (*)(Args...)> {
    using type = uint32_t (*)(typename TBoundArg<Args>::type...);
};
template <typename Fn>
using TBoundType = typename TBound<Fn>::type;

}  // namespace qeld2xx
#endif

#endif
