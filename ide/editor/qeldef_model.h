// The Global Defines without a display: nine identifier and value pairs
// that every compile of the IDE sees while they are enabled, kept in
// qel.ini [defines] and in .def files of "#define" lines.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {
class TIniFile;
}

namespace editor {

// The identifier as stored and compiled: blanks removed, "space" when
// nothing is left, "_" in front of one that does not begin with a letter
// or "_".
std::string NormalizeDefineName(const std::string& name);

struct TDefineRow {
    std::string name;
    std::string value;
};

class TDefinesModel {
 public:
    static constexpr int kRows = 9;

    std::array<TDefineRow, kRows> rows;
    // Off at every start; never stored.
    bool enabled = false;

    // "name=value" and a Tab for every row with a name, in row order; empty
    // while disabled. A Tab in a value becomes a blank.
    std::string GlobalDefinesText() const;
    void Clear() { rows = {}; }
    // [defines] D1.., V1..; the first empty or missing D ends the list.
    void LoadSettings(const platform::TIniFile& ini);
    // The rows with a name, numbered from 1, then an empty pair that ends
    // the list.
    void SaveSettings(platform::TIniFile& ini) const;
    // Nine short lines; a file of a megabyte is no defines file.
    static constexpr uint64_t kMaxDefFileBytes = 1u << 20;
    static constexpr const char* kDefFileKind = "a global defines file";

    // Lines beginning "#define " fill the rows from the first; the rest are
    // skipped. Throws std::runtime_error when the file cannot be read, and
    // platform::EFileTooLarge, before reading, for one above
    // kMaxDefFileBytes (platform::ENotAFile for a folder or a named pipe).
    void LoadDefFile(const std::filesystem::path& file);
    // One "#define name value" line per row with a name, written anew.
    void SaveDefFile(const std::filesystem::path& file) const;
};

}  // namespace editor
