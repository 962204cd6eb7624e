#include "watch/addrmap.h"

#include <algorithm>

#include "common/coff_dump_base.h"

namespace addrmap {

TSearchResult BinarySearch(long count, const std::function<int(long)>& compare) {
    long low = 0, high = count - 1;
    while (low <= high) {
        long mid = low + (high - low) / 2;
        int c = compare(mid);
        if (c == 0) return {true, mid};
        if (c < 0)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return {false, high};
}

TSearchResult TAddrMap::Find(std::uint32_t address) const {
    return BinarySearch(Count(), [&](long i) {
        std::uint32_t a = pairs_[static_cast<std::size_t>(i)].Address;
        return a < address ? -1 : a > address ? 1 : 0;
    });
}

TAddrMap::TAddrMap(std::vector<TAddrPair> pairs) {
    // Sorting once instead of inserting each pair in its place keeps a load
    // of many lines out of address order from taking quadratic time.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const TAddrPair& a, const TAddrPair& b) { return a.Address < b.Address; });
    pairs_.reserve(pairs.size());
    for (const TAddrPair& p : pairs) {
        if (!pairs_.empty() && pairs_.back().Address == p.Address)
            pairs_.back() = p;
        else
            pairs_.push_back(p);
    }
}

void TAddrMap::Put(std::uint32_t address, std::int32_t value) {
    TSearchResult r = Find(address);
    if (r.Found) {
        pairs_[static_cast<std::size_t>(r.Index)].Value = value;
        return;
    }
    pairs_.insert(pairs_.begin() + (r.Index + 1), TAddrPair{address, value});
}

void TAddrMap::Dump(std::ostream& out, const TWriter& writer) const {
    for (const TAddrPair& p : pairs_) {
        if (writer) {
            writer(out, p);
        } else {
            out << "addr=0x" << coff::Hex(p.Address, 8) << ", value=0x"
                << coff::Hex(static_cast<std::uint32_t>(p.Value), 8) << "\n";
        }
    }
    out << "\n";
}

}  // namespace addrmap
