#include "watch/coff_cwmain.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

#include "common/byteorder.h"
#include "common/coff_dump.h"
#include "platform/fileowner.h"
#include "platform/userdirs.h"
#include "watch/addrmap.h"
#include "watch/cw_expr.h"
#include "watch/cw_ids.h"
#include "watch/cw_read.h"
#include "watch/cw_str.h"

namespace coff_cwmain {
namespace {

using pc_coff_def::TLineNumber;
using pc_coff_def::TListLine;

constexpr std::uint8_t C_DEFINE = 201;
constexpr std::size_t kIdentNameSize = 42;
// Frames of parents: a damaged file may make a function its own parent.
constexpr int kMaxParentDepth = 1000;

struct TSourceFile {
    std::string Name;
    std::uint32_t FileSymbol = 0;  // index of its .file symbol
};

struct TSourceLine {
    TLineNumber Entry;
    std::uint32_t Section = 0;
    std::uint32_t Index = 0;  // in its section's line numbers
};

struct TZuvProc {
    int Id = 0;
    std::string Name;
};

struct TFunctionFacts {
    bool Valid = false;
    std::string Name;
    std::uint32_t Start = 0;
    std::uint32_t End = 0;
};

struct TState {
    std::unique_ptr<coff::TCoff> Coff;
    std::vector<TSourceFile> Files;
    std::vector<std::uint32_t> Functions;  // symbol indexes
    std::vector<TFunctionFacts> FunctionFacts;
    std::vector<TSourceLine> SourceLines;  // by (l_srcndx, l_lnno)
    std::vector<TZuvProc> Procs;
    std::vector<TListLine> ListLines;       // by l_lstlnno
    std::vector<std::uint32_t> EndSymbols;  // ".ef" symbols followed by an Eobf entry
    addrmap::TAddrMap SourceMap;
    addrmap::TAddrMap ListMap;
};

std::unique_ptr<TState> state;

bool IsMain(const coff::TSymbol& s) { return s.Kind == pc_coff_def::akSymbol; }

// The name as it stands in the entry itself, never a string-table reference.
bool InlineNameIs(const coff::TSymbol& s, std::string_view name) {
    const auto& e = s.Entry;
    if (e[0] == 0 && e[1] == 0 && e[2] == 0 && e[3] == 0) return false;
    std::size_t n = 0;
    while (n < 8 && e[n] != 0) ++n;
    return std::string_view(reinterpret_cast<const char*>(e.data()), n) == name;
}

TFunctionFacts FactsOf(const TState& st, std::uint32_t i) {
    const coff::TCoff& c = *st.Coff;
    TFunctionFacts f;
    if (static_cast<std::size_t>(i) + 1 >= c.SymbolCount()) return f;
    if (c.Symbol(i + 1).Kind != pc_coff_def::akFcn) return f;
    auto end = std::upper_bound(st.EndSymbols.begin(), st.EndSymbols.end(), i);
    if (end == st.EndSymbols.end()) return f;
    f.Valid = true;
    f.Name = c.SymbolName(c.Symbol(i));
    f.Start = pc_coff_def::DecodeSymbol(c.Symbol(i).Entry).n_value;
    f.End = pc_coff_def::DecodeSymbol(c.Symbol(*end).Entry).n_value;
    return f;
}

const TZuvProc* ProcNamed(const TState& st, const std::string& name) {
    for (const TZuvProc& p : st.Procs)
        if (cw_str::Compare(p.Name, name) == 0) return &p;
    return nullptr;
}

int CompareLine(const TLineNumber& e, std::uint32_t srcndx, std::uint32_t lnno) {
    if (e.l_srcndx != srcndx) return e.l_srcndx < srcndx ? -1 : 1;
    if (e.l_lnno != lnno) return e.l_lnno < lnno ? -1 : 1;
    return 0;
}

addrmap::TSearchResult FindSourceLine(const TState& st, std::uint32_t srcndx, std::uint32_t lnno) {
    return addrmap::BinarySearch(static_cast<long>(st.SourceLines.size()), [&](long i) {
        return CompareLine(st.SourceLines[static_cast<std::size_t>(i)].Entry, srcndx, lnno);
    });
}

// The line number entry a source-map value names.
const TLineNumber& MappedLine(const TState& st, std::int32_t value) {
    auto v = static_cast<std::uint32_t>(value);
    const coff::tSectionInfo& s = st.Coff->Section(static_cast<long>(v >> 24));
    std::uint32_t j = v & 0xFFFFFF;
    if (j >= s.LineNumbers.size())
        st.Coff->Fail(" line number entry #" + std::to_string(j) + " is out of range");
    return s.LineNumbers[j];
}

int FileOfSymbol(const TState& st, std::uint32_t srcndx) {
    for (std::size_t i = 0; i < st.Files.size(); ++i)
        if (st.Files[i].FileSymbol == srcndx) return static_cast<int>(i);
    return -1;
}

// The list line of an address, or of the next address above it that has one.
bool ListLineAt(const TState& st, std::uint32_t address, std::uint16_t& listLine, bool& exact) {
    addrmap::TSearchResult r = st.ListMap.Find(address);
    long index = r.Found ? r.Index : r.Index + 1;
    if (index >= st.ListMap.Count()) return false;
    auto k = static_cast<std::size_t>(st.ListMap.Get(index).Value);
    if (k >= st.ListLines.size()) return false;
    listLine = static_cast<std::uint16_t>(st.ListLines[k].l_lstlnno);
    exact = r.Found;
    return true;
}

// File and line of an address from the source map (the entry at or below it).
bool SourceAt(const TState& st, std::uint32_t address, std::uint16_t& fileNo, std::uint16_t& line,
              bool& exact) {
    addrmap::TSearchResult r = st.SourceMap.Find(address);
    if (r.Index < 0) return false;
    const TLineNumber& e = MappedLine(st, st.SourceMap.Get(r.Index).Value);
    int file = FileOfSymbol(st, e.l_srcndx);
    if (file < 0) return false;
    fileNo = static_cast<std::uint16_t>(file);
    line = e.l_lnno;
    exact = r.Found;
    return true;
}

void ReadIdentifiers(TState& st, const std::filesystem::path& path, std::uint64_t position) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    in.seekg(static_cast<std::streamoff>(position));
    std::array<std::uint8_t, 4> countBytes{};
    if (!in.read(reinterpret_cast<char*>(countBytes.data()), 4)) return;
    std::uint32_t count = byteorder::GetU32(countBytes, 0);
    std::array<std::uint8_t, kIdentNameSize + cw_ids::kRecordSize> entry{};
    for (std::uint32_t n = 0; n < count; ++n) {
        if (!in.read(reinterpret_cast<char*>(entry.data()), entry.size())) return;
        std::size_t length = std::min<std::size_t>(entry[0], kIdentNameSize - 1);
        std::string name(reinterpret_cast<const char*>(entry.data() + 1), length);
        cw_ids::NameNextIdentifier(name);
        std::span<const std::uint8_t, cw_ids::kRecordSize> record(entry.data() + kIdentNameSize,
                                                                  cw_ids::kRecordSize);
        if (!cw_ids::AppendRecord(record)) continue;
        if (record[14] == cw_ids::kindProc) st.Procs.push_back({cw_ids::LastIdent(), name});
    }
}

std::uint8_t TypeCodeOfWidth(std::int32_t width) {
    switch (width) {
        case 1:
            return 11;
        case 16:
            return 10;
        case 32:
            return 15;
        default:
            return 9;
    }
}

void Build(TState& st, const std::filesystem::path& path, std::uint64_t position) {
    const coff::TCoff& c = *st.Coff;
    cw_ids::Reset();
    cw_read::Reset();
    if (const coff::TCoffExt* x = c.Ext()) {
        std::array<std::uint8_t, 5> info{
            static_cast<std::uint8_t>(x->CaseSensitive ? 1 : 0),
            static_cast<std::uint8_t>(x->PointerSize & 0xFF), TypeCodeOfWidth(x->ShortWidth),
            TypeCodeOfWidth(x->IntWidth), TypeCodeOfWidth(x->LongWidth)};
        cw_read::SetTypeInfo(info);
    } else {
        std::array<std::uint8_t, 5> info{1, 8, 9, 9, 10};
        cw_read::SetTypeInfo(info);
    }
    ReadIdentifiers(st, path, position);

    // Every table here is built in time that grows with the file, whatever
    // its counts and order: a set of the names listed, maps sorted once.
    std::unordered_set<std::string> listed;
    for (std::size_t i = 0; i < c.SymbolCount(); ++i) {
        const coff::TSymbol& s = c.Symbol(static_cast<long>(i));
        if (s.Kind == pc_coff_def::akFile && i > 0) {
            std::string name = c.StringAt(byteorder::GetU32(s.Entry, 0));
            if (listed.insert(name).second)
                st.Files.push_back({name, static_cast<std::uint32_t>(i - 1)});
        } else if (s.Kind == pc_coff_def::akFcn && i > 0) {
            st.Functions.push_back(static_cast<std::uint32_t>(i - 1));
        } else if (IsMain(s)) {
            if (InlineNameIs(s, ".ef") && i + 1 < c.SymbolCount() &&
                c.Symbol(static_cast<long>(i + 1)).Kind == pc_coff_def::akEobf)
                st.EndSymbols.push_back(static_cast<std::uint32_t>(i));
            pc_coff_def::TSymbolEntry e = pc_coff_def::DecodeSymbol(s.Entry);
            if (c.HasExtension() && e.n_sclass == C_DEFINE)
                cw_read::AddMacro(c.SymbolName(s) + " " + c.StringAt(e.n_value));
        }
    }
    for (std::uint32_t f : st.Functions) st.FunctionFacts.push_back(FactsOf(st, f));

    std::map<std::pair<std::uint32_t, std::uint32_t>, TSourceLine> lines;
    std::vector<addrmap::TAddrPair> sourcePairs;
    for (std::size_t s = 0; s < c.SectionCount(); ++s) {
        const auto& entries = c.Section(static_cast<long>(s)).LineNumbers;
        for (std::size_t j = 0; j < entries.size(); ++j) {
            const TLineNumber& e = entries[j];
            TSourceLine line{e, static_cast<std::uint32_t>(s), static_cast<std::uint32_t>(j)};
            auto [it, inserted] = lines.try_emplace({e.l_srcndx, e.l_lnno}, line);
            if (!inserted && e.l_paddr < it->second.Entry.l_paddr) it->second = line;
            sourcePairs.push_back({e.l_paddr, static_cast<std::int32_t>((s << 24) | j)});
        }
    }
    for (auto& [key, line] : lines) st.SourceLines.push_back(line);
    st.SourceMap = addrmap::TAddrMap(std::move(sourcePairs));

    if (const coff::TCoffExt* x = c.Ext()) {
        st.ListLines = x->ListLines;
        std::stable_sort(
            st.ListLines.begin(), st.ListLines.end(),
            [](const TListLine& a, const TListLine& b) { return a.l_lstlnno < b.l_lstlnno; });
        std::vector<addrmap::TAddrPair> listPairs;
        listPairs.reserve(st.ListLines.size());
        for (std::size_t k = 0; k < st.ListLines.size(); ++k)
            listPairs.push_back({st.ListLines[k].l_paddr, static_cast<std::int32_t>(k)});
        st.ListMap = addrmap::TAddrMap(std::move(listPairs));
    }
}

void WriteDumpFile() {
    try {
        std::ofstream out =
            platform::OpenOutputFile(platform::UserStateDir() / "ZUVWATCH.TXT", std::ios::trunc);
        if (!out) return;
        Dump(out);
    } catch (...) {
        // A dump that cannot be written never fails the load.
    }
}

}  // namespace

void Load(const std::filesystem::path& path) {
    state.reset();
    auto st = std::make_unique<TState>();
    st->Coff = std::make_unique<coff::TCoff>();
    std::uint64_t position = st->Coff->LoadFromFile(path);
    Build(*st, path, position);
    state = std::move(st);
    WriteDumpFile();
}

void Free() { state.reset(); }

bool Loaded() { return state != nullptr && coff::IsLoaded(state->Coff.get()); }

bool HasExtension() { return Loaded() && state->Coff->HasExtension(); }

int ScopeOf(int fileNo, int line) {
    if (!Loaded() || fileNo < 0 || static_cast<std::size_t>(fileNo) >= state->Files.size())
        return 0;
    const TState& st = *state;
    addrmap::TSearchResult r =
        FindSourceLine(st, st.Files[static_cast<std::size_t>(fileNo)].FileSymbol,
                       static_cast<std::uint32_t>(line));
    if (r.Index < 0) return 0;
    const TLineNumber& e = st.SourceLines[static_cast<std::size_t>(r.Index)].Entry;
    if ((e.l_flags & 1) == 0) return 0;
    TFunctionFacts f = FactsOf(st, e.l_fcnndx);
    if (!f.Valid) return 0;
    const TZuvProc* p = ProcNamed(st, f.Name);
    return p != nullptr ? p->Id : 0;
}

std::uint16_t GetFileName(int index, std::string& name) {
    if (index >= 0 && static_cast<std::size_t>(index) < state->Files.size()) {
        name = state->Files[static_cast<std::size_t>(index)].Name;
        return 1;
    }
    name.clear();
    return 4;
}

void FindFunction(std::uint32_t address, std::uint32_t& endAddress, std::string& name) {
    for (const TFunctionFacts& f : state->FunctionFacts) {
        if (f.Valid && f.Start <= address && address <= f.End) {
            name = f.Name;
            endAddress = f.End;
            return;
        }
    }
    name.clear();
    endAddress = 0;
}

std::uint16_t GetFunctionAddr(std::string_view name, std::uint32_t& address) {
    for (const TFunctionFacts& f : state->FunctionFacts) {
        if (f.Valid && cw_str::Compare(f.Name, name) == 0) {
            address = f.Start;
            return 1;
        }
    }
    return 4;
}

namespace {

void WriteFunctionFrame(const TState& st, std::uint32_t symbol, int depth) {
    TFunctionFacts f = FactsOf(st, symbol);
    const TZuvProc* proc = f.Valid ? ProcNamed(st, f.Name) : nullptr;
    if (proc == nullptr) {
        cw_str::NewLine();
        return;
    }
    int saved = cw_ids::CurrentScope();
    cw_ids::SetCurrentScope(proc->Id);
    cw_str::Append(f.Name);
    cw_str::Append("(");
    for (int id = proc->Id + 1; cw_ids::IsParameter(id); ++id) {
        if (id != proc->Id + 1) cw_str::Append(",");
        cw_expr::EvaluateWatch(cw_ids::IdentName(id));
    }
    cw_str::Append(")");
    cw_ids::SetCurrentScope(saved);
    const coff::TCoffExt* x = st.Coff->Ext();
    const pc_coff_def::TFunctionInfo* info = nullptr;
    if (x != nullptr)
        for (const auto& fi : x->Functions)
            if (fi.f_symndx == symbol) {
                info = &fi;
                break;
            }
    if (info != nullptr && info->f_type == pc_coff_def::F_ISR) {
        cw_str::Append(" Interrupt");
        cw_str::NewLine();
    } else if (info != nullptr && (info->f_type == pc_coff_def::F_INLINEDIN ||
                                   info->f_type == pc_coff_def::F_GOTOFROM)) {
        cw_str::NewLine();
        std::uint32_t parent = x->FunctionInfo(static_cast<long>(info->f_parentfn)).f_symndx;
        if (depth < kMaxParentDepth) WriteFunctionFrame(st, parent, depth + 1);
    } else {
        cw_str::NewLine();
    }
}

void WriteFrame(const TState& st, std::uint32_t address) {
    for (std::size_t i = 0; i < st.Functions.size(); ++i) {
        const TFunctionFacts& f = st.FunctionFacts[i];
        if (f.Valid && f.Start <= address && address <= f.End) {
            WriteFunctionFrame(st, st.Functions[i], 0);
            return;
        }
    }
    char text[64];
    std::snprintf(text, sizeof text, "Code 0x%X is outside all functions", address);
    cw_str::Append(text);
    cw_str::NewLine();
}

}  // namespace

void InterpretStack(std::uint32_t pc, std::span<const std::uint32_t> stack) {
    WriteFrame(*state, pc);
    for (std::size_t i = stack.size(); i-- > 0;) WriteFrame(*state, stack[i]);
}

std::uint16_t FindLine(std::uint8_t kind, cw_funct::TLineQuery& q) {
    const TState& st = *state;
    bool ext = st.Coff->HasExtension();
    switch (kind) {
        case 1: {
            if (q.FileNo >= st.Files.size()) return 4;
            std::uint32_t fileSymbol = st.Files[q.FileNo].FileSymbol;
            addrmap::TSearchResult r = FindSourceLine(st, fileSymbol, q.Line);
            long index = r.Index;
            if (!r.Found) {
                index = r.Index + 1;
                if (index >= static_cast<long>(st.SourceLines.size()) ||
                    st.SourceLines[static_cast<std::size_t>(index)].Entry.l_srcndx != fileSymbol)
                    return 4;
            }
            std::uint32_t address = st.SourceLines[static_cast<std::size_t>(index)].Entry.l_paddr;
            std::uint16_t listLine = q.ListLine;
            bool listExact = false;
            if (ext && !ListLineAt(st, address, listLine, listExact)) return 4;
            q.Address = address;
            q.ListLine = listLine;
            q.Exact = r.Found ? 1 : 0;
            return 1;
        }
        case 2: {
            if (!ext) return 4;
            addrmap::TSearchResult r =
                addrmap::BinarySearch(static_cast<long>(st.ListLines.size()), [&](long i) {
                    std::uint32_t l = st.ListLines[static_cast<std::size_t>(i)].l_lstlnno;
                    return l < q.ListLine ? -1 : l > q.ListLine ? 1 : 0;
                });
            long index = r.Found ? r.Index : r.Index + 1;
            if (index >= static_cast<long>(st.ListLines.size())) return 4;
            std::uint32_t address = st.ListLines[static_cast<std::size_t>(index)].l_paddr;
            std::uint16_t fileNo = 0, line = 0;
            bool sourceExact = false;
            if (!SourceAt(st, address, fileNo, line, sourceExact)) return 4;
            q.Address = address;
            q.FileNo = fileNo;
            q.Line = line;
            q.Exact = r.Found ? 1 : 0;
            return 1;
        }
        case 3: {
            std::uint16_t fileNo = 0, line = 0, listLine = q.ListLine;
            bool sourceExact = false, listExact = true;
            if (!SourceAt(st, q.Address, fileNo, line, sourceExact)) return 4;
            if (ext && !ListLineAt(st, q.Address, listLine, listExact)) return 4;
            q.FileNo = fileNo;
            q.Line = line;
            q.ListLine = listLine;
            q.Exact = sourceExact && listExact ? 1 : 0;
            return 1;
        }
        default:
            return 4;
    }
}

void Dump(std::ostream& out) {
    for (const std::string& line : cw_ids::Dump()) out << line << "\n";
    out << "\n";
    if (!Loaded()) return;
    const TState& st = *state;
    out << "COFF File:\n";
    st.Coff->Dump(out);
    out << "\n";
    out << "Src Lines:\n";
    for (const TSourceLine& l : st.SourceLines)
        out << "[0x" << coff::Hex((l.Section << 24) | l.Index, 8) << "] "
            << coff::LineNumberLine(l.Entry) << "\n";
    out << "\n";
    out << "g_addrSrcMap:\n";
    st.SourceMap.Dump(out, [](std::ostream& o, const addrmap::TAddrPair& p) {
        auto v = static_cast<std::uint32_t>(p.Value);
        o << "addr=0x" << coff::Hex(p.Address, 8) << ", sec=" << (v >> 24)
          << ", linendx=" << (v & 0xFFFFFF) << "\n";
    });
    out << "g_addrLstMap:\n";
    st.ListMap.Dump(out, [](std::ostream& o, const addrmap::TAddrPair& p) {
        o << "addr=0x" << coff::Hex(p.Address, 8) << ", lst_index=" << p.Value << "\n";
    });
}

}  // namespace coff_cwmain
