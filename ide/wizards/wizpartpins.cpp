#include "ide/wizards/wizpartpins.h"

#include <algorithm>

#include "common/icdtext.h"

namespace wizards {

namespace {

// Port pins as the pin table names them: GPn of the 8-pin parts is An,
// RC14 of a 24-bit part C14.
constexpr TPartPins kParts[] = {
    // GP2/T0CKI/FOSC4.
    {"PIC10F200", "A2", "", "", "", {}, "", "", {}, ""},
    // GP2/AN2/T0CKI/INT/COUT, GP5/T1CKI/OSC1, GP4/AN3/T1G/OSC2: timer 1's
    // crystal is the LP oscillator on OSC1 and OSC2.
    {"PIC12F675", "A2", "A5", "A4", "", {}, "", "", {}, ""},
    {"PIC12F629", "A2", "A5", "A4", "", {}, "", "", {}, ""},
    // RA2/T0CKI, RA5/T1CKI/OSC1, RA4/T1G/OSC2.
    {"PIC16F630", "A2", "A5", "A4", "", {}, "", "", {}, ""},
    {"PIC16F676", "A2", "A5", "A4", "", {}, "", "", {}, ""},
    // RA4/T0CKI, RC0/T1OSO/T1CKI, RC1/T1OSI/CCP2, RC2/CCP1.
    {"PIC16C74", "A4", "C0", "C1", "", {"C2", "C1"}, "", "", {}, ""},
    {"PIC16F84A", "A4", "", "", "", {}, "", "", {}, ""},
    // RA4/T0CKI, RB6/T1OSO/T1CKI, RB7/T1OSI, RB3/CCP1.
    {"PIC16F628A", "A4", "B6", "B7", "", {"B3"}, "", "", {}, ""},
    {"PIC16F877A", "A4", "C0", "C1", "", {"C2", "C1"}, "", "", {}, ""},
    // CCP1 is enhanced: P1B, P1C, P1D on RD5, RD6, RD7.
    {"PIC16F887", "A4", "C0", "C1", "", {"C2", "C1"}, "", "", {"D5", "D6", "D7"}, "B0"},
    // CCP2 on RC1 and CCP3 on RE0 while APFCON is as reset leaves it; CCP4
    // on RD1, CCP5 on RE2.
    {"PIC16F1937", "A4", "C0", "C1", "", {"C2", "C1", "E0", "D1", "E2"}, "", "", {}, ""},
    // RC0/T1OSO/T13CKI; CCP2 on RC1, or RB3 with CCP2MX clear.
    {"PIC18F452", "A4", "C0", "C1", "C0", {"C2", "C1"}, "CCP2B3", "B3", {}, ""},
    {"PIC18F4520", "A4", "C0", "C1", "C0", {"C2", "C1"}, "CCP2B3", "B3", {"D5", "D6", "D7"}, "B0"},
    {"PIC18F4550", "A4", "C0", "C1", "C0", {"C2", "C1"}, "CCP2B3", "B3", {"D5", "D6", "D7"}, "B0"},
    // CCP2 on RC1, or RE7 with CCP2MX clear; CCP3 to CCP5 on RG0, RG3, RG4.
    {"PIC18F6720", "A4", "C0", "C1", "C0", {"C2", "C1", "G0", "G3", "G4"}, "CCP2E7", "E7", {}, ""},
    // SOSCO/T1CK on RC14, SOSCI on RC13; no timer 0 nor CCP.
    {"DSPIC30F2010", "", "C14", "C13", "", {}, "", "", {}, ""},
    {"DSPIC33FJ128GP7", "", "C14", "C13", "", {}, "", "", {}, ""},
    // SOSCO/T1CK on RA4, SOSCI on RB4.
    {"PIC24FJ64GA002", "", "A4", "B4", "", {}, "", "", {}, ""},
    // The RTCC counts on a pin of its own.
    {"SX28AC", "", "", "", "", {}, "", "", {}, ""},
    {"SX52BD", "", "", "", "", {}, "", "", {}, ""},
};

}  // namespace

const TPartPins* FindPartPins(std::string_view device) {
    const auto it = std::find_if(std::begin(kParts), std::end(kParts),
                                 [device](const TPartPins& p) { return p.device == device; });
    return it == std::end(kParts) ? nullptr : &*it;
}

std::string PartCcpPin(const TPartPins* part, int n, std::string_view fuses) {
    if (part == nullptr || n < 1 || n > 5) return {};
    if (n == 2 && !part->ccp2Fuse.empty()) {
        for (size_t start = 0; start <= fuses.size();) {
            const size_t comma = std::min(fuses.find(',', start), fuses.size());
            if (icd::Trim(std::string(fuses.substr(start, comma - start))) == part->ccp2Fuse)
                return std::string(part->ccp2FusePin);
            start = comma + 1;
        }
    }
    return std::string(part->ccp[size_t(n - 1)]);
}

}  // namespace wizards
