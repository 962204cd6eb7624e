// The debug side of the PIC12/16 model against the simulated ICD: the
// executive and its vector, running to a breakpoint while the user stream
// is served, RAM through the alias map, and a stop while the target waits
// for input.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "icddriver/chips/chip_pic16.h"
#include "icddriver/chips/getpic.h"
#include "icddriver/exports/icdconnect.h"
#include "icddriver/exports/icdprogram.h"
#include "icddriver/exports/zuvicdimp.h"
#include "icddriver/link/applicationinfo.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/icdexceptions.h"
#include "platform/clock.h"
#include "standins/simicd/simicdport.h"
#include "tests/icddriver/exports/simicd_fixture.h"

using namespace zuvicdimp;

namespace {

std::vector<uint8_t> output;
void Output(uint8_t b) { output.push_back(b); }

const auto Fixture = qeltest::Pic16Fixture;

class Debugging : public qeltest::SimIcdFixture {
 protected:
    void SetUp() override {
        SimIcdFixture::SetUp();
        ASSERT_TRUE(Connect()) << Error();
        output.clear();
    }
    // Downloads the debugging program and resets into the debugger.
    void StartSession() {
        uint8_t debug = 1;
        ASSERT_TRUE(
            icdprogram::DownloadToTarget(Fixture("f877a_dbg.hex"), debug, nullptr, true, err_, 255))
            << FromShortString(err_);
        ASSERT_EQ(debug, 1);
        Chip()->SetTargetOutput(Output);
        Chip()->ResetTarget();
    }
};

}  // namespace

TEST_F(Debugging, AnImageWithoutTheDebugBitGetsNoExecutive) {
    uint8_t debug = 1;
    ASSERT_TRUE(
        icdprogram::DownloadToTarget(Fixture("f877a.hex"), debug, nullptr, true, err_, 255));
    EXPECT_EQ(debug, 0);
    EXPECT_EQ(Word(0x2004), 0x3FFF) << "no debug vector";
}

TEST_F(Debugging, TheExecutiveAndItsVectorAreWritten) {
    StartSession();
    EXPECT_EQ(Word(0x2004), 0x2800 | 0x0F00) << "GOTO the executive at 0x1F00";
    EXPECT_EQ(Word(0x1F07), 0x0008) << "the executive's image";
    EXPECT_EQ(Word(0x0000), 0x2810) << "the program itself";
    EXPECT_EQ(Chip()->LastPc, 1u);
}

TEST_F(Debugging, RunToABreakpointServingTheUserStream) {
    StartSession();
    auto* chip = Chip();
    ASSERT_TRUE(chip->AddBreakpoint(0x20));
    EXPECT_FALSE(chip->AddBreakpoint(0x20));
    chip->SendTargetInput('x');
    int32_t pc = -1;
    EXPECT_EQ(UntilHalt("the breakpoint at 0x20", [&] { return chip->RunUntilHalt(pc, 1); }), 1);
    EXPECT_EQ(pc, 0x21) << "the breakpoint's instruction ran";
    EXPECT_EQ(output, (std::vector<uint8_t>{'A'}));
    EXPECT_EQ(chip->UserStream.Count(), 0) << "the input was taken";

    uint8_t ram[4] = {};
    chip->ReadRam(0x20, 2, ram);
    EXPECT_EQ(ram[0], 1) << "counted once";
    EXPECT_EQ(ram[1], 'x') << "the input the program kept";
    // STATUS read in bank 0 and through its bank 1 mirror; PCL is the
    // halt's program counter.
    uint8_t status[2] = {};
    chip->ReadRam(0x03, 1, {status, 1});
    chip->ReadRam(0x83, 1, {status + 1, 1});
    EXPECT_EQ(status[0], status[1]);
    chip->ReadRam(0x02, 1, ram);
    EXPECT_EQ(ram[0], 0x21);

    // A map the size of the range asked for: the executive's RAM is not
    // the program's.
    std::vector<uint8_t> map(8, 0xEE);
    chip->ValidRam(0x1E8, 8, map);
    EXPECT_EQ(map, (std::vector<uint8_t>{1, 1, 1, 0, 0, 0, 0, 0}));
    std::vector<uint8_t> low(4, 0xEE);
    chip->ValidRam(0x00, 4, low);
    EXPECT_EQ(low, (std::vector<uint8_t>{1, 1, 1, 1}));
    EXPECT_THROW(chip->ValidRam(0, 9, map), icdexceptions::EICDException) << "map too small";

    EXPECT_EQ(chip->Step(), 0x20u) << "the GOTO back";
    EXPECT_TRUE(chip->RemoveBreakpoint(0x20));
    EXPECT_FALSE(chip->RemoveBreakpoint(0x20));
}

TEST_F(Debugging, StepsOverTheUserStreamServeItsFrames) {
    // f877a_stack pushes two return addresses and their count through the
    // executive's entry: stepped one instruction at a time, each call's
    // frame arrives before the step's status.
    uint8_t debug = 1;
    ASSERT_TRUE(
        icdprogram::DownloadToTarget(Fixture("f877a_stack.hex"), debug, nullptr, true, err_, 255))
        << FromShortString(err_);
    auto* chip = Chip();
    chip->ResetTarget();
    uint32_t pc = 0;
    for (int i = 0; i < 40 && pc != 0x20; ++i) pc = chip->Step();
    EXPECT_EQ(pc, 0x20u) << "the loop after the pushes";
    uint16_t count = 0;
    uint8_t entry[4] = {};
    chip->ReadByteStackTop(count, entry);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(entry[0], 0x30);
    EXPECT_EQ(entry[1], 0x40);
}

TEST_F(Debugging, AStopWhileTheTargetWaitsForInputEndsTheRun) {
    StartSession();
    auto* chip = Chip();
    ASSERT_TRUE(chip->AddBreakpoint(0x20));
    // No input is queued; the host stops the run a while later.
    const int64_t stopAt = platform::Clock().NowMs() + 2000;
    applicationinfo::ApplicationInfo().SetIdleCallback([&] {
        if (platform::Clock().NowMs() >= stopAt) chip->Stop();
    });
    int32_t pc = -1;
    EXPECT_EQ(chip->RunUntilHalt(pc, 1), 0) << "stopped, not halted";
    EXPECT_FALSE(chip->Running);
    EXPECT_EQ(static_cast<uint32_t>(pc), chip->LastPc);
    EXPECT_LT(platform::Clock().NowMs(), stopAt + 5000) << "no endless wait for input";
}

TEST_F(Debugging, PatchBreakpointsInBreakModeOne) {
    StartSession();
    auto* chip = Chip();
    ASSERT_TRUE(chip->AddBreakpoint(0x20));
    chip->SetBreakMode(1);
    EXPECT_EQ(Word(0x20), 0x0061) << "the breakpoint word replaces the instruction";
    chip->SetBreakMode(1);
    EXPECT_EQ(chip->Breakpoints.Items(0).SavedBytes, (std::vector<uint8_t>{0xA0, 0x0A}))
        << "patched once, the original kept";
    EXPECT_EQ(chip->MaxBreakpoints(), -1);
    chip->SetBreakMode(0);
    EXPECT_EQ(Word(0x20), 0x0AA0) << "restored";
}

TEST_F(Debugging, CalibrationSearchesOsccalForFourMegahertz) {
    icd_ = std::make_shared<simicd::TSimIcd>();
    ASSERT_TRUE(icd_->AttachTarget("PIC12F675"));
    comdeviceu::SetIcdPort(std::make_unique<simicd::TSimIcdPort>(icd_));
    ASSERT_TRUE(icdconnect::ConnectIcd(err_, 255)) << FromShortString(err_);
    auto* chip = Chip();
    ASSERT_NE(chip, nullptr);
    // A clock that OSCCAL does not move: above 4 MHz the search ends at 0,
    // below it at the top of the range.
    struct {
        double mhz;
        uint16_t value;
    } cases[] = {{8.0, 0x3400}, {1.0, 0x34FC}};
    for (const auto& c : cases) {
        icd_->SetTargetClockMhz(c.mhz);
        uint16_t value = 0;
        double f = 0;
        chip->Calibrate(value, f);
        EXPECT_EQ(value, c.value) << c.mhz;
        EXPECT_EQ(chip->CalibrationWord, c.value);
        EXPECT_EQ(f > 4.0, c.mhz > 4.0) << f;
    }
}

TEST_F(Debugging, APatchHaltIsSteppedOffBeforeTheNextRun) {
    StartSession();
    auto* chip = Chip();
    chip->SetBreakMode(1);
    ASSERT_TRUE(chip->AddBreakpoint(0x20));
    EXPECT_EQ(Word(0x20), 0x0061);
    chip->SendTargetInput('x');
    int32_t pc = -1;
    ASSERT_EQ(UntilHalt("the breakpoint word", [&] { return chip->RunUntilHalt(pc, 1); }), 1);
    EXPECT_EQ(pc, 0x20);
    EXPECT_TRUE(chip->StepPending);
    // Around the loop once more: the step leaves the breakpoint first.
    pc = -1;
    ASSERT_EQ(UntilHalt("the breakpoint word again", [&] { return chip->RunUntilHalt(pc, 1); }), 1);
    EXPECT_EQ(pc, 0x20);
}

TEST_F(Debugging, WithoutBreakpointsTheRunLastsUntilStopped) {
    StartSession();
    auto* chip = Chip();
    chip->SendTargetInput('x');
    const int64_t stopAt = platform::Clock().NowMs() + 3000;
    applicationinfo::ApplicationInfo().SetIdleCallback([&] {
        if (platform::Clock().NowMs() >= stopAt) chip->Stop();
    });
    int32_t pc = -1;
    EXPECT_EQ(chip->RunUntilHalt(pc, 0), 0);
    EXPECT_TRUE(pc == 0x20 || pc == 0x21) << pc;
    EXPECT_EQ(output, (std::vector<uint8_t>{'A'}));
}
