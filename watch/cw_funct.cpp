/*
 * Holds the code-side debug tables: a function table sorted by start address, per-file names and
 * scope maps, and line tables that link source lines, list-file lines and code addresses. Loading
 * fills them through AddFunction, SetFileName, SetScopeMap, AddListLine, NoteCodeAddress and
 * AddSourceLine. FunctionOf stops at the first start above the address, and FindLine reads the
 * sorted line list and the sparse start maps, so SortFunctions and BuildLineTables must run before
 * any lookup. Call-stack text goes to cw_str, with parameters evaluated through cw_expr in each
 * function's scope.
 */
#include "watch/cw_funct.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>
#include <vector>

#include "common/byteorder.h"
#include "watch/cw_expr.h"
#include "watch/cw_ids.h"
#include "watch/cw_str.h"

namespace cw_funct {
namespace {

// One scope-map record. ScopeOf gives pair i every line up to and including the line of pair i +
// 1, so the first pair also covers the lines before its own.
struct TScopePair {
    std::uint16_t Function = 0;
    std::uint16_t Line = 0;
};

struct TSourceLine {
    std::uint8_t File = 0;
    std::uint16_t Line = 0;
    std::uint32_t Address = 0;
};

std::vector<TFunction> functions;  // entry n at index n - 1
std::array<std::string, kMaxFiles> fileNames;
std::array<std::vector<TScopePair>, kMaxFiles> scopeMap;
// Follows the most recent SetFileName call, and ScopeOf and FindLine refuse file numbers above it.
int highestFile = 0;

std::vector<std::uint32_t> listLines(1, kNoCode);  // index = list line; 0 unused
std::size_t listPos = 0;
std::vector<TSourceLine> sourceLines;
std::map<int, std::size_t> fileIndex;  // file number to its first sorted entry

// The address map is kept sparse: only the addresses where a line begins.
// Every address after such a start belongs to that line until the next one,
// up to the highest code address met.
bool anyAddress = false;
std::uint32_t highestAddress = 0;
std::vector<std::pair<std::uint32_t, std::uint32_t>> sourceStarts;  // address, entry + 1
std::vector<std::pair<std::uint32_t, std::uint32_t>> listStarts;    // address, list line

const TFunction kNoFunction{};

bool InMap(std::uint32_t address) { return anyAddress && address <= highestAddress; }

// Finds the last start at or below the address: upper_bound yields the first start above it, and
// the one before it holds the value. With starts (0x10, 3) and (0x20, 5), address 0x18 gives 3,
// 0x20 gives 5, and 0x08 gives 0 because no line starts before it.
std::uint32_t MapValue(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& starts,
                       std::uint32_t address) {
    if (!InMap(address)) return 0;
    auto it = std::upper_bound(starts.begin(), starts.end(), address,
                               [](std::uint32_t a, const auto& p) { return a < p.first; });
    return it == starts.begin() ? 0 : std::prev(it)->second;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> Starts(
    std::map<std::uint32_t, std::uint32_t>&& m) {
    return {m.begin(), m.end()};
}

bool HoldsAddress(const TFunction& f, std::uint32_t a) { return f.Start <= a && a <= f.End; }

// Names the built-in codes 8 to 14 in order, so code 10 gives "int16" and 14 gives "float"; any
// other code falls back to "int8".
std::string ReturnType(int ident) {
    static constexpr const char* kNames[] = {"int8",  "signed int8",  "int16", "signed int16",
                                             "int32", "signed int32", "float"};
    std::uint16_t code = cw_ids::BaseTypeCode(ident);
    return code >= 8 && code <= 14 ? kNames[code - 8] : "int8";
}

int EntryOfIdent(int ident) {
    for (std::size_t i = 0; i < functions.size(); ++i)
        if (functions[i].Ident == ident) return static_cast<int>(i) + 1;
    return 0;
}

// Writes name(arg,...) for one frame. The parameters are the identifiers that directly follow the
// function's own identifier, and each is evaluated with the function as the current scope. An
// inlined or jumped-to function has no frame of its own, so its parent's frame follows on the next
// line, and depth caps that chain at kMaxFunctions links.
void WriteFunctionFrame(int entry, int depth) {
    const TFunction& f = Function(entry);
    cw_str::Append(cw_ids::IdentName(f.Ident));
    cw_str::Append("(");
    for (int id = f.Ident + 1; cw_ids::IsParameter(id); ++id) {
        if (id != f.Ident + 1) cw_str::Append(",");
        int saved = cw_ids::CurrentScope();
        cw_ids::SetCurrentScope(f.Ident);
        cw_expr::EvaluateWatch(cw_ids::IdentName(id));
        cw_ids::SetCurrentScope(saved);
    }
    cw_str::Append(")");
    // An interrupt ends the chain: no parent frame follows, even when an inlined or jumped-to bit
    // is also set.
    if ((f.ParentWord & pwInterrupt) != 0) {
        cw_str::Append(" Interrupt");
        cw_str::NewLine();
    } else if ((f.ParentWord & (pwInlined | pwJumpedTo)) != 0) {
        cw_str::NewLine();
        // A damaged table may make a function its own ancestor.
        int parent = EntryOfIdent(f.ParentWord & pwParentMask);
        if (parent != 0 && depth < kMaxFunctions) WriteFunctionFrame(parent, depth + 1);
    } else {
        cw_str::NewLine();
    }
}

}  // namespace

void ResetFunctions() { functions.clear(); }

void ResetLines() {
    for (auto& n : fileNames) n.clear();
    for (auto& s : scopeMap) s.clear();
    highestFile = 0;
    listLines.assign(1, kNoCode);
    listPos = 0;
    sourceLines.clear();
    fileIndex.clear();
    anyAddress = false;
    highestAddress = 0;
    sourceStarts.clear();
    listStarts.clear();
}

bool AddFunction(const TFunction& f) {
    if (functions.size() >= static_cast<std::size_t>(kMaxFunctions)) return false;
    functions.push_back(f);
    return true;
}

int FunctionCount() { return static_cast<int>(functions.size()); }

const TFunction& Function(int n) {
    if (n < 1 || n > FunctionCount()) return kNoFunction;
    return functions[static_cast<std::size_t>(n - 1)];
}

void SortFunctions() {
    // An inlined function whose end lies before its start is moved to 0xFFFF-0xFFFF, so it sorts
    // after every start below 0xFFFF and holds only that one address.
    for (TFunction& f : functions)
        if ((f.ParentWord & pwInlined) != 0 && f.End < f.Start) f.Start = f.End = 0xFFFF;
    // A Shell sort, as the lookups rely on the order it leaves equal starts in.
    std::size_t n = functions.size();
    for (std::size_t gap = n / 2; gap > 0; gap /= 2) {
        for (std::size_t i = gap; i < n; ++i) {
            for (std::size_t j = i; j >= gap && functions[j].Start < functions[j - gap].Start;
                 j -= gap)
                std::swap(functions[j], functions[j - gap]);
        }
    }
}

void SetFileName(int file, std::string_view name) {
    if (file < 0 || file >= kMaxFiles) return;
    fileNames[static_cast<std::size_t>(file)] = std::string(name.substr(0, 255));
    // Because this takes the number of the last call, it is the largest number only when names
    // arrive in ascending order.
    highestFile = file;
}

void SetScopeMap(int file, std::span<const std::uint8_t> data) {
    if (file < 0 || file >= kMaxFiles) return;
    auto& pairs = scopeMap[static_cast<std::size_t>(file)];
    pairs.clear();
    // Each 4-byte group is one pair, function then line, read with byteorder::GetU16; a trailing
    // group shorter than 4 bytes is dropped.
    for (std::size_t off = 0; off + 4 <= data.size(); off += 4)
        pairs.push_back({byteorder::GetU16(data, off), byteorder::GetU16(data, off + 2)});
}

int HighestFile() { return highestFile; }

std::string FileName(int file) {
    if (file < 0 || file >= kMaxFiles) return "";
    return fileNames[static_cast<std::size_t>(file)];
}

void StartListLines() { listPos = 0; }

void AddListLine(std::uint32_t address) {
    ++listPos;
    if (listLines.size() <= listPos) {
        listLines.resize(listPos + 1, kNoCode);
        listLines[listPos] = address;
    } else if (address != kNoCode) {
        listLines[listPos] = address;
    }
}

void NoteCodeAddress(std::uint32_t address) {
    if (!anyAddress || address > highestAddress) highestAddress = address;
    anyAddress = true;
}

void AddSourceLine(std::uint8_t file, std::uint16_t line, std::uint32_t address) {
    sourceLines.push_back({file, line, address});
}

// Sorts the source entries by file and then line, keeping arrival order among equal pairs. It then
// records each file's first sorted index and collapses both address maps to their start points;
// entry numbers in sourceStarts refer to the sorted positions.
void BuildLineTables() {
    std::stable_sort(sourceLines.begin(), sourceLines.end(),
                     [](const TSourceLine& a, const TSourceLine& b) {
                         return a.File != b.File ? a.File < b.File : a.Line < b.Line;
                     });
    fileIndex.clear();
    for (std::size_t i = 0; i < sourceLines.size(); ++i)
        if (i == 0 || sourceLines[i].File != sourceLines[i - 1].File)
            fileIndex[sourceLines[i].File] = i;
    // A later entry at the same address wins, as it would in a dense map.
    std::map<std::uint32_t, std::uint32_t> src, lst;
    for (std::size_t j = 0; j < sourceLines.size(); ++j)
        src[sourceLines[j].Address] = static_cast<std::uint32_t>(j + 1);
    for (std::size_t k = 1; k < listLines.size(); ++k)
        if (listLines[k] != kNoCode) lst[listLines[k]] = static_cast<std::uint32_t>(k);
    sourceStarts = Starts(std::move(src));
    listStarts = Starts(std::move(lst));
}

int ListLineCount() { return static_cast<int>(listLines.size()) - 1; }

int ScopeOf(int fileNo, int line) {
    if (fileNo < 0 || fileNo > highestFile || fileNo >= kMaxFiles) return 0;
    const auto& pairs = scopeMap[static_cast<std::size_t>(fileNo)];
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        std::uint16_t next = i + 1 < pairs.size() ? pairs[i + 1].Line : 0;
        if (next == 0 || next >= line) return pairs[i].Function;
    }
    return 0;
}

// Among the functions whose range holds the address, the last inlined one in sorted order wins;
// otherwise the first holder wins. The loop ends at the first start above the address, so it
// relies on SortFunctions.
int FunctionOf(std::uint32_t address) {
    int first = 0, lastInlined = 0;
    for (std::size_t i = 0; i < functions.size() && functions[i].Start <= address; ++i) {
        if (!HoldsAddress(functions[i], address)) continue;
        if (first == 0) first = static_cast<int>(i) + 1;
        if ((functions[i].ParentWord & pwInlined) != 0) lastInlined = static_cast<int>(i) + 1;
    }
    return lastInlined != 0 ? lastInlined : first;
}

std::uint16_t FindLine(std::uint8_t kind, TLineQuery& q) {
    switch (kind) {
        case 1: {
            auto it = fileIndex.find(q.FileNo);
            if (q.FileNo <= highestFile && it != fileIndex.end()) {
                std::size_t end =
                    std::next(it) == fileIndex.end() ? sourceLines.size() : std::next(it)->second;
                if (sourceLines[end - 1].Line >= q.Line) {
                    for (std::size_t i = it->second; i < end; ++i) {
                        if (sourceLines[i].Line < q.Line) continue;
                        q.Exact = sourceLines[i].Line == q.Line ? 1 : 0;
                        q.Address = sourceLines[i].Address;
                        q.ListLine = static_cast<std::uint16_t>(MapValue(listStarts, q.Address));
                        return 1;
                    }
                }
            }
            q.ListLine = 0;
            q.Address = 0;
            q.Exact = 0;
            return 4;
        }
        case 2: {
            int count = ListLineCount();
            if (q.ListLine < 1 || q.ListLine >= count) {
                q.FileNo = q.Line = 0;
                q.Address = 0;
                q.Exact = 0;
                return 4;
            }
            q.Exact = 1;
            std::size_t k = q.ListLine;
            // A list line that holds no code takes the address of the next list line that has one,
            // marked inexact.
            if (listLines[k] != kNoCode) {
                q.Address = listLines[k];
            } else {
                while (k < listLines.size() && listLines[k] == kNoCode) ++k;
                // With no code after the line the caller's address stands.
                if (k < listLines.size()) {
                    q.Address = listLines[k];
                    q.Exact = 0;
                }
            }
            std::uint32_t entry = MapValue(sourceStarts, q.Address);
            if (entry != 0) {
                q.FileNo = sourceLines[entry - 1].File;
                q.Line = sourceLines[entry - 1].Line;
            } else {
                q.FileNo = 0;
                q.Line = 1;
            }
            return 1;
        }
        case 3: {
            if (!InMap(q.Address)) {
                q.FileNo = q.Line = q.ListLine = 0;
                q.Exact = 0;
                return 4;
            }
            q.ListLine = static_cast<std::uint16_t>(MapValue(listStarts, q.Address));
            std::uint32_t entry = MapValue(sourceStarts, q.Address);
            if (entry != 0) {
                q.FileNo = sourceLines[entry - 1].File;
                q.Line = sourceLines[entry - 1].Line;
                q.Exact = 1;
            } else {
                q.FileNo = 0;
                q.Line = 1;
                q.Exact = 0;
            }
            return 1;
        }
        default:
            return 0;
    }
}

// Code outside every function is reported as "@cinit" with end 0 and writes no return-value text.
// Otherwise the cast text is appended, for example "*((int16 *)_return_)" for a function whose
// base type code is 10.
void FindFunction(std::uint32_t address, std::uint32_t& endAddress, std::string& name) {
    int n = FunctionOf(address);
    if (n == 0) {
        name = "@cinit";
        endAddress = 0;
        return;
    }
    const TFunction& f = Function(n);
    name = cw_ids::IdentName(f.Ident);
    endAddress = f.End;
    cw_str::Append("*((" + ReturnType(f.Ident) + " *)_return_)");
}

bool FunctionAddress(std::string_view name, std::uint32_t& address) {
    for (const TFunction& f : functions) {
        if (cw_ids::IdentName(f.Ident) == name) {
            address = f.Start;
            return true;
        }
    }
    return false;
}

void WriteFrame(std::uint32_t address) {
    int n = FunctionOf(address);
    if (n == 0) {
        cw_str::Append("Code outside all functions");
        cw_str::NewLine();
        return;
    }
    WriteFunctionFrame(n, 0);
}

}  // namespace cw_funct
