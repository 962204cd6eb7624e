#include "icd/mrulist.h"

#include <algorithm>

#include "platform/inifile.h"

namespace icd {

void TMRUList::Add(const std::string& fileName) {
    items_.erase(std::remove(items_.begin(), items_.end(), fileName), items_.end());
    items_.insert(items_.begin(), fileName);
    if (items_.size() > kMaxItems) items_.resize(kMaxItems);
}

void TMRUList::LoadFromIni(const platform::TIniFile& ini, const std::string& section) {
    const std::string count = ini.ReadString(section, "Count", "");
    if (count.empty()) return;
    long n = 0;
    if (!platform::ParseInteger(count, n)) n = 0;
    // The menu shows the newest kMaxItems; more are damage.
    n = std::clamp<long>(n, 0, static_cast<long>(kMaxItems));
    items_.clear();
    for (long i : ini.ListNumbers(section, n, "Item", 0))
        items_.push_back(ini.ReadString(section, "Item" + std::to_string(i), ""));
}

void TMRUList::SaveToIni(platform::TIniFile& ini, const std::string& section) const {
    ini.EraseSection(section);
    ini.WriteInteger(section, "Count", static_cast<long>(items_.size()));
    for (size_t i = 0; i < items_.size(); ++i)
        ini.WriteString(section, "Item" + std::to_string(i), items_[i]);
}

}  // namespace icd
