// The breakpoint list every chip object owns. Addresses are program
// addresses; a breakpoint set as a program patch remembers the bytes it
// replaced so that removing it can put them back.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace icdchips {

struct TBreakPoint {
    uint32_t Address = 0;
    uint8_t Mode = 0;
    std::vector<uint8_t> SavedBytes;
    void SetSavedBytes(std::vector<uint8_t> bytes) { SavedBytes = std::move(bytes); }
};

class TBreakPointList {
 public:
    // False, nothing changed, when the address is in the list already.
    bool Add(uint32_t address);
    // Removes the first breakpoint with the address; false when none has it.
    bool Remove(uint32_t address);
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    // 0 is the oldest.
    TBreakPoint& Items(int index) { return items_.at(static_cast<size_t>(index)); }
    const TBreakPoint& Items(int index) const { return items_.at(static_cast<size_t>(index)); }
    TBreakPoint* Find(uint32_t address);

    uint8_t BreakMode = 0;

 private:
    std::vector<TBreakPoint> items_;
};

}  // namespace icdchips
