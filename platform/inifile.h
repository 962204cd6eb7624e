// Profile (ini) files with the rules the settings files were always written
// under: sections and keys compare without case, the file keeps its order and
// comments, values are taken as they stand (no escaping), a missing file or
// key reads as the default, and a write creates file, section and key.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class EIniFileError : public std::runtime_error {
 public:
    using std::runtime_error::runtime_error;
};

class TIniFile {
 public:
    explicit TIniFile(std::filesystem::path path);

    const std::filesystem::path& FileName() const { return path_; }

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def) const;
    long ReadInteger(std::string_view section, std::string_view key, long def) const;
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;

    // Each write goes to disk at once; the file is replaced through a
    // temporary file, so a failed write leaves the old file whole.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, long value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    std::vector<std::string> ReadSections() const;
    // Keys of a section in file order.
    std::vector<std::string> ReadSection(std::string_view section) const;
    // "key=value" pairs of a section in file order.
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(
        std::string_view section) const;

    void DeleteKey(std::string_view section, std::string_view key);
    void EraseSection(std::string_view section);

 private:
    struct Line {
        std::string text;     // the line as stored, without its line end
        std::string section;  // for a section header: its name
        std::string key;      // for a key line: its key (trimmed)
        std::string value;    // for a key line: its value (trimmed)
        enum Kind { kOther, kSection, kKey } kind = kOther;
    };
    std::vector<Line> Load() const;
    void Save(const std::vector<Line>& lines) const;
    static Line Parse(const std::string& text);

    std::filesystem::path path_;
};

// Parses an integer the way the settings code always has: optional sign,
// decimal, "$" or "0x" hexadecimal. Returns false when the text is no number.
bool ParseInteger(std::string_view text, long& value);

// Case-insensitive comparison for names that are not paths.
bool SameText(std::string_view a, std::string_view b);

}  // namespace platform
