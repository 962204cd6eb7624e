// The debugging operations the exports call, against the simulated ICD with
// a 16F877A attached: the checks before each operation and their messages,
// running to a breakpoint with the user stream served, RAM and the program
// counter, a step, a stop during a run, breakpoint limits, program memory,
// data EEPROM, the byte stack and the clock speed.
#include "icddriver/exports/icddebug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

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
#include "icddriver/link/zuvcommands.h"
#include "platform/clock.h"
#include "standins/simicd/simicdport.h"
#include "tests/icddriver/exports/simicd_fixture.h"

using namespace zuvicdimp;
using icdexceptions::EICDException;

namespace {

std::vector<uint8_t> output;
void Output(uint8_t b) { output.push_back(b); }

const auto Fixture = qeltest::Pic16Fixture;

// A byte-addressed chip that reads and writes program memory as it is
// told, standing in for the families with more than 64 KB of it.
class TByteAddressedChip : public icdchips::TFPIC {
 public:
    bool VerifyAfterProgram() override { return true; }
    void WriteRomBlock(const hexfile::memdata& block) override {
        zuvcommands::WriteTargetRom(block);
    }
    void ReadRomBlock(uint32_t address, uint32_t count, hexfile::memdata& block) override {
        zuvcommands::ReadTargetRom(address, static_cast<uint8_t>(count), block);
    }
};

// The message an operation raises, or "" when it succeeds.
std::string Failure(const std::function<void()>& op) {
    try {
        op();
    } catch (const EICDException& e) {
        return e.Message();
    }
    return "";
}

class IcdDebug : public qeltest::SimIcdFixture {
 protected:
    void SetUp() override {
        SimIcdFixture::SetUp();
        ASSERT_TRUE(Connect()) << Error();
        output.clear();
    }
    // Downloads the debugging program and resets into the debugger the way
    // a host does.
    void StartSession() {
        uint8_t debug = 1;
        ASSERT_TRUE(
            icdprogram::DownloadToTarget(Fixture("f877a_dbg.hex"), debug, nullptr, true, err_, 255))
            << FromShortString(err_);
        ASSERT_EQ(debug, 1);
        ASSERT_EQ(Failure([] { icddebug::EnterDebugMode(); }), "");
        ASSERT_TRUE(icddebug::SetTargetOutput(Output));
    }
};

}  // namespace

TEST_F(IcdDebug, RunToABreakpointReadRamAndStep) {
    StartSession();
    icddebug::SendTargetInput('x');
    ASSERT_EQ(Failure([] { icddebug::SetBreakpoint(0x20); }), "");
    int32_t pc = -1;
    uint8_t value = 0;
    uint8_t result = 9;
    ASSERT_EQ(
        UntilHalt("the breakpoint at 0x20",
                  [&] { return Failure([&] { result = icddebug::GoTarget(pc, value, 1); }); }),
        "");
    EXPECT_EQ(result, 1) << "halted by itself";
    EXPECT_EQ(pc, 0x21) << "one past the breakpoint";
    EXPECT_EQ(value, 'x') << "the halt value: W, where the style says the executive keeps it";
    EXPECT_EQ(output, (std::vector<uint8_t>{'A'}));

    uint8_t ram[3] = {0xEE, 0xEE, 0xEE};
    icddebug::ReadTargetRam(0x21, 1, ram);
    EXPECT_EQ(ram[0], 'x');
    EXPECT_EQ(ram[1], 0xEE) << "nothing past the count";
    icddebug::ReadTargetRam(0x02, 1, ram);
    EXPECT_EQ(ram[0], 0x21) << "PCL is the halt address";
    icddebug::ReadTargetRam(0x70, 1, ram);
    EXPECT_EQ(ram[0], 0) << "the executive's byte is not the program's RAM";

    // Writing the executive's byte changes W for the next instruction.
    const uint8_t data[1] = {0x5A};
    icddebug::WriteTargetRam(0x70, 1, data);

    uint8_t map[4] = {};
    icddebug::GetValidRam(0x00, 4, map);
    EXPECT_EQ(std::vector<uint8_t>(map, map + 4), (std::vector<uint8_t>{1, 1, 1, 1}));

    ASSERT_EQ(Failure([&] { icddebug::StepTarget(pc, value); }), "");
    EXPECT_EQ(pc, 0x20);
    EXPECT_EQ(value, 0x5A) << "the halt value is read again, after the write";
}

TEST_F(IcdDebug, AStopDuringARunEndsIt) {
    StartSession();
    // No input comes, so the target waits until the host stops it.
    const int64_t stopAt = platform::Clock().NowMs() + 2000;
    std::string stopFailure = "not called";
    applicationinfo::ApplicationInfo().SetIdleCallback([&] {
        if (platform::Clock().NowMs() >= stopAt && stopFailure == "not called")
            stopFailure = Failure([] { icddebug::StopTarget(); });
    });
    int32_t pc = -1;
    uint8_t value = 0;
    uint8_t result = 9;
    ASSERT_EQ(Failure([&] { result = icddebug::GoTarget(pc, value, 1); }), "");
    EXPECT_EQ(stopFailure, "");
    EXPECT_EQ(result, 0) << "stopped, not halted";
    EXPECT_EQ(static_cast<uint32_t>(pc), Chip()->LastPc);
}

TEST_F(IcdDebug, BreakpointLimitsAndTheirMessages) {
    StartSession();
    auto* chip = Chip();
    // Break mode 0: the one hardware breakpoint.
    ASSERT_EQ(Failure([] { icddebug::SetBreakpoint(0x20); }), "");
    EXPECT_EQ(Failure([] { icddebug::SetBreakpoint(0x21); }),
              "The target chip does not support more than 1 breakpoints");
    EXPECT_EQ(chip->Breakpoints.Count(), 1);
    EXPECT_EQ(Failure([] { icddebug::ClearBreakpoint(0xAB); }),
              "Could not remove, breakpoint address: 000000AB was not set");

    // Break mode 1: patches without limit.
    ASSERT_EQ(Failure([] { icddebug::SetBreakMode(1); }), "");
    EXPECT_EQ(chip->Breakpoints.BreakMode, 1);
    ASSERT_EQ(Failure([] { icddebug::SetBreakpoint(0x21); }), "");
    EXPECT_EQ(Failure([] { icddebug::SetBreakpoint(0x21); }),
              "Could not add breakpoint address: 00000021, could not modify memory");
    EXPECT_EQ(Failure([] { icddebug::ClearBreakpoint(0x1AB); }),
              "Could not remove breakpoint address: 000001AB, could not modify memory");
    EXPECT_EQ(icd_->Target()->State().program.at(0x21), 0x0061) << "patched";

    // -1: everything goes and the patches are undone.
    ASSERT_EQ(Failure([] { icddebug::ClearBreakpoint(-1); }), "");
    EXPECT_EQ(chip->Breakpoints.Count(), 0);
    EXPECT_EQ(chip->BreakMode, 0);
    EXPECT_NE(icd_->Target()->State().program.at(0x21), 0x0061);
}

TEST_F(IcdDebug, WithoutATargetChipOrPort) {
    icdchips::FreeGetPic();
    using Op = std::function<void()>;
    int32_t pc = 0;
    uint8_t value = 0;
    uint8_t bytes[4] = {};
    uint16_t words[2] = {};
    uint16_t count = 4;
    double mhz = 0;
    const struct {
        const char* name;
        Op op;
        const char* message;
    } cases[] = {
        {"go", [&] { icddebug::GoTarget(pc, value, 1); }, "Could not detect target chip"},
        {"step", [&] { icddebug::StepTarget(pc, value); }, "Could not detect target chip"},
        {"stop", [] { icddebug::StopTarget(); }, "Could not detect target chip"},
        {"break", [] { icddebug::SetBreakpoint(0x20); }, "Could not detect target chip"},
        {"clear", [] { icddebug::ClearBreakpoint(-1); }, "Could not detect target chip"},
        {"ram", [&] { icddebug::ReadTargetRam(0, 1, bytes); }, "Could not detect target chip"},
        {"map", [&] { icddebug::GetValidRam(0, 1, bytes); }, "Could not detect target chip"},
        {"rom", [&] { icddebug::ReadTargetRom(1, 0, 1, words); }, "Could not detect target chip"},
        {"eeprom", [&] { icddebug::ReadTargetEepromBytes(0, 0, 1, bytes); },
         "Could not detect target chip"},
        {"stack", [&] { icddebug::ReadTargetStack(count, bytes); }, "Could not detect target chip"},
        {"hstack", [&] { icddebug::ReadHardwareStack(0, 1, bytes); },
         "Could not detect target chip"},
        {"input", [] { icddebug::SendTargetInput(1); }, "Could not detect target chip"},
        {"mode", [] { icddebug::SetBreakMode(1); }, "Could not detect target"},
        {"clock", [&] { icddebug::GetClockSpeed(0, mhz); },
         "Cannot calculate the clock speed for a target that does not support debugging"},
    };
    for (const auto& c : cases) EXPECT_EQ(Failure(c.op), c.message) << c.name;
    EXPECT_EQ(icdchips::GetPic().BreakMode, 1) << "kept for the next chip";
    EXPECT_FALSE(icddebug::SetTargetOutput(Output));
    EXPECT_EQ(comdeviceu::TargetOutputCallback, &Output) << "kept for the next chip";
}

TEST_F(IcdDebug, BreakpointsNeverTouchAMissingPort) {
    StartSession();
    // The port is gone, the chip stays in the factory.
    comdeviceu::FreeIcdPort();
    const int64_t before = platform::Clock().NowMs();
    EXPECT_EQ(Failure([] { icddebug::SetBreakpoint(0x20); }),
              "No communication has been established");
    EXPECT_EQ(Failure([] { icddebug::ClearBreakpoint(-1); }),
              "No communication has been established");
    EXPECT_EQ(platform::Clock().NowMs(), before) << "no wait for an ICD that is not there";
    EXPECT_EQ(Chip()->Breakpoints.Count(), 0);
}

TEST_F(IcdDebug, ProgramMemory) {
    StartSession();
    uint16_t words[3] = {0xAAAA, 0xAAAA, 0xAAAA};
    icddebug::ReadTargetRom(1, 0, 2, words);
    EXPECT_EQ(words[0], 0xAAAA) << "flag 1 leaves the buffer alone";
    icddebug::ReadTargetRom(0, 0x10, 2, words);
    EXPECT_EQ(words[0], 0x3041) << "movlw 'A'";
    EXPECT_EQ(words[2], 0xAAAA);

    const uint16_t patch[1] = {0x0123};
    icddebug::WriteTargetRomWords(0, 0x30, 1, patch);
    EXPECT_EQ(icd_->Target()->State().program.at(0x30), 0x0123);

    EXPECT_EQ(Failure([&] { icddebug::ReadTargetRom(0, 0, -1, words); }),
              "Could not read ROM: Invalid address or count");
    EXPECT_EQ(Failure([] { icddebug::ReadTargetRom(0, 0, 2, nullptr); }),
              "Could not read ROM: No buffer was given");
}

TEST_F(IcdDebug, ProgramMemoryBeyond64KB) {
    // A byte-addressed part with 128 KB of program memory, named by the
    // host, and plain memory behind the ICD: nothing limits the addresses
    // but the wire's 24 bits.
    icdchips::RegisterChipClass(icdchips::TChipClass::Pic18,
                                [] { return std::make_unique<TByteAddressedChip>(); });
    icd_ = std::make_shared<simicd::TSimIcd>();
    comdeviceu::SetIcdPort(std::make_unique<simicd::TSimIcdPort>(icd_));
    icdchips::FreeGetPic();
    ASSERT_NE(icdchips::GetPic().ChipForName("PIC18F6720"), nullptr);

    const uint16_t words[2] = {0x1234, 0x5678};
    icddebug::WriteTargetRomWords(0, 0x1F000, 2, words);
    auto& rom = icd_->TargetRom();
    EXPECT_EQ(rom.count(0xF000), 0u) << "not cut to 16 bits";
    EXPECT_EQ(rom.at(0x1F000), 0x34);
    uint16_t back[2] = {};
    icddebug::ReadTargetRom(0, 0x1F000, 2, back);
    EXPECT_EQ(back[1], 0x5678);

    // More than 64 KB in one read: every word arrives from its own address,
    // not what a 16-bit byte count leaves.
    std::vector<uint16_t> big(0x8008, 0);
    const uint32_t last = 0x1000 + 2 * uint32_t(big.size() - 1);
    rom[last] = 0xCD;
    rom[last + 1] = 0xAB;
    icddebug::ReadTargetRom(0, 0x1000, static_cast<int32_t>(big.size()), big.data());
    EXPECT_EQ(big.back(), 0xABCD);
    EXPECT_EQ(std::count(big.begin(), big.end(), 0xFFFF), static_cast<long>(big.size() - 1))
        << "erased memory reads 0xFFFF";
}

TEST_F(IcdDebug, DataEepromThroughTheExecutiveAndTheProgrammer) {
    StartSession();
    const uint8_t bytes[3] = {7, 8, 9};
    icddebug::WriteTargetEepromBytes(1, 0x10, 3, bytes);
    uint8_t back[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    icddebug::ReadTargetEepromBytes(1, 0x10, 3, back);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 4), (std::vector<uint8_t>{7, 8, 9, 0xEE}));

    icddebug::WriteTargetEepromBytes(0, 0x20, 2, bytes);
    icddebug::ReadTargetEepromBytes(0, 0x1F, 4, back);
    EXPECT_EQ(back[1], 7);
    EXPECT_EQ(back[2], 8);
    EXPECT_EQ(Failure([] { icddebug::WriteTargetEepromBytes(1, 0, 1, nullptr); }),
              "Could not write EEPROM: No buffer was given");
}

TEST_F(IcdDebug, TheByteStackTop) {
    StartSession();
    auto* chip = Chip();
    uint16_t count = 4;
    uint8_t stack[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    icddebug::ReadTargetStack(count, stack);
    EXPECT_EQ(count, 0) << "empty";

    // An entry is its bytes, then their number.
    for (uint8_t b : {0x11, 0x22, 0x33, 3}) chip->ByteStack.Push(b);
    count = 0;
    icddebug::ReadTargetStack(count, nullptr);
    EXPECT_EQ(count, 3) << "a size query";
    count = 2;
    icddebug::ReadTargetStack(count, stack);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(std::vector<uint8_t>(stack, stack + 4),
              (std::vector<uint8_t>{0x11, 0x22, 0xEE, 0xEE}))
        << "no more than the room given";

    // While a locked call runs the line is its own: no traffic.
    const size_t executed = icd_->Executed().size();
    comdeviceu::BusyFlag = 1;
    count = 4;
    icddebug::ReadTargetStack(count, stack);
    comdeviceu::BusyFlag = 0;
    EXPECT_EQ(count, 3);
    EXPECT_EQ(icd_->Executed().size(), executed);
}

TEST_F(IcdDebug, ClockSpeedOfTheCurrentAndARedetectedTarget) {
    StartSession();
    icd_->SetTargetClockMhz(8.0);
    double mhz = 0;
    icddebug::GetClockSpeed(0, mhz);
    EXPECT_NEAR(mhz, 8.0, 0.5);
    icd_->SetTargetClockMhz(20.0);
    mhz = 0;
    icddebug::GetClockSpeed(1, mhz);
    EXPECT_NEAR(mhz, 20.0, 1.5);
    EXPECT_EQ(Chip()->LastPc, 1u) << "reset into the debugger";
}
