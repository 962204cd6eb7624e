// The exports of zuvwatch.so. Each one turns its C arguments into a call of
// cwmain and keeps every exception on this side of the boundary.
#include "abi/zuvwatch.h"

#include <cstring>
#include <new>
#include <string>

#include "watch/cwmain.h"

namespace {

// Turns a null C string into an empty std::string, so cwmain never receives a null pointer; a null
// Path, for example, reaches LoadCod or LoadCoff as an empty path.
std::string Text(const char* s) { return s != nullptr ? std::string(s) : std::string(); }

// Copies a name into a caller's buffer of ZUVWATCH_NAME_SIZE bytes.
void CopyName(const std::string& name, char* dest) {
    // A null destination is skipped. Otherwise the name is cut to ZUVWATCH_NAME_SIZE - 1
    // characters and always zero-terminated, so a longer name keeps only its first
    // ZUVWATCH_NAME_SIZE - 1 characters.
    if (dest == nullptr) return;
    std::size_t n = std::min<std::size_t>(name.size(), ZUVWATCH_NAME_SIZE - 1);
    std::memcpy(dest, name.data(), n);
    dest[n] = 0;
}

// Runs fn and turns any exception into the given onError code, so no C++ exception crosses the
// extern "C" boundary. Each export picks its own code: FORMAT_ERROR, NOTHING_LOADED or
// COFF_LOAD_ERROR.
template <typename Fn>
uint16_t Guarded(uint16_t onError, Fn fn) noexcept {
    try {
        return fn();
    } catch (...) {
        return onError;
    }
}

// A null buffer gets length 0, so cwmain sees no room at all rather than a length for memory that
// does not exist.
cwmain::TText Buffer(char* out, uint16_t length) { return {out, out != nullptr ? length : 0u}; }

}  // namespace

extern "C" {

// The caller's *Address is passed in as the starting value, or 0 when the pointer is missing. The
// result is written back only when the pointer exists.
uint16_t ZUVWATCH_GET_FUNCTION_ADDR(const char* Name, uint32_t* Address) {
    return Guarded(ZUVWATCH_FORMAT_ERROR, [&] {
        uint32_t address = Address != nullptr ? *Address : 0;
        uint16_t result = cwmain::GetFunctionAddr(Text(Name), address);
        if (Address != nullptr) *Address = address;
        return result;
    });
}

// This is the only export outside Guarded. Both outputs start at zero, are written only through
// non-null pointers, and the answer is always ZUVWATCH_OK.
uint16_t ZUVWATCH_DEBUGGER_IO(uint32_t* First, uint32_t* Second) {
    uint32_t first = 0, second = 0;
    cwmain::DebuggerIo(first, second);
    if (First != nullptr) *First = first;
    if (Second != nullptr) *Second = second;
    return ZUVWATCH_OK;
}

// The pointers go through unchanged; cwmain answers 4 when any of them is missing.
uint16_t ZUVWATCH_FIND_LINE(uint8_t Kind, uint16_t* FileNo, uint16_t* Line, uint16_t* ListLine,
                            uint32_t* Address, uint8_t* Exact) {
    return Guarded(ZUVWATCH_FORMAT_ERROR,
                   [&] { return cwmain::FindLine(Kind, FileNo, Line, ListLine, Address, Exact); });
}

// The text buffer is given the fixed length ZUVWATCH_TEXT_SIZE, not a caller length. On
// NOTHING_LOADED, EndAddress and Name are left untouched.
uint16_t ZUVWATCH_FIND_FUNCTION(uint32_t Address, uint32_t* EndAddress, char* Name, char* Text) {
    return Guarded(ZUVWATCH_FORMAT_ERROR, [&] {
        uint32_t end = 0;
        std::string name;
        uint16_t result = cwmain::FindFunction(Address, end, name, {Text, ZUVWATCH_TEXT_SIZE});
        if (result == ZUVWATCH_NOTHING_LOADED) return result;
        if (EndAddress != nullptr) *EndAddress = end;
        CopyName(name, Name);
        return result;
    });
}

// With a null Stack the count becomes 0, so the span never claims elements it cannot reach. Memory
// is read through the caller's callback; no RAM copy is given.
uint16_t ZUVWATCH_INTERPRET_STACK2(uint32_t Pc, uint8_t Count, const uint32_t* Stack, char* Out,
                                   uint16_t OutLen, TWatchReadMemory ReadMemory, void* Context) {
    return Guarded(ZUVWATCH_FORMAT_ERROR, [&] {
        std::span<const uint32_t> stack(Stack, Stack != nullptr ? Count : 0);
        return cwmain::InterpretStack(Pc, stack, Buffer(Out, OutLen),
                                      {nullptr, 0, ReadMemory, Context});
    });
}

// Memory comes from the caller's RAM copy of RamSize bytes; the read callback stays null.
uint16_t ZUVWATCH_INTERPRET_STACK(uint32_t Pc, uint8_t Count, const uint32_t* Stack, char* Out,
                                  uint16_t OutLen, uint8_t* Ram, uint16_t RamSize) {
    return Guarded(ZUVWATCH_FORMAT_ERROR, [&] {
        std::span<const uint32_t> stack(Stack, Stack != nullptr ? Count : 0);
        return cwmain::InterpretStack(Pc, stack, Buffer(Out, OutLen),
                                      {Ram, RamSize, nullptr, nullptr});
    });
}

// Out goes through raw. An exception here answers NOTHING_LOADED, not the FORMAT_ERROR of the
// lookup exports.
uint16_t ZUVWATCH_ADD_DEFINE(const char* Name, const char* Value, char* Out) {
    return Guarded(ZUVWATCH_NOTHING_LOADED,
                   [&] { return cwmain::AddDefine(Text(Name), Text(Value), Out); });
}

// The callback flavour of Evaluate: target memory is read through ReadMemory with Context.
uint16_t ZUVWATCH_EVALUATE2(uint16_t FileNo, uint16_t Line, const char* Expr, char* Out,
                            uint16_t OutLen, uint32_t FormatFlags, TWatchReadMemory ReadMemory,
                            void* Context) {
    return Guarded(ZUVWATCH_NOTHING_LOADED, [&] {
        return cwmain::Evaluate(FileNo, Line, Text(Expr), Buffer(Out, OutLen), FormatFlags,
                                {nullptr, 0, ReadMemory, Context});
    });
}

// The RAM-copy flavour of Evaluate, with a null callback.
uint16_t ZUVWATCH_EVALUATE(uint16_t FileNo, uint16_t Line, const char* Expr, char* Out,
                           uint16_t OutLen, uint32_t FormatFlags, uint8_t* Ram, uint16_t RamSize) {
    return Guarded(ZUVWATCH_NOTHING_LOADED, [&] {
        return cwmain::Evaluate(FileNo, Line, Text(Expr), Buffer(Out, OutLen), FormatFlags,
                                {Ram, RamSize, nullptr, nullptr});
    });
}

uint16_t ZUVWATCH_GET_SYMBOL_LIST(uint16_t FileNo, uint16_t Line, uint8_t Flags, char* Out,
                                  uint16_t OutLen) {
    return Guarded(ZUVWATCH_NOTHING_LOADED,
                   [&] { return cwmain::GetSymbolList(FileNo, Line, Flags, Buffer(Out, OutLen)); });
}

// The name is copied only when something was loaded; otherwise Dest is untouched.
uint16_t ZUVWATCH_GET_FILENAME(uint16_t Index, char* Dest) {
    return Guarded(ZUVWATCH_FORMAT_ERROR, [&] {
        std::string name;
        uint16_t result = cwmain::GetFileName(Index, name);
        if (result != ZUVWATCH_NOTHING_LOADED) CopyName(name, Dest);
        return result;
    });
}

// Any exception while loading answers ZUVWATCH_COFF_LOAD_ERROR.
uint16_t ZUVWATCH_LOAD_COFF(const char* Path) {
    return Guarded(ZUVWATCH_COFF_LOAD_ERROR, [&] { return cwmain::LoadCoff(Text(Path)); });
}

uint16_t ZUVWATCH_LOAD_COD(uint16_t MinVersion, const char* Path) {
    return Guarded(ZUVWATCH_FORMAT_ERROR, [&] { return cwmain::LoadCod(MinVersion, Text(Path)); });
}

}  // extern "C"
