// Where each part the wizards offer has its timers' clock inputs, its CCP
// modules' pins, its oscillator's pins, the pins its fuses give the reset,
// programming and debugging functions, its voltage detector's input and the
// pins it can only read, which
// the device database has no field for: as the part's data sheet places
// them. A part not listed, or a
// function a part has on no port pin (the SX's RTCC input and most parts'
// OSC1 have pins of their own), names no pin, and the wizards reserve none
// for it.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
    // The oscillator's OSC1 (CLKIN) and OSC2 (CLKOUT) where they are port
    // pins.
    std::string_view osc1, osc2;
    // The port pin that is also the reset input MCLR (an input only) where
    // a fuse chooses between the two; empty where MCLR has a pin of its own.
    std::string_view mclr;
    // For a part whose fuses the wizard writes none (the 24-bit ones): its
    // oscillator's fuses as the erased configuration leaves them.
    std::string_view erased;
    // The port pin of the low-voltage programming input PGM, which the LVP
    // fuse (on when erased) holds; empty where the part has none.
    std::string_view pgm{};
    // Whether LVP holds the reset input on its MCLR pin whatever the MCLR
    // fuse says (the part enters low-voltage programming through MCLR).
    bool lvpHoldsMclr = false;
    // The in-circuit debugger's clock and data pins (PGC, PGD), which the
    // DEBUG fuse gives it.
    std::array<std::string_view, 2> debug{};
    // Port pins other than MCLR's that the silicon can only read, each with
    // why.
    std::array<std::pair<std::string_view, std::string_view>, 2> inputOnly{};
    // The voltage detector's external input (LVDIN, HLVDIN), which it
    // measures when its limit is "External".
    std::string_view lvdin{};
    // The LCD module's common lines COM0 to COM3, which its multiplex
    // drives one (static) to four (1:4) of.
    std::array<std::string_view, 4> lcdCom{};
};

// The entry of the part named device; nullptr for a part not listed.
const TPartPins* FindPartPins(std::string_view device);

// The pin of CCP module n (1 to 5) of the part, with fuses the keywords the
// project's #FUSES line writes (", "-separated); empty for none.
std::string PartCcpPin(const TPartPins* part, int n, std::string_view fuses);

// What an oscillator pin does in the mode the fuses choose: a pin of the
// crystal or resonator, the external clock's input, the RC network's pin,
// or the clock output (Fosc/4, or Fosc/2 on a 24-bit part).
enum class TOscillatorUse { Crystal, ClockInput, Rc, ClockOutput };
struct TOscillatorPin {
    std::string pin;
    TOscillatorUse use;
    // The fuses that give the pin its use: the mode's ("HS"), and the clock
    // output's own where it decides ("ECH and CLKOUT").
    std::string fuses;
    // Whether those are the erased configuration's, the wizard writing none.
    bool erased = false;
};
// The port pins the oscillator takes in the mode of the first oscillator
// keyword among fuses (as for PartCcpPin): a crystal mode (LP, XT, HS and
// their PLL kinds) OSC1 and OSC2; an external clock OSC1 and, where the
// mode gives a clock output, OSC2; RC OSC1 and, with the clock output,
// OSC2; the internal oscillator OSC2 where it gives the clock output. The
// "_IO" modes give none; on a part with a fuse of its own for the clock
// output (CLKOUT, or NOOSCIO on a 24-bit part), that fuse decides for every
// mode but the crystal's. Where fuses are empty, those of the part's erased
// configuration; none where they name no oscillator mode.
std::vector<TOscillatorPin> OscillatorPins(const TPartPins* part, std::string_view fuses);

// The port pin the reset input MCLR takes with fuses (as for PartCcpPin):
// the part's MCLR pin unless NOMCLR is among them (erased, the fuse enables
// MCLR) and, on a part whose LVP holds MCLR, NOLVP too; empty for a part
// whose MCLR has a pin of its own.
std::string ResetPin(const TPartPins* part, std::string_view fuses);
// Whether fuses turn MCLR off but LVP holds it on.
bool LvpHoldsReset(const TPartPins* part, std::string_view fuses);

// The port pin the low-voltage programming input PGM takes with fuses: the
// part's PGM pin unless NOLVP is among them (erased, LVP is on); empty for
// a part without one.
std::string ProgrammingPin(const TPartPins* part, std::string_view fuses);

// The in-circuit debugger's clock and data pins (PGC, PGD) while DEBUG is
// among fuses (erased, it is off) or the project debugs in circuit (icd:
// "#device ICD=TRUE", which takes them as the fuse does); none otherwise.
std::vector<std::string> DebuggerPins(const TPartPins* part, std::string_view fuses,
                                      bool icd = false);

// A port pin the silicon can only read, and why ("it shares the reset
// input MCLR").
struct TInputOnlyPin {
    std::string pin;
    std::string why;
};
// The part's input-only pins: its MCLR pin (an input only whatever the
// fuse) and those its data sheet names besides.
std::vector<TInputOnlyPin> InputOnlyPins(const TPartPins* part);
extern const char* const kSharesReset;

}  // namespace wizards
