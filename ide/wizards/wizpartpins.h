// Where each part the wizards offer has its timers' clock inputs and its
// CCP modules' pins, which the device database has no field for: as the
// part's data sheet places them. A part not listed, or a function a part
// has on no port pin (the SX's RTCC input has a pin of its own), names no
// pin, and the wizards reserve none for it.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace wizards {

struct TPartPins {
    std::string_view device;
    // Timer 0's clock input (T0CKI).
    std::string_view t0;
    // Timer 1's clock input (T1CKI; on the PIC18 T13CKI, which timer 3
    // counts as well), also the output of its oscillator (T1OSO, OSC1 on the
    // small parts, SOSCO on the 24-bit ones), and the oscillator's input
    // (T1OSI, OSC2, SOSCI): a crystal for timer 1 takes both.
    std::string_view t1, t1osc;
    // Timer 3's clock input.
    std::string_view t3;
    // CCP1 to CCP5, as the part comes out of reset.
    std::array<std::string_view, 5> ccp;
    // The fuse that moves CCP2 (CCP2MX) and where it takes it.
    std::string_view ccp2Fuse, ccp2FusePin;
    // The enhanced module's further PWM outputs (P1B, P1C, P1D; P1A is its
    // CCP pin) and its auto-shutdown input (FLT0, shared with INT0).
    std::array<std::string_view, 3> bridge;
    std::string_view shutdown;
};

// The entry of the part named device; nullptr for a part not listed.
const TPartPins* FindPartPins(std::string_view device);

// The pin of CCP module n (1 to 5) of the part, with fuses the keywords the
// project's #FUSES line writes (", "-separated); empty for none.
std::string PartCcpPin(const TPartPins* part, int n, std::string_view fuses);

}  // namespace wizards
