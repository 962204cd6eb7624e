// The production programmer's operations on the simulated programmer, in
// process on a virtual clock: what each one asks of the programmer.
#include <gtest/gtest.h>

#include "icddriver/exports/icdproduction.h"
#include "icddriver/link/targetaccess.h"
#include "tests/icddriver/exports/simicd_fixture.h"

namespace {

using qeltest::SimIcdFixture;
using simicd::Bytes;

class Vorka : public SimIcdFixture {
 protected:
    void SetUp() override {
        SimIcdFixture::SetUp();
        // It comes up in its bootloader, which starts its application.
        icd_->SetPersonality(simicd::TPersonality::VorkaBootloader);
        ASSERT_TRUE(Connect()) << Error();
        ASSERT_EQ(zuvicdimp::State().IcdType, zuvicdimp::itVorka);
    }
};

}  // namespace

TEST_F(Vorka, SocketSetUpByPinLetter) {
    const struct {
        char pin;
        uint16_t vdd;
        int vpp;
        Bytes pinout;
    } cases[] = {
        {'c', 500, 3, {2, 0xF4, 0x01}},
        {'C', 330, 4, {2, 0x4A, 0x01}},
        {'A', 0, 4, {0, 0, 0}},
        {'z', 0x1234, 3, {25, 0x34, 0x12}},
        {'\x05', 500, 4, {5, 0xF4, 0x01}},
        {'[', 500, 4, {'[', 0xF4, 0x01}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.pin));
        ASSERT_TRUE(icdproduction::VorkaSetTarget(c.pin, c.vdd, err_, 255)) << Error();
        EXPECT_EQ(icd_->Vorka().vpp, c.vpp);
        EXPECT_EQ(icd_->Vorka().pinout, c.pinout);
    }
}

TEST_F(Vorka, EachOperationReachesTheProgrammer) {
    ASSERT_TRUE(icdproduction::VorkaDeactivateSocket(7, err_, 255)) << Error();
    EXPECT_EQ(icd_->Vorka().deactivated, 7);
    ASSERT_TRUE(icdproduction::VorkaSetStatus(3, err_, 255)) << Error();
    EXPECT_EQ(icd_->Vorka().leds, 3);
    ASSERT_TRUE(icdproduction::VorkaSetButtonControl(1, err_, 255)) << Error();
    EXPECT_EQ(icd_->Vorka().button, 1);
    const int toggles = icd_->ToggleCount();
    ASSERT_TRUE(icdproduction::VorkaProduction(err_, 255)) << Error();
    EXPECT_EQ(icd_->AccessCode(), targetaccess::kTargetAccessCodes[0].code)
        << "the first algorithm";
    EXPECT_EQ(icd_->ToggleCount(), toggles + 1);

    // The button reports itself; a report with 0 first is a press.
    uint8_t pressed = 7;
    ASSERT_TRUE(icdproduction::VorkaButtonPressed(pressed, err_, 255)) << Error();
    EXPECT_EQ(pressed, 0) << "no report";
    icd_->SendRaw(simicd::TSimIcd::MakeFrame(0xA0, {0}), clock_.NowMs());
    ASSERT_TRUE(icdproduction::VorkaButtonPressed(pressed, err_, 255)) << Error();
    EXPECT_EQ(pressed, 1);
}
