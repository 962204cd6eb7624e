/* The ICD driver interface (zuvusb.so, zuvicd.so): the DBG_* exports that the
 * IDE's debugger and the icd program bind by name, and the host callbacks
 * they take. Both sides include this header.
 *
 * Texts cross the boundary as short strings: a 256-byte buffer whose first
 * byte is the length (0-255) and whose next bytes are the characters, no
 * terminator. An export that fails answers 0 and stores its message in the
 * caller's ErrBuf, cut to MaxLen characters (the hosts pass 255); on success
 * ErrBuf is left as it was. An export whose result is a text takes the
 * caller's 256-byte result buffer as its first argument. Everything uses the
 * platform's default calling convention. */
#ifndef QEL_ABI_ZUVICD_H
#define QEL_ABI_ZUVICD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QEL_ZUVICD_EXPORT __attribute__((visibility("default")))

/* Size of a short string buffer, its length byte included. */
#define ZUVICD_SHORT_STRING_SIZE 256
typedef uint8_t TShortString[ZUVICD_SHORT_STRING_SIZE];

/* Progress of a long operation: Percent 0-100, whether the host may cancel,
 * the step's text. Answering 0 while CanCancel is set stops the operation
 * with "Canceled by the user". */
typedef uint8_t (*TZuvProgressCallback)(int32_t Percent, uint8_t CanCancel, const uint8_t* Text);
/* A warning before something the user may want to avoid (caption "ICD
 * Warning"); 1 stops the operation with "Canceled by the user". */
typedef uint8_t (*TZuvWarningCallback)(const uint8_t* Text, const uint8_t* Caption);
/* One byte of the target program's user stream. */
typedef void (*TZuvTargetOutputCallback)(uint8_t Value);

#ifdef __cplusplus
}
#endif

#endif
