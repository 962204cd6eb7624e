// The RAM window's model in a session on the simulated ICD: the implemented
// map, full reads, edits, the watch library's chunked reads through the
// cache, and the window's settings.
#include "ide/debugger/udebugformram_model.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ide/debugger/uwatchproxy.h"
#include "tests/ide/debugger/runsession.h"

using namespace debugger;
using namespace runtest;

namespace {

using RamWindow = RunSession;

TEST_F(RamWindow, StartedHidesUnimplementedAddressesAndAHaltReadsTheWholeMemory) {
    StartReady();
    // The window's extent is the model's RamWindowSize.
    ASSERT_EQ(ram_->LastAddress(), model_->RamWindowSize);
    ASSERT_GT(ram_->LastAddress(), 0x7F) << "the 16F877A's banks";
    EXPECT_TRUE(ram_->RamRead()) << "the session's first refresh reads";
    // Rows hold eight addresses each, rounded up, plus one heading row. Row r holds addresses from
    // (r-1)*8, so row 5 starts at 0x20. Column 0 is the address, and columns 1 to 8 are the
    // offsets.
    EXPECT_EQ(ram_->RowCount(), (ram_->LastAddress() + 1 + 7) / 8 + 1);
    // Row 5 starts at 0x20, where the counter is.
    EXPECT_EQ(ram_->CellText(5, 0), "020");
    EXPECT_EQ(ram_->HeadingText(1), "0/8");
    EXPECT_TRUE(ram_->CellVisible(5, 1));
    int hidden = 0;
    // A zero in the bkValid plane marks an unimplemented address. Its cell is at row a/8+1 and
    // column a%8+1; for example, 0x21 is at row 5, column 2. Such a cell is blank and hidden.
    for (int32_t a = 0; a <= ram_->LastAddress(); ++a)
        if (*ram_->ByteAt(a, TDebugFormRAMModel::bkValid) == 0) {
            ++hidden;
            EXPECT_EQ(ram_->CellText(a / 8 + 1, a % 8 + 1), "") << "address " << a;
            EXPECT_FALSE(ram_->CellVisible(a / 8 + 1, a % 8 + 1)) << "address " << a;
        }
    EXPECT_GT(hidden, 0) << "the part has unimplemented addresses";
    // A cell past LastAddress has no storage and shows nothing.
    EXPECT_FALSE(ram_->CellVisible(ram_->RowCount(), 8 + 1));
    // Past LastAddress, ByteAt still yields a byte, and it reads 0.
    EXPECT_EQ(*ram_->ByteAt(ram_->LastAddress() + 1, TDebugFormRAMModel::bkCurrent), 0);

    // What the target holds shows after a forced read; the changed byte red.
    WriteTargetByte(kHits, 0x5A);
    // An unforced read after the session's first refresh succeeds without reading, so the target's
    // new byte shows only after the forced one.
    ASSERT_TRUE(ram_->ReadAll(false)) << "already read: nothing to do";
    EXPECT_EQ(ram_->CellText(5, 2), "00");
    ASSERT_TRUE(ram_->ReadAll(true));
    EXPECT_EQ(ram_->CellText(5, 2), "5A");
    EXPECT_TRUE(ram_->CellChanged(5, 2));
    EXPECT_FALSE(ram_->CellChanged(5, 3));
    EXPECT_EQ(model_->State(), dsReady) << "the reading state is left again";
    EXPECT_EQ(Errors(), "");
}

TEST_F(RamWindow, EditsAreWrittenInReadyAndRefusedOtherwise) {
    StartReady();
    EXPECT_TRUE(ram_->CanEdit());
    ASSERT_TRUE(ram_->EditCell(5, 2, 0xA5));  // 0x21
    EXPECT_EQ(TargetByte(kHits), 0xA5);
    EXPECT_EQ(*ram_->ByteAt(kHits, TDebugFormRAMModel::bkCache), 0xA5);
    EXPECT_TRUE(ram_->CellChanged(5, 2)) << "the edited cell shows red";

    // Every state but ready refuses both the check and the write.
    for (TDebugSessionState s : {dsRunning, dsUpdating, dsNotReady, dsReadingRam}) {
        model_->SetState(s);
        EXPECT_FALSE(ram_->CanEdit()) << "state " << int(s);
        EXPECT_FALSE(ram_->EditCell(5, 2, 0x11)) << "state " << int(s);
    }
    model_->SetState(dsReady);
    EXPECT_EQ(TargetByte(kHits), 0xA5) << "a refused edit reached the target";
    EXPECT_EQ(Errors(), "");
}

TEST_F(RamWindow, EvaluationsFetchChunksOnceAndStayInsideTheMemory) {
    StartReady();
    const int32_t last = ram_->LastAddress();
    uint8_t* data = nullptr;
    auto count = [&](int32_t a) {
        return int(*ram_->ByteAt(a, TDebugFormRAMModel::bkAccessCount));
    };

    struct Case {
        const char* what;
        uint32_t address;
        uint16_t count;
        bool result;
    } cases[] = {
        {"ends at LastAddress", uint32_t(last), 1, true},
        {"passes LastAddress", uint32_t(last), 2, false},
        {"no bytes", 0x20, 0, false},
        {"wraps in 16 bits", 0xFFFF, 2, false},
        {"wraps in 32 bits", 0xFFFFFFFF, 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ram_->ReadMemory(c.address, c.count, &data), c.result) << c.what;

    // After a run nothing counts as read: a chunk near the end stops at
    // LastAddress.
    ram_->MarkStale();
    EXPECT_FALSE(ram_->RamRead());
    // The fetched chunk runs from the requested address and stops at LastAddress. The requested
    // byte counts a fetch and a serve, the chunk's other bytes one each, and last-4 is untouched.
    ASSERT_TRUE(ram_->ReadMemory(uint32_t(last - 3), 1, &data));
    EXPECT_EQ(count(last - 3), 2);
    for (int32_t a = last - 2; a <= last; ++a) EXPECT_EQ(count(a), 1) << a;
    EXPECT_EQ(count(last - 4), 0);

    // A request longer than one chunk is fetched whole: every byte fresh.
    ram_->MarkStale();
    for (uint16_t a = 0x20; a < 0x48; ++a) WriteTargetByte(a, uint8_t(a ^ 0x5A));
    // The request covers 0x28 = 40 bytes, more than one chunk. Each byte counts two accesses, so
    // all were fetched fresh.
    ASSERT_TRUE(ram_->ReadMemory(0x20, 0x28, &data));
    for (uint16_t a = 0x20; a < 0x48; ++a) {
        EXPECT_EQ(data[a - 0x20], uint8_t(a ^ 0x5A)) << "stale byte at 0x" << std::hex << a;
        EXPECT_EQ(count(a), 2) << a;
    }
    // Served again from the cache: the target's change is not seen.
    WriteTargetByte(0x20, 0);
    ASSERT_TRUE(ram_->ReadMemory(0x20, 1, &data));
    EXPECT_EQ(*data, uint8_t(0x20 ^ 0x5A));
    EXPECT_EQ(count(0x20), 3);
    EXPECT_EQ(Errors(), "");
}

TEST_F(RamWindow, WithAutoReadOffAHaltDoesNotReadButAnEvaluationShowsWhatItFetched) {
    StartReady();
    // With AutoRead off and the data marked stale, the halt's refresh reads nothing, and the cell
    // keeps 00.
    ram_->AutoRead = false;
    WriteTargetByte(kCount, 0x33);
    ram_->MarkStale();
    model_->RefreshWindows();
    EXPECT_FALSE(ram_->RamRead()) << "a halt read with Auto Read off";
    EXPECT_EQ(ram_->CellText(5, 1), "00");

    // The watch library evaluates through the window's reader.
    char out[64] = {};
    // The evaluation reads through the window's Reader with the model as context. 0x33 is 51 in
    // decimal, hence the "51" in the output.
    ASSERT_EQ(model_->WatchProxy()->ZUVWATCH_EVALUATE2(0, 11, "count", out, sizeof out, 0,
                                                       TDebugFormRAMModel::Reader, ram_.get()),
              1);
    EXPECT_NE(std::string(out).find("51"), std::string::npos) << out;
    // MergeWatchReads copies bytes the evaluation fetched into the display and reports whether
    // anything changed.
    EXPECT_TRUE(ram_->MergeWatchReads());
    EXPECT_EQ(ram_->CellText(5, 1), "33");
    EXPECT_TRUE(ram_->CellChanged(5, 1));
    EXPECT_FALSE(ram_->MergeWatchReads()) << "nothing new the second time";
}

TEST_F(RamWindow, ColumnsFollowTheWindowWidth) {
    StartReady();
    const int rows8 = ram_->RowCount();
    // Resize returns true only when the column count changes. 435 pixels is the first width for 16
    // columns, where row 3 starts at 0x20.
    EXPECT_FALSE(ram_->Resize(434));
    ASSERT_TRUE(ram_->Resize(435));
    EXPECT_EQ(ram_->Columns(), 16);
    EXPECT_EQ(ram_->HeadingText(16), "F");
    EXPECT_EQ(ram_->RowCount(), (ram_->LastAddress() + 1 + 15) / 16 + 1);
    EXPECT_LT(ram_->RowCount(), rows8);
    EXPECT_EQ(ram_->CellText(3, 1), "00") << "row 3 starts at 0x20";
    EXPECT_EQ(ram_->CellText(3, 0), "020");
    EXPECT_FALSE(ram_->Resize(435));
    ASSERT_TRUE(ram_->Resize(434));
    EXPECT_EQ(ram_->Columns(), 8);
    EXPECT_EQ(ram_->RowCount(), rows8);
}

TEST_F(RamWindow, AutoReadIsKeptInTheProject) {
    StartReady();
    ram_->AutoRead = false;
    // AutoRead is stored as "0" under [debugram] autoread. Loading it overrides the true set just
    // before.
    model_->SaveProjectWindowSettings();
    const platform::TIniFile project(Project(".pjt"));
    EXPECT_EQ(project.ReadString("debugram", "autoread", ""), "0");
    ram_->AutoRead = true;
    model_->LoadWindowSettings(Project(".pjt"));
    EXPECT_FALSE(ram_->AutoRead);
}

}  // namespace
