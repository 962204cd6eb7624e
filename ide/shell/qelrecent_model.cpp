#include "ide/shell/qelrecent_model.h"

#include <algorithm>

#include "platform/inifile.h"
#include "platform/userdirs.h"

namespace shell {

std::string TRecentList::ItemCaption(int index) const {
    return "&" + std::to_string(index + 1) + ": " + Name(index);
}

void TRecentList::Update(const std::string& name) {
    // Only the shown entries are searched: the unused ones are no names.
    const auto shown = names_.begin() + count_;
    const auto found = std::find(names_.begin(), shown, name);
    // Found at k: 0 to k - 1 move down one place; else the oldest drops.
    const auto end = found != shown ? found : names_.end() - 1;
    std::move_backward(names_.begin(), end, end + 1);
    names_.front() = name;
    if (found == shown && count_ < kSize) ++count_;
}

void TRecentList::Save(platform::TIniFile& ini, const std::string& section) const {
    ini.WriteInteger(section, "count", count_);
    for (int i = 0; i < count_; ++i) ini.WriteString(section, std::to_string(i), Name(i));
}

void TRecentList::Load(const platform::TIniFile& ini, const std::string& section) {
    const long count = std::clamp<long>(ini.ReadInteger(section, "count", 0), 0, kSize);
    for (long n = count - 1; n >= 0; --n) {
        const std::string name = ini.ReadString(section, std::to_string(n), "");
        // The shared settings file of a team's install names the files of
        // whoever ran last: another user's state folder is his alone.
        if (name.empty() || !platform::InOthersStateDir(name)) Update(name);
    }
}

}  // namespace shell
