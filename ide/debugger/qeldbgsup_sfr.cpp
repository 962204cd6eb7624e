#include "ide/debugger/qeldbgsup_sfr.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "common/icdtext.h"

namespace qeldbgsup {

namespace {

constexpr size_t kNameWidth = 10, kAddressWidth = 5, kImageWidth = 10, kValueWidth = 6;
constexpr size_t kFieldsWidth = 15, kGroupValueWidth = 3;

std::string Pad(std::string text, size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// Definition lines are read without their blanks, tabs and line breaks.
std::string Squeeze(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') out += c;
    return out;
}

std::optional<uint32_t> Hex(const std::string& s) {
    if (s.empty() || s.size() > 8) return std::nullopt;
    uint32_t v = 0;
    for (char c : s) {
        const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                      : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                      : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                                                                  : -1;
        if (d < 0) return std::nullopt;
        v = v * 16 + static_cast<uint32_t>(d);
    }
    return v;
}

uint64_t Decimal(const std::string& text) {
    const std::string s = icd::Trim(text);
    const bool digits = !s.empty() && s.size() <= 18 && std::all_of(s.begin(), s.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
    if (!digits) throw std::invalid_argument("'" + text + "' is not a valid integer value");
    return std::stoull(s);
}

bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

bool HasFeature(const std::vector<std::string>& features, const std::string& word) {
    return std::any_of(features.begin(), features.end(),
                       [&](const std::string& f) { return SameText(f, word); });
}

// The words in parentheses from pos on; one without its ")" ends the list.
std::vector<std::string> Conditions(const std::string& s, size_t pos) {
    std::vector<std::string> out;
    while ((pos = s.find('(', pos)) != std::string::npos) {
        const size_t close = s.find(')', pos + 1);
        if (close == std::string::npos) break;
        out.push_back(s.substr(pos + 1, close - pos - 1));
        pos = close + 1;
    }
    return out;
}

std::string Hex2(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02X", v);
    return buf;
}

}  // namespace

std::string TRegister::AddressText() const {
    char buf[16];
    std::snprintf(buf, sizeof buf, Address < 0x100 ? "%02X" : "%03X", Address);
    return buf;
}

uint64_t TBits::FieldValue() const {
    if (Register == nullptr || Start >= 32) return 0;
    const uint64_t value = (Register->Value & Register->Mask) >> Start;
    return Width >= 64 ? value : value & ((uint64_t{1} << Width) - 1);
}

void TBitGroup::AddField(const TRegister& reg, uint32_t start, uint32_t width) {
    Fields.push_back(TBits{start, width, &reg});
}

uint64_t TBitGroup::GroupValue() const {
    uint64_t value = 0;
    uint64_t shift = 0;
    for (const TBits& f : Fields) {
        if (shift < 64) value |= f.FieldValue() << shift;
        shift += f.Width;
    }
    return value;
}

std::string TBitGroup::ValueName() const {
    const auto it = ValueNames.find(GroupValue());
    return it != ValueNames.end() ? it->second : std::string();
}

std::string TBitGroup::FieldText() const {
    std::string out;
    for (const TBits& f : Fields) {
        if (!out.empty()) out += ",";
        out += f.Register->AddressText() + "." + std::to_string(f.Start);
        if (f.Width != 1) out += "-" + std::to_string(uint64_t{f.Start} + f.Width);
    }
    return out;
}

TRegister& TFileProcessor::FindRegister(const std::string& name) {
    for (auto& r : registers_)
        if (r->Name == name) return *r;
    registers_.push_back(std::make_unique<TRegister>());
    registers_.back()->Name = name;
    return *registers_.back();
}

bool TFileProcessor::HasRegister(const std::string& name) const {
    return std::any_of(registers_.begin(), registers_.end(),
                       [&](const auto& r) { return r->Name == name; });
}

TBitGroup& TFileProcessor::FindGroup(const std::string& name) {
    for (auto& g : groups_)
        if (g->Name == name) return *g;
    groups_.push_back(std::make_unique<TBitGroup>());
    groups_.back()->Name = name;
    return *groups_.back();
}

void TFileProcessor::Process(std::span<const uint8_t> ram, const std::vector<std::string>& features,
                             const std::vector<std::string>& sectionLines,
                             std::vector<std::string>& output) {
    output.clear();
    bool groupOpen = false;
    TBitGroup* current = nullptr;
    for (std::string line : sectionLines) {
        if (const size_t c = line.find("//"); c != std::string::npos) line.erase(c);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        const std::string trimmed = icd::Trim(line);
        if (trimmed.empty()) continue;

        if (trimmed[0] == ':') {
            // ":" name "," address "," mask, then conditions.
            groupOpen = false;
            const std::string s = Squeeze(trimmed);
            const size_t c1 = s.find(',');
            const size_t c2 = c1 == std::string::npos ? c1 : s.find(',', c1 + 1);
            if (c2 == std::string::npos) continue;
            const size_t paren = s.find('(', c2 + 1);
            const auto address = Hex(s.substr(c1 + 1, c2 - c1 - 1));
            const auto mask =
                Hex(s.substr(c2 + 1, paren == std::string::npos ? paren : paren - c2 - 1));
            if (!address || !mask) continue;
            const auto conditions = Conditions(s, c2 + 1);
            if (!std::all_of(conditions.begin(), conditions.end(),
                             [&](const std::string& w) { return HasFeature(features, w); }))
                continue;
            TRegister& reg = FindRegister(s.substr(1, c1 - 1));
            reg.Address = *address;
            // An address past the image reads as 0, like an unread byte.
            reg.Value = *address < ram.size() ? ram[*address] : 0;
            reg.Mask = *mask;
            continue;
        }

        if (trimmed[0] == '!') {
            // "!" name "," register "." start [":" width] {"," ...}, then conditions.
            groupOpen = false;
            const std::string s = Squeeze(trimmed);
            const size_t comma = s.find(',');
            if (comma == std::string::npos) continue;
            struct TField {
                std::string reg;
                std::optional<uint32_t> start, width;
            };
            std::vector<TField> fields;
            size_t pos = comma + 1;
            while (pos < s.size() && s.find('.', pos) != std::string::npos) {
                if (s[pos] == ',') ++pos;
                const size_t dot = s.find('.', pos);
                if (dot == std::string::npos) break;
                TField f{s.substr(pos, dot - pos), std::nullopt, uint32_t{1}};
                size_t end = s.find_first_of(",:(", dot + 1);
                f.start = Hex(s.substr(dot + 1, end == std::string::npos ? end : end - dot - 1));
                if (end != std::string::npos && s[end] == ':') {
                    const size_t wend = s.find_first_of(",(", end + 1);
                    f.width =
                        Hex(s.substr(end + 1, wend == std::string::npos ? wend : wend - end - 1));
                    end = wend;
                }
                fields.push_back(std::move(f));
                pos = end;
                if (pos == std::string::npos || s[pos] == '(') break;
            }
            const auto conditions = Conditions(s, pos == std::string::npos ? s.size() : pos);
            const bool hold =
                std::all_of(conditions.begin(), conditions.end(), [&](const std::string& w) {
                    return !w.empty() && w[0] == '!' ? !HasFeature(features, w.substr(1))
                                                     : HasFeature(features, w);
                });
            if (!hold) continue;
            current = &FindGroup(s.substr(1, comma - 1));
            current->Clear();
            for (const TField& f : fields)
                if (f.start && f.width && HasRegister(f.reg))
                    current->AddField(FindRegister(f.reg), *f.start, *f.width);
            groupOpen = true;
            continue;
        }

        const size_t colon = line.find(':');
        if (groupOpen && colon != std::string::npos) {
            current->SetValueName(Decimal(line.substr(0, colon)), line.substr(colon + 1));
            continue;
        }
        groupOpen = false;
    }

    for (const auto& r : registers_) {
        std::string image;
        for (int bit = 7; bit >= 0; --bit)
            image += ((r->Mask >> bit) & 1) == 0 ? 'X' : ((r->Value >> bit) & 1) ? '1' : '0';
        output.push_back(Pad(r->Name, kNameWidth) + " " + Pad(r->AddressText(), kAddressWidth) +
                         " " + Pad(image, kImageWidth) + " " +
                         Pad("0x" + Hex2(r->Value & 0xFF), kValueWidth));
    }
    output.emplace_back();
    output.emplace_back();
    for (const auto& g : groups_)
        output.push_back(Pad(g->Name, kNameWidth) + " " + Pad(g->FieldText(), kFieldsWidth) + " " +
                         Pad(std::to_string(g->GroupValue()), kGroupValueWidth) + " " +
                         g->ValueName());
}

std::vector<std::string> ReadSection(std::istream& in, const std::string& key) {
    std::vector<std::string> lines;
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        // Files written on other systems end their lines in CR LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!inSection) {
            inSection = line == key;
            continue;
        }
        if (line.empty() || line[0] == '#') break;
        lines.push_back(line);
    }
    if (in.bad()) throw std::runtime_error("read error");
    return lines;
}

}  // namespace qeldbgsup
