// The COD side's function table, scope map, source file names and line
// tables, and the lookups the debugger asks of them: address to line and
// back, the function of an address, function starts, the scope of a source
// position and the call-stack text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace cw_funct {

// The file-number slots of the name table and the scope map.
inline constexpr int kMaxFiles = 100;
inline constexpr int kMaxFunctions = 1000;
// A list-file line that holds no code.
inline constexpr std::uint32_t kNoCode = 0xFFFFFFFF;

// ParentWord bits
inline constexpr std::uint16_t pwParentMask = 0x0FFF, pwInterrupt = 0x2000, pwJumpedTo = 0x4000,
                               pwInlined = 0x8000;

struct TFunction {
    std::uint16_t Ident = 0;
    std::uint16_t ParentWord = 0;
    std::uint32_t Start = 0;
    std::uint32_t End = 0;
};

// Empties the function table.
void ResetFunctions();
// Empties file names, scope map and line tables.
void ResetLines();

// False when the table is full and the entry was dropped.
bool AddFunction(const TFunction& f);
int FunctionCount();
// Entry 1..count.
const TFunction& Function(int n);
void SortFunctions();

// File-name and scope-map records; numbers outside 0-99 are ignored.
void SetFileName(int file, std::string_view name);
void SetScopeMap(int file, std::span<const std::uint8_t> pairs);
int HighestFile();
// "" for a number without a name.
std::string FileName(int file);

// List lines are numbered from 1. A directory after the first numbers its
// lines from 1 again; its lines land on the same numbers, and a line that
// holds no code never hides an address an earlier directory gave that line.
void StartListLines();
void AddListLine(std::uint32_t address);
// The address map reaches every code address met.
void NoteCodeAddress(std::uint32_t address);
void AddSourceLine(std::uint8_t file, std::uint16_t line, std::uint32_t address);
void BuildLineTables();
int ListLineCount();

// The function scope of a source position (an identifier number, 0 none).
int ScopeOf(int fileNo, int line);
// Table entry (1..count) of the innermost function that holds the address.
int FunctionOf(std::uint32_t address);

struct TLineQuery {
    std::uint16_t FileNo = 0;
    std::uint16_t Line = 0;
    std::uint16_t ListLine = 0;
    std::uint32_t Address = 0;
    std::uint8_t Exact = 0;
};
// 1 found, 4 not found (outputs set as the kind says), 0 another kind.
std::uint16_t FindLine(std::uint8_t kind, TLineQuery& q);

// Name into name (the caller's text), end address and the return-value text
// into the open output buffer.
void FindFunction(std::uint32_t address, std::uint32_t& endAddress, std::string& name);
// True when a function of that name exists; address is then its start.
bool FunctionAddress(std::string_view name, std::uint32_t& address);
// One frame of the call stack into the open output buffer.
void WriteFrame(std::uint32_t address);

}  // namespace cw_funct
