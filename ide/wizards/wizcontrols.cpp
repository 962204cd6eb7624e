#include "ide/wizards/wizcontrols.h"

namespace wizards {

std::string TComboBox::Selected() const {
    return itemIndex >= 0 && itemIndex < static_cast<int>(items.size())
               ? items[static_cast<size_t>(itemIndex)]
               : std::string();
}

void TCheckList::Clear() {
    items.clear();
    checked.clear();
}

void TCheckList::Add(const std::string& item) {
    items.push_back(item);
    checked.push_back(false);
}

int CheckedIndex(TRadioGroup& group) {
    if (group.itemIndex >= 0 && group.itemIndex < static_cast<int>(group.items.size()))
        return group.itemIndex;
    group.itemIndex = group.items.empty() ? -1 : 0;
    return 0;
}

}  // namespace wizards
