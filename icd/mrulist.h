// The hex and COFF files most recently programmed from icd, newest first,
// at most five, kept in an ini section ("Count" and "Item0".."ItemN").
// Paths compare exactly: on this system two spellings are two files.
#pragma once

#include <string>
#include <vector>

namespace platform {
class TIniFile;
}

namespace icd {

class TMRUList {
 public:
    static constexpr size_t kMaxItems = 5;

    void Add(const std::string& fileName);
    size_t Count() const { return items_.size(); }
    const std::string& Item(size_t index) const { return items_.at(index); }
    const std::vector<std::string>& Items() const { return items_; }

    // A section without a "Count" (or an empty one) changes nothing.
    void LoadFromIni(const platform::TIniFile& ini, const std::string& section);
    // Replaces the whole section.
    void SaveToIni(platform::TIniFile& ini, const std::string& section) const;

 private:
    std::vector<std::string> items_;
};

}  // namespace icd
