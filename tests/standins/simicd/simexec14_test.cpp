// The 14-bit core against traces worked out by hand from the instruction
// set's tables: results, flags, banks, indirect access, calls and jumps.
#include "standins/simicd/simexec14.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using simicd::TCore14;
using simicd::TExec14;
using simicd::TRegisterMap;
using simicd::TStepResult;

constexpr uint8_t kC = TExec14::kC, kDc = TExec14::kDc, kZ = TExec14::kZ;

class Exec14Test : public ::testing::Test {
 protected:
    void Load(std::vector<uint16_t> words) {
        program_ = std::move(words);
        program_.resize(8192, 0x3FFF);
        core_ = TCore14{};  // the flags power up unknown: start each trace clean
        exec_.Reset();
    }
    // Steps n instructions and returns the PC after each.
    std::vector<uint16_t> Steps(int n) {
        std::vector<uint16_t> pcs;
        for (int i = 0; i < n; ++i) {
            exec_.Step();
            pcs.push_back(core_.pc);
        }
        return pcs;
    }
    uint8_t Flags() const { return core_.ram[TExec14::kStatus] & (kC | kDc | kZ); }

    std::vector<uint16_t> program_;
    TCore14 core_;
    TExec14 exec_{core_, TRegisterMap{4, 0x70, 0x7F},
                  [this](uint16_t pc) { return program_[pc % program_.size()]; }};
};

TEST_F(Exec14Test, LiteralArithmeticSetsCarryDigitCarryAndZero) {
    struct Case {
        uint16_t op;  // applied to W
        uint8_t w, result, flags;
    };
    const Case cases[] = {
        {0x3E01, 0x0F, 0x10, kDc},            // ADDLW 1: a nibble carry only
        {0x3E01, 0xFF, 0x00, kC | kDc | kZ},  // ADDLW 1 wraps
        {0x3C03, 0x01, 0x02, kC | kDc},       // SUBLW 3: 3 - 1, no borrow
        {0x3C01, 0x03, 0xFE, 0},              // SUBLW 1: 1 - 3 borrows
        {0x3C05, 0x05, 0x00, kC | kDc | kZ},  // SUBLW 5: 5 - 5
        {0x3C10, 0x01, 0x0F, kC},             // SUBLW 0x10: a nibble borrow
        {0x390F, 0xF0, 0x00, kZ},             // ANDLW
        {0x3801, 0xF0, 0xF1, 0},              // IORLW
        {0x3AFF, 0xFF, 0x00, kZ},             // XORLW
    };
    for (const auto& c : cases) {
        Load({static_cast<uint16_t>(0x3000 | c.w), c.op});
        Steps(2);
        EXPECT_EQ(core_.w, c.result) << std::hex << c.op;
        EXPECT_EQ(Flags(), c.flags) << std::hex << c.op;
    }
}

TEST_F(Exec14Test, FileOperationsGoToWOrTheRegister) {
    // 0x20 = 0x81, carry set, then RLF f / RRF w / SWAPF f / COMF w / DECF f / INCFSZ.
    Load({0x3081, 0x00A0, 0x1403, 0x0DA0, 0x0C20, 0x00A1, 0x0EA0, 0x0920, 0x03A0, 0x30FF, 0x00A2,
          0x0FA2, 0x0000, 0x0063});
    Steps(4);
    EXPECT_EQ(core_.ram[0x20], 0x03);  // 1000 0001 rotated left through carry 1
    EXPECT_EQ(Flags() & kC, kC);
    Steps(2);
    EXPECT_EQ(core_.ram[0x21], 0x81);  // 0000 0011 rotated right with carry 1
    EXPECT_EQ(core_.ram[0x20], 0x03) << "RRF to W leaves the register";
    Steps(1);
    EXPECT_EQ(core_.ram[0x20], 0x30);
    Steps(1);
    EXPECT_EQ(core_.w, 0xCF);
    Steps(1);
    EXPECT_EQ(core_.ram[0x20], 0x2F);
    EXPECT_EQ(Steps(3), (std::vector<uint16_t>{10, 11, 13})) << "INCFSZ to 0 skips the NOP";
    EXPECT_EQ(core_.ram[0x22], 0x00);
}

TEST_F(Exec14Test, ALoopThroughFsrFillsATable) {
    Load({0x3020, 0x0084, 0x3003, 0x00F0,          // FSR = 0x20, count = 3
          0x0870, 0x0080, 0x0A84, 0x0BF0, 0x2804,  // loop: INDF = count; FSR++; DECFSZ; GOTO
          0x0063});
    const std::vector<uint16_t> trace = Steps(19);
    const std::vector<uint16_t> expected{1, 2, 3, 4, 5, 6, 7, 8, 4, 5, 6, 7, 8, 4, 5, 6, 7, 9, 10};
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(core_.ram[0x20], 3);
    EXPECT_EQ(core_.ram[0x21], 2);
    EXPECT_EQ(core_.ram[0x22], 1);
    EXPECT_EQ(core_.ram[TExec14::kFsr], 0x23);
    EXPECT_TRUE(core_.sleeping);
    EXPECT_EQ(core_.ram[TExec14::kStatus] & (TExec14::kPd | TExec14::kTo), TExec14::kTo);
}

TEST_F(Exec14Test, ACallIntoAComputedTableReturnsItsEntry) {
    // W = 2; CALL 4; MOVWF 0x71; SLEEP; 4: ADDWF PCL,F; RETLW 0x11, 0x22, 0x33.
    Load({0x3002, 0x2004, 0x00F1, 0x0063, 0x0782, 0x3411, 0x3422, 0x3433});
    EXPECT_EQ(Steps(5), (std::vector<uint16_t>{1, 4, 7, 2, 3}));
    EXPECT_EQ(core_.ram[0x71], 0x33);
    EXPECT_EQ(core_.sp, 0);
    EXPECT_EQ(core_.stack[0], 2);
}

TEST_F(Exec14Test, BanksShareTheCoreAndCommonRegisters) {
    // BSF RP0; W = 0x55; 0xA0 = W; 0xF0 (common) = W; BCF RP0; MOVF 0x20,W.
    Load({0x1683, 0x3055, 0x00A0, 0x00F0, 0x1283, 0x0820});
    Steps(6);
    EXPECT_EQ(exec_.ReadAbsolute(0xA0), 0x55);
    EXPECT_EQ(exec_.ReadAbsolute(0x70), 0x55);
    EXPECT_EQ(exec_.ReadAbsolute(0x1F0), 0x55);
    EXPECT_EQ(exec_.ReadAbsolute(0x20), 0x00);
    EXPECT_EQ(core_.w, 0);
    EXPECT_EQ(Flags(), kZ);
    EXPECT_EQ(exec_.ReadAbsolute(0x183), exec_.ReadAbsolute(0x03)) << "STATUS in every bank";
}

TEST_F(Exec14Test, IndirectAccessUsesIrpAndIndfThroughItselfReadsZero) {
    // BSF IRP; FSR = 0x10; INDF = 0x77 (0x110); FSR = 0; MOVF INDF,W.
    Load({0x1783, 0x3010, 0x0084, 0x3077, 0x0080, 0x0184, 0x0800});
    Steps(7);
    EXPECT_EQ(exec_.ReadAbsolute(0x110), 0x77);
    EXPECT_EQ(core_.w, 0);
    EXPECT_EQ(Flags() & kZ, kZ);
}

TEST_F(Exec14Test, WritingStatusKeepsTheFlagsAnInstructionSets) {
    // C set; CLRF STATUS clears RP/IRP and sets Z, C stays (000u u1uu).
    Load({0x1403, 0x1683, 0x0183});
    Steps(3);
    EXPECT_EQ(core_.ram[TExec14::kStatus], TExec14::kTo | TExec14::kPd | kZ | kC);
    // MOVWF STATUS is no flag instruction: the bits come from W.
    Load({0x3000, 0x0083});
    Steps(2);
    EXPECT_EQ(core_.ram[TExec14::kStatus], TExec14::kTo | TExec14::kPd);
}

TEST_F(Exec14Test, BitTestsSkipAndPclathSelectsThePage) {
    // 0x20 = 1; BTFSC 0x20,0 (no skip); BTFSS 0x20,0 (skip); NOP; PCLATH = 0x08; GOTO 5.
    Load({0x3001, 0x00A0, 0x1820, 0x1C20, 0x0000, 0x3008, 0x008A, 0x2805});
    EXPECT_EQ(Steps(7), (std::vector<uint16_t>{1, 2, 3, 5, 6, 7, 0x805}));
}

TEST_F(Exec14Test, TheStackWrapsAfterEightLevels) {
    // Nine nested CALLs to the next word: the ninth overwrites the first level.
    std::vector<uint16_t> words;
    for (uint16_t i = 0; i < 9; ++i) words.push_back(static_cast<uint16_t>(0x2000 | (i + 1)));
    words.push_back(0x0008);
    Load(words);
    Steps(10);
    EXPECT_EQ(core_.pc, 9) << "the last return goes to the ninth call's return address";
    EXPECT_EQ(core_.stack[0], 9);
}

TEST_F(Exec14Test, TheBreakpointWordTrapsWithoutMoving) {
    Load({0x0000, 0x0061});
    exec_.Step();
    EXPECT_EQ(exec_.Step(), TStepResult::Trap);
    EXPECT_EQ(core_.pc, 1);
}

// The words of an Intel HEX file of a 14-bit part (data records only).
std::vector<uint16_t> ReadHex14(const std::string& path) {
    std::vector<uint16_t> words(8192, 0x3FFF);
    std::ifstream in(path);
    std::string line;
    uint32_t base = 0;
    auto byte = [&](size_t at) {
        return static_cast<uint8_t>(std::stoi(line.substr(at, 2), nullptr, 16));
    };
    while (std::getline(in, line)) {
        if (line.size() < 11 || line[0] != ':') continue;
        const uint8_t count = byte(1), type = byte(7);
        const uint32_t address = base + (byte(3) << 8 | byte(5));
        if (type == 4) base = static_cast<uint32_t>(byte(9) << 8 | byte(11)) << 16;
        if (type != 0) continue;
        for (uint32_t i = 0; i + 1 < count; i += 2) {
            const uint32_t word = (address + i) / 2;
            if (word < words.size())
                words[word] = static_cast<uint16_t>(byte(9 + 2 * i) | byte(11 + 2 * i) << 8);
        }
    }
    return words;
}

TEST_F(Exec14Test, AProgramAssembledByGpasmLeavesTheHandWorkedResults) {
    Load(ReadHex14(std::string(QEL_TEST_FIXTURES) + "/simicd/exec14.hex"));
    ASSERT_EQ(program_[1], 0x203C) << "call table";
    int steps = 0;
    while (exec_.Step() != TStepResult::Sleep && steps < 1000) ++steps;
    ASSERT_LT(steps, 1000);
    const std::vector<std::pair<uint16_t, uint8_t>> expected{
        {0x20, 0x33}, {0x21, 0x10}, {0x22, 0x21}, {0x23, 0x7F}, {0x24, 0x08}, {0xA0, 4},
        {0xA1, 3},    {0xA2, 2},    {0xA3, 1},    {0x70, 0},    {0x25, 0x05}, {0x26, 0},
        {0x27, 0xFF}, {0x28, 0x4C}, {0x29, 0x05}, {0x2A, 0x5A}, {0x2B, 0x80}, {0x04, 0xA4},
    };
    for (const auto& [address, value] : expected)
        EXPECT_EQ(exec_.ReadAbsolute(address), value) << std::hex << address;
    EXPECT_EQ(core_.sp, 0);
    EXPECT_EQ(core_.ram[TExec14::kPclath], 0);
}

}  // namespace
