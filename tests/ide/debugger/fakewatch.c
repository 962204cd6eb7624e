/* A watch library for the binding's tests: the 13 names the debugger binds,
 * ZUVWATCH_DEBUGGER_IO left out when OMIT_DEBUGGER_IO is defined. */
#include "abi/zuvwatch.h"

/* Returns 1 only when MinVersion is 2 and 4 for any other value, so a caller picks the outcome
   through the version it asks for. Path is never read. */
uint16_t ZUVWATCH_LOAD_COD(uint16_t MinVersion, const char* Path) {
    (void)Path;
    return MinVersion == 2 ? 1 : 4;
}
/* Returns 1 for every path without looking at the file system. */
uint16_t ZUVWATCH_LOAD_COFF(const char* Path) {
    (void)Path;
    return 1;
}
/* Writes a zero into Dest[0], so Dest needs room for at least one byte. Every Index yields an
   empty name and the return value 4. */
uint16_t ZUVWATCH_GET_FILENAME(uint16_t Index, char* Dest) {
    (void)Index;
    Dest[0] = 0;
    return 4;
}
/* Casting each parameter to void keeps the compiler from warning about parameters that go unread.
   Out is left untouched and 0 comes back. */
uint16_t ZUVWATCH_GET_SYMBOL_LIST(uint16_t FileNo, uint16_t Line, uint8_t Flags, char* Out,
                                  uint16_t OutLen) {
    (void)FileNo, (void)Line, (void)Flags, (void)Out, (void)OutLen;
    return 0;
}
uint16_t ZUVWATCH_EVALUATE(uint16_t FileNo, uint16_t Line, const char* Expr, char* Out,
                           uint16_t OutLen, uint32_t FormatFlags, uint8_t* Ram, uint16_t RamSize) {
    (void)FileNo, (void)Line, (void)Expr, (void)Out, (void)OutLen, (void)FormatFlags, (void)Ram,
        (void)RamSize;
    return 0;
}
uint16_t ZUVWATCH_EVALUATE2(uint16_t FileNo, uint16_t Line, const char* Expr, char* Out,
                            uint16_t OutLen, uint32_t FormatFlags, TWatchReadMemory ReadMemory,
                            void* Context) {
    (void)FileNo, (void)Line, (void)Expr, (void)Out, (void)OutLen, (void)FormatFlags,
        (void)ReadMemory, (void)Context;
    return 0;
}
uint16_t ZUVWATCH_ADD_DEFINE(const char* Name, const char* Value, char* Out) {
    (void)Name, (void)Value, (void)Out;
    return 0;
}
uint16_t ZUVWATCH_INTERPRET_STACK(uint32_t Pc, uint8_t Count, const uint32_t* Stack, char* Out,
                                  uint16_t OutLen, uint8_t* Ram, uint16_t RamSize) {
    (void)Pc, (void)Count, (void)Stack, (void)Out, (void)OutLen, (void)Ram, (void)RamSize;
    return 0;
}
uint16_t ZUVWATCH_INTERPRET_STACK2(uint32_t Pc, uint8_t Count, const uint32_t* Stack, char* Out,
                                   uint16_t OutLen, TWatchReadMemory ReadMemory, void* Context) {
    (void)Pc, (void)Count, (void)Stack, (void)Out, (void)OutLen, (void)ReadMemory, (void)Context;
    return 0;
}
uint16_t ZUVWATCH_FIND_FUNCTION(uint32_t Address, uint32_t* EndAddress, char* Name, char* Text) {
    (void)Address, (void)EndAddress, (void)Name, (void)Text;
    return 0;
}
#ifndef OMIT_DEBUGGER_IO
/* Built only when OMIT_DEBUGGER_IO is undefined, so a library can be linked without this name.
   Both pointers must be valid, since each output is set to 0 before 1 is returned. */
uint16_t ZUVWATCH_DEBUGGER_IO(uint32_t* First, uint32_t* Second) {
    *First = *Second = 0;
    return 1;
}
#endif
/* None of the out-parameters is written, so FileNo, Line, ListLine, Address and Exact keep
   whatever the caller stored in them. */
uint16_t ZUVWATCH_FIND_LINE(uint8_t Kind, uint16_t* FileNo, uint16_t* Line, uint16_t* ListLine,
                            uint32_t* Address, uint8_t* Exact) {
    (void)Kind, (void)FileNo, (void)Line, (void)ListLine, (void)Address, (void)Exact;
    return 0;
}
uint16_t ZUVWATCH_GET_FUNCTION_ADDR(const char* Name, uint32_t* Address) {
    (void)Name, (void)Address;
    return 0;
}
