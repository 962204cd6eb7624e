/* Knobs of the USB-serial stand-in beyond the driver library's own entry
 * points, for tests and demos: the clock the simulated ICD runs on, plugging
 * and unplugging, a device held by another program, further (foreign)
 * devices, after the ICD or ahead of it, a failing listing call, a record
 * of the calls made, the bytes on the simulated ICD's line, the last error
 * in words, and the widths the build gives the library's values.
 *
 * From the environment, read when the stand-in first starts its device:
 * QEL_SIMICD_TARGET (the attached chip, a name in devices.dat; default
 * PIC16F877A), QEL_SIMICD_STATE (the file that keeps the ICD's memories
 * between processes), QEL_SIMICD_VDD (the target's supply in volts, default
 * 5), QEL_SIMICD_BAUD_FAULT (a line that fails at one speed:
 * "250000:drop" loses the long frames sent at 250000 baud, "250000:mute"
 * everything the ICD sends at that speed), QEL_FTD2XX_DESCRIPTION (default "ZUV Umbo40"; "ZUV
 * VORKA" presents the production programmer, which comes up in its
 * bootloader), QEL_FTD2XX_SERIAL and
 * QEL_FTD2XX_TRANSCRIPT (a file that receives the line's bytes when the
 * library unloads, for measuring a host in another process). */
#ifndef QEL_STANDINS_FTD2XX_CONTROL_H
#define QEL_STANDINS_FTD2XX_CONTROL_H

#include <stdint.h>

#include "abi/d2xx.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QEL_FTD2XX_CONTROL __attribute__((visibility("default")))

typedef int64_t (*qel_ftd2xx_clock_fn)(void);

/* Milliseconds on the caller's clock (NULL: the stand-in's steady clock). */
QEL_FTD2XX_CONTROL void qel_ftd2xx_set_clock(qel_ftd2xx_clock_fn nowMs);
/* Forgets everything without saving, as if the process had ended; the next
 * call starts again from the environment (and the state file). */
QEL_FTD2XX_CONTROL void qel_ftd2xx_reset(void);
/* 0 pulls the simulated ICD's cable, 1 plugs it in again. */
QEL_FTD2XX_CONTROL void qel_ftd2xx_plug(int attached);
/* 1: the simulated ICD loses its power while its USB device stays attached:
 * the device is listed and opens, but its line carries nothing either way;
 * 0 powers it again (it waits in reset until a host raises DTR). */
QEL_FTD2XX_CONTROL void qel_ftd2xx_silence(int silent);
/* 1: another program holds the simulated ICD open. */
QEL_FTD2XX_CONTROL void qel_ftd2xx_hold(int held);
/* Attaches a further device with no ICD behind it; returns its index. */
QEL_FTD2XX_CONTROL int qel_ftd2xx_add_device(uint16_t vendorId, uint16_t productId,
                                             const char* description, const char* serial);
/* The same, ahead of every other device (the simulated ICD among them): it
 * is listed at index 0, the others one further on. Returns 0. */
QEL_FTD2XX_CONTROL int qel_ftd2xx_add_device_first(uint16_t vendorId, uint16_t productId,
                                                   const char* description, const char* serial);
/* Listing calls for device index fail with status (index -1: none fail). */
QEL_FTD2XX_CONTROL void qel_ftd2xx_fail_listing(int index, uint32_t status);
/* Writes the state file now; 0 when it could not (see the last error). */
QEL_FTD2XX_CONTROL int qel_ftd2xx_save(void);
/* 1 starts recording the names of the entry points called (and forgets
 * what was recorded), 0 stops. */
QEL_FTD2XX_CONTROL void qel_ftd2xx_record_calls(int on);
/* The recorded names, space-separated, cut to fit size (with the ending
 * zero); returns the whole length. */
QEL_FTD2XX_CONTROL int qel_ftd2xx_calls(char* buffer, int size);
/* One byte on the simulated ICD's line. */
typedef struct qel_ftd2xx_wire_byte {
    int64_t timeMs; /* when it was sent, on the stand-in's clock */
    uint8_t toIcd;  /* 1 from the host to the ICD, 0 the other way */
    uint8_t value;
} qel_ftd2xx_wire_byte;
/* The simulated ICD's transcript, both ways in the order sent, from byte
 * first on (0-based): up to count bytes are copied into bytes (NULL: none).
 * Returns how many bytes the transcript holds in all (0 before the ICD has
 * started). */
QEL_FTD2XX_CONTROL int qel_ftd2xx_transcript(int first, qel_ftd2xx_wire_byte* bytes, int count);
/* Why the simulated ICD is not attached or its state not kept; "" when all is well. */
QEL_FTD2XX_CONTROL const char* qel_ftd2xx_last_error(void);
/* The widths in bits that this build of the stand-in gives the library's
 * ULONG values (the status among them) and DWORD values (abi/d2xx.h). */
QEL_FTD2XX_CONTROL void qel_ftd2xx_widths(int* ulongBits, int* dwordBits);

#undef QEL_FTD2XX_CONTROL

#ifdef __cplusplus
}
#endif

#endif
