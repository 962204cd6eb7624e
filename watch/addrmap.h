// An ordered map from code addresses to 32-bit values, and the binary search
// the COFF side's sorted lists share.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace addrmap {

struct TSearchResult {
    bool Found = false;
    // The match, or the greatest element below the key (-1 when none).
    long Index = -1;
};

// Compare(i) answers <0, 0 or >0 as element i is below, equal to or above
// the key; the elements 0..count-1 are in ascending order.
TSearchResult BinarySearch(long count, const std::function<int(long)>& compare);

struct TAddrPair {
    std::uint32_t Address = 0;
    std::int32_t Value = 0;
};

class TAddrMap {
 public:
    using TWriter = std::function<void(std::ostream&, const TAddrPair&)>;

    TAddrMap() = default;
    // The pairs in any order, in one go; of pairs with the same address the
    // last one counts, as if each had been Put in turn.
    explicit TAddrMap(std::vector<TAddrPair> pairs);

    TSearchResult Find(std::uint32_t address) const;
    long Count() const { return static_cast<long>(pairs_.size()); }
    const TAddrPair& Get(long index) const { return pairs_.at(static_cast<std::size_t>(index)); }
    // Replaces the value of an address already held.
    void Put(std::uint32_t address, std::int32_t value);
    // One line per pair (the writer's, or "addr=0x........, value=0x........"),
    // then an empty line.
    void Dump(std::ostream& out, const TWriter& writer = nullptr) const;

 private:
    std::vector<TAddrPair> pairs_;
};

}  // namespace addrmap
