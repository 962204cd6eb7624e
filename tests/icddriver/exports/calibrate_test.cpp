// The oscillator calibration of a PIC12F675 on the simulated ICD, in
// process on a virtual clock: our calibration program goes in, the chip
// model steps OSCCAL until the simulated oscillator runs at 4 MHz, and the
// word it found is kept at 0x3FF.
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
    ASSERT_TRUE(Connect("PIC12F675")) << Error();
    // 4.4 MHz at the middle setting: the word must slow it by a tenth.
    icd_->SetTargetClockMhz(4.4);
    ASSERT_TRUE(Calibrate()) << Error();
    EXPECT_NEAR(mhz_, 4.0, 0.03);
    EXPECT_EQ(Word(0x3FF), value_);
    const int osccal = value_ & 0xFC;
    EXPECT_NEAR(4.4 * (1.0 + (osccal - 0x80) / 512.0), 4.0, 0.03) << std::hex << value_;
    EXPECT_EQ(value_ >> 8, 0x34) << "retlw";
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
    ASSERT_TRUE(Connect("PIC12F675")) << Error();
    icd_->SetTargetClockMhz(4.4);
    ASSERT_TRUE(Calibrate(1)) << Error();
    EXPECT_NEAR(mhz_, 4.0, 0.03);
    EXPECT_EQ(Word(0x3FF), value_);
    EXPECT_EQ(Word(0), 0x3FFF) << "no calibration program went in";

    ASSERT_TRUE(Connect("PIC16F877A")) << Error();
    EXPECT_FALSE(Calibrate(1));
    EXPECT_EQ(Error(), "Cannot calibrate target, the device does not support this functionality.");
}
