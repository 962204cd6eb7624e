// The COFF side of the watch library: what a COFF load builds beside the
// shared tables (source files, functions, sorted source lines, procedures and
// the two address maps), the answers routed here in COFF mode, and the dump
// written after each load.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "watch/cw_funct.h"

namespace coff_cwmain {

// Reads the file and rebuilds the shared tables from it. Throws
// coff::TCoffError for a damaged file, platform::EFileTooLarge for one far
// larger than a COFF file can be, platform::ENotAFile for a folder or a
// named pipe and std::filesystem::filesystem_error when
// it cannot be read; the shared tables are then untouched and the COFF state
// is gone.
void Load(const std::filesystem::path& path);
void Free();
bool Loaded();
bool HasExtension();

// The lookups throw coff::TCoffError where the file's tables do not hold
// what they refer to.
int ScopeOf(int fileNo, int line);
// 1 and the name, or 4.
std::uint16_t GetFileName(int index, std::string& name);
// Name and end of the function of an address; "" and 0 for none.
void FindFunction(std::uint32_t address, std::uint32_t& endAddress, std::string& name);
// 1 found, 4 not found.
std::uint16_t GetFunctionAddr(std::string_view name, std::uint32_t& address);
// The frames of pc and the stack (top entry first) into the open buffer.
void InterpretStack(std::uint32_t pc, std::span<const std::uint32_t> stack);
// 1 found (outputs written), 4 not found (outputs untouched).
std::uint16_t FindLine(std::uint8_t kind, cw_funct::TLineQuery& q);

// The text dump of what the last load read.
void Dump(std::ostream& out);

}  // namespace coff_cwmain
