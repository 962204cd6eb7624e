#include "icddriver/chips/breakpoints.h"

#include <algorithm>

namespace icdchips {

TBreakPoint* TBreakPointList::Find(uint32_t address) {
    for (auto& b : items_)
        if (b.Address == address) return &b;
    return nullptr;
}

bool TBreakPointList::Add(uint32_t address) {
    if (Find(address)) return false;
    TBreakPoint b;
    b.Address = address;
    items_.push_back(std::move(b));
    return true;
}

bool TBreakPointList::Remove(uint32_t address) {
    auto it = std::find_if(items_.begin(), items_.end(),
                           [&](const TBreakPoint& b) { return b.Address == address; });
    if (it == items_.end()) return false;
    items_.erase(it);
    return true;
}

}  // namespace icdchips
