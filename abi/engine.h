/* The compiler engine interface: one library per compiler family, loaded by
 * the IDE and zuvc from the dll folder and bound by name. Both the engines
 * and the compile driver include this header.
 *
 * Texts are zero-terminated characters in the driver's fixed buffers (sizes
 * below). The 16-bit words go each in its own 32-bit argument, zero-extended;
 * the "pointer" arguments point to 16-bit words of the driver. Both entry
 * points and the callback use the platform's default calling convention. */
#ifndef QEL_ABI_ENGINE_H
#define QEL_ABI_ENGINE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QEL_ENGINE_EXPORT __attribute__((visibility("default")))

/* Buffer sizes of the COMPILE texts, terminator included. */
#define ENGINE_TEXT_SIZE 256
#define ENGINE_DEFINES_SIZE 1024
/* The GET_VERSION32 buffer: at most 100 characters and the terminator. */
#define ENGINE_VERSION_SIZE 101

/* Status codes of the callback (only the low byte of Code counts). */
#define COMPILE_STATUS_LINE2 20
#define COMPILE_STATUS_LINE7 21
#define COMPILE_STATUS_PROGRESS_FIRST 70 /* 70..79, 81..89: progress text */
#define COMPILE_STATUS_OUTPUT_FILE 80    /* the object file (OutputMode) written */
#define COMPILE_STATUS_SYM 90            /* 90..99: SYM TRE STA LST O $$$ PJT MAP COD COF */
#define COMPILE_STATUS_ROM 101
#define COMPILE_STATUS_RAM 102
#define COMPILE_STATUS_LINES_BASE 150 /* 151..255: Code - 150 more lines compiled */

/* Bits of the option word (argument 11). */
#define COMPILE_KEEP_TRE 0x0001
#define COMPILE_KEEP_STA 0x0002
#define COMPILE_SEPARATE_UNIT 0x0004 /* one unit of a separately linked project, or the link */
#define COMPILE_KEEP_SCRATCH 0x0008
#define COMPILE_FOR_DEBUG 0x0040
#define COMPILE_ERRORS_TO_STDERR 0x0080

/* The value of ErrorEndColumn before the call: the IDE is installed, or not. */
#define COMPILE_IDE_PRESENT 0x2144
#define COMPILE_IDE_ABSENT 0x2143

/* Called by the engine on the caller's thread while COMPILE runs. */
typedef void (*TCompileStatusCallback)(uint8_t value, const char* text, int32_t code);

/* Results of COMPILE: no error, and every output file written whole; errors
 * found, told by the rows of the error file (the first one's text in
 * ErrorMessage); the compile could not be completed (a file that could not
 * be written whole), ErrorMessage says why. Any other value fails as the
 * last does. The callers take a compile for a success only with the first. */
#define COMPILE_RESULT_OK 0
#define COMPILE_RESULT_ERRORS 1
#define COMPILE_RESULT_FAILED 2

/* One compile. */
QEL_ENGINE_EXPORT uint16_t COMPILE(const char* sourcePath,    /* 1, 256 */
                                   const char* baseDir,       /* 2, 256 */
                                   const char* includeDirs,   /* 3, 256, ";" separated */
                                   const char* reserved,      /* 4, 256, always empty */
                                   const char* globalDefines, /* 5, 1024, name=value TAB ... */
                                   uint32_t debugFormat,      /* 6 */
                                   uint32_t objectFormat,     /* 7 */
                                   uint32_t listFormat,       /* 8 */
                                   uint32_t errorFormat,      /* 9, 0x4000 0x8000 flags */
                                   uint32_t yLevel,           /* 10 */
                                   uint32_t optionBits,       /* 11 */
                                   const char* outputMode,    /* 12, 256: "hex", "E", "L..." */
                                   const char* errorFileName, /* 13, 256, ">>" appends */
                                   char* errorMessage,        /* 14, 256, out */
                                   char* errorFile,           /* 15, 256, out, empty: no error */
                                   uint16_t* errorLine,       /* 16, out */
                                   uint16_t* errorColumn,     /* 17, out */
                                   uint16_t* errorEndColumn,  /* 18, in/out */
                                   uint16_t* processor,       /* 19, out */
                                   TCompileStatusCallback statusCallback, /* 20 */
                                   uint16_t* lastMessage);                /* 21, in/out */

/* The caller passes the engine's own path with its second character
 * replaced by 'a' in a buffer of ENGINE_VERSION_SIZE bytes; the engine writes
 * its version text, zero-terminated, into the same buffer. The result is not
 * used. */
QEL_ENGINE_EXPORT int32_t GET_VERSION32(char* buffer);

typedef uint16_t (*TCompileEntry)(const char*, const char*, const char*, const char*, const char*,
                                  uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                  const char*, const char*, char*, char*, uint16_t*, uint16_t*,
                                  uint16_t*, uint16_t*, TCompileStatusCallback, uint16_t*);
typedef int32_t (*TVersionEntry)(char* buffer);

#ifdef __cplusplus
}
#endif

#endif
