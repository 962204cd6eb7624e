#include "platform/inifile.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unordered_set>

#include "platform/atomicfile.h"

namespace platform {

namespace {

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

}  // namespace

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool ParseInteger(std::string_view text, long& value) {
    std::string t = Trim(text);
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    int base = 10;
    if (i < t.size() && t[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= t.size()) return false;
    unsigned long long v = 0;
    for (; i < t.size(); ++i) {
        int d;
        char c = t[i];
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c)))
            d = std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        else
            return false;
        v = v * base + d;
        if (v > 0xFFFFFFFFull) return false;
    }
    // Hexadecimal texts name a 32-bit pattern ("$FFFFFFFF" is -1).
    long r = base == 16 ? static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(v)))
                        : static_cast<long>(v);
    if (base == 10 && v > 0x7FFFFFFFull + (negative ? 1 : 0)) return false;
    value = negative ? -r : r;
    return true;
}

TIniFile::TIniFile(std::filesystem::path path) : path_(std::move(path)) {}

TIniFile::Line TIniFile::Parse(const std::string& text) {
    Line line;
    line.text = text;
    std::string t = Trim(text);
    if (t.empty() || t[0] == ';') return line;
    if (t[0] == '[') {
        size_t close = t.find(']');
        if (close != std::string::npos) {
            line.kind = Line::kSection;
            line.section = Trim(std::string_view(t).substr(1, close - 1));
        }
        return line;
    }
    size_t eq = t.find('=');
    if (eq == std::string::npos) return line;
    line.kind = Line::kKey;
    line.key = Trim(std::string_view(t).substr(0, eq));
    line.value = Trim(std::string_view(t).substr(eq + 1));
    // A value in matching quotes is read without them.
    if (line.value.size() >= 2 && (line.value.front() == '"' || line.value.front() == '\'') &&
        line.value.back() == line.value.front())
        line.value = line.value.substr(1, line.value.size() - 2);
    return line;
}

std::vector<TIniFile::Line> TIniFile::Load() const {
    std::vector<Line> lines;
    std::ifstream in(path_, std::ios::binary);
    if (!in) return lines;
    std::string text;
    while (std::getline(in, text)) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        lines.push_back(Parse(text));
    }
    return lines;
}

void TIniFile::Save(const std::vector<Line>& lines) const {
    std::string out;
    for (const auto& l : lines) {
        out += l.text;
        out += "\r\n";
    }
    try {
        WriteFileAtomically(path_, out);
    } catch (const std::exception&) {
        throw EIniFileError("Unable to write to " + path_.string());
    }
}

namespace {

template <typename Lines>
auto FindSection(Lines& lines, std::string_view section) {
    for (auto it = lines.begin(); it != lines.end(); ++it)
        if (it->kind == std::remove_reference_t<decltype(*it)>::kSection &&
            SameText(it->section, section))
            return it;
    return lines.end();
}

}  // namespace

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
    auto lines = Load();
    auto it = FindSection(lines, section);
    if (it == lines.end()) return std::string(def);
    for (++it; it != lines.end() && it->kind != Line::kSection; ++it)
        if (it->kind == Line::kKey && SameText(it->key, key)) return it->value;
    return std::string(def);
}

long TIniFile::ReadInteger(std::string_view section, std::string_view key, long def) const {
    long v;
    return ParseInteger(ReadString(section, key, ""), v) ? v : def;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    auto lines = Load();
    std::string text = std::string(key) + "=" + std::string(value);
    auto it = FindSection(lines, section);
    if (it == lines.end()) {
        Line header = Parse("[" + std::string(section) + "]");
        lines.push_back(header);
        lines.push_back(Parse(text));
        Save(lines);
        return;
    }
    auto last = it;  // the last key line of the section, or its header
    for (auto k = it + 1; k != lines.end() && k->kind != Line::kSection; ++k) {
        if (k->kind == Line::kKey && SameText(k->key, key)) {
            *k = Parse(k->key + "=" + std::string(value));
            Save(lines);
            return;
        }
        if (k->kind == Line::kKey) last = k;
    }
    lines.insert(last + 1, Parse(text));
    Save(lines);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, long value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::SectionExists(std::string_view section) const {
    auto lines = Load();
    return FindSection(lines, section) != lines.end();
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    for (const auto& k : ReadSection(section))
        if (SameText(k, key)) return true;
    return false;
}

namespace {

// A name as SameText compares it, for sets of names already met: a file of
// many sections or keys is read in time that grows with it, not its square.
std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

}  // namespace

std::vector<std::string> TIniFile::ReadSections() const {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (const auto& l : Load())
        if (l.kind == Line::kSection && seen.insert(Folded(l.section)).second)
            out.push_back(l.section);
    return out;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> out;
    for (auto& kv : ReadSectionValues(section)) out.push_back(kv.first);
    return out;
}

std::vector<std::pair<std::string, std::string>> TIniFile::ReadSectionValues(
    std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> out;
    auto lines = Load();
    auto it = FindSection(lines, section);
    if (it == lines.end()) return out;
    std::unordered_set<std::string> seen;
    for (++it; it != lines.end() && it->kind != Line::kSection; ++it)
        if (it->kind == Line::kKey && seen.insert(Folded(it->key)).second)
            out.emplace_back(it->key, it->value);
    return out;
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    auto lines = Load();
    auto it = FindSection(lines, section);
    if (it == lines.end()) return;
    for (auto k = it + 1; k != lines.end() && k->kind != Line::kSection; ++k) {
        if (k->kind == Line::kKey && SameText(k->key, key)) {
            lines.erase(k);
            Save(lines);
            return;
        }
    }
}

void TIniFile::EraseSection(std::string_view section) {
    auto lines = Load();
    auto it = FindSection(lines, section);
    if (it == lines.end()) return;
    auto end = it + 1;
    while (end != lines.end() && end->kind != Line::kSection) ++end;
    lines.erase(it, end);
    Save(lines);
}

}  // namespace platform
