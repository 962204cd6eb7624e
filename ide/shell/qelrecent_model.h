// The recent files and recent projects of the File and Project menus'
// Reopen items: ten names each, the most recent first, kept in qel.ini.
#pragma once

#include <array>
#include <string>

namespace platform {
class TIniFile;
}

namespace shell {

class TRecentList {
 public:
    static constexpr int kSize = 10;

    // The name of entry index (0 the most recent); empty when unused.
    const std::string& Name(int index) const { return names_.at(static_cast<size_t>(index)); }
    // How many Reopen items show the list; never more than kSize.
    int Count() const { return count_; }
    // "&1: path" for item 0, and so on.
    std::string ItemCaption(int index) const;

    // Name goes to the top. A listed name (compared exactly: paths differ
    // by case on this system) moves up from its place; a new one pushes the
    // oldest out and adds an item while fewer than ten are shown.
    void Update(const std::string& name);

    // count and the keys "0" to count - 1 of section.
    void Save(platform::TIniFile& ini, const std::string& section) const;
    // Reads what Save wrote, oldest first, so that key "0" ends on top; a
    // missing key below count loads as an empty entry.
    void Load(const platform::TIniFile& ini, const std::string& section);

 private:
    std::array<std::string, kSize> names_{};
    int count_ = 0;
};

}  // namespace shell
