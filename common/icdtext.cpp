#include "common/icdtext.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/filelimit.h"
#include "platform/inifile.h"

namespace icd {

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return std::string(s.substr(b, e - b));
}

std::string UpperCase(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

std::string LowerCase(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

std::string ShownName(std::string_view name) {
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    if (!name.empty() && !blank(name.front()) && !blank(name.back())) return std::string(name);
    return "\"" + std::string(name) + "\"";
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

bool ReadTextLines(const std::filesystem::path& file, std::vector<std::string>& lines,
                   uint64_t maxBytes, std::string_view kind) {
    platform::CheckFileSize(file, maxBytes, kind);
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    lines = SplitLines(text);
    return true;
}

std::string JoinCrLf(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    return text;
}

bool StrToInt(std::string_view text, int32_t& value) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::string t;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) t += text[i++];
    // A bare "x" introduces hexadecimal digits as "$" does.
    if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
        t += '$';
        ++i;
    }
    if (i < text.size() && text[i] == ' ') return false;
    t += text.substr(i);
    long v = 0;
    if (t.empty() || std::isspace(static_cast<unsigned char>(t.back())) ||
        !platform::ParseInteger(t, v))
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

std::string FromShortString(const uint8_t* s) {
    return s != nullptr ? std::string(reinterpret_cast<const char*>(s + 1), s[0]) : std::string();
}

void ToShortString(std::string_view s, uint8_t* buf) {
    const size_t n = std::min<size_t>(s.size(), 255);
    buf[0] = static_cast<uint8_t>(n);
    std::memcpy(buf + 1, s.data(), n);
}

}  // namespace icd
