#include "standins/engine/debugscript.h"

#include <cctype>
#include <cstdlib>
#include <optional>
#include <sstream>

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxNameLength = 32;  // the watch library keeps no more
constexpr std::size_t kMaxDims = 5;

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// A whole decimal or 0x-hexadecimal number.
std::optional<uint32_t> Number(const std::string& text) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    if (digits.empty() || !std::isxdigit(static_cast<unsigned char>(digits[0])))
        return std::nullopt;
    char* end = nullptr;
    const unsigned long v = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
    if (*end != '\0' || v > 0xFFFFFFFFul) return std::nullopt;
    return static_cast<uint32_t>(v);
}

// "FIRST-LAST", both from 1, FIRST not above LAST.
bool Range(const std::string& text, uint32_t& first, uint32_t& last) {
    const auto dash = text.find('-');
    if (dash == std::string::npos) return false;
    auto a = Number(text.substr(0, dash)), b = Number(text.substr(dash + 1));
    if (!a || !b || *a == 0 || *a > *b) return false;
    first = *a;
    last = *b;
    return true;
}

bool IsName(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameLength) return false;
    if (!std::isalpha(static_cast<unsigned char>(name[0])) && name[0] != '_' && name[0] != '@')
        return false;
    for (char c : name.substr(1))
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// C type words: an optional "signed" or "unsigned", then the type.
bool ParseType(const std::vector<std::string>& words, bool allowVoid, TCType& type,
               std::string& error) {
    static const struct {
        const char* word;
        uint16_t code;
        bool isChar;
    } kTypes[] = {{"int1", 1, false},     {"short", 1, false},  {"int8", 8, false},
                  {"int", 8, false},      {"char", 8, true},    {"int16", 10, false},
                  {"long", 10, false},    {"int32", 12, false}, {"float", 14, false},
                  {"float32", 14, false}, {"void", 0, false}};
    std::size_t i = 0;
    int sign = 0;  // -1 unsigned, 1 signed
    if (i < words.size() && (words[i] == "signed" || words[i] == "unsigned"))
        sign = words[i++] == "signed" ? 1 : -1;
    std::string base = i < words.size() ? words[i++] : (sign != 0 ? "int" : "");
    if (i != words.size() || base.empty()) {
        error = "a C type is expected";
        return false;
    }
    for (const auto& t : kTypes) {
        if (base != t.word) continue;
        if (t.code == 0 && (!allowVoid || sign != 0)) break;
        type.code = t.code;
        type.isChar = t.isChar;
        if (sign != 0 && (t.code == 1 || t.code == 14)) {
            error = "\"" + base + "\" takes no sign";
            return false;
        }
        if (sign == 1) ++type.code;  // 8, 10, 12: their signed forms follow them
        return true;
    }
    error = "unknown C type \"" + base + "\"";
    return false;
}

// "name" or "name[4][3]".
bool ParseDeclarator(const std::string& text, std::string& name, std::vector<uint16_t>& dims,
                     std::string& error) {
    const auto open = text.find('[');
    name = text.substr(0, open);
    if (!IsName(name)) {
        error = "\"" + name + "\" is not a name of at most 32 characters";
        return false;
    }
    std::size_t pos = open;
    while (pos != std::string::npos && pos < text.size()) {
        const auto close = text.find(']', pos);
        const uint32_t n = close == std::string::npos
                               ? 0
                               : Number(text.substr(pos + 1, close - pos - 1)).value_or(0);
        if (text[pos] != '[' || n == 0 || n > 0xFFFF || dims.size() == kMaxDims) {
            error = "bad array dimensions in \"" + text + "\"";
            return false;
        }
        dims.push_back(static_cast<uint16_t>(n));
        pos = close + 1;
    }
    return true;
}

// "TYPE NAME ADDRESS", ADDRESS a byte address or, for a bit, "byte.bit".
bool ParseVariable(const std::string& rest, int scriptLine, TScriptVariable& v,
                   std::string& error) {
    auto words = Words(rest);
    if (words.size() < 3) {
        error = "TYPE NAME ADDRESS expected";
        return false;
    }
    const std::string address = words.back();
    words.pop_back();
    const std::string declarator = words.back();
    words.pop_back();
    if (!ParseType(words, false, v.type, error) ||
        !ParseDeclarator(declarator, v.name, v.dims, error))
        return false;
    if (v.type.IsBit() && !v.dims.empty()) {
        error = "arrays of bits are not described";
        return false;
    }
    const auto dot = address.find('.');
    auto byte = Number(address.substr(0, dot));
    std::optional<uint32_t> bit = 0u;
    if (dot != std::string::npos)
        bit = v.type.IsBit() ? Number(address.substr(dot + 1)) : std::nullopt;
    // Locations are 16 bits wide; a bit's counts bits.
    const uint32_t limit = v.type.IsBit() ? 0x2000 : 0x10000;
    if (!byte || *byte >= limit || !bit || *bit > 7) {
        error = "bad RAM address \"" + address + "\"";
        return false;
    }
    v.address = *byte;
    v.bit = static_cast<int>(*bit);
    v.scriptLine = scriptLine;
    return true;
}

bool ParseFunction(const std::string& rest, int file, int scriptLine, TScriptFunction& f,
                   std::string& error) {
    auto words = Words(rest);
    if (words.size() < 4 || !Range(words[words.size() - 1], f.asmFirst, f.asmLast) ||
        !Range(words[words.size() - 2], f.cFirst, f.cLast)) {
        error = "TYPE NAME C-FIRST-C-LAST ASM-FIRST-ASM-LAST expected";
        return false;
    }
    if (f.cLast > 0xFFFF) {
        error = "C lines go up to 65535";
        return false;
    }
    f.name = words[words.size() - 3];
    if (!IsName(f.name)) {
        error = "\"" + f.name + "\" is not a name of at most 32 characters";
        return false;
    }
    words.resize(words.size() - 3);
    f.file = file;
    f.scriptLine = scriptLine;
    return ParseType(words, true, f.returns, error);
}

}  // namespace

uint16_t TCType::Bits() const {
    switch (code) {
        case 1:
            return 1;
        case 8:
        case 9:
            return 8;
        case 10:
        case 11:
            return 16;
        default:
            return code == 0 ? 0 : 32;
    }
}

TDebugScript::TDebugScript(const fs::path& source) {
    files.push_back(fs::absolute(source).lexically_normal().string());
}

bool ParseDebugCommand(const std::string& word, const std::string& rest, int scriptLine,
                       TDebugScript& s, std::string& error) {
    if (word == "part") {
        const auto words = Words(rest);
        if (words.size() != 1)
            error = "one part name expected";
        else
            s.part = words[0];
    } else if (word == "pointer") {
        auto bits = Number(rest);
        if (!bits || *bits == 0 || *bits > 32)
            error = "a pointer width of 1 to 32 bits expected";
        else
            s.pointerBits = static_cast<int>(*bits);
    } else if (word == "file") {
        if (Words(rest).empty()) {
            error = "a file name expected";
            return true;
        }
        fs::path p(rest);
        if (p.is_relative()) p = fs::path(s.files[0]).parent_path() / p;
        const std::string name = p.lexically_normal().string();
        s.currentFile = -1;
        for (std::size_t i = 0; i < s.files.size(); ++i)
            if (s.files[i] == name) s.currentFile = static_cast<int>(i);
        if (s.currentFile < 0) {
            s.currentFile = static_cast<int>(s.files.size());
            s.files.push_back(name);
        }
    } else if (word == "line") {
        const auto words = Words(rest);
        std::optional<uint32_t> c, a;
        if (words.size() == 2) {
            c = Number(words[0]);
            a = Number(words[1]);
        }
        if (!c || !a || *c == 0 || *c > 0xFFFF || *a == 0)
            error = "C-LINE ASM-LINE expected";
        else
            s.lines.push_back({s.currentFile, *c, *a, scriptLine});
    } else if (word == "global") {
        TScriptVariable v;
        if (ParseVariable(rest, scriptLine, v, error)) s.globals.push_back(v);
    } else if (word == "function") {
        TScriptFunction f;
        if (ParseFunction(rest, s.currentFile, scriptLine, f, error)) s.functions.push_back(f);
    } else if (word == "param" || word == "local") {
        TScriptVariable v;
        if (s.functions.empty())
            error = "\"" + word + "\" needs a function before it";
        else if (ParseVariable(rest, scriptLine, v, error))
            (word == "param" ? s.functions.back().params : s.functions.back().locals).push_back(v);
    } else {
        return false;
    }
    return true;
}

}  // namespace engine
