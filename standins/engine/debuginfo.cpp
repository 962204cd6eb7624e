#include "standins/engine/debuginfo.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

#include "common/byteorder.h"

namespace engine {

namespace {

// Scope map pairs go in one COD record: at most 63 pairs, two per function
// and one to start with.
constexpr std::size_t kMaxFunctionsPerFile = 31;
constexpr std::size_t kCodeColumn = 24;

std::vector<std::string> FileLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

// Texts of files read once each.
class TTextCache {
 public:
    const std::string& Line(const std::string& path, uint32_t line) {
        auto it = files_.find(path);
        if (it == files_.end()) it = files_.emplace(path, FileLines(path)).first;
        static const std::string none;
        return line >= 1 && line <= it->second.size() ? it->second[line - 1] : none;
    }

 private:
    std::map<std::string, std::vector<std::string>> files_;
};

uint16_t TotalBits(const TCType& type, const std::vector<uint16_t>& dims) {
    uint32_t bits = type.Bits();
    for (uint16_t d : dims) bits *= d;
    return static_cast<uint16_t>(std::min<uint32_t>(bits, 0xFFFF));
}

uint16_t Location(uint32_t address, int bit, const TCType& type) {
    return static_cast<uint16_t>(type.IsBit() ? address * 8 + static_cast<uint32_t>(bit) : address);
}

// A variable's identifier and one more for each further dimension.
void AddVariable(std::vector<TIdentifier>& ids, const TScriptVariable& v, uint8_t kind,
                 uint16_t scope, uint16_t parent) {
    TIdentifier id;
    id.name = v.name;
    id.scope = scope;
    id.parent = parent;
    id.type = v.type.code;
    id.entries = v.dims.empty() ? 0 : v.dims[0];
    id.location = Location(v.address, v.bit, v.type);
    id.bits = TotalBits(v.type, v.dims);
    id.kind = kind;
    id.attr1 = v.dims.empty() ? 0 : kAttr1Array;
    id.attr2 = v.type.isChar ? kAttr2Char : 0;
    ids.push_back(id);
    for (std::size_t i = 1; i < v.dims.size(); ++i) {
        TIdentifier subs;
        subs.name = kNoName;
        subs.entries = v.dims[i];
        subs.kind = kKindSubs;
        ids.push_back(subs);
    }
}

std::string Hex(uint32_t v, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, v);
    return text;
}

}  // namespace

std::array<uint8_t, kIdentifierRecordSize> TIdentifier::Record() const {
    std::array<uint8_t, kIdentifierRecordSize> r{};
    byteorder::PutU16(r, 0, 0xFFFF);  // the name travels beside the record
    byteorder::PutU16(r, 2, scope);
    byteorder::PutU16(r, 4, parent);
    byteorder::PutU16(r, 6, type);
    byteorder::PutU16(r, 8, entries);
    byteorder::PutU16(r, 10, location);
    byteorder::PutU16(r, 12, bits);
    r[14] = kind;
    r[15] = attr1;
    r[16] = attr2;
    return r;
}

TDebugInfo ResolveDebugInfo(const TDebugScript& script, const TImage& image,
                            const std::string& title, std::vector<TDebugError>& errors) {
    TDebugInfo info;
    info.cFiles = script.files;
    info.imageFiles = image.files;
    info.byteAddressed = image.byteAddressed;
    info.pointerBits = script.pointerBits;
    info.part = script.part;

    // Identifiers: the globals, then each function with its parameters and
    // locals right after it.
    for (const auto& g : script.globals) {
        AddVariable(info.identifiers, g, kKindVar, 0, 0);
        info.globals.push_back({g.name, g.type, g.dims, g.address, g.bit});
    }
    std::vector<uint16_t> functionIdents;
    for (const auto& f : script.functions) {
        const auto ident = static_cast<uint16_t>(kFirstIdentifier + info.identifiers.size());
        functionIdents.push_back(ident);
        TIdentifier proc;
        proc.name = f.name;
        proc.type = f.returns.code;
        proc.bits = f.returns.Bits();
        proc.kind = kKindProc;
        proc.attr1 = f.returns.code == 0 ? kAttr1Void : 0;
        info.identifiers.push_back(proc);
        for (const auto& p : f.params) AddVariable(info.identifiers, p, kKindPara, ident, ident);
        for (const auto& v : f.locals) AddVariable(info.identifiers, v, kKindVar, ident, 0);
    }

    // Functions: their code ranges, and no two sharing a C line.
    std::map<int, std::size_t> perFile;
    for (std::size_t i = 0; i < script.functions.size(); ++i) {
        const auto& f = script.functions[i];
        TFunctionInfo fi{f.name, functionIdents[i], UINT32_MAX, 0,
                         f.file, f.cFirst,          f.cLast,    f.returns};
        for (const auto& l : image.lines) {
            if (l.file != image.imageFile || !l.code || l.line < f.asmFirst || l.line > f.asmLast)
                continue;
            fi.start = std::min(fi.start, l.address);
            fi.end = std::max(fi.end, l.address + l.size - 1);
        }
        if (fi.start == UINT32_MAX) {
            errors.push_back({f.scriptLine, "lines " + std::to_string(f.asmFirst) + "-" +
                                                std::to_string(f.asmLast) +
                                                " of the image hold no code"});
            continue;
        }
        for (const auto& other : info.functions)
            if (other.file == fi.file && other.cFirst <= fi.cLast && fi.cFirst <= other.cLast)
                errors.push_back({f.scriptLine, f.name + " shares C lines with " + other.name});
        if (++perFile[f.file] == kMaxFunctionsPerFile + 1)
            errors.push_back({f.scriptLine, "more than " + std::to_string(kMaxFunctionsPerFile) +
                                                " functions in one file"});
        info.functions.push_back(fi);
    }

    // C lines at the code of their image lines.
    std::map<const TImageLine*, std::vector<TSourceLine>> before;
    for (const auto& s : script.lines) {
        const TImageLine* at = image.CodeFrom(s.asmLine);
        if (at == nullptr) {
            errors.push_back({s.scriptLine, "line " + std::to_string(s.asmLine) +
                                                " of the image has no code at or after it"});
            continue;
        }
        TSourceLine sl{s.file, static_cast<uint16_t>(s.cLine), at->address, -1};
        for (std::size_t i = 0; i < info.functions.size(); ++i) {
            const auto& f = info.functions[i];
            if (f.file == s.file && f.cFirst <= s.cLine && s.cLine <= f.cLast)
                sl.function = static_cast<int>(i);
        }
        info.lines.push_back(sl);
        before[at].push_back(sl);
    }
    std::stable_sort(
        info.lines.begin(), info.lines.end(),
        [](const TSourceLine& a, const TSourceLine& b) { return a.address < b.address; });

    // The listing: every line of gpasm's listing, the C lines before the
    // line their code starts at.
    TTextCache texts;
    info.listHeader = {title, ""};
    const int digits = image.byteAddressed ? 6 : 4;
    auto imageFile = [&](int n) {
        return n >= 0 && static_cast<std::size_t>(n) < image.files.size()
                   ? image.files[static_cast<std::size_t>(n)]
                   : std::string();
    };
    for (const auto& l : image.lines) {
        auto c = before.find(&l);
        if (c != before.end()) {
            std::stable_sort(c->second.begin(), c->second.end(),
                             [](const TSourceLine& a, const TSourceLine& b) {
                                 return a.file != b.file ? a.file < b.file : a.line < b.line;
                             });
            for (const auto& sl : c->second)
                info.listing.push_back(
                    {TListKind::CLine, sl.file, sl.line, sl.address,
                     ".................... " +
                         texts.Line(info.cFiles[static_cast<std::size_t>(sl.file)], sl.line)});
        }
        std::string text;
        if (l.code) {
            text = Hex(l.address, digits) + "  ";
            const uint32_t step = image.byteAddressed ? 2 : 1;
            for (uint32_t a = l.address; a < l.address + l.size; a += step) {
                const uint32_t b = image.ByteAddress(a);
                auto byte = [&](uint32_t at) {
                    auto it = image.memory.find(at);
                    return it == image.memory.end() ? 0u : uint32_t{it->second};
                };
                text += Hex(byte(b) | (byte(b + 1) << 8), 4) + " ";
            }
        }
        text.resize(std::max(text.size(), kCodeColumn), ' ');
        text += texts.Line(imageFile(l.file), l.line);
        info.listing.push_back(
            {l.code ? TListKind::Code : TListKind::Text, l.file, l.line, l.address, text});
    }
    return info;
}

std::string ListingText(const TDebugInfo& info) {
    std::string text;
    for (const auto& h : info.listHeader) text += h + "\r\n";
    for (const auto& l : info.listing) {
        std::string line = l.text;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        text += line + "\r\n";
    }
    return text;
}

}  // namespace engine
