#include "standins/engine/codout.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <map>
#include <stdexcept>

#include "common/byteorder.h"
#include "standins/engine/codlayout.h"
#include "standins/engine/filewrite.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

using TBlock = std::array<uint8_t, kBlock>;

// Directory fields, by offset in the block.
constexpr std::size_t kDirSource = 256, kDirDate = 320, kDirTime = 328, kDirVersion = 330,
                      kDirCompiler = 350, kDirNotice = 362, kDirNames = 430, kDirLines = 434,
                      kDirMap = 443, kDirCodType = 451, kDirLongSymbols = 462, kDirMessages = 466;
constexpr std::size_t kNamesPerBlock = 8;

// Line flags: no code; a line of a C source.
constexpr uint8_t kNoCode = 0x02, kCSource = 0x80;

// Long-symbol types: a byte variable, a signed one, a word, a signed word, a
// float, a code address, bit 0 of a byte.
constexpr uint8_t kSymByte = 4, kSymSByte = 2, kSymWord = 5, kSymSWord = 3, kSymFloat = 255,
                  kSymRom = 46, kSymBit0 = 145;

constexpr std::string_view kSignature = "Zuv Inc. ";
constexpr char kVersionDigit = '3';
constexpr uint8_t kRecordKindC = 0x43;
constexpr std::size_t kMaxRecordData = 255;
// Codes for short, int and long in the type information: int1, int8, int16.
constexpr uint8_t kShortCode = 11, kIntCode = 9, kLongCode = 10;

// Codes of the message records.
constexpr uint16_t kRecCompiler = 0x0001, kRecFileName = 0x0100, kRecScopeMap = 0x0200,
                   kRecIdentifiers = 0x0300, kRecFunctions = 0x0501;

class TCodOut {
 public:
    uint16_t NewBlock() {
        blocks_.emplace_back();
        return static_cast<uint16_t>(blocks_.size() - 1);
    }
    TBlock& operator[](uint16_t n) { return blocks_[n]; }

    void Pascal(uint16_t block, std::size_t off, std::size_t room, const std::string& text) {
        const std::size_t n = std::min(text.size(), room - 1);
        blocks_[block][off] = static_cast<uint8_t>(n);
        std::copy_n(text.begin(), n, blocks_[block].begin() + static_cast<long>(off) + 1);
    }

    // Packs items into fresh blocks; an item never straddles two. Returns
    // the first and last block (0, 0 when there are none).
    std::pair<uint16_t, uint16_t> Pack(const std::vector<std::vector<uint8_t>>& items) {
        if (items.empty()) return {0, 0};
        const uint16_t first = NewBlock();
        uint16_t last = first;
        std::size_t off = 0;
        for (const auto& item : items) {
            if (off + item.size() > kBlock) {
                last = NewBlock();
                off = 0;
            }
            std::copy(item.begin(), item.end(), blocks_[last].begin() + static_cast<long>(off));
            off += item.size();
        }
        return {first, last};
    }

    void Save(const fs::path& path) const {
        std::string bytes;
        for (const auto& b : blocks_)
            bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
        WriteFileWhole(path, bytes);
    }

 private:
    std::vector<TBlock> blocks_;
};

// A name field holds 63 characters; a longer path keeps its file name.
std::string ShortPath(const std::string& path) {
    return path.size() < kNameSize ? path : fs::path(path).filename().string();
}

std::vector<uint8_t> Record(uint16_t code, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> r{1, 0, 0, 0, kRecordKindC, static_cast<uint8_t>(data.size())};
    byteorder::PutU16BE(r, 2, code);
    r.insert(r.end(), data.begin(), data.end());
    return r;
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.begin() + static_cast<long>(std::min(text.size(), kMaxRecordData))};
}

// Items of size bytes, as many to a record as it holds.
void Records(std::vector<std::vector<uint8_t>>& out, uint16_t code,
             const std::vector<std::vector<uint8_t>>& items) {
    std::vector<uint8_t> data;
    for (const auto& item : items) {
        if (data.size() + item.size() > kMaxRecordData) {
            out.push_back(Record(code, data));
            data.clear();
        }
        data.insert(data.end(), item.begin(), item.end());
    }
    if (!data.empty()) out.push_back(Record(code, data));
}

std::pair<uint8_t, uint32_t> LongSymbolTypeAndValue(const TIdentifier& id, uint16_t number,
                                                    const TDebugInfo& info) {
    if (id.kind == kKindProc) {
        for (const auto& f : info.functions)
            if (f.ident == number) return {kSymRom, f.start};
        return {kSymRom, 0};
    }
    switch (id.type) {
        case 1:
            return {static_cast<uint8_t>(kSymBit0 + id.location % 8), id.location / 8u};
        case 8:
            return {kSymByte, id.location};
        case 9:
            return {kSymSByte, id.location};
        case 10:
            return {kSymWord, id.location};
        case 11:
            return {kSymSWord, id.location};
        case 14:
            return {kSymFloat, id.location};
        default:
            return {0, id.location};
    }
}

// Pairs (function, line): lines above a pair's line up to the next pair's
// belong to the pair's function.
std::vector<std::vector<uint8_t>> ScopeMap(const TDebugInfo& info, int file) {
    std::vector<const TFunctionInfo*> fs;
    for (const auto& f : info.functions)
        if (f.file == file) fs.push_back(&f);
    if (fs.empty()) return {};
    std::sort(fs.begin(), fs.end(),
              [](const TFunctionInfo* a, const TFunctionInfo* b) { return a->cFirst < b->cFirst; });
    std::vector<uint8_t> pairs;
    auto pair = [&pairs](uint16_t function, uint32_t line) {
        pairs.resize(pairs.size() + 4);
        byteorder::PutU16(pairs, pairs.size() - 4, function);
        byteorder::PutU16(pairs, pairs.size() - 2,
                          static_cast<uint16_t>(std::max<uint32_t>(line, 1)));
    };
    pair(0, 1);
    for (const auto* f : fs) {
        pair(f->ident, f->cFirst - 1);
        pair(0, f->cLast);
    }
    return {pairs};
}

}  // namespace

void WriteCod(const fs::path& path, const TDebugInfo& info, const TImage& image,
              const TCodHeader& header) {
    TCodOut cod;
    const uint16_t dir = cod.NewBlock();

    // Program memory below 64K: one block per 512 bytes of it.
    std::map<uint32_t, uint16_t> codeBlocks;
    for (const auto& [address, byte] : image.memory) {
        if (address > 0xFFFF) break;
        auto [it, fresh] = codeBlocks.try_emplace(address / kBlock, 0);
        if (fresh) {
            it->second = cod.NewBlock();
            byteorder::PutU16(cod[dir], it->first * 2, it->second);
        }
        cod[it->second][address % kBlock] = byte;
    }

    cod.Pascal(dir, kDirSource, kNameSize, ShortPath(header.source));
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[16];
    std::strftime(date, sizeof date, "%d%b%y", &local);
    cod.Pascal(dir, kDirDate, 8, date);
    byteorder::PutU16(cod[dir], kDirTime,
                      static_cast<uint16_t>(local.tm_hour * 100 + local.tm_min));
    cod.Pascal(dir, kDirVersion, 20, header.version);
    cod.Pascal(dir, kDirCompiler, 12, header.compiler);
    cod.Pascal(dir, kDirNotice, 64, "Debug file of the stand-in engine");
    byteorder::PutU16(cod[dir], kDirCodType, 1);
    std::string part = info.part;
    if (part.rfind("PIC", 0) == 0) part.erase(0, 3);
    cod.Pascal(dir, kDirProcessor, 9, part);

    auto place = [&](std::size_t field, std::pair<uint16_t, uint16_t> blocks) {
        byteorder::PutU16(cod[dir], field, blocks.first);
        byteorder::PutU16(cod[dir], field + 2, blocks.second);
    };

    // Source file names: the C files, then the image's files; the line
    // table's file numbers count through both.
    std::vector<std::string> names = info.cFiles;
    names.insert(names.end(), info.imageFiles.begin(), info.imageFiles.end());
    std::vector<std::vector<uint8_t>> nameItems;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::vector<uint8_t> item(kNameSize);
        const std::string n = ShortPath(names[i]);
        item[0] = static_cast<uint8_t>(n.size());
        std::copy(n.begin(), n.end(), item.begin() + 1);
        nameItems.push_back(item);
    }
    static_assert(kNameSize * kNamesPerBlock == kBlock);
    place(kDirNames, cod.Pack(nameItems));

    // The listing line by line; the first entry counts the header lines.
    std::vector<std::vector<uint8_t>> lines;
    auto entry = [&lines](int file, uint8_t flags, uint32_t line, uint32_t address) {
        std::vector<uint8_t> e(kLineEntry);
        e[0] = static_cast<uint8_t>(std::clamp(file, 0, 255));
        e[1] = flags;
        byteorder::PutU16(e, 2, static_cast<uint16_t>(std::min<uint32_t>(line, 0xFFFF)));
        byteorder::PutU16(e, 4, static_cast<uint16_t>(address));
        lines.push_back(e);
    };
    entry(0, 0, 0, static_cast<uint32_t>(info.listHeader.size()));
    const int imageBase = static_cast<int>(info.cFiles.size());
    for (const auto& l : info.listing) {
        const bool addressed = l.kind != TListKind::Text && l.address <= 0xFFFF;
        if (l.kind == TListKind::CLine)
            entry(l.file, static_cast<uint8_t>(kCSource | (addressed ? 0 : kNoCode)), l.line,
                  addressed ? l.address : 0);
        else
            entry(imageBase + l.file, addressed ? 0 : kNoCode, l.line, addressed ? l.address : 0);
    }
    place(kDirLines, cod.Pack(lines));

    // The memory map: filled byte ranges below 64K.
    std::vector<std::vector<uint8_t>> ranges;
    for (auto it = image.memory.begin(); it != image.memory.end() && it->first <= 0xFFFF;) {
        const uint32_t start = it->first;
        uint32_t end = start;
        while (++it != image.memory.end() && it->first == end + 1 && it->first <= 0xFFFF) ++end;
        std::vector<uint8_t> r(kMapEntry);
        byteorder::PutU16(r, 0, static_cast<uint16_t>(start));
        byteorder::PutU16(r, 2, static_cast<uint16_t>(end));
        ranges.push_back(r);
    }
    place(kDirMap, cod.Pack(ranges));

    if (!header.expanded) {
        cod.Save(path);
        return;
    }

    // The identifiers' names, in the order of their records.
    std::vector<std::vector<uint8_t>> symbols;
    uint16_t number = kFirstIdentifier;
    for (const auto& id : info.identifiers) {
        std::vector<uint8_t> s{static_cast<uint8_t>(id.name.size())};
        s.insert(s.end(), id.name.begin(), id.name.end());
        const auto [type, value] = LongSymbolTypeAndValue(id, number++, info);
        s.insert(s.end(), {type, 0, 0, 0, 0, 0});
        byteorder::PutU16BE(s, s.size() - 4, static_cast<uint16_t>(value >> 16));
        byteorder::PutU16BE(s, s.size() - 2, static_cast<uint16_t>(value));
        symbols.push_back(s);
    }
    place(kDirLongSymbols, cod.Pack(symbols));

    // Our compilers' records, the compiler record first.
    std::vector<std::vector<uint8_t>> records;
    std::vector<uint8_t> compiler = Bytes(std::string(kSignature) + kVersionDigit + ' ');
    compiler.insert(compiler.end(),
                    {0, static_cast<uint8_t>(info.pointerBits), kShortCode, kIntCode, kLongCode});
    compiler.resize(compiler.size() + 8);  // the debugger I/O pair: none
    records.push_back(Record(kRecCompiler, compiler));
    for (std::size_t i = 0; i < info.cFiles.size(); ++i)
        records.push_back(Record(static_cast<uint16_t>(kRecFileName | i), Bytes(info.cFiles[i])));
    for (std::size_t i = 0; i < info.cFiles.size(); ++i)
        Records(records, static_cast<uint16_t>(kRecScopeMap | i),
                ScopeMap(info, static_cast<int>(i)));
    std::vector<std::vector<uint8_t>> ids;
    for (const auto& id : info.identifiers) {
        const auto r = id.Record();
        ids.emplace_back(r.begin(), r.end());
    }
    Records(records, kRecIdentifiers, ids);
    std::vector<std::vector<uint8_t>> functions;
    for (const auto& f : info.functions) {
        std::vector<uint8_t> r(12);
        byteorder::PutU16(r, 0, f.ident);
        byteorder::PutU32(r, 4, f.start);
        byteorder::PutU32(r, 8, f.end);
        functions.push_back(r);
    }
    Records(records, kRecFunctions, functions);
    place(kDirMessages, cod.Pack(records));
    cod.Save(path);
}

}  // namespace engine
