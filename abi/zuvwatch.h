/* The watch library zuvwatch.so: the debug symbols of a compiled program (a
 * COD file or an extended COFF file) and C watch expressions evaluated
 * against the target's memory. The library and the IDE's binding include
 * this header; the binding looks the thirteen names up with dlsym.
 *
 * Every export uses the platform's default calling convention and returns a
 * 16-bit result code. Texts are zero-terminated bytes. Where a length is
 * passed (OutLen), at most OutLen - 1 characters and a terminating zero are
 * written; OutLen must be at least 1. No call may overlap another.
 *
 * Choices where the callers' descriptions of an export differ from the
 * library's own:
 * - ZUVWATCH_LOAD_COFF: a failed load leaves the COFF side empty (the calls
 *   routed to it answer 0) but keeps what an earlier COD load built, so the
 *   unrouted calls still answer from it.
 * - ZUVWATCH_LOAD_COD: 0x8000 when any directory block (not only the first)
 *   cannot be read, or a block is named a second time (a directory chain
 *   that comes back, tables two directories share), with what was read
 *   before kept.
 * - ZUVWATCH_FIND_LINE: in COFF mode the outputs are written only when the
 *   result is 1; the COD side writes its zeros on "not found" (4).
 * - Names written to Name and Dest (ZUVWATCH_FIND_FUNCTION,
 *   ZUVWATCH_GET_FILENAME) are cut at 255 characters: pass 256 bytes. */
#ifndef QEL_ABI_ZUVWATCH_H
#define QEL_ABI_ZUVWATCH_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QEL_ZUVWATCH_EXPORT __attribute__((visibility("default")))

/* Room for a name written by ZUVWATCH_FIND_FUNCTION or ZUVWATCH_GET_FILENAME. */
#define ZUVWATCH_NAME_SIZE 256
/* ZUVWATCH_FIND_FUNCTION writes at most 39 characters of Text. */
#define ZUVWATCH_TEXT_SIZE 40

/* Result codes. */
#define ZUVWATCH_NOTHING_LOADED 0
#define ZUVWATCH_OK 1
#define ZUVWATCH_COD_SIGNATURE 2   /* COD compiler record not the maker's */
#define ZUVWATCH_COD_OLD_VERSION 3 /* version digit below MinVersion */
#define ZUVWATCH_NOT_FOUND 4       /* also: LOAD_COD with MinVersion 0 */
#define ZUVWATCH_TRUNCATED 5
#define ZUVWATCH_NO_EXTENSION 6 /* COFF file without the maker's extension */
#define ZUVWATCH_FORMAT_ERROR 0x8000
#define ZUVWATCH_COFF_LOAD_ERROR 0x9000
/* A file that cannot be read: its I/O error code shifted left by 8. */

/* FormatFlags of the evaluating calls: the low byte is the wrap column. */
#define ZUVWATCH_LINE_BREAKS 0x100
#define ZUVWATCH_WRAP 0x200

/* Flags of ZUVWATCH_GET_SYMBOL_LIST. */
#define ZUVWATCH_LIST_GLOBALS 0x01
#define ZUVWATCH_LIST_LOCALS_HERE 0x02
#define ZUVWATCH_LIST_LOCALS 0x04
#define ZUVWATCH_LIST_DEFINES 0x08

/* The host's memory reader: sets *Data to the byte at Address, valid until
 * the next call, and answers true; false when it cannot be read. The
 * library always asks for Count 1. */
typedef bool (*TWatchReadMemory)(void* Context, uint32_t Address, uint16_t Count, uint8_t** Data);

/* Start of the function called Name: COD 1 (Address untouched when there is
 * none; callers preset it), COFF 1 found or 4. */
QEL_ZUVWATCH_EXPORT uint16_t ZUVWATCH_GET_FUNCTION_ADDR(const char* Name, uint32_t* Address);
/* The debugger I/O pair of the COD file; always 1. */
QEL_ZUVWATCH_EXPORT uint16_t ZUVWATCH_DEBUGGER_IO(uint32_t* First, uint32_t* Second);
/* Kind 1: FileNo, Line to ListLine, Address; 2: ListLine to FileNo, Line,
 * Address; 3: Address to FileNo, Line, ListLine. */
QEL_ZUVWATCH_EXPORT uint16_t ZUVWATCH_FIND_LINE(uint8_t Kind, uint16_t* FileNo, uint16_t* Line,
                                                uint16_t* ListLine, uint32_t* Address,
                                                uint8_t* Exact);
/* Name (ZUVWATCH_NAME_SIZE bytes) and last address of the function holding
 * Address; Text (ZUVWATCH_TEXT_SIZE bytes) its return-value watch. */
QEL_ZUVWATCH_EXPORT uint16_t ZUVWATCH_FIND_FUNCTION(uint32_t Address, uint32_t* EndAddress,
                                                    char* Name, char* Text);
/* One line per frame: Pc, then Stack[Count-1] down to Stack[0]. */
QEL_ZUVWATCH_EXPORT uint16_t ZUVWATCH_INTERPRET_STACK2(uint32_t Pc, uint8_t Count,
                                                       const uint32_t* Stack, char* Out,
                                                       uint16_t OutLen, TWatchReadMemory ReadMemory,
                                                       void* Context);
QEL_ZUVWATCH_EXPORT uint16_t ZUVWATCH_INTERPRET_STACK(uint32_t Pc, uint8_t Count,
                                                      const uint32_t* Stack, char* Out,
                                                      uint16_t OutLen, uint8_t* Ram,
                                                      uint16_t RamSize);
QEL_ZUVWATCH_EXPORT uint16_t ZUVWATCH_ADD_DEFINE(const char* Name, const char* Value, char* Out);
/* Evaluation errors are written into Out as text; the result is still 1. */
QEL_ZUVWATCH_EXPORT uint16_t ZUVWATCH_EVALUATE2(uint16_t FileNo, uint16_t Line, const char* Expr,
                                                char* Out, uint16_t OutLen, uint32_t FormatFlags,
                                                TWatchReadMemory ReadMemory, void* Context);
QEL_ZUVWATCH_EXPORT uint16_t ZUVWATCH_EVALUATE(uint16_t FileNo, uint16_t Line, const char* Expr,
                                               char* Out, uint16_t OutLen, uint32_t FormatFlags,
                                               uint8_t* Ram, uint16_t RamSize);
QEL_ZUVWATCH_EXPORT uint16_t ZUVWATCH_GET_SYMBOL_LIST(uint16_t FileNo, uint16_t Line, uint8_t Flags,
                                                      char* Out, uint16_t OutLen);
/* Source file Index (from 0); 4 and "" past the last. Dest:
 * ZUVWATCH_NAME_SIZE bytes. */
QEL_ZUVWATCH_EXPORT uint16_t ZUVWATCH_GET_FILENAME(uint16_t Index, char* Dest);
QEL_ZUVWATCH_EXPORT uint16_t ZUVWATCH_LOAD_COFF(const char* Path);
QEL_ZUVWATCH_EXPORT uint16_t ZUVWATCH_LOAD_COD(uint16_t MinVersion, const char* Path);

#ifdef __cplusplus
}
#endif

#endif
