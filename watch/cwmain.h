// What the watch library has loaded and the thirteen operations of its export
// table: the COD reader, the routing of each call to the COD side or the COFF
// side, the evaluating calls and the symbol lists. The exports in zuvwatch.cpp
// only turn their C arguments into these calls.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>

#include "watch/cw_format.h"

namespace cwmain {

// Where an evaluating call reads target memory.
struct TMemory {
    std::uint8_t* Ram = nullptr;
    std::uint16_t RamSize = 0;
    cw_format::TWatchReadMemory Read = nullptr;
    void* Context = nullptr;
};

// The text buffer of a call: at most Length - 1 characters and a zero.
struct TText {
    char* Buffer = nullptr;
    std::size_t Length = 0;
};

bool CoffMode();
bool CodLoaded();
bool AnythingLoaded();

// A file that cannot be read gives its error code shifted left by 8; the
// codes are those of the original platform's file functions where they have
// one (2 not found, 3 no such folder, 5 access denied).
std::uint16_t IoErrorCode(const std::error_code& error);

std::uint16_t LoadCod(std::uint16_t minVersion, const std::filesystem::path& path);
std::uint16_t LoadCoff(const std::filesystem::path& path);

std::uint16_t GetFunctionAddr(const std::string& name, std::uint32_t& address);
void DebuggerIo(std::uint32_t& first, std::uint32_t& second);
// Any output pointer may be missing; the call then answers 4.
std::uint16_t FindLine(std::uint8_t kind, std::uint16_t* fileNo, std::uint16_t* line,
                       std::uint16_t* listLine, std::uint32_t* address, std::uint8_t* exact);
std::uint16_t FindFunction(std::uint32_t address, std::uint32_t& endAddress, std::string& name,
                           TText text);
std::uint16_t InterpretStack(std::uint32_t pc, std::span<const std::uint32_t> stack, TText out,
                             const TMemory& memory);
std::uint16_t AddDefine(const std::string& name, const std::string& value, char* out);
std::uint16_t Evaluate(std::uint16_t fileNo, std::uint16_t line, const std::string& expr, TText out,
                       std::uint32_t formatFlags, const TMemory& memory);
std::uint16_t GetSymbolList(std::uint16_t fileNo, std::uint16_t line, std::uint8_t flags,
                            TText out);
std::uint16_t GetFileName(std::uint16_t index, std::string& name);

}  // namespace cwmain
