/*
 * Tests how programming algorithms map to chip classes, and how the TGetPic factory hands out chip
 * objects. SetUp writes a small device database to a temporary directory and points pc_chipr at
 * it. It also registers counting test chips for the Pic16, DsPic and ZuvIcd classes. The tests
 * expect the factory to hold one chip at a time and to reuse it for the same part. It frees the
 * chip when another part is chosen or when a detected part has algorithm 0. Break mode, erase and
 * program modes and flags set on the factory reach both a chip created later and the chip already
 * held.
 */
#include "icddriver/chips/getpic.h"

#include <gtest/gtest.h>

#include "common/pc_chipr.h"
#include "icddriver/chips/debugcapable.h"
#include "tests/common/dbfixture.h"
#include "tests/support/tempdir.h"

using icdchips::TChipClass;
using icdchips::TGetPic;
using pc_chipr::TDeviceFamily;

namespace {

// Number of test chips constructed and not yet destroyed, counted across all tests; the tests read
// it to see that a replaced or dropped chip is freed.
int liveChips = 0;
// Handler with no effect whose address the tests compare with the output callback a debug chip
// received.
void HostOutput(uint8_t) {}

// Debug-capable test chip built for both the Pic16 and DsPic classes; it keeps what the factory
// hands it so tests can check it.
class TTestDebugChip : public icdchips::TDebugCapable {
 public:
    TTestDebugChip() { ++liveChips; }
    ~TTestDebugChip() override { --liveChips; }
    bool VerifyAfterProgram() override { return true; }
    uint8_t RunUntilHalt(int32_t&, uint8_t) override { return 1; }
    void Stop() override {}
    int MaxBreakpoints() override { return 1; }
    bool AddBreakpoint(uint32_t) override { return true; }
    bool RemoveBreakpoint(uint32_t) override { return true; }
    // Counts calls as well as keeping the last mode. A chip created after SetBreakMode(1) and then
    // reused shows 2 calls, one at creation and one at reuse.
    void SetBreakMode(uint8_t mode) override {
        BreakModeSet = mode;
        ++BreakModeCalls;
    }
    void SetTargetOutput(comdeviceu::TTargetOutputCallback cb) override { Output = cb; }
    // Runs the TFPIC base first so the record is still applied, then keeps its name; for
    // PIC16F877A the test expects "@ICDB".
    void ApplyIcdRecord(const pc_chipr::TDeviceRecord& rec) override {
        TFPIC::ApplyIcdRecord(rec);
        AppliedStyle = rec.Name();
    }
    int BreakModeSet = -1;
    int BreakModeCalls = 0;
    comdeviceu::TTargetOutputCallback Output = nullptr;
    std::string AppliedStyle;
};

// Plain TFPIC test chip built for the ZuvIcd class, which is what IcdChip gives out.
class TTestIcdChip : public icdchips::TFPIC {
 public:
    TTestIcdChip() { ++liveChips; }
    ~TTestIcdChip() override { --liveChips; }
    bool VerifyAfterProgram() override { return false; }
};

// Builds a 14-bit PIC record with the given algorithm, hardware ID, ID mask and ICD record number;
// with the default 0, the test expects no ICD record to be loaded.
pc_chipr::TDeviceRecord Device(const std::string& name, uint8_t algorithm, uint16_t id,
                               uint16_t mask, uint8_t style = 0) {
    auto rec = qeltest::TDbFixture::Device(name, TDeviceFamily::Pic14Bit);
    rec.SetProgrammingAlgorithm(algorithm);
    rec.SetHwDeviceId(id);
    rec.SetHwMask(mask);
    rec.SetIcdRecordNo(style);
    return rec;
}

class GetPic : public ::testing::Test {
 protected:
    void SetUp() override {
        qeltest::TDbFixture db({"NOWDT"});
        // Record named "@ICDB", added before the parts; the test expects PIC16F877A, with ICD
        // record number 2, to end up with it.
        pc_chipr::TDeviceRecord style;
        style.SetName("@ICDB");
        db.Add(style);
        // Detection masks the read ID: 0x0E25 & 0x3FE0 = 0x0E20, which selects this part.
        db.Add(Device("PIC16F877A", 11, 0x0E20, 0x3FE0, 2));
        db.Add(Device("PIC16F84A", 10, 0x0560, 0x3FE0));
        db.Add(Device("PIC16C54", 0, 0x0100, 0x3FE0));   // no algorithm
        db.Add(Device("PIC16ZERO", 1, 0x0000, 0x3FE0));  // ID 0 never matches
        db.Add(Device("PIC16NOMASK", 1, 0x0200, 0x0000));
        // Algorithm 20 is the DsPic class, and mask 0xFFFF makes the ID 0x0040 match exactly.
        db.Add(Device("DSPIC30F2010", 20, 0x0040, 0xFFFF));
        db.Save(dir_ / "devices.dat");
        // Global database path; TearDown resets it to an empty path so it does not reach later
        // tests.
        pc_chipr::SetDeviceDb((dir_ / "devices.dat").string());
        icdchips::RegisterChipClass(TChipClass::Pic16,
                                    [] { return std::make_unique<TTestDebugChip>(); });
        icdchips::RegisterChipClass(TChipClass::DsPic,
                                    [] { return std::make_unique<TTestDebugChip>(); });
        icdchips::RegisterChipClass(TChipClass::ZuvIcd,
                                    [] { return std::make_unique<TTestIcdChip>(); });
        comdeviceu::TargetOutputCallback = HostOutput;
        // Reset last because liveChips is shared by every test, so each test counts from zero.
        liveChips = 0;
    }
    void TearDown() override {
        comdeviceu::TargetOutputCallback = nullptr;
        pc_chipr::SetDeviceDb("");
    }
    qeltest::TempDir dir_;
};

}  // namespace

// Algorithms not listed as Pic16, Pic18 or DsPic, such as 0, 37 and 255, give None.
TEST(ChipClass, ByProgrammingAlgorithm) {
    for (int a : {1, 2, 6, 13, 21, 24, 29, 32, 34, 35})
        EXPECT_EQ(icdchips::ClassForAlgorithm(uint8_t(a)), TChipClass::Pic16) << a;
    for (int a : {3, 4, 5, 14, 15, 17, 22, 23, 30, 31, 33, 36})
        EXPECT_EQ(icdchips::ClassForAlgorithm(uint8_t(a)), TChipClass::Pic18) << a;
    EXPECT_EQ(icdchips::ClassForAlgorithm(20), TChipClass::DsPic);
    for (int a : {0, 37, 255})
        EXPECT_EQ(icdchips::ClassForAlgorithm(uint8_t(a)), TChipClass::None) << a;
}

TEST_F(GetPic, TheSamePartKeepsItsChipAndAnotherPartReplacesIt) {
    TGetPic factory;
    factory.SetBreakMode(1);
    auto* first = factory.ChipForDeviceId(0x0E25, 0xFF);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetPartName(), "PIC16F877A");
    // Image set between the two lookups, so it shows whether the reused chip kept its data.
    first->ProgramImage = {{0, {1, 2}}};
    EXPECT_EQ(factory.ChipForName("PIC16F877A"), first);
    EXPECT_EQ(first->ProgramImage.size(), 1u) << "images survive a second detection";
    EXPECT_EQ(liveChips, 1);
    auto* debug = dynamic_cast<TTestDebugChip*>(first);
    EXPECT_EQ(debug->BreakModeSet, 1);
    EXPECT_EQ(debug->BreakModeCalls, 2) << "the break mode is handed on again";
    EXPECT_EQ(debug->Output, HostOutput);
    EXPECT_EQ(debug->AppliedStyle, "@ICDB");

    // Another part replaces the chip; the count stays 1 because the old chip is destroyed.
    auto* second = factory.ChipForName("PIC16F84A");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(liveChips, 1) << "the first chip is freed";
    EXPECT_FALSE(second->IcdRecordLoaded) << "style 0 has no record";
}

TEST_F(GetPic, PartsThatCannotBeServed) {
    TGetPic factory;
    ASSERT_NE(factory.ChipForName("PIC16F84A"), nullptr);
    EXPECT_EQ(factory.ChipForName("PIC16C54"), nullptr);
    EXPECT_TRUE(factory.HasTargetChip) << "a name of an unsupported part keeps the held chip";
    EXPECT_EQ(factory.ChipForName("NOSUCH"), nullptr);
    EXPECT_EQ(factory.ChipForDeviceId(0x0000, 0xFF), nullptr) << "ID 0 never matches";
    EXPECT_EQ(factory.ChipForDeviceId(0x0200, 0xFF), nullptr) << "mask 0 never matches";
    EXPECT_TRUE(factory.HasTargetChip) << "no match leaves the held chip";
    EXPECT_EQ(factory.ChipForDeviceId(0x0105, 0xFF), nullptr);
    EXPECT_FALSE(factory.HasTargetChip) << "a detected part of algorithm 0 drops the held chip";
    EXPECT_EQ(factory.TargetChip(), nullptr);
    EXPECT_EQ(liveChips, 0);
    // Only the Pic18 family bit is passed, so the 14-bit PIC16F877A is not searched even though
    // its ID matches exactly.
    EXPECT_EQ(factory.ChipForDeviceId(0x0E20, pc_chipr::FamilyBit(TDeviceFamily::Pic18)), nullptr)
        << "only the asked families are searched";
}

// Modes set before a chip exists are applied when it is created; later SetFlags and SetBreakMode
// calls reach the held chip. The expected default for Flags is 7.
TEST_F(GetPic, ModesReachEveryChipItGivesOut) {
    TGetPic factory;
    factory.SetEraseMode(2);
    factory.SetProgramMode(0);
    auto* chip = factory.ChipForName("PIC16F877A");
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->EraseMode, 2);
    EXPECT_EQ(chip->ProgramMode, 0);
    EXPECT_EQ(chip->Flags, 7);
    EXPECT_FALSE(chip->DsPicAddressing);
    factory.SetFlags(1);
    EXPECT_EQ(chip->Flags, 1) << "the held chip writes program memory only";
    factory.SetBreakMode(1);
    EXPECT_EQ(dynamic_cast<TTestDebugChip*>(chip)->BreakModeSet, 1);

    // This DsPic part replaces the held chip yet carries the flags value 1 set earlier, and it
    // gets DsPic addressing.
    auto* dspic = factory.ChipForDeviceId(0x0040, 0xFF);
    ASSERT_NE(dspic, nullptr);
    EXPECT_TRUE(dspic->DsPicAddressing);
    EXPECT_EQ(dspic->Flags, 1);
}

// Kinds 1 and 4 give the same object. Kind 3 frees it and returns null, and kind 0 also gives
// null.
TEST_F(GetPic, IcdChipByKind) {
    TGetPic factory;
    auto* icd = factory.IcdChip(1);
    ASSERT_NE(icd, nullptr);
    EXPECT_EQ(factory.IcdChip(4), icd) << "kept for another kind of the same class";
    EXPECT_EQ(liveChips, 1);
    EXPECT_EQ(factory.IcdChip(3), nullptr);
    EXPECT_EQ(liveChips, 0) << "kind 3 frees the held ICD chip";
    EXPECT_EQ(factory.IcdChip(0), nullptr) << "no Microchip ICD class in this build";
}
