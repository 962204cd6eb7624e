#include "icddriver/chips/breakpoints.h"

#include <gtest/gtest.h>

#include "icddriver/chips/virtualchip.h"
#include "icddriver/link/icdexceptions.h"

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
    void GetExtensions(std::vector<std::string>&) const override {}
    std::shared_ptr<icdchips::IFileLoader> Clone() const override {
        return std::make_shared<TNamingLoader>();
    }
    void SetFileName(const std::string&) override {}
    std::string GetFileName() const override { return {}; }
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

namespace {
std::vector<uint8_t> shown;
void Show(uint8_t b) { shown.push_back(b); }
}  // namespace

TEST(TByteStructures, StackIsLastInFirstOutAndQueueServesPositionZero) {
    icdchips::TByteStack stack;
    for (uint8_t b : {1, 2, 3}) stack.Push(b);
    EXPECT_EQ(stack.Item(0), 1);
    auto copy = stack.Clone();
    EXPECT_EQ(stack.Pop(), 3);
    EXPECT_EQ(stack.Pop(), 2);
    EXPECT_EQ(stack.Pop(), 1);
    try {
        stack.Pop();
        FAIL() << "an empty stack pops nothing";
    } catch (const icdexceptions::EBSStructEmpty& e) {
        EXPECT_STREQ(e.what(), "The TByteStack was empty");
    }
    ASSERT_EQ(copy->Count(), 3) << "the clone keeps its bytes";
    EXPECT_EQ(copy->Item(0), 1);
    EXPECT_EQ(copy->Item(2), 3);

    icdchips::TByteQueue queue;
    queue.Push(7);
    queue.Push(8);
    EXPECT_EQ(queue.Item(0), 8) << "pushing inserts at position 0";
    EXPECT_EQ(queue.Pop(), 8);
    EXPECT_EQ(queue.Pop(), 7);
    try {
        queue.Pop();
        FAIL();
    } catch (const icdexceptions::EBSStructEmpty& e) {
        EXPECT_STREQ(e.what(), "The TByteQueue was empty");
    }
}

TEST(TByteStructures, UserStreamShowsOutputAndQueuesInput) {
    icdchips::TUserStream stream;
    stream.Push('x');
    EXPECT_EQ(stream.Count(), 0) << "output without a receiver is dropped, never stored";
    shown.clear();
    stream.SetOutputCallback(Show);
    stream.Push('y');
    EXPECT_EQ(shown, (std::vector<uint8_t>{'y'}));
    EXPECT_EQ(stream.Count(), 0);
    stream.PushInput(5);
    EXPECT_EQ(stream.Count(), 1);
    EXPECT_EQ(stream.Item(0), 5);
    EXPECT_EQ(stream.Pop(), 5);
    stream.SetOutputCallback(nullptr);
    stream.Push('z');
    EXPECT_EQ(shown.size(), 1u);
}
