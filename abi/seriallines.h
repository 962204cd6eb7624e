/* The serial lines: a library of COM ports that the driver's serial port
 * layer loads in place of the system's terminal devices when the
 * QEL_SERIAL_LINES environment variable names it. The serial-lines stand-in
 * (standins/serial) puts the simulated ICD and other devices on its ports,
 * so the serial build is tested through its exports with the modem lines a
 * pseudo-terminal does not have. Both sides include this header.
 *
 * A port is opened by its name ("\\.\COM3" or "COM3", any case) and held
 * by one opener at a time. Every call returns at once: reads hand over what
 * has arrived. Calls answering int32_t give 1 for done and 0 for failed,
 * unless said otherwise. Everything uses the platform's default calling
 * convention. */
#ifndef QEL_ABI_SERIALLINES_H
#define QEL_ABI_SERIALLINES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QEL_SERIAL_LINES_EXPORT __attribute__((visibility("default")))

typedef struct SL_LINE* SL_HANDLE;

#define SL_PURGE_RX 1
#define SL_PURGE_TX 2

/* NULL when there is no such port or it is held. Opening does not change
 * DTR or RTS; the opener sets them. */
QEL_SERIAL_LINES_EXPORT SL_HANDLE SL_Open(const char* name);
/* The speed, with 8 data bits, no parity, one stop bit and no flow
 * control. The modem lines stay as they are. */
QEL_SERIAL_LINES_EXPORT int32_t SL_Setup(SL_HANDLE line, int32_t baud);
/* Up to size bytes that have arrived; 0 when none, -1 on failure. */
QEL_SERIAL_LINES_EXPORT int32_t SL_Read(SL_HANDLE line, uint8_t* into, int32_t size);
/* The bytes taken for sending (all of them, or fewer when the line could
 * not take more), -1 on failure. */
QEL_SERIAL_LINES_EXPORT int32_t SL_Write(SL_HANDLE line, const uint8_t* bytes, int32_t size);
/* Discards what waits to be received (SL_PURGE_RX) or sent (SL_PURGE_TX). */
QEL_SERIAL_LINES_EXPORT int32_t SL_Purge(SL_HANDLE line, int32_t what);
QEL_SERIAL_LINES_EXPORT int32_t SL_SetDtr(SL_HANDLE line, int32_t on);
QEL_SERIAL_LINES_EXPORT int32_t SL_SetRts(SL_HANDLE line, int32_t on);
/* *on := whether CTS is on. */
QEL_SERIAL_LINES_EXPORT int32_t SL_GetCts(SL_HANDLE line, int32_t* on);
/* Lets the port go; as with a real port, closing drops DTR and RTS. */
QEL_SERIAL_LINES_EXPORT void SL_Close(SL_HANDLE line);

typedef SL_HANDLE (*SL_Open_t)(const char*);
typedef int32_t (*SL_Setup_t)(SL_HANDLE, int32_t);
typedef int32_t (*SL_Read_t)(SL_HANDLE, uint8_t*, int32_t);
typedef int32_t (*SL_Write_t)(SL_HANDLE, const uint8_t*, int32_t);
typedef int32_t (*SL_Purge_t)(SL_HANDLE, int32_t);
typedef int32_t (*SL_SetLine_t)(SL_HANDLE, int32_t);
typedef int32_t (*SL_GetCts_t)(SL_HANDLE, int32_t*);
typedef void (*SL_Close_t)(SL_HANDLE);

#undef QEL_SERIAL_LINES_EXPORT

#ifdef __cplusplus
}
#endif

#endif
