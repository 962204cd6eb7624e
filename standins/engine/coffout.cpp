#include "standins/engine/coffout.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <map>
#include <stdexcept>

#include "common/byteorder.h"
#include "standins/engine/filewrite.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr uint16_t kMagic = 0x1234, kOptionalMagic = 0x5678, kExtendedMagic = 0x9179;
constexpr std::size_t kFileHeader = 20, kOptionalHeader = 16, kSectionHeader = 40, kLineNumber = 16,
                      kSymbol = 18, kExtendedHeader = 26, kListLine = 8, kIdentName = 42;
constexpr uint16_t kExecutable = 0x0002;
constexpr uint32_t kCodeSection = 0x1020;  // code, at a fixed address
constexpr int16_t kAbsolute = -1, kDebugSymbol = -2;
constexpr uint8_t kClassExternal = 2, kClassStatic = 3, kClassFunction = 101, kClassFile = 103,
                  kClassSection = 109;
// Derived type fields above the base type: function, array.
constexpr uint16_t kDerivedFunction = 2 << 4, kDerivedArray = 3 << 4;
constexpr std::size_t kMaxDimensions = 5;
// Widths of short, int and long in bits: int1, int8, int16.
constexpr int32_t kShortWidth = 1, kIntWidth = 8, kLongWidth = 16;

using TEntry = std::array<uint8_t, kSymbol>;

// String table: a length word that counts itself, then the strings.
class TStrings {
 public:
    uint32_t Add(const std::string& s) {
        auto [it, fresh] = offsets_.try_emplace(s, static_cast<uint32_t>(data_.size() + 4));
        if (fresh) {
            data_.insert(data_.end(), s.begin(), s.end());
            data_.push_back(0);
        }
        return it->second;
    }
    std::vector<uint8_t> Table() const {
        std::vector<uint8_t> t(4);
        byteorder::PutU32(t, 0, static_cast<uint32_t>(data_.size() + 4));
        t.insert(t.end(), data_.begin(), data_.end());
        return t;
    }

 private:
    std::map<std::string, uint32_t> offsets_;
    std::vector<uint8_t> data_;
};

// An entry's name: up to eight characters in place, else a string offset.
void PutName(TEntry& e, const std::string& name, TStrings& strings) {
    if (name.size() <= 8)
        std::copy(name.begin(), name.end(), e.begin());
    else
        byteorder::PutU32(e, 4, strings.Add(name));
}

TEntry Symbol(const std::string& name, uint32_t value, int16_t section, uint16_t type,
              uint8_t sclass, uint8_t numaux, TStrings& strings) {
    TEntry e{};
    PutName(e, name, strings);
    byteorder::PutU32(e, 8, value);
    byteorder::PutU16(e, 12, static_cast<uint16_t>(section));
    byteorder::PutU16(e, 14, type);
    e[16] = sclass;
    e[17] = numaux;
    return e;
}

uint16_t CoffBaseType(const TCType& t) {
    switch (t.code) {
        case 1:
        case 8:
            return 12;  // unsigned char
        case 9:
            return 2;  // char
        case 10:
            return 13;  // unsigned short
        case 11:
            return 3;  // short
        case 12:
            return 15;  // unsigned long
        case 13:
            return 5;  // long
        case 14:
            return 6;  // float
        default:
            return 0;
    }
}

// Eight characters at most: section headers hold their names in place.
std::string SectionName(std::size_t i) { return (".code" + std::to_string(i)).substr(0, 8); }

struct TSection {
    uint32_t byteStart = 0, byteEnd = 0;  // filled bytes [start, end)
    std::vector<std::array<uint8_t, kLineNumber>> lines;
    uint32_t rawPointer = 0, linePointer = 0;
};

}  // namespace

void WriteCoff(const fs::path& path, const TDebugInfo& info, const TImage& image,
               uint32_t processor, const std::string& listFile) {
    TStrings strings;

    // One code section for each run of filled program memory.
    std::vector<TSection> sections;
    for (const auto& [address, byte] : image.memory) {
        if (sections.empty() || sections.back().byteEnd != address)
            sections.push_back({address, address, {}, 0, 0});
        ++sections.back().byteEnd;
    }
    auto sectionOf = [&](uint32_t codeAddress) -> int {
        const uint32_t b = image.ByteAddress(codeAddress);
        for (std::size_t i = 0; i < sections.size(); ++i)
            if (b >= sections[i].byteStart && b < sections[i].byteEnd) return static_cast<int>(i);
        return -1;
    };

    // Symbol numbers: the files, the sections, the marker symbols, the
    // globals, then each function with its .bf and .ef.
    const uint32_t firstSection = static_cast<uint32_t>(2 * info.cFiles.size());
    const uint32_t firstMarker = firstSection + static_cast<uint32_t>(2 * sections.size());
    constexpr uint32_t kMarkers = 6;
    uint32_t next = firstMarker + kMarkers;
    for (const auto& g : info.globals) next += g.dims.empty() ? 1 : 2;
    std::vector<uint32_t> functionSymbols;
    for (std::size_t i = 0; i < info.functions.size(); ++i, next += 6)
        functionSymbols.push_back(next);
    const uint32_t symbolCount = next;

    // Line numbers of the C lines, in the sections that hold their code.
    for (const auto& l : info.lines) {
        const int s = sectionOf(l.address);
        if (s < 0) continue;
        std::array<uint8_t, kLineNumber> e{};
        byteorder::PutU32(e, 0, 2 * static_cast<uint32_t>(l.file));
        byteorder::PutU16(e, 4, l.line);
        byteorder::PutU32(e, 6, l.address);
        if (l.function >= 0) {
            byteorder::PutU16(e, 10, 1);
            byteorder::PutU32(e, 12, functionSymbols[static_cast<std::size_t>(l.function)]);
        }
        sections[static_cast<std::size_t>(s)].lines.push_back(e);
    }

    // Where everything goes.
    uint64_t at = kFileHeader + kOptionalHeader + kSectionHeader * sections.size();
    for (auto& s : sections) {
        s.rawPointer = static_cast<uint32_t>(at);
        at += s.byteEnd - s.byteStart;
    }
    for (auto& s : sections) {
        s.linePointer = s.lines.empty() ? 0 : static_cast<uint32_t>(at);
        at += kLineNumber * s.lines.size();
    }
    const auto symbolPointer = static_cast<uint32_t>(at);

    // Every string first: the extended header's place after the string
    // table goes into a marker symbol.
    const std::pair<const char*, int32_t> markerValues[kMarkers] = {
        {".zuvptr", info.pointerBits}, {".zuvext", 0},          {".zuvcase", 0},
        {".zuv_short", kShortWidth},   {".zuv_int", kIntWidth}, {".zuv_long", kLongWidth}};
    const uint32_t listFileOffset = strings.Add(listFile);
    std::vector<uint32_t> fileOffsets;
    for (const auto& file : info.cFiles) fileOffsets.push_back(strings.Add(file));
    auto longName = [&strings](const std::string& name) {
        if (name.size() > 8) strings.Add(name);
    };
    for (const auto& [name, value] : markerValues) longName(name);
    for (const auto& g : info.globals) longName(g.name);
    for (const auto& f : info.functions) longName(f.name);
    const uint32_t stringsAt = symbolPointer + static_cast<uint32_t>(kSymbol * symbolCount);
    const std::vector<uint8_t> stringTable = strings.Table();
    const auto extendedAt = static_cast<uint32_t>(stringsAt + stringTable.size());

    // The symbols.
    std::vector<TEntry> symbols;
    for (std::size_t i = 0; i < info.cFiles.size(); ++i) {
        symbols.push_back(Symbol(".file", 0, kDebugSymbol, 0, kClassFile, 1, strings));
        TEntry aux{};
        byteorder::PutU32(aux, 0, fileOffsets[i]);
        symbols.push_back(aux);
    }
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const auto& s = sections[i];
        symbols.push_back(Symbol(SectionName(i), image.CodeAddress(s.byteStart),
                                 static_cast<int16_t>(i + 1), 0, kClassSection, 1, strings));
        TEntry aux{};
        byteorder::PutU32(aux, 0, s.byteEnd - s.byteStart);
        byteorder::PutU16(aux, 6, static_cast<uint16_t>(s.lines.size()));
        symbols.push_back(aux);
    }
    for (const auto& [name, value] : markerValues) {
        const uint32_t v =
            std::string(name) == ".zuvext" ? extendedAt : static_cast<uint32_t>(value);
        symbols.push_back(Symbol(name, v, kAbsolute, 0, kClassStatic, 0, strings));
    }
    for (const auto& g : info.globals) {
        const uint16_t type =
            static_cast<uint16_t>(CoffBaseType(g.type) | (g.dims.empty() ? 0 : kDerivedArray));
        symbols.push_back(Symbol(g.name, g.address, kAbsolute, type, kClassExternal,
                                 g.dims.empty() ? 0 : 1, strings));
        if (g.dims.empty()) continue;
        TEntry aux{};
        uint32_t bytes = (g.type.Bits() + 7) / 8;
        for (uint16_t d : g.dims) bytes *= d;
        byteorder::PutU16(aux, 6, static_cast<uint16_t>(std::min<uint32_t>(bytes, 0xFFFF)));
        for (std::size_t d = 0; d < g.dims.size() && d < kMaxDimensions; ++d)
            byteorder::PutU16(aux, 8 + 2 * d, g.dims[d]);
        symbols.push_back(aux);
    }
    for (std::size_t i = 0; i < info.functions.size(); ++i) {
        const auto& f = info.functions[i];
        const auto section = static_cast<int16_t>(sectionOf(f.start) + 1);
        const uint32_t after = functionSymbols[i] + 6;
        symbols.push_back(Symbol(f.name, f.start, section,
                                 static_cast<uint16_t>(CoffBaseType(f.returns) | kDerivedFunction),
                                 kClassExternal, 1, strings));
        TEntry fcn{};
        byteorder::PutU32(fcn, 4, f.end - f.start + 1);
        if (section > 0) {
            const auto& s = sections[static_cast<std::size_t>(section - 1)];
            for (std::size_t j = 0; j < s.lines.size(); ++j)
                if (byteorder::GetU32(s.lines[j], 12) == functionSymbols[i] &&
                    byteorder::GetU16(s.lines[j], 10) == 1) {
                    byteorder::PutU32(fcn, 8,
                                      s.linePointer + static_cast<uint32_t>(kLineNumber * j));
                    break;
                }
        }
        byteorder::PutU32(fcn, 12, after);
        symbols.push_back(fcn);
        symbols.push_back(Symbol(".bf", f.start, section, 0, kClassFunction, 1, strings));
        TEntry bf{};
        byteorder::PutU16(bf, 4, static_cast<uint16_t>(f.cFirst));
        byteorder::PutU32(bf, 12, after);
        symbols.push_back(bf);
        symbols.push_back(Symbol(".ef", f.end, static_cast<int16_t>(sectionOf(f.end) + 1), 0,
                                 kClassFunction, 1, strings));
        TEntry ef{};
        byteorder::PutU16(ef, 4, static_cast<uint16_t>(f.cLast));
        symbols.push_back(ef);
    }
    if (symbols.size() != symbolCount || strings.Table() != stringTable)
        throw std::logic_error("COFF symbols or strings miscounted");

    // The listing's lines that have an address.
    std::vector<std::pair<uint32_t, uint32_t>> listLines;
    for (std::size_t i = 0; i < info.listing.size(); ++i)
        if (info.listing[i].kind != TListKind::Text)
            listLines.emplace_back(info.ListLineOf(i), info.listing[i].address);
    const uint32_t listLinesAt = extendedAt + kExtendedHeader;
    const auto functionInfoAt = static_cast<uint32_t>(listLinesAt + kListLine * listLines.size());

    // Out it goes, in file order.
    std::vector<uint8_t> out(kFileHeader + kOptionalHeader);
    byteorder::PutU16(out, 0, kMagic);
    byteorder::PutU16(out, 2, static_cast<uint16_t>(sections.size()));
    byteorder::PutU32(out, 4, static_cast<uint32_t>(std::time(nullptr)));
    byteorder::PutU32(out, 8, symbolPointer);
    byteorder::PutU32(out, 12, symbolCount);
    byteorder::PutU16(out, 16, kOptionalHeader);
    byteorder::PutU16(out, 18, kExecutable);
    byteorder::PutU16(out, 20, kOptionalMagic);
    byteorder::PutU16(out, 22, 1);
    byteorder::PutU32(out, 24, processor);
    byteorder::PutU32(out, 28, image.byteAddressed ? 16 : 14);  // program word width
    byteorder::PutU32(out, 32, 8);                              // data word width
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const auto& s = sections[i];
        std::array<uint8_t, kSectionHeader> h{};
        const std::string name = SectionName(i);
        std::copy(name.begin(), name.end(), h.begin());
        byteorder::PutU32(h, 8, image.CodeAddress(s.byteStart));
        byteorder::PutU32(h, 12, image.CodeAddress(s.byteStart));
        byteorder::PutU32(h, 16, s.byteEnd - s.byteStart);
        byteorder::PutU32(h, 20, s.rawPointer);
        byteorder::PutU32(h, 28, s.linePointer);
        byteorder::PutU16(h, 34, static_cast<uint16_t>(s.lines.size()));
        byteorder::PutU32(h, 36, kCodeSection);
        out.insert(out.end(), h.begin(), h.end());
    }
    for (const auto& s : sections)
        for (uint32_t b = s.byteStart; b < s.byteEnd; ++b) out.push_back(image.memory.at(b));
    for (const auto& s : sections)
        for (const auto& l : s.lines) out.insert(out.end(), l.begin(), l.end());
    for (const auto& e : symbols) out.insert(out.end(), e.begin(), e.end());
    out.insert(out.end(), stringTable.begin(), stringTable.end());

    std::array<uint8_t, kExtendedHeader> ext{};
    byteorder::PutU16(ext, 0, kExtendedMagic);
    byteorder::PutU32(ext, 2, listFileOffset);
    byteorder::PutU32(ext, 6, listLinesAt);
    byteorder::PutU32(ext, 10, static_cast<uint32_t>(listLines.size()));
    byteorder::PutU32(ext, 14, functionInfoAt);
    byteorder::PutU32(ext, 18, 0);  // no inlined functions, jumps into one or interrupts
    out.insert(out.end(), ext.begin(), ext.end());
    for (const auto& [line, address] : listLines) {
        std::array<uint8_t, kListLine> e{};
        byteorder::PutU32(e, 0, line);
        byteorder::PutU32(e, 4, address);
        out.insert(out.end(), e.begin(), e.end());
    }

    // The identifier table right after the last table the readers read.
    std::array<uint8_t, 4> count{};
    byteorder::PutU32(count, 0, static_cast<uint32_t>(info.identifiers.size()));
    out.insert(out.end(), count.begin(), count.end());
    for (const auto& id : info.identifiers) {
        std::array<uint8_t, kIdentName> name{};
        const std::size_t n = std::min(id.name.size(), kIdentName - 1);
        name[0] = static_cast<uint8_t>(n);
        std::copy_n(id.name.begin(), n, name.begin() + 1);
        out.insert(out.end(), name.begin(), name.end());
        const auto r = id.Record();
        out.insert(out.end(), r.begin(), r.end());
    }

    WriteFileWhole(path, std::string_view(reinterpret_cast<const char*>(out.data()), out.size()));
}

}  // namespace engine
