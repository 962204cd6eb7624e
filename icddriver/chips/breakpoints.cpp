#include "icddriver/chips/breakpoints.h"

#include <algorithm>

#include "icddriver/link/icdexceptions.h"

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

namespace icdchips {

uint8_t TByteStack::Pop() {
    if (items_.empty()) throw icdexceptions::EBSStructEmpty("The TByteStack was empty");
    const uint8_t v = items_.back();
    items_.pop_back();
    return v;
}

std::unique_ptr<TByteStructure> TByteStack::Clone() const {
    auto copy = std::make_unique<TByteStack>();
    for (uint8_t b : items_) copy->Push(b);
    return copy;
}

uint8_t TByteQueue::Pop() {
    if (items_.empty()) throw icdexceptions::EBSStructEmpty("The TByteQueue was empty");
    const uint8_t v = items_.front();
    items_.pop_front();
    return v;
}

std::unique_ptr<TByteStructure> TByteQueue::Clone() const {
    // Filled by pushing from position 0 upwards, as the structure defines.
    auto copy = std::make_unique<TByteQueue>();
    for (uint8_t b : items_) copy->Push(b);
    return copy;
}

}  // namespace icdchips
