/*
 * Checks that TAddrMap keeps one entry per address, sorted as unsigned 32-bit numbers, with a
 * later value replacing an earlier one, whether it is filled by Put or built from a vector of
 * pairs. Find is checked for hits and for misses; on a miss Index names the entry just below the
 * address, or -1 when nothing is below.
 */
#include "watch/addrmap.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// After the five Puts the order is 0x10, 0x20, 0x30, 0x80000000, so index 0 is 0x10 holding its
// replaced value 7.
TEST(AddrMap, KeepsAddressesOrderedOnceEachAndFindsTheOneBelow) {
    addrmap::TAddrMap map;
    map.Put(0x30, 3);
    map.Put(0x10, 1);
    map.Put(0x80000000, 9);  // above 0x7FFFFFFF: addresses are unsigned
    map.Put(0x20, 2);
    map.Put(0x10, 7);  // a later value for an address replaces the earlier one
    ASSERT_EQ(4, map.Count());
    EXPECT_EQ(7, map.Get(0).Value);
    struct Case {
        uint32_t address;
        bool found;
        // On a miss: 0x25 falls after 0x20 at index 1, 0x05 has nothing below it so -1, and
        // 0xFFFFFFFF lands on the last entry, 0x80000000 at index 3.
        long index;
    } cases[] = {{0x10, true, 0},
                 {0x25, false, 1},
                 {0x05, false, -1},
                 {0xFFFFFFFF, false, 3},
                 {0x80000000, true, 3}};
    for (const Case& c : cases) {
        addrmap::TSearchResult r = map.Find(c.address);
        EXPECT_EQ(c.found, r.Found) << c.address;
        EXPECT_EQ(c.index, r.Index) << c.address;
    }
    // Dump writes one line per entry in address order, both numbers as eight hex digits, then an
    // empty line.
    std::ostringstream out;
    map.Dump(out);
    EXPECT_EQ(
        "addr=0x00000010, value=0x00000007\naddr=0x00000020, value=0x00000002\n"
        "addr=0x00000030, value=0x00000003\naddr=0x80000000, value=0x00000009\n\n",
        out.str());
}

// A load builds its maps in one go from pairs in file order.
TEST(AddrMap, BuiltFromPairsInAnyOrderEqualsOneBuiltPairByPair) {
    // 0x30 comes three times and its last pair carries 5, so both maps must end with 5 there.
    const std::vector<addrmap::TAddrPair> pairs = {{0x30, 3}, {0x10, 1}, {0x80000000, 9}, {0x20, 2},
                                                   {0x10, 7}, {0x30, 4}, {0x30, 5}};
    addrmap::TAddrMap byPut;
    for (const auto& p : pairs) byPut.Put(p.Address, p.Value);
    addrmap::TAddrMap inOneGo(pairs);
    std::ostringstream want, got;
    byPut.Dump(want);
    inOneGo.Dump(got);
    EXPECT_EQ(want.str(), got.str());
    EXPECT_EQ(4, inOneGo.Count());
    EXPECT_EQ(5, inOneGo.Get(inOneGo.Find(0x30).Index).Value)
        << "the last pair of an address counts";
    EXPECT_EQ(0, addrmap::TAddrMap(std::vector<addrmap::TAddrPair>{}).Count());
}

}  // namespace
