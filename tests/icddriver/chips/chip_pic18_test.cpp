// The PIC18 chip model against the simulated ICD with plain target
// memories: the packets it sends, where a gpasm-built image lands, the
// PIC18FXX20 boot-mode warnings, the write time-outs and the breakpoint
// rows with their write-and-check retry.
#include "icddriver/chips/chip_pic18.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "icddriver/chips/verifyresults.h"
#include "icddriver/link/applicationinfo.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/debuglog.h"
#include "icddriver/link/icdexceptions.h"
#include "icddriver/link/targetaccess.h"
#include "icddriver/link/zuvll.h"
#include "platform/clock.h"
#include "standins/simicd/simicdport.h"
#include "tests/icddriver/chips/simframes.h"
#include "tests/support/tempdir.h"

using icdchips::TFPIC18;
using qeltest::SentFrames;

namespace {

using Bytes = std::vector<uint8_t>;

hexfile::memdata Pic18Rec(uint32_t address, Bytes data) {
    hexfile::memdata m;
    m.Address = address;
    m.Data = std::move(data);
    return m;
}

uint8_t Code(int index) {
    return targetaccess::kTargetAccessCodes[static_cast<size_t>(index)].code;
}

class Pic18 : public ::testing::Test {
 protected:
    void SetUp() override {
        pc_dirs::ResetForTest(std::string(QEL_TEST_BASE) + "/ide/qel");
        pc_chipr::SetDeviceDb(pc_dirs::DeviceDbPath(false));
        icdchips::VerificationResults().Clear();
        icd_ = std::make_shared<simicd::TSimIcd>();
        comdeviceu::SetIcdPort(std::make_unique<simicd::TSimIcdPort>(icd_));
    }
    void TearDown() override {
        comdeviceu::FreeIcdPort();
        debuglog::DebugLog().Finish();
        icdchips::VerificationResults().Clear();
        pc_dirs::ResetForTest("");
    }
    void Use(const char* part) {
        pc_chipr::TDeviceRecord rec;
        ASSERT_TRUE(pc_chipr::FindDevice(part, rec)) << part;
        chip_.SetDeviceRecord(rec);
    }
    Bytes Rom(uint32_t address, size_t n) {
        Bytes out;
        for (size_t i = 0; i < n; ++i)
            out.push_back(icd_->TargetRomByte(address + static_cast<uint32_t>(i)));
        return out;
    }
    // Frames of one command the driver sent, their payloads.
    std::vector<Bytes> Sent(uint8_t code) { return SentFrames(*icd_, code); }

    platform::TVirtualClock clock_;
    platform::TScopedClock scoped_{clock_};
    std::shared_ptr<simicd::TSimIcd> icd_;
    TFPIC18 chip_;
};

}  // namespace

TEST_F(Pic18, HexRecordsAreFiledByRegion) {
    Use("PIC18F452");  // seven configuration words, 256 EEPROM bytes
    const struct {
        uint32_t address;
        const char* where;
    } cases[] = {
        {0x000000, "program"}, {0x200000, "program"}, {0x300000, "config"},
        {0x30000D, "config"},  {0x30000E, "program"}, {0xF00010, "eeprom"},
        {0xF000FF, "eeprom"},  {0xF00100, "dropped"}, {0xF00101, "dropped"},
    };
    for (const auto& c : cases) {
        chip_.ClearImage();
        EXPECT_TRUE(chip_.AddHexRecord(Pic18Rec(c.address, {1, 2}), nullptr));
        const char* where = !chip_.ProgramImage.empty()    ? "program"
                            : !chip_.ConfigRecords.empty() ? "config"
                            : !chip_.EepromImage.empty()   ? "eeprom"
                                                           : "dropped";
        EXPECT_STREQ(where, c.where) << std::hex << c.address;
    }
    chip_.ClearImage();
    chip_.AddHexRecord(Pic18Rec(0xF00010, {7}), nullptr);
    EXPECT_EQ(chip_.EepromImage.at(0).Address, 0x10);
    auto other = Pic18Rec(0, {1});
    other.Kind = 4;
    EXPECT_FALSE(chip_.AddHexRecord(other, nullptr));

    hexfile::memdata hex;
    chip_.EepromBlockToHex(Pic18Rec(0x10, {0xAB}), hex);
    EXPECT_EQ(hex.Address, 0xF00010u);
    EXPECT_EQ(hex.Data, Bytes{0xAB});
}

TEST_F(Pic18, AccessIndexByAlgorithmAndProgramMode) {
    const struct {
        uint8_t algorithm, mode;
        int index;
    } cases[] = {{3, 0, 7},   {3, 1, 14},  {4, 0, 8},   {4, 1, 15},  {5, 1, 16},
                 {14, 0, 22}, {15, 1, 25}, {17, 0, 26}, {17, 1, 27}, {22, 0, 36},
                 {22, 1, -1}, {23, 0, 37}, {30, 1, 29}, {31, 0, 30}, {33, 0, 45},
                 {36, 0, 48}, {36, 1, -1}, {3, 2, -1},  {11, 0, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(TFPIC18::AccessIndex(c.algorithm, c.mode), c.index)
            << "algorithm " << int(c.algorithm) << " mode " << int(c.mode);

    Use("PIC18F4520");  // algorithm 17
    chip_.ProgramMode = 1;
    chip_.EnterProgrammingMode();
    EXPECT_EQ(icd_->AccessCode(), Code(27));
    EXPECT_NE(icd_->ProgrammingVoltage(), -1);
}

TEST_F(Pic18, GpasmImageIsProgrammedVerifiedAndReadBack) {
    Use("PIC18F452");
    std::string comment, error;
    chip_.LoadHexFile(std::string(QEL_TEST_FIXTURES) + "/pic18/f452.hex", comment, error);
    ASSERT_EQ(error, "");
    // The part's erased configuration with the file's bytes over it.
    ASSERT_EQ(chip_.ConfigBlock.Data.size(), 14u);
    EXPECT_EQ(chip_.ConfigBlock.Data[1], 0x22) << "CONFIG1H";
    EXPECT_EQ(chip_.ConfigBlock.Data[6], 0x01) << "CONFIG4L";
    EXPECT_EQ(chip_.ConfigBlock.Data[0], 0xFF) << "not in the file";
    EXPECT_TRUE(chip_.DebugBitEnabled());

    chip_.ProgramAll(nullptr, false, false, true);
    chip_.WriteConfiguration();
    EXPECT_EQ(icd_->Erases(), (Bytes{2, 0, 1})) << "erase mode 0: every region";
    EXPECT_EQ(icd_->AccessCode(), Code(7));
    EXPECT_EQ(Rom(0x0000, 4), (Bytes{0x20, 0xEF, 0x00, 0xF0}));
    EXPECT_EQ(Rom(0x0040, 10), (Bytes{0x12, 0x0E, 0x20, 0x6E, 0x21, 0x6A, 0x21, 0x2A, 0xFE, 0xD7}));
    EXPECT_EQ(Rom(0x200000, 8), (Bytes{1, 2, 3, 4, 5, 6, 7, 8})) << "ID locations";
    EXPECT_EQ(Rom(0x300005, 2), (Bytes{0x01, 0x01}));
    EXPECT_EQ(Bytes(icd_->TargetEeprom().begin(), icd_->TargetEeprom().begin() + 4),
              (Bytes{'E', 'E', 0x55, 0xAA}));
    for (const auto& w : Sent(0x42)) EXPECT_EQ(w[0] % 2, 0) << "program writes start even";
    EXPECT_FALSE(icdchips::VerificationResults().HasProgramProblems());

    // A changed byte is found by verify as a program byte.
    icd_->TargetRom()[0x41] = 0x00;
    chip_.VerifyAll(nullptr, false, true, true);
    const auto& bytes = icdchips::VerificationResults().Problems(icdchips::pkProgramByte);
    ASSERT_EQ(bytes.size(), 1u);
    EXPECT_EQ(bytes[0].Address, 0x41u);
    EXPECT_EQ(bytes[0].Expected, 0x0Eu);
    EXPECT_TRUE(icdchips::VerificationResults().Problems(icdchips::pkConfigByte).empty());

    qeltest::TempDir dir;
    chip_.Flags = icdchips::mfAll;
    chip_.ReadTarget(nullptr, false, true);
    EXPECT_EQ(chip_.ProgramImageSize(), 32768u + 8u) << "32K of flash and the ID locations";
    EXPECT_EQ(chip_.EepromImageSize(), 256u);
    EXPECT_EQ(icd_->ProgrammingVoltage(), -1) << "left programming mode";
    const auto file = (dir.Path() / "back.hex").string();
    ASSERT_TRUE(chip_.SaveHexFile(file));
    TFPIC18 again;
    again.SetDeviceRecord(chip_.DeviceRecord);
    again.LoadHexFile(file, comment, error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(again.EepromImageSize(), 256u);
    EXPECT_EQ(again.ConfigBlock.Data, chip_.ConfigBlock.Data);
}

TEST_F(Pic18, CodeProtectionDecidesTheEraseInEraseMode1) {
    Use("PIC18F452");
    chip_.EraseMode = 1;
    chip_.ProgramImage = {{0, {1, 2}}};
    chip_.EraseBeforeProgram(true);
    EXPECT_TRUE(icd_->Erases().empty()) << "not protected";
    icd_->TargetRom()[0x300008] = 0x00;
    icd_->TargetRom()[0x300009] = 0x00;
    chip_.EraseBeforeProgram(false);
    EXPECT_TRUE(icd_->Erases().empty()) << "protected, but no erase asked for";
    chip_.EraseBeforeProgram(true);
    EXPECT_EQ(icd_->Erases(), (Bytes{2, 0, 1}));
    ASSERT_EQ(Sent(0x44).size(), 3u);
    EXPECT_EQ(Sent(0x44)[0], (Bytes{0x08, 0x00, 0x30, 2})) << "CONFIG5L and 5H";
}

TEST_F(Pic18, Fxx20BootModesWarnAndMicroprocessorModeWritesNoProgram) {
    Use("PIC18F6720");
    std::vector<std::string> warnings;
    bool refuse = false;
    chip_.ShowWarning = [&](const std::string& text, const std::string& caption) {
        warnings.push_back(caption + ": " + text);
        if (refuse) throw icdexceptions::EICDException("Canceled by the user");
    };
    auto image = [&](uint8_t config3l) {
        chip_.ClearImage();
        chip_.ProgramImage = {{0, {1, 2, 3, 4}}};
        chip_.EepromImage = {{0, {9}}};
        chip_.ConfigBlock = Pic18Rec(0x300000, Bytes(14, 0xFF));
        chip_.ConfigBlock.Data[4] = config3l;
    };

    image(0x83);  // microcontroller mode: no warning
    chip_.ProgramAll(nullptr, false, false, true);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(Sent(0x42).front(), (Bytes{0x04, 0x00, 0x30, 0x83})) << "CONFIG3L first";

    image(0x81);
    chip_.ProgramAll(nullptr, false, false, true);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              "ICD Warning: The file being downloaded is for Microprocessor Boot Block mode. Any "
              "code beyond the boot block will cause verification errors.");

    icd_->TargetRom().clear();
    image(0x82);
    chip_.ProgramAll(nullptr, false, false, true);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[1],
              "ICD Warning: The file being downloaded is for Microprocessor mode. Only the data "
              "EEPROM and the fuses will be written.");
    EXPECT_EQ(icd_->TargetRomByte(0), 0xFF) << "no program memory written";
    EXPECT_EQ(icd_->TargetEeprom()[0], 9);

    refuse = true;
    image(0x82);
    const size_t writes = Sent(0x42).size();
    const size_t erases = icd_->Erases().size();
    EXPECT_THROW(chip_.ProgramAll(nullptr, false, false, true), icdexceptions::EICDException);
    EXPECT_EQ(Sent(0x42).size(), writes) << "nothing written after a refusal";
    EXPECT_EQ(icd_->Erases().size(), erases) << "nothing erased after a refusal";
}

TEST_F(Pic18, WriteTimeOutsFollowTheProgramMode) {
    // The ICD takes 6.5 s over the write; only an 8 s wait sees it through
    // without sending the command again.
    const struct {
        uint8_t programMode;
        bool configWrite;  // the PIC18FXX20 configuration write, else a program block
        bool waitsLong;
    } cases[] = {{1, false, true}, {0, false, false}, {0, true, true}, {1, true, false}};
    for (const auto& c : cases) {
        auto run = [&](int lateCommand) {
            TearDown();
            SetUp();
            TFPIC18 chip;
            pc_chipr::TDeviceRecord rec;
            ASSERT_TRUE(pc_chipr::FindDevice("PIC18F6720", rec));
            chip.SetDeviceRecord(rec);
            chip.ProgramMode = c.programMode;
            chip.ConfigBlock = Pic18Rec(0x300000, Bytes(14, 0xFF));
            if (lateCommand)
                icd_->Inject(
                    {simicd::TFaultKind::Late, simicd::TDirection::ToIcd, lateCommand, 6500});
            try {
                if (c.configWrite)
                    chip.EraseBeforeProgram(false);
                else
                    chip.WriteRomBlock(Pic18Rec(0x100, {1, 2}));
            } catch (const icdexceptions::EICDException&) {
            }
        };
        run(0);
        const int write = qeltest::CommandNumber(*icd_, 0x42);
        ASSERT_GT(write, 0);
        run(write);
        EXPECT_EQ(Sent(0x42).size() == 1, c.waitsLong)
            << "mode " << int(c.programMode) << (c.configWrite ? " config" : " program");
    }
}

TEST_F(Pic18, BreakpointRowsAreWrittenAndChecked) {
    Use("PIC18F452");
    qeltest::TempDir dir;
    applicationinfo::ApplicationInfo().SetExeName(dir.Path() / "host");
    debuglog::DebugLog().Start();
    for (uint32_t a = 0x100; a < 0x140; ++a) icd_->TargetRom()[a] = static_cast<uint8_t>(a);
    chip_.BreakMode = 1;

    ASSERT_TRUE(chip_.AddBreakpoint(0x123));
    EXPECT_EQ(Sent(0x65).front(), (Bytes{0x00, 0x01, 0x00, 64})) << "the row is read whole";
    ASSERT_EQ(Sent(0x64).size(), 1u);
    EXPECT_EQ(Sent(0x64)[0].size(), 3u + 64u) << "and written whole";
    EXPECT_EQ(Rom(0x122, 4), (Bytes{0x22, 0xE0, 0x00, 0x25}));
    EXPECT_EQ(chip_.Breakpoints.Find(0x123)->SavedBytes, (Bytes{0x23, 0x24}));

    // The first read-back differs: the row goes out again.
    Bytes wrong{0x00, 0x01, 0x00};
    wrong.resize(3 + 64, 0x00);
    const int frames = 3;  // replies so far: read, write, read-back
    icd_->Inject({simicd::TFaultKind::Replace, simicd::TDirection::FromIcd, frames + 3, 0,
                  simicd::TSimIcd::MakeFrame(0xC4, wrong)});
    ASSERT_TRUE(chip_.AddBreakpoint(0x130));
    EXPECT_EQ(Sent(0x64).size(), 3u);

    ASSERT_TRUE(chip_.RemoveBreakpoint(0x123));
    EXPECT_EQ(Rom(0x122, 4), (Bytes{0x22, 0x23, 0x24, 0x25}));
    EXPECT_EQ(Rom(0x130, 2), (Bytes{0xE0, 0x00})) << "the other breakpoint stays";
    EXPECT_FALSE(chip_.RemoveBreakpoint(0x123));

    debuglog::DebugLog().Finish();
    const std::string log = qeltest::ReadText(dir.Path() / "umbolog.txt");
    EXPECT_NE(log.find("added breakpoint at 123 on 01 attempt"), std::string::npos) << log;
    EXPECT_NE(log.find("added breakpoint at 130 on 02 attempt"), std::string::npos);
    EXPECT_NE(log.find("removed breakpoint at 123 on 01 attempt"), std::string::npos);
}

TEST_F(Pic18, ABreakpointThatNeverHoldsIsFalseAndStays) {
    Use("PIC18F452");
    chip_.BreakMode = 1;
    Bytes wrong{0x00, 0x02, 0x00};
    wrong.resize(3 + 64, 0x11);
    // Every read-back (replies 3, 5, ... 21) differs.
    for (int n = 3; n <= 21; n += 2)
        icd_->Inject({simicd::TFaultKind::Replace, simicd::TDirection::FromIcd, n, 0,
                      simicd::TSimIcd::MakeFrame(0xC4, wrong)});
    EXPECT_FALSE(chip_.AddBreakpoint(0x200));
    EXPECT_EQ(Sent(0x64).size(), 10u);
    ASSERT_NE(chip_.Breakpoints.Find(0x200), nullptr);
    EXPECT_EQ(chip_.Breakpoints.Find(0x200)->Mode, 1);
}

TEST_F(Pic18, SwitchingTheBreakModePatchesAndRestoresBreakpointsAlreadySet) {
    Use("PIC18F452");
    icd_->TargetRom()[0x40] = 0x12;
    icd_->TargetRom()[0x41] = 0x0E;
    ASSERT_TRUE(chip_.AddBreakpoint(0x40));
    EXPECT_TRUE(Sent(0x64).empty()) << "mode 0: the hardware breakpoint";
    chip_.SetBreakMode(1);
    EXPECT_EQ(Rom(0x40, 2), (Bytes{0xE0, 0x00}));
    EXPECT_EQ(Sent(0x52).size(), 1u) << "reset into the debugger";
    chip_.SetBreakMode(1);
    EXPECT_EQ(Sent(0x52).size(), 1u) << "the same mode does nothing";
    chip_.SetBreakMode(0);
    EXPECT_EQ(Rom(0x40, 2), (Bytes{0x12, 0x0E}));
    EXPECT_EQ(chip_.Breakpoints.Find(0x40)->Mode, 0);
    EXPECT_TRUE(chip_.RemoveBreakpoint(0x40));
    EXPECT_EQ(Rom(0x40, 2), (Bytes{0x12, 0x0E}));
}

TEST_F(Pic18, ConfigurationChecksComparisonsAndBlankImages) {
    Use("PIC18F452");
    chip_.ConfigRecords = {{0x30000C, {1, 2, 3}}};
    EXPECT_THROW(chip_.CheckConfigBits(), icdexceptions::EICDZUVInvalidCheckSum)
        << "runs past the 14 configuration bytes";
    chip_.Flags = icdchips::mfProgram;
    EXPECT_NO_THROW(chip_.CheckConfigBits()) << "configuration not selected";
    chip_.Flags = icdchips::mfAll;

    chip_.ConfigBlock = Pic18Rec(0x300000, Bytes(14, 0xFF));
    EXPECT_FALSE(chip_.DebugBitEnabled());
    chip_.DisableDebugBit();
    chip_.ConfigBlock.Data[6] = 0x01;
    EXPECT_TRUE(chip_.DebugBitEnabled());
    chip_.DisableDebugBit();
    EXPECT_EQ(chip_.ConfigBlock.Data[6], 0x81);

    auto& results = icdchips::VerificationResults();
    chip_.CompareBlock(Pic18Rec(0x10, {1, 2, 3}), Pic18Rec(0x10, {1, 9, 3}), 1);
    chip_.CompareBlock(Pic18Rec(0x04, {1, 2}), Pic18Rec(0x04, {0, 2}), 0);
    chip_.CompareBlock(Pic18Rec(0x300000, {1, 2}), Pic18Rec(0x300000, {1, 2}), 2);
    ASSERT_EQ(results.Problems(icdchips::pkProgramByte).size(), 1u);
    EXPECT_EQ(results.Problems(icdchips::pkProgramByte)[0].Address, 0x11u);
    EXPECT_EQ(results.Problems(icdchips::pkEepromByte)[0].Address, 0x04u);
    EXPECT_EQ(results.Problems(icdchips::pkConfigByte).size(), 2u);

    chip_.BlankImage();
    EXPECT_EQ(chip_.FileName, "Blank");
    EXPECT_EQ(chip_.ProgramImageSize(), 32768u);
    EXPECT_EQ(chip_.ProgramImage.back().Address, 32768 - 16);
    EXPECT_EQ(chip_.EepromImageSize(), 256u);
    EXPECT_TRUE(chip_.ConfigBlock.Data.empty());
    chip_.BlankEepromImage();
    EXPECT_EQ(chip_.FileName, "Blank EEPROM");
    EXPECT_EQ(chip_.ProgramImageSize(), 0u);
    chip_.Flags = icdchips::mfEeprom;
    chip_.BlankImage();
    EXPECT_EQ(chip_.ProgramImageSize(), 0u) << "the flags choose the regions";
}
