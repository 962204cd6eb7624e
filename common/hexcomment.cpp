#include "common/hexcomment.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "common/hexfile.h"
#include "common/icdtext.h"
#include "platform/atomicfile.h"
#include "platform/filelimit.h"

namespace icd {

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxBurnSpec = 999;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && UpperCase(text.substr(0, prefix.size())) == prefix;
}

// Tokens run to the next blank outside double quotes; the quotes stay.
std::vector<std::string> Tokens(std::string_view spec) {
    std::vector<std::string> tokens;
    size_t pos = 0;
    while (pos < spec.size()) {
        while (pos < spec.size() && spec[pos] == ' ') ++pos;
        if (pos >= spec.size()) break;
        const size_t start = pos;
        bool quoted = false;
        while (pos < spec.size() && (spec[pos] != ' ' || quoted)) {
            if (spec[pos] == '"') quoted = !quoted;
            ++pos;
        }
        tokens.emplace_back(spec.substr(start, pos - start));
    }
    return tokens;
}

// "KEY=value" split at its first "="; false without one.
bool SplitKey(const std::string& token, std::string& key, std::string& value) {
    const size_t eq = token.find('=');
    if (eq == std::string::npos) return false;
    key = UpperCase(token.substr(0, eq));
    value = token.substr(eq + 1);
    return true;
}

// A value with its double quotes turned into blanks, trimmed.
std::string Unquote(std::string_view value) {
    std::string s(value);
    for (char& c : s)
        if (c == '"') c = ' ';
    return Trim(s);
}

std::string WithoutSemicolons(std::string_view text) {
    std::string s;
    for (char c : text)
        if (c != ';') s += c;
    return s;
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

}  // namespace

int32_t ReadHexNumber(std::string_view text) {
    const size_t x = text.find('x');
    const std::string digits =
        Trim(UpperCase(x == std::string_view::npos ? text : text.substr(x + 1)));
    static constexpr std::string_view kHex = "0123456789ABCDEF";
    uint32_t value = 0;
    for (char c : digits) {
        const size_t d = kHex.find(c);
        if (d == std::string_view::npos) return -1;
        value = value * 16 + static_cast<uint32_t>(d);
    }
    return static_cast<int32_t>(value);
}

std::string THexCommentInfo::KeyValue(std::string_view key) const {
    for (const auto& entry : KeyValues) {
        const size_t eq = entry.find('=');
        if (eq != std::string::npos && UpperCase(entry.substr(0, eq)) == UpperCase(key))
            return entry.substr(eq + 1);
    }
    return {};
}

bool THexCommentInfo::HasKey(std::string_view key) const {
    for (const auto& entry : KeyValues) {
        const size_t eq = entry.find('=');
        if (eq != std::string::npos && UpperCase(entry.substr(0, eq)) == UpperCase(key))
            return true;
    }
    return false;
}

void THexCommentInfo::ClearBurnSpec() {
    BurnSpecValid = false;
    BurnFrom = BurnTo = 0;
    BurnBinary = BurnEeprom = false;
    BurnSource = bsNext;
    BurnSourceValue.clear();
    BurnPrompt.clear();
    BurnLogFile.clear();
    BurnLine.clear();
}

bool THexCommentInfo::LoadFromFile(const std::string& path) {
    std::vector<std::string> lines;
    try {
        if (!ReadTextLines(path, lines, hexfile::kMaxFileBytes, hexfile::kFileKind)) return false;
    } catch (const platform::EFileRefused&) {
        // The HEX reader that takes the file says so.
        return false;
    }
    FileName = path;
    Notice.clear();
    TargetName.clear();
    KeyValues.clear();
    RejectedBurnLine.clear();
    ClearBurnSpec();

    const size_t n = lines.size();
    size_t i = 0;
    bool rejected = false;
    // The notice block and the key=value block take indented comment lines.
    auto commentText = [&](std::string& after) {
        const std::string t = Trim(lines[i++]);
        if (t.empty() || t[0] != ';') return false;
        after = t.substr(1);
        return true;
    };
    std::string after;
    while (i < n && commentText(after)) {
        if (CheckKeywords(after) == TLineResult::Rejected) {
            rejected = true;
            break;
        }
        if (Trim(after) == "$") break;
        Notice += after + '\r';
    }
    Notice = Trim(WithoutSemicolons(Notice));
    while (!rejected && i < n && commentText(after)) {
        if (CheckKeywords(after) == TLineResult::Rejected) {
            rejected = true;
            break;
        }
        std::string entry;
        for (char c : after)
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') entry += c;
        KeyValues.push_back(entry);
    }
    // The rest of the file: only lines that begin with ';' are comments.
    for (; !rejected && i < n; ++i) {
        const std::string& line = lines[i];
        if (!line.empty() && line[0] == ';')
            rejected = CheckKeywords(std::string_view(line).substr(1)) == TLineResult::Rejected;
    }
    return !rejected;
}

THexCommentInfo::TLineResult THexCommentInfo::CheckKeywords(std::string_view text) {
    if (StartsWithNoCase(text, "BURNTIME")) {
        const std::string_view spec = text.size() > 9 ? text.substr(9, kMaxBurnSpec) : "";
        if (!ParseBurnSpec(spec)) {
            RejectedBurnLine = std::string(text);
            ClearBurnSpec();
            return TLineResult::Rejected;
        }
        BurnLine = std::string(text);
    } else if (StartsWithNoCase(text, "LINKHEX")) {
        // A linker directive, nothing to read.
    } else if (StartsWithNoCase(text, "PIC")) {
        TargetName = Trim(WithoutSemicolons(text));
    }
    return TLineResult::Other;
}

bool THexCommentInfo::ParseBurnSpec(std::string_view spec) {
    const auto tokens = Tokens(spec);
    size_t k = 0;
    auto next = [&]() -> const std::string* { return k < tokens.size() ? &tokens[k++] : nullptr; };

    const std::string* range = next();
    if (!range) return false;
    const size_t comma = range->find(',');
    if (comma == std::string::npos) return false;
    const int32_t from = ReadHexNumber(std::string_view(*range).substr(0, comma));
    const int32_t to = ReadHexNumber(std::string_view(*range).substr(comma + 1));
    // The burn writes at least one byte from a real address.
    if (from < 0 || to < from) return false;

    const std::string* kind = next();
    if (!kind) return false;
    const std::string upper = UpperCase(*kind);
    if (upper != "BINARY" && upper != "STRING") return false;

    bool eeprom = false;
    if (k < tokens.size() && UpperCase(tokens[k]) == "EEPROM") {
        eeprom = true;
        ++k;
    }
    const std::string* source = next();
    std::string key, value;
    if (!source || !SplitKey(*source, key, value) || value.empty() ||
        (key != "NEXT" && key != "NEXTFILE" && key != "LISTFILE"))
        return false;

    std::string prompt, log;
    for (int option = 0; option < 2 && k < tokens.size(); ++option) {
        if (!SplitKey(tokens[k++], key, value) || value.empty()) continue;
        if (key == "PROMPT") prompt = value;
        if (key == "LOG") log = value;
    }
    BurnFrom = from;
    BurnTo = to;
    BurnBinary = upper == "BINARY";
    BurnEeprom = eeprom;
    return ValidateBurnSpec(*source, prompt, log);
}

bool THexCommentInfo::ValidateBurnSpec(const std::string& source, const std::string& prompt,
                                       const std::string& log) {
    if (StartsWithNoCase(source, "NEXTFILE="))
        BurnSource = bsNextFile;
    else if (StartsWithNoCase(source, "NEXT="))
        BurnSource = bsNext;
    else
        BurnSource = bsListFile;
    BurnSourceValue = Unquote(std::string_view(source).substr(source.find('=') + 1));
    if (BurnSource == bsNext) {
        if (ReadHexNumber(BurnSourceValue) == -1) return false;
    } else {
        BurnSourceValue = ResolvePath(BurnSourceValue);
        if (!IsFile(BurnSourceValue)) return false;
    }
    if (!prompt.empty()) {
        BurnPrompt = Unquote(prompt);
        if (BurnPrompt.empty()) return false;
    }
    if (!log.empty()) {
        BurnLogFile = Unquote(log);
        if (BurnLogFile.empty()) return false;
        BurnLogFile = ResolvePath(BurnLogFile);
    }
    BurnSpecValid = true;
    return true;
}

// Names written on another system may separate folders with '\'; a relative
// name means the hex file's folder, not wherever the program was started.
std::string THexCommentInfo::ResolvePath(const std::string& stored) const {
    std::string name = stored;
    for (char& c : name)
        if (c == '\\') c = '/';
    const fs::path p(name);
    if (p.is_absolute()) return name;
    return (fs::path(FileName).parent_path() / p).string();
}

bool THexCommentInfo::GetSerialValue() {
    if (!BurnSpecValid) return false;
    if (BurnSource == bsNext) {
        SerialValue = BurnSourceValue;
        return true;
    }
    std::vector<std::string> lines;
    if (!ReadTextLines(BurnSourceValue, lines, kMaxBurnSourceBytes, kBurnSourceKind) ||
        lines.empty())
        return false;
    SerialValue = Trim(lines[0]);
    return true;
}

bool THexCommentInfo::ValueFits(std::string_view value) const {
    const int64_t width = int64_t{BurnTo} - BurnFrom + 1;
    if (!BurnBinary) return static_cast<int64_t>(value.size()) <= width;
    int32_t v = 0;
    if (!StrToInt(value, v)) return false;
    if (width >= 4) return true;
    if (width < 1) return false;
    return static_cast<uint32_t>(v) < (uint64_t{1} << (8 * width));
}

bool THexCommentInfo::AdvanceSerial(std::string_view value) {
    AdvanceFailure.clear();
    if (!BurnSpecValid) {
        AdvanceFailure = FileName + " holds no valid burn line";
        return false;
    }
    try {
        switch (BurnSource) {
            case bsNext:
                return AdvanceNext(value);
            case bsNextFile:
                return AdvanceNextFile(value);
            case bsListFile:
                return AdvanceListFile();
        }
    } catch (const std::exception& e) {
        AdvanceFailure = e.what();
    }
    return false;
}

namespace {

// The counter after old, or after value when one was given; false when a
// text is no integer or the next one leaves the 32-bit range.
bool NextCounter(std::string_view value, int32_t old, std::string& counter) {
    int32_t base = old;
    if (!value.empty() && !StrToInt(value, base)) return false;
    if (base == std::numeric_limits<int32_t>::max()) return false;
    counter = std::to_string(base + 1);
    return true;
}

// Why a counter or list cannot move on, for AdvanceSerial to tell.
[[noreturn]] void CannotAdvance(const std::string& why) { throw std::runtime_error(why); }

// The lines of a file a burn is to rewrite; throws with the reason when it
// cannot be read again.
std::vector<std::string> LinesToRewrite(const std::string& file, uint64_t maxBytes,
                                        std::string_view kind) {
    std::vector<std::string> lines;
    errno = 0;
    if (!ReadTextLines(file, lines, maxBytes, kind))
        CannotAdvance(file + " cannot be read" +
                      (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()));
    return lines;
}

}  // namespace

bool THexCommentInfo::AdvanceNext(std::string_view value) {
    int32_t old = 0;
    std::string counter;
    if (!StrToInt(BurnSourceValue, old) || !NextCounter(value, old, counter))
        CannotAdvance("the counter " + BurnSourceValue + " has no next value");
    std::vector<std::string> lines =
        LinesToRewrite(FileName, hexfile::kMaxFileBytes, hexfile::kFileKind);
    bool written = false;
    for (auto& line : lines) {
        const std::string upper = UpperCase(line);
        if (upper.find(";BURNTIME") == std::string::npos) continue;
        const size_t at = upper.find("NEXT=\"");
        if (at == std::string::npos) continue;
        const size_t open = at + 5;
        const size_t blank = line.find(' ', open + 1);
        const size_t close = blank == std::string::npos ? line.size() - 1 : blank - 1;
        line = line.substr(0, open + 1) + counter + line.substr(close);
        written = true;
    }
    // Without a quoted NEXT value nothing can be written back.
    if (!written) CannotAdvance(FileName + " holds no quoted NEXT value to write back");
    platform::WriteFileWithin(FileName, JoinCrLf(lines), hexfile::kMaxFileBytes,
                              hexfile::kFileKind);
    return true;
}

bool THexCommentInfo::AdvanceNextFile(std::string_view value) {
    std::vector<std::string> lines =
        LinesToRewrite(BurnSourceValue, kMaxBurnSourceBytes, kBurnSourceKind);
    int32_t old = 0;
    std::string counter;
    if (lines.empty() || !StrToInt(Trim(lines[0]), old) || !NextCounter(value, old, counter))
        CannotAdvance(BurnSourceValue + " holds no counter with a next value");
    lines[0] = counter;
    platform::WriteFileWithin(BurnSourceValue, JoinCrLf(lines), kMaxBurnSourceBytes,
                              kBurnSourceKind);
    return true;
}

bool THexCommentInfo::AdvanceListFile() {
    std::vector<std::string> lines =
        LinesToRewrite(BurnSourceValue, kMaxBurnSourceBytes, kBurnSourceKind);
    if (lines.empty()) return true;
    lines.erase(lines.begin());
    platform::WriteFileWithin(BurnSourceValue, JoinCrLf(lines), kMaxBurnSourceBytes,
                              kBurnSourceKind);
    return true;
}

}  // namespace icd
