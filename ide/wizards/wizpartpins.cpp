#include "ide/wizards/wizpartpins.h"

#include <algorithm>
#include <utility>

#include "common/icdtext.h"

namespace wizards {

namespace {

// Port pins as the pin table names them: GPn of the 8-pin parts is An,
// RC14 of a 24-bit part C14. Each row: the part, t0, t1, t1osc, t3, the CCP
// pins, CCP2's fuse and its pin there, the bridge outputs, the shutdown
// input, OSC1, OSC2, the MCLR pin, the erased oscillator fuses, the PGM pin,
// whether LVP holds MCLR, PGC and PGD, the other input-only pins, the
// voltage detector's input, the LCD's common lines. The 12F, 16F630/676, 16C74, 16F84A and the
// 24-bit parts have no PGM pin.
// clang-format off
constexpr TPartPins kParts[] = {
    // GP2/T0CKI/FOSC4; the internal oscillator only, FOSC4 an OSCCAL bit.
    // GP3/MCLR (RA3, RA5 on the 16F628A, RE3 on the 40-pin parts) is an
    // input only; the 16C74, 16F84A, 16F877A, 18F452, 18F6720 and the
    // 24-bit parts have MCLR on a pin of its own.
    {"PIC10F200", "A2", "", "", "", {}, "", "", {}, "", "", "", "A3", ""},
    // GP2/AN2/T0CKI/INT/COUT, GP5/T1CKI/OSC1/CLKIN, GP4/AN3/T1G/OSC2/CLKOUT:
    // timer 1's crystal is the LP oscillator on OSC1 and OSC2.
    {"PIC12F675", "A2", "A5", "A4", "", {}, "", "", {}, "", "A5", "A4", "A3", ""},
    {"PIC12F629", "A2", "A5", "A4", "", {}, "", "", {}, "", "A5", "A4", "A3", ""},
    // RA2/T0CKI, RA5/T1CKI/OSC1/CLKIN, RA4/T1G/OSC2/CLKOUT.
    {"PIC16F630", "A2", "A5", "A4", "", {}, "", "", {}, "", "A5", "A4", "A3", ""},
    {"PIC16F676", "A2", "A5", "A4", "", {}, "", "", {}, "", "A5", "A4", "A3", ""},
    // RA4/T0CKI, RC0/T1OSO/T1CKI, RC1/T1OSI/CCP2, RC2/CCP1; OSC1 and OSC2
    // have pins of their own.
    {"PIC16C74", "A4", "C0", "C1", "", {"C2", "C1"}, "", "", {}, "", "", "", "", ""},
    {"PIC16F84A", "A4", "", "", "", {}, "", "", {}, "", "", "", "", ""},
    // RA4/T0CKI, RB6/T1OSO/T1CKI, RB7/T1OSI, RB3/CCP1, RA7/OSC1/CLKIN,
    // RA6/OSC2/CLKOUT.
    // RB4/PGM.
    {"PIC16F628A", "A4", "B6", "B7", "", {"B3"}, "", "", {}, "", "A7", "A6", "A5", "", "B4"},
    // RB3/PGM; RB6/PGC and RB7/PGD, which DEBUG gives the debugger (the
    // same on the 16F887, 16F1937 and the PIC18 parts).
    {"PIC16F877A", "A4", "C0", "C1", "", {"C2", "C1"}, "", "", {}, "", "", "", "", "", "B3", false,
     {"B6", "B7"}},
    // CCP1 is enhanced: P1B, P1C, P1D on RD5, RD6, RD7.
    {"PIC16F887", "A4", "C0", "C1", "", {"C2", "C1"}, "", "", {"D5", "D6", "D7"}, "B0",
     "A7", "A6", "E3", "", "B3", false, {"B6", "B7"}},
    // CCP2 on RC1 and CCP3 on RE0 while APFCON is as reset leaves it; CCP4
    // on RD1, CCP5 on RE2.
    // No PGM pin: LVP enters through MCLR and holds it, whatever MCLRE.
    // The LCD's COM0 on RB4, COM1 on RB5, COM2 on RA2, COM3 on RD0.
    {"PIC16F1937", "A4", "C0", "C1", "", {"C2", "C1", "E0", "D1", "E2"}, "", "", {}, "",
     "A7", "A6", "E3", "", "", true, {"B6", "B7"}, {}, "", {"B4", "B5", "A2", "D0"}},
    // RC0/T1OSO/T13CKI; CCP2 on RC1, or RB3 with CCP2MX clear; OSC1 a pin
    // of its own, RA6/OSC2/CLKO.
    // RB5/PGM on every PIC18 part here.
    // RA5/AN4/SS/LVDIN.
    {"PIC18F452", "A4", "C0", "C1", "C0", {"C2", "C1"}, "CCP2B3", "B3", {}, "", "", "A6", "", "",
     "B5", false, {"B6", "B7"}, {}, "A5"},
    // RA7/OSC1/CLKI; RA5/AN4/SS/HLVDIN/C2OUT.
    {"PIC18F4520", "A4", "C0", "C1", "C0", {"C2", "C1"}, "CCP2B3", "B3", {"D5", "D6", "D7"}, "B0",
     "A7", "A6", "E3", "", "B5", false, {"B6", "B7"}, {}, "A5"},
    // RC4/D-/VM and RC5/D+/VP have no output driver but the USB module's.
    {"PIC18F4550", "A4", "C0", "C1", "C0", {"C2", "C1"}, "CCP2B3", "B3", {"D5", "D6", "D7"}, "B0",
     "", "A6", "E3", "", "B5", false, {"B6", "B7"},
     {{{"C4", "it is the USB module's D- line"}, {"C5", "it is the USB module's D+ line"}}}, "A5"},
    // CCP2 on RC1, or RE7 with CCP2MX clear; CCP3 to CCP5 on RG0, RG3, RG4;
    // RA5/AN4/LVDIN.
    {"PIC18F6720", "A4", "C0", "C1", "C0", {"C2", "C1", "G0", "G3", "G4"}, "CCP2E7", "E7", {}, "",
     "", "A6", "", "", "B5", false, {"B6", "B7"}, {}, "A5"},
    // SOSCO/T1CK on RC14, SOSCI on RC13; no timer 0 nor CCP. OSC2/CLKO on
    // RC15, OSC1 a pin of its own.
    {"DSPIC30F2010", "", "C14", "C13", "", {}, "", "", {}, "", "", "C15", "", ""},
    // OSC1/CLKIN on RC12, OSC2/CLKO on RC15.
    {"DSPIC33FJ128GP7", "", "C14", "C13", "", {}, "", "", {}, "", "C12", "C15", "", "FRC, NOPR, NOOSCIO"},
    // SOSCO/T1CK on RA4, SOSCI on RB4; OSCI/CLKI on RA2, OSCO/CLKO on RA3.
    // Erased, the FRC runs, the primary oscillator is off and OSCO puts the
    // clock out (the 33FJ's too).
    {"PIC24FJ64GA002", "", "A4", "B4", "", {}, "", "", {}, "", "A2", "A3", "", "FRC, NOPR, NOOSCIO"},
    // The RTCC and the oscillator have pins of their own.
    {"SX28AC", "", "", "", "", {}, "", "", {}, "", "", "", "", ""},
    {"SX52BD", "", "", "", "", {}, "", "", {}, "", "", "", "", ""},
};
// clang-format on

// The oscillator modes by their fuse keywords: whether OSC1 serves the
// oscillator and how, and whether OSC2 puts the clock out (a crystal
// mode's OSC2 is the crystal's).
enum TClockOut { coNone, coOut, coCrystal };
struct TOscillatorMode {
    std::string_view keyword;
    bool osc1;
    TOscillatorUse use;  // of OSC1, when it serves
    TClockOut osc2;
};
constexpr TOscillatorMode kOscillatorModes[] = {
    {"LP", true, TOscillatorUse::Crystal, coCrystal},
    {"XT", true, TOscillatorUse::Crystal, coCrystal},
    {"HS", true, TOscillatorUse::Crystal, coCrystal},
    {"H4", true, TOscillatorUse::Crystal, coCrystal},
    {"HSPLL", true, TOscillatorUse::Crystal, coCrystal},
    {"XTPLL", true, TOscillatorUse::Crystal, coCrystal},
    {"XTL", true, TOscillatorUse::Crystal, coCrystal},
    {"XT_PLL4", true, TOscillatorUse::Crystal, coCrystal},
    {"XT_PLL8", true, TOscillatorUse::Crystal, coCrystal},
    {"XT_PLL16", true, TOscillatorUse::Crystal, coCrystal},
    // The internal oscillator runs the part, a crystal the USB module.
    {"INTXT", true, TOscillatorUse::Crystal, coCrystal},
    {"INTHS", true, TOscillatorUse::Crystal, coCrystal},
    {"EC", true, TOscillatorUse::ClockInput, coOut},
    {"ECL", true, TOscillatorUse::ClockInput, coOut},
    {"ECM", true, TOscillatorUse::ClockInput, coOut},
    {"ECH", true, TOscillatorUse::ClockInput, coOut},
    {"ECPLL", true, TOscillatorUse::ClockInput, coOut},
    {"EC_IO", true, TOscillatorUse::ClockInput, coNone},
    {"ECPLL_IO", true, TOscillatorUse::ClockInput, coNone},
    {"RC", true, TOscillatorUse::Rc, coOut},
    {"RC_IO", true, TOscillatorUse::Rc, coNone},
    {"INTRC", false, TOscillatorUse::Crystal, coOut},
    {"INTRC_IO", false, TOscillatorUse::Crystal, coNone},
    // A 24-bit part's primary oscillator off: OSC2 as its own fuse says.
    {"NOPR", false, TOscillatorUse::Crystal, coNone},
};

// The fuses of their own for the clock output, and whether each puts it
// out.
constexpr std::pair<std::string_view, bool> kClockOutFuses[] = {
    {"CLKOUT", true}, {"NOCLKOUT", false}, {"NOOSCIO", true}, {"OSCIO", false}};

// The keywords of a ", "-separated list, in order.
std::vector<std::string> FuseKeywords(std::string_view fuses) {
    std::vector<std::string> keywords;
    for (size_t start = 0; start <= fuses.size();) {
        const size_t comma = std::min(fuses.find(',', start), fuses.size());
        keywords.push_back(icd::Trim(std::string(fuses.substr(start, comma - start))));
        start = comma + 1;
    }
    return keywords;
}

bool HasFuse(std::string_view fuses, std::string_view keyword) {
    const std::vector<std::string> keywords = FuseKeywords(fuses);
    return std::find(keywords.begin(), keywords.end(), keyword) != keywords.end();
}

}  // namespace

const TPartPins* FindPartPins(std::string_view device) {
    const auto it = std::find_if(std::begin(kParts), std::end(kParts),
                                 [device](const TPartPins& p) { return p.device == device; });
    return it == std::end(kParts) ? nullptr : &*it;
}

std::string PartCcpPin(const TPartPins* part, int n, std::string_view fuses) {
    if (part == nullptr || n < 1 || n > 5) return {};
    if (n == 2 && !part->ccp2Fuse.empty())
        for (const std::string& fuse : FuseKeywords(fuses))
            if (fuse == part->ccp2Fuse) return std::string(part->ccp2FusePin);
    return std::string(part->ccp[size_t(n - 1)]);
}

std::vector<TOscillatorPin> OscillatorPins(const TPartPins* part, std::string_view fuses) {
    if (part == nullptr) return {};
    if (icd::Trim(std::string(fuses)).empty() && !part->erased.empty()) {
        std::vector<TOscillatorPin> pins = OscillatorPins(part, part->erased);
        for (TOscillatorPin& p : pins) p.erased = true;
        return pins;
    }
    const std::vector<std::string> keywords = FuseKeywords(fuses);
    const TOscillatorMode* mode = nullptr;
    int ownFuse = -1;
    std::string_view ownName;
    for (const std::string& fuse : keywords) {
        for (const TOscillatorMode& m : kOscillatorModes)
            if (mode == nullptr && fuse == m.keyword) mode = &m;
        for (const auto& [name, out] : kClockOutFuses)
            if (ownFuse < 0 && fuse == name) {
                ownFuse = out ? 1 : 0;
                ownName = name;
            }
    }
    if (mode == nullptr) return {};
    std::vector<TOscillatorPin> pins;
    const auto add = [&pins](std::string_view pin, TOscillatorUse use, std::string fuses) {
        if (!pin.empty()) pins.push_back({std::string(pin), use, std::move(fuses)});
    };
    const std::string modeFuse(mode->keyword);
    if (mode->osc1) add(part->osc1, mode->use, modeFuse);
    if (mode->osc2 == coCrystal) {
        add(part->osc2, TOscillatorUse::Crystal, modeFuse);
    } else if (ownFuse >= 0 ? ownFuse == 1 : mode->osc2 == coOut) {
        add(part->osc2, TOscillatorUse::ClockOutput,
            ownFuse >= 0 ? modeFuse + " and " + std::string(ownName) : modeFuse);
    }
    return pins;
}

const char* const kSharesReset = "it shares the reset input MCLR";

bool LvpHoldsReset(const TPartPins* part, std::string_view fuses) {
    return part != nullptr && part->lvpHoldsMclr && HasFuse(fuses, "NOMCLR") &&
           !HasFuse(fuses, "NOLVP");
}

std::string ResetPin(const TPartPins* part, std::string_view fuses) {
    if (part == nullptr) return {};
    if (HasFuse(fuses, "NOMCLR") && !LvpHoldsReset(part, fuses)) return {};
    return std::string(part->mclr);
}

std::string ProgrammingPin(const TPartPins* part, std::string_view fuses) {
    if (part == nullptr || HasFuse(fuses, "NOLVP")) return {};
    return std::string(part->pgm);
}

std::vector<std::string> DebuggerPins(const TPartPins* part, std::string_view fuses, bool icd) {
    std::vector<std::string> pins;
    if (part == nullptr || (!icd && !HasFuse(fuses, "DEBUG"))) return pins;
    for (const std::string_view pin : part->debug)
        if (!pin.empty()) pins.emplace_back(pin);
    return pins;
}

std::vector<TInputOnlyPin> InputOnlyPins(const TPartPins* part) {
    std::vector<TInputOnlyPin> pins;
    if (part == nullptr) return pins;
    if (!part->mclr.empty()) pins.push_back({std::string(part->mclr), kSharesReset});
    for (const auto& [pin, why] : part->inputOnly)
        if (!pin.empty()) pins.push_back({std::string(pin), std::string(why)});
    return pins;
}

}  // namespace wizards
