#include "icddriver/chips/storedmem.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using icdchips::TAliasList;
using icdchips::TOptimizeAliases;

TEST(TAliasList, NextAliasOfListsEveryAddressThatReadsATargetInListOrder) {
    TAliasList list;
    list.AddAlias(0x20, 0x20, 0x10);
    list.AddAlias(0x100, 0x70, 0x10);
    list.AddAlias(0xA0, 0x20, 0x10);
    std::vector<uint32_t> seen;
    uint32_t address = 0;
    for (int i = list.NextAliasOf(0x25, address, 0); i >= 0; i = list.NextAliasOf(0x25, address, i))
        seen.push_back(address);
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x25, 0xA5}));
    EXPECT_EQ(list.NextAliasOf(0x25, address, -1), -1);
    EXPECT_EQ(list.NextAliasOf(0x25, address, 9), -1);
}

TEST(TAliasList, ResolveTakesTheFirstEntryThatHoldsTheAddress) {
    TAliasList list;
    list.AddAlias(0x80, 0x00, 0x10);
    list.AddAlias(0x80, 0x80, 0x20);
    uint32_t target = 0;
    ASSERT_TRUE(list.Resolve(0x85, target));
    EXPECT_EQ(target, 0x05u);
    ASSERT_TRUE(list.Resolve(0x95, target));
    EXPECT_EQ(target, 0x95u);
    EXPECT_FALSE(list.Resolve(0xA0, target));
}

TEST(TAliasList, MirrorsOfUnimplementedAndProgramCounterAddressesAreSoToo) {
    TAliasList list;
    list.AddAlias(0x20, 0x20, 0x60);
    list.AddUnimplemented(0x07, 1);
    list.AddProgramCounter(0x02, 1);
    list.AddDependency(0x80, 0x00, 0x10);  // bank 1 mirrors 0x00-0x0F
    list.AddDependency(0xA0, 0x20, 0x10);
    list.ResolveDependencies();
    EXPECT_TRUE(list.Dependencies().empty());
    EXPECT_TRUE(list.IsUnimplemented(0x87));
    EXPECT_FALSE(list.IsUnimplemented(0x86));
    EXPECT_TRUE(list.IsProgramCounter(0x82));
    uint32_t target = 0;
    ASSERT_TRUE(list.Resolve(0xAF, target));
    EXPECT_EQ(target, 0x2Fu);
}

TEST(TAliasList, AMirrorNeverReachesPastTheRangeItMirrors) {
    // The source range starts in the middle of its alias: only the part the
    // alias still covers is mapped, one address at a time after that.
    TAliasList list;
    list.AddAlias(0x20, 0x20, 0x10);  // 0x20-0x2F
    list.AddDependency(0xA8, 0x28, 10);
    list.ResolveDependencies();
    uint32_t target = 0;
    ASSERT_TRUE(list.Resolve(0xAF, target));
    EXPECT_EQ(target, 0x2Fu);
    EXPECT_FALSE(list.Resolve(0xB0, target)) << "0xB0 mirrors 0x30, which no alias maps";
    EXPECT_FALSE(list.Resolve(0xB1, target));
}

TEST(TOptimizeAliases, MergesAcrossSmallGapsAndCutsLongRuns) {
    struct Case {
        std::vector<std::pair<uint32_t, uint32_t>> groups;
        uint32_t maxGap, maxLength;
        std::vector<std::pair<uint32_t, uint32_t>> reads;
    };
    const Case cases[] = {
        {{{0x20, 1}, {0x22, 1}, {0x30, 1}}, 5, 64, {{0x20, 3}, {0x30, 1}}},
        {{{0x40, 10}}, 5, 4, {{0x40, 4}, {0x44, 4}, {0x48, 2}}},
        {{{0x30, 1}, {0x20, 1}, {0x26, 1}}, 5, 64, {{0x20, 7}, {0x30, 1}}},
        {{{0x10, 4}, {0x12, 4}}, 0, 64, {{0x10, 6}}},
        {{}, 5, 64, {}},
    };
    for (const auto& c : cases) {
        TOptimizeAliases o;
        for (auto [a, n] : c.groups) o.Add(a, n);
        o.Optimize(c.maxGap, c.maxLength);
        std::vector<std::pair<uint32_t, uint32_t>> reads;
        for (int i = 0; i < o.Count(); ++i) reads.push_back({o.Items(i).Address, o.Items(i).Count});
        EXPECT_EQ(reads, c.reads) << "first group of " << c.groups.size();
    }
}
