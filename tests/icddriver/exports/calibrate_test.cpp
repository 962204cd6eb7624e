// The oscillator calibration of the PIC12F629/675 and PIC16F630/676 on the
// simulated ICD, in process on a virtual clock: our calibration program
// for the part goes in, the chip model steps OSCCAL until the simulated
// oscillator runs at 4 MHz, and the word it found is kept at 0x3FF.
#include <gtest/gtest.h>

#include "icddriver/exports/icdproduction.h"
#include "tests/icddriver/exports/simicd_fixture.h"

namespace {

using qeltest::SimIcdFixture;

class Calibration : public SimIcdFixture {
 protected:
    bool Calibrate(uint8_t noProgram = 0) {
        return icdproduction::Calibrate(value_, mhz_, err_, 255, noProgram);
    }
    uint16_t value_ = 0;
    double mhz_ = 0;
};

}  // namespace

TEST_F(Calibration, TheWordIsFoundAgainstTheSimulatedClock) {
    // The two builds of the program differ in where they clear ANSEL (the
    // word at 7): CLRF 0x9F on the 8-pin parts, CLRF 0x91 on the 14-pin.
    constexpr uint16_t kEightPin = 0x019F, kFourteenPin = 0x0191;
    const struct {
        const char* part;
        double mhz;  // at the middle setting
        uint16_t program;
    } cases[] = {
        {"PIC12F675", 4.4, kEightPin},  // the word must slow it by a tenth
        {"PIC12F629", 3.7, kEightPin},  // or speed it up
        {"PIC16F630", 4.2, kFourteenPin},
        {"PIC16F676", 3.9, kFourteenPin},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        ASSERT_TRUE(Connect(c.part)) << Error();
        icd_->SetTargetClockMhz(c.mhz);
        uint16_t program = 0x3FFF;
        applicationinfo::ApplicationInfo().SetIdleCallback([&] {
            if (Word(7) != 0x3FFF) program = Word(7);
        });
        ASSERT_TRUE(Calibrate()) << Error();
        applicationinfo::ApplicationInfo().SetIdleCallback(nullptr);
        EXPECT_EQ(program, c.program) << std::hex << program;
        EXPECT_NEAR(mhz_, 4.0, 0.03);
        EXPECT_EQ(Word(0x3FF), value_);
        const int osccal = value_ & 0xFC;
        EXPECT_NEAR(c.mhz * (1.0 + (osccal - 0x80) / 512.0), 4.0, 0.03) << std::hex << value_;
        EXPECT_EQ(value_ >> 8, 0x34) << "retlw";
    }
}
TEST_F(Calibration, AWordThatDoesNotStickFails) {
    ASSERT_TRUE(Connect("PIC12F675")) << Error();
    icd_->SetTargetClockMhz(4.4);
    // The cell at 0x3FF loses a bit once the new word has gone in.
    bool spoiled = false;
    applicationinfo::ApplicationInfo().SetIdleCallback([&] {
        const uint16_t word = Word(0x3FF);
        if (spoiled || (word & 0xFF00) != 0x3400 || word == 0x3480) return;
        icd_->Target()->State().program[0x3FF] = word ^ 0x04;
        spoiled = true;
    });
    EXPECT_FALSE(Calibrate());
    EXPECT_TRUE(spoiled);
    EXPECT_EQ(Error(), "Calibration value was not written correctly");
}
// Without a program the debug executive alone runs the part while the
// word is sought; a part without a calibration register is refused.
TEST_F(Calibration, TheDebugExecutiveAloneMeasuresThePart) {
    for (const char* part : {"PIC12F675", "PIC12F629", "PIC16F630", "PIC16F676"}) {
        SCOPED_TRACE(part);
        ASSERT_TRUE(Connect(part)) << Error();
        icd_->SetTargetClockMhz(4.4);
        ASSERT_TRUE(Calibrate(1)) << Error();
        EXPECT_NEAR(mhz_, 4.0, 0.03);
        EXPECT_EQ(Word(0x3FF), value_);
        EXPECT_EQ(Word(0), 0x3FFF) << "no calibration program went in";
    }

    ASSERT_TRUE(Connect("PIC16F877A")) << Error();
    EXPECT_FALSE(Calibrate(1));
    EXPECT_EQ(Error(), "Cannot calibrate target, the device does not support this functionality.");
}
