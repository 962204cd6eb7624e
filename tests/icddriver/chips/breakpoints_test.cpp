#include "icddriver/chips/breakpoints.h"

#include <gtest/gtest.h>

#include "icddriver/chips/virtualchip.h"

TEST(TBreakPointList, OneBreakpointPerAddress) {
    icdchips::TBreakPointList list;
    EXPECT_TRUE(list.Add(0x10));
    EXPECT_TRUE(list.Add(0x20));
    EXPECT_FALSE(list.Add(0x10)) << "the same address twice";
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0).Address, 0x10u) << "oldest first";
    EXPECT_EQ(list.Items(0).Mode, 0);
    EXPECT_FALSE(list.Remove(0x30));
    EXPECT_TRUE(list.Remove(0x10));
    EXPECT_EQ(list.Count(), 1);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

namespace {

struct TBareChip : icdchips::TVirtualChip {
    bool VerifyAfterProgram() override { return false; }
};

struct TNamingLoader : icdchips::IFileLoader {
    void Load(icdchips::TVirtualChip& chip, std::string& errorText) override {
        chip.FileName = "loaded";
        errorText.clear();
    }
};

}  // namespace

TEST(TVirtualChip, LoadFileNeedsALoader) {
    TBareChip chip;
    std::string error = "old";
    chip.LoadFile(nullptr, error);
    EXPECT_EQ(error, "Internal error in TVirtualChip.LoadFile");
    TNamingLoader loader;
    chip.LoadFile(&loader, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(chip.FileName, "loaded");
}
