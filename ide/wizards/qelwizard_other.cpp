// The Other page: the CCP modules with the enhanced module's PWM options,
// the comparators with their wiring diagram, and the voltage reference.
#include <cmath>
#include <span>

#include "ide/wizards/qelwizard_model.h"

namespace wizards {

namespace {

// The mode values are the indexes checked in ccp1mode, in this order; update_other_page and
// BuildCcpText both switch on them, so reordering that group's items means changing these too.
enum { ccpOff = 0, ccpCapture = 1, ccpCompare = 2, ccpPwm = 3 };
// Every label table and mode table holds exactly kModes rows, and the spin buttons wrap
// comparatorMode within 0 to kModes - 1, so a new mode needs a row in every table at once.
constexpr int kModes = 10;
// The left position given to whichever CCP option group update_other_page shows; every other group
// is moved to TOtherPage::kAway.
constexpr int kShown = 104;

// The diagram of each comparator mode: comparator 1's plus input, minus
// input and output, then comparator 2's; "&&" joins an output to the pin it
// drives, "NA" stands for a missing second comparator.
using TRow = const char* const[kModes];
// Rows are indexed by comparatorMode and split by ShowComparatorLabels at their commas into six
// captions: "A0,Vref,C1OUT,A1,Vref,C2OUT," gives c1x=A0, c1y=Vref, c1z=C1OUT, c2x=A1, c2y=Vref,
// c2z=C2OUT. ReserveOtherPins reserves only two-character captions, so "Gnd", "Vref" and "0" never
// claim a pin.
const TRow kLabels1 = {"A0,A3,0,A1,A2,0,",
                       "Gnd,Gnd,0,Gnd,Gnd,0,",
                       "A0,A3,C1OUT,A1,A2,C2OUT,",
                       "A0,Vref,C1OUT,A1,Vref,C2OUT,",
                       "A3,Vref,C1OUT,A2,Vref,C2OUT,",
                       "A0,A2,C1OUT,A1,A2,C2OUT,",
                       "A0,A2,C1OUT&&A3,A1,A2,C2OUT&&A4,",
                       "Gnd,Gnd,0,A1,A2,C2OUT,",
                       "A0,A2,C1OUT,A1,A2,C2OUT,",
                       "A3,A2,C1OUT,A1,A2,C2OUT,"};
const TRow kLabels2 = {"A1,A0,0,C1,C0,0,",
                       "Gnd,Gnd,0,Gnd,Gnd,0,",
                       "A1,A0,C1OUT,C1,C0,C2OUT,",
                       "A1,Vref,C1OUT,C1,Vref,C2OUT,",
                       "A1,C0,C1OUT&&A2,C1,C0,C2OUT&&C4,",
                       "Gnd,Gnd,0,C1,C0,C2OUT,",
                       "A1,A0,0,C1,C0,0,",
                       "Gnd,Gnd,0,Gnd,Gnd,0,",
                       "A1,A0,C1OUT,C1,C0,C2OUT,",
                       "A1,Vref,C1OUT,C1,Vref,C2OUT,"};
// Type 3 keeps type 1's inputs but names the outputs C1Vout and C2Vout; ModeRow gives it kModes1,
// so it writes the same setup_comparator constants as type 1.
const TRow kLabels3 = {"A0,A3,0,A1,A2,0,",
                       "Gnd,Gnd,0,Gnd,Gnd,0,",
                       "A0,A3,C1Vout,A1,A2,C2Vout,",
                       "A0,Vref,C1Vout,A1,Vref,C2Vout,",
                       "A3,Vref,C1Vout,A2,Vref,C2Vout,",
                       "A0,A2,C1Vout,A1,A2,C2Vout,",
                       "A0,A2,C1Vout&&A3,A1,A2,C2Vout&&A4,",
                       "Gnd,Gnd,0,A1,A2,C2Vout,",
                       "A0,A2,C1Vout,A1,A2,C2Vout,",
                       "A3,A2,C1Vout,A1,A2,C2Vout,"};
const TRow kLabels4 = {"A0,A3,0,A1,A2,0,",
                       "Gnd,Gnd,0,Gnd,Gnd,0,",
                       "A0,A3,C1OUT,A1,A2,C2OUT,",
                       "A0,A3,C1OUT&&A4,A1,A2,C2OUT&&A5,",
                       "A0,A3,C1OUT,A1,A3,C2OUT,",
                       "A0,A3,C1OUT&&A4,A1,A3,C2OUT&&A5,",
                       "A0,A3,C1OUT&&A4,Gnd,Gnd,0,",
                       "A0,Vref,C1OUT,A1,Vref,C2OUT,",
                       "A3,Vref,C1OUT,A2,Vref,C2OUT,",
                       "A0,A3,C1OUT$$A4,A1,A3,C2OUT&&A5,"};
// Single-comparator rows fill comparator 2's three fields with "NA"; since that is two characters
// long, ReserveOtherPins skips it only because no mode name contains "_NA_".
const TRow kLabels6 = {"A1,A0,0,NA,NA,NA,",          "Gnd,Gnd,0,NA,NA,NA,",
                       "A1,A0,COUT,NA,NA,NA,",       "A1,Vref,COUT,NA,NA,NA,",
                       "A1,Vref,COUT&&A2,NA,NA,NA,", "A1,Vref,COUT&&A2,NA,NA,NA,",
                       "A1,A0,COUT&&A2,NA,NA,NA,",   "A1,Vref,COUT,NA,NA,NA,",
                       "A1,Vref,COUT,NA,NA,NA,",     "A1,Vref,COUT&&A2,NA,NA,NA,"};
const TRow kLabels7 = {"D1,D0,0,D3,D2,0,",
                       "Gnd,Gnd,0,Gnd,Gnd,0,",
                       "D1,D0,C1OUT,D3,D2,C2OUT,",
                       "D1,D0,C1OUT&&E1,D3,D2,C2OUT&&E2,",
                       "D1,D0,C1OUT,D3,D0,C2OUT,",
                       "D1,D0,C1OUT&&E1,D3,D0,C2OUT&&E2,",
                       "D1,D0,C1OUT&&E1,Gnd,Gnd,0,",
                       "D1,Vref,C1OUT,D3,Vref,C2OUT,",
                       "D0,Vref,C1OUT,D2,Vref,C2OUT,",
                       "D1,D0,C1OUT&&E1,D3,D0,C2OUT&&E2,"};
const TRow kLabels8 = {"F6,F5,0,F4,F3,0,",
                       "Gnd,Gnd,0,Gnd,Gnd,0,",
                       "F6,F5,C1OUT,F4,F3,C2OUT,",
                       "F6,F5,C1OUT&&F2,F4,F3,C2OUT&&F1,",
                       "F6,F5,C1OUT,F4,F5,C2OUT,",
                       "F6,F5,C1OUT&&F2,F4,F5,C2OUT&&F1,",
                       "F6,F5,C1OUT&&F2,Gnd,Gnd,0,",
                       "F6,Vref,C1OUT,F4,Vref,C2OUT,",
                       "F5,Vref,C1OUT,F3,Vref,C2OUT,",
                       "F6,F5,C1OUT&&F2,F4,F5,C2OUT&&F1,"};
const TRow kLabels10 = {"A1,A0,0,NA,NA,NA,",          "Gnd,Gnd,0,NA,NA,NA,",
                        "A1,A0,COUT,NA,NA,NA,",       "Vref,A0,COUT,NA,NA,NA,",
                        "Vref,A1,COUT,NA,NA,NA,",     "A1,A0,COUT&&A2,NA,NA,NA,",
                        "Vref,A0,COUT&&A2,NA,NA,NA,", "Vref,A1,COUT&&A2,NA,NA,NA,",
                        "A1,A0,COUT&&A2,NA,NA,NA,",   "Vref,A0,COUT&&A2,NA,NA,NA,"};
const TRow kLabels11 = {"A1,A0,0,NA,NA,NA,",          "Gnd,Gnd,0,NA,NA,NA,",
                        "A1,A0,COUT,NA,NA,NA,",       "A1,A0,COUT&&A2,NA,NA,NA,",
                        "A0,Vref,COUT&&A2,NA,NA,NA,", "A0,Vref,COUT,NA,NA,NA,",
                        "A1,Vref,COUT&&A2,NA,NA,NA,", "A1,Vref,COUT&&A2,NA,NA,NA,",
                        "A1,A0,COUT&&A2,NA,NA,NA,",   "A0,Vref,COUT&&A2,NA,NA,NA,"};
const TRow kLabels12 = {"A1,A0,0,C1,C0,0,",
                        "Gnd,Gnd,0,Gnd,Gnd,0,",
                        "A1,A0,C1OUT,C1,C0,C2OUT,",
                        "A1,C0,C1OUT,C1,C0,C2OUT,",
                        "Gnd,Gnd,0,C1,C0,C2OUT,",
                        "A1,C0,C1OUT&&C4,C1,C0,C2OUT,",
                        "A1,Vref,C1OUT,C1,Vref,C2OUT,",
                        "A0,Vref,C1OUT,C0,Vref,C2OUT,",
                        "A0,C0,C1OUT,C1,C0,C2OUT,",
                        "A1,A0,0,NA,NA,NA,"};
// These rows have no closing comma; ShowComparatorLabels drops a trailing comma only when one is
// present, so both forms split into the same six captions.
const TRow kLabels13 = {"A0,A3,0,A1,A2,0",
                        "Gnd,Gnd,0,Gnd,Gnd,0",
                        "A0,A3,C1OUT,A1,A2,C2OUT",
                        "A0,Vref,C1OUT,A1,Vref,C2OUT",
                        "A3,Vref,C1OUT,A2,Vref,C2OUT",
                        "A0,A2,C1OUT,A1,A2,C2OUT",
                        "A0,A2,C1OUT&&A4,A1,A2,C2OUT&&A5",
                        "Gnd,Gnd,0,A1,A2,C2OUT&&A5",
                        "Gnd,Gnd,0,A1,06,C2OUT&&A5",
                        "A3,A2,C1OUT,A1,A2,C2OUT"};

// The setup_comparator constant of each mode.
const TRow kModes1 = {"NC_NC_NC_NC",
                      "NC_NC_NC_NC",
                      "A0_A3_A1_A2",
                      "A0_VR_A1_VR",
                      "A3_VR_A2_VR",
                      "A0_A2_A1_A2",
                      "A0_A2_A1_A2_OUT_ON_A3_A4",
                      "NC_NC_A1_A2",
                      "A0_A2_A1_A2",
                      "A3_A2_A1_A2"};
// These constants are both what setup_comparator receives and what ReserveOtherPins searches for
// the diagram's pins; a diagram pin not named in the mode's constant is not reserved.
const TRow kModes2 = {"NC_NC", "NC_NC", "A0_A1", "A1_VR", "A1_VR_OUT_ON_A2",
                      "NC_NC", "NC_NC", "NC_NC", "A0_A1", "A1_VR"};
const TRow kModes4 = {"NC_NC_NC_NC",           "NC_NC_NC_NC",
                      "A0_A3_A1_A2",           "A0_A3_A1_A2_OUT_ON_A4_A5",
                      "A0_A3_A1_A3",           "A0_A3_A1_A3_OUT_ON_A4_A5",
                      "A0_A3_NC_NC_OUT_ON_A4", "A0_VR_A1_VR",
                      "A3_VR_A2_VR",           "A0_A3_A1_A3_OUT_ON_A4_A5"};
const TRow kModes6 = {"NC_NC",           "NC_NC",           "A0_A1", "A1_VR", "A1_VR_OUT_ON_A2",
                      "A1_VR_OUT_ON_A2", "A0_A1_OUT_ON_A2", "A1_VR", "A1_VR", "A1_VR_OUT_ON_A2"};
const TRow kModes7 = {"NC_NC_NC_NC",           "NC_NC_NC_NC",
                      "D1_D0_D3_D2",           "D1_D0_D3_D2_OUT_ON_E1_E2",
                      "D1_D0_D3_D0",           "D1_D0_D3_D0_OUT_ON_E1_E2",
                      "D1_D0_NC_NC_OUT_ON_E1", "D1_VR_D3_VR",
                      "D0_VR_D2_VR",           "D1_D0_D3_D0_OUT_ON_E1_E2"};
const TRow kModes8 = {"NC_NC_NC_NC",           "NC_NC_NC_NC",
                      "F6_F5_F4_F3",           "F6_F5_F4_F3_OUT_ON_F2_F1",
                      "F6_F5_F4_F5",           "F6_F5_F4_F5_OUT_ON_F2_F1",
                      "F6_F5_NC_NC_OUT_ON_F2", "F6_VR_F4_VR",
                      "F5_VR_F3_VR",           "F6_F5_F4_F5_OUT_ON_F2_F1"};
const TRow kModes10 = {"NC_NC",           "NC_NC",           "A1_A0",           "VR_A0",
                       "VR_A1",           "A1_A0_OUT_ON_A2", "VR_A0_OUT_ON_A2", "VR_A1_OUT_ON_A2",
                       "A1_A0_OUT_ON_A2", "VR_A0_OUT_ON_A2"};
const TRow kModes11 = {"NC_NC", "NC_NC",           "A1_A0", "A1_A0_OUT_ON_A2", "A0_VR_OUT_ON_A2",
                       "A0_VR", "A1_VR_OUT_ON_A2", "A1_VR", "A1_A0_OUT_ON_A2", "A0_VR_OUT_ON_A2"};
const TRow kModes12 = {
    "NC_NC_NC_NC",           "NC_NC_NC_NC", "A1_A0_C1_C0", "A1_C0_C1_C0", "NC_NC_C1_C0",
    "A1_C0_C1_C0_OUT_ON_C4", "A1_VR_C1_VR", "A0_VR_C0_VR", "A1_C0_C1_C0", "NC_NC"};
const TRow kModes13 = {"NC_NC_NC_NC",
                       "NC_NC_NC_NC",
                       "A0_A3_A1_A2",
                       "A0_VR_A1_VR",
                       "A3_VR_A2_VR",
                       "A0_A2_A1_A2",
                       "A0_A2_A1_A2_OUT_ON_A4_A5",
                       "NC_NC_C1_C0_OUT_ON_A5",
                       "NC_NC_A1_06_OUT_ON_A5",
                       "A3_A2_A1_A2"};

// The rows of comparator types 0 to 13; types 0 and 5 have none.
const char* const* LabelRow(int type) {
    // Type 9 reuses type 1's rows; types 0 and 5 map to null, and so does any type outside 0 to
    // 13, so callers treat all of them as having no diagram.
    static const char* const* const rows[14] = {nullptr,   kLabels1,  kLabels2,  kLabels3, kLabels4,
                                                nullptr,   kLabels6,  kLabels7,  kLabels8, kLabels1,
                                                kLabels10, kLabels11, kLabels12, kLabels13};
    return type >= 0 && type < 14 ? rows[type] : nullptr;
}

const char* const* ModeRow(int type) {
    // Mirrors LabelRow type for type, so the diagram shown and the constant written for a mode
    // come from the same row index.
    static const char* const* const rows[14] = {nullptr,  kModes1,  kModes2,  kModes1, kModes4,
                                                nullptr,  kModes6,  kModes7,  kModes8, kModes1,
                                                kModes10, kModes11, kModes12, kModes13};
    return type >= 0 && type < 14 ? rows[type] : nullptr;
}

// Indexed by the eccp_off choice, 0 to 7; entry 0 adds nothing, and every other entry starts with
// "|" so it can follow the bridge mode directly.
const char* const kShutdown[8] = {"",
                                  "|CCP_SHUTDOWN_ON_COMP1",
                                  "|CCP_SHUTDOWN_ON_COMP2",
                                  "|CCP_SHUTDOWN_ON_COMP",
                                  "|CCP_SHUTDOWN_ON_INT0",
                                  "|CCP_SHUTDOWN_ON_COMP1_INT0",
                                  "|CCP_SHUTDOWN_ON_COMP2_INT0",
                                  "|CCP_SHUTDOWN_ON_COMP_INT0"};

// Indexed by the ccp1match choice; BuildCcpText prefixes "CCP_COMPARE_", and CcpTakesItsPin looks
// for the INT and RESET_TIMER results to leave the pin unreserved.
const char* const kMatch[4] = {"CLR_ON_MATCH", "SET_ON_MATCH", "INT", "RESET_TIMER"};
// Full bridge, reversed, half bridge, single output.
const char* const kBridge[4] = {"_FULL_BRIDGE", "_FULL_BRIDGE_REV", "_HALF_BRIDGE", ""};
// Indexed by the eccp_ac and eccp_bd choices; in enhanced PWM, BuildCcpText always appends one
// entry from each of the two tables.
const char* const kShutdownAc[3] = {"|CCP_SHUTDOWN_AC_L", "|CCP_SHUTDOWN_AC_H",
                                    "|CCP_SHUTDOWN_AC_F"};
const char* const kShutdownBd[3] = {"|CCP_SHUTDOWN_BD_L", "|CCP_SHUTDOWN_BD_H",
                                    "|CCP_SHUTDOWN_BD_F"};

// The selected module, 1 to 5; 0 for none.
int Module(const TPicWizard& w) {
    const int i = w.other.ccpx.itemIndex;
    // The index counts only if it is among the first five and the list really has that item, so an
    // empty list or no selection (-1) gives 0.
    return i >= 0 && i < 5 && size_t(i) < w.other.ccpx.items.size() ? i + 1 : 0;
}

int Prescaler(TPicWizard& w) {
    // Factors in the same order FillPwmChoices uses, so a PWM choice's index is also its timer 2
    // resolution index.
    static const int k[3] = {1, 4, 16};
    return k[Choice(w.timers.t2resolution, 3)];
}

int64_t Rounded(double v) { return static_cast<int64_t>(std::nearbyint(v)); }

void Timer1Label(TPicWizard& w) {
    TTimersPage& t = w.timers;
    // An empty resolution text switches the caption to the out-of-range warning in place of a step
    // time.
    const std::string& step = t.t1res.items[Choice(t.t1res, 4)];
    w.other.ccp1l3.caption =
        step.empty() ? "Timer 1: no time while the clock is out of range "
                       "(see General tab to change)."
                     : "Timer 1 increments every " + step + " (see timers tab to change).";
    // Capture and compare count with timer 1.
    if (CheckedIndex(t.t1mode) == 0) t.t1mode.itemIndex = 1;
}

// Shared by every reference kind that has controls; the default branch disables all three controls
// instead.
void VrefControls(TOtherPage& o, bool a2, bool a3) {
    o.vref.enabled = true;
    o.vrefra2.enabled = a2;
    o.Vrefra3.enabled = a3;
}

}  // namespace

TOtherPage::TOtherPage() {
    // Index 0 is Off; 1 to 16 and 17 to 32 form the two ranges OtherPageCode writes as VREF_LOW|0
    // to 15 and VREF_HIGH|0 to 15: item 20 ("0.63") gives VREF_HIGH|3.
    vref.items = {"Off",  "1.25", "1.41", "1.56", "1.72", "1.88", "2.03", "2.19", "2.34",
                  "2.50", "2.66", "2.81", "2.97", "3.13", "3.28", "3.44", "3.59", "0.00",
                  "0.21", "0.42", "0.63", "0.83", "1.04", "1.25", "1.46", "1.67", "1.88",
                  "2.08", "2.29", "2.50", "2.71", "2.92", "3.13"};
}

// Recomputes the page from the model: the shown option group, the captions, the PWM list, the
// enhanced controls, then the device controls and CCP text. BuildCcpText must run before the
// bridge caption, because BridgePins reads the ccpTexts entry it writes.
void update_other_page(TPicWizard& w) {
    TOtherPage& o = w.other;
    const int module = Module(w);
    // A module on no pin the wizard knows: its own pin's name.
    std::string pin = module > 0 ? CcpPin(w, module) : "";
    // Module 2 with no pin found, for example, is described as being on "CCP2".
    if (pin.empty() && module > 0) pin = "CCP" + std::to_string(module);
    const std::string name = o.ccpx.Selected();
    // Every option group starts hidden, so only the current mode's group is moved into view below
    // and off shows none.
    o.edgeLeft = o.inputLeft = o.matchLeft = o.pwmLeft = o.newLeft = TOtherPage::kAway;
    // A mode is set for the module chosen: with none (a new device's
    // start) the modes wait for one, and nothing is explained.
    o.ccp1mode.enabled = module > 0;
    // With no module, the mode is forced to off, so the default branch clears all three captions.
    const int mode = module > 0 ? CheckedIndex(o.ccp1mode) : int(ccpOff);
    switch (mode) {
        case ccpCapture: {
            o.inputLeft = kShown;
            o.edgeLeft = 216;
            // The edge word goes after the input text's first word: an input of "each pulse" and
            // an edge of "rising" would give "After each rising pulse on ...".
            const std::string input = o.ccp1input.items[Choice(o.ccp1input, 3)];
            const size_t blank = input.find(' ');
            o.ccp1l1.caption = "After " + input.substr(0, blank + 1) +
                               o.ccp1edge.items[Choice(o.ccp1edge, 2)] + input.substr(blank, 10) +
                               " on " + pin + ",  the timer 1";
            o.ccp1l2.caption = "value is copied to the " + name + " holding register.";
            Timer1Label(w);
            break;
        }
        case ccpCompare:
            o.matchLeft = kShown;
            o.ccp1l1.caption = "When timer 1 value is equal to the " + name + " holding register";
            // The chosen match action followed by the pin forms the second caption line.
            o.ccp1l2.caption = o.ccp1match.items[Choice(o.ccp1match, 4)] + " " + pin;
            Timer1Label(w);
            break;
        case ccpPwm: {
            o.pwmLeft = kShown;
            o.newLeft = 168;
            o.ccp1l1.caption.clear();
            o.ccp1l2.caption.clear();
            o.ccp1l3.caption = "Pulse Width Modulator Output on " + pin;
            // The PWM period is (t2p + 1) * 4 clocks times the prescaler: a 20000000 clock with
            // t2p 249 and prescaler 1 gives 20000000 / 1000 = 20000 Hz.
            const double clock = double(w.general.np_clock.value);
            const double period = double(w.timers.t2p.value) * 4 + 4;
            // A zero clock gives 0, which FillPwmChoices turns into 1.
            const double f = clock > 0 ? clock / (period * Prescaler(w)) : 0;
            FillPwmChoices(w, Rounded(f));
            // PWM runs from timer 2, so choosing this mode switches timer 2 on.
            w.timers.t2enabled.checked = true;
            break;
        }
        default:
            o.ccp1l1.caption.clear();
            o.ccp1l2.caption.clear();
            o.ccp1l3.caption.clear();
            break;
    }

    // The byte at 948 holds the enhanced module's number, 1 to 5, or 0 for none; BuildCcpText
    // compares it with the module number. The box shows for such devices, but its four choices are
    // enabled only in PWM mode.
    const bool eccp = w.Byte(948) != 0;
    o.eccpbox.visible = eccp;
    const bool eccpOn = eccp && mode == ccpPwm;
    o.eccp_out.enabled = o.eccp_off.enabled = o.eccp_ac.enabled = o.eccp_bd.enabled = eccpOn;

    // Device controls come first, then BuildCcpText rebuilds the selected module's text from the
    // choices just shown.
    OtherDeviceControls(w);
    BuildCcpText(w);
    // The outputs the code drives: an enhanced module's bridge's too.
    if (const std::vector<std::string> bridge = BridgePins(w, module);
        mode == ccpPwm && !bridge.empty()) {
        o.ccp1l3.caption = "Pulse Width Modulator Outputs on " + pin;
        for (size_t i = 0; i < bridge.size(); ++i) o.ccp1l3.caption += ", " + bridge[i];
        // The label follows how many pins were found: more than one reads full bridge, one reads
        // half bridge.
        o.ccp1l3.caption += bridge.size() > 1 ? " (full bridge)" : " (half bridge)";
    }
}

void OtherDeviceControls(TPicWizard& w) {
    TOtherPage& o = w.other;
    // The byte at 539 is the comparator type; the invert and wakeup boxes are enabled for types 10
    // to 13, and the timer 1 sync and gate boxes for 11 to 13, the same ranges in which
    // OtherPageCode appends those flags.
    const int type = w.Byte(539);
    const bool diagram = (type >= 1 && type <= 13 && type != 5);
    o.compa.enabled = o.np_spin.enabled = diagram;
    o.comp_invt.enabled = o.comp_wup.enabled = type >= 10 && type <= 13;
    o.comp_tsc.enabled = o.comp_tgs.enabled = type >= 11 && type <= 13;
    // A type without a diagram shows none, not the last device's.
    o.labelRow = LabelRow(type);
    // Re-splits the current mode's row, so the captions follow the device while comparatorMode is
    // left as it is.
    ShowComparatorLabels(w);

    // The reference's choice stays as the user left it; only its controls
    // follow the device.
    switch (w.Byte(1019)) {
        case 1:
            VrefControls(o, false, false);
            break;
        case 2:
        case 3:
        case 5:
            VrefControls(o, true, false);
            o.vrefra2.caption = "Vref --> RA2";
            // The second box is disabled for these kinds, so its check is cleared as well.
            o.Vrefra3.checked = false;
            break;
        case 4:
            VrefControls(o, true, true);
            o.vrefra2.caption = "Vref --> RA2";
            o.Vrefra3.caption = "Vref --> RA3";
            break;
        case 6:
            VrefControls(o, true, true);
            o.vrefra2.caption = "Vref --> F5";
            // Kind 6 uses the second box to route the comparator to the reference, which
            // OtherPageCode writes as VREF_COMP.
            o.Vrefra3.caption = "Comp --> Vref";
            break;
        default:
            // No reference, or one of a kind the page does not set up.
            o.vref.enabled = o.vrefra2.enabled = o.Vrefra3.enabled = false;
            break;
    }
}

// Sets the reference back to Off and clears both pin boxes; OtherDeviceControls never changes the
// level choice, so this is how it is cleared.
void ResetVref(TPicWizard& w) {
    TOtherPage& o = w.other;
    o.vref.itemIndex = 0;
    o.vrefra2.checked = o.Vrefra3.checked = false;
}

void FillPwmChoices(TPicWizard& w, int64_t f) {
    // A zero frequency becomes 1 so the divisions below never divide by zero.
    if (f == 0) f = 1;
    TOtherPage& o = w.other;
    const double clock = double(w.general.np_clock.value);
    static const int k[3] = {1, 4, 16};
    o.ccp1pwm.items.clear();
    for (size_t i = 0; i < 3; ++i) {
        // The period is clock / (4 * prescaler * f) - 1, clamped to 0 to 255: a 20000000 clock and
        // 20000 Hz give 249 for prescaler 1, 62.5 rounded to 62 minus 1 (61) for prescaler 4, and
        // 15.625 rounded to 16 minus 1 (15) for prescaler 16.
        const int64_t pr = Rounded(clock / (4.0 * k[i] * double(f))) - 1;
        o.pwmPeriods[i] = static_cast<int>(pr < 0 ? 0 : pr > 255 ? 255 : pr);
        // Each item shows the frequency that the clamped period actually gives, not the one
        // requested.
        o.ccp1pwm.items.push_back(PwmChoiceText(w, o.pwmPeriods[i], k[i]));
    }
    // The selected item follows timer 2's resolution, so it matches the prescaler currently in
    // use.
    o.ccp1pwm.itemIndex = CheckedIndex(w.timers.t2resolution);
}

std::string PwmChoiceText(TPicWizard& w, int period, int prescaler) {
    // The frequency for a given period and prescaler: a 20000000 clock with period 249 and
    // prescaler 1 gives 20000.
    const int64_t f =
        Rounded(double(w.general.np_clock.value) / (4.0 * prescaler * (double(period) + 1)));
    std::string text = std::to_string(f);
    if (f >= 1000)
        text.insert(text.size() - 3, ".").append(" Khz");
    else
        text += " Hz";
    // The duty range is 4 * (period + 1): period 249 gives "Duty=0 to 1000".
    return text + ", Duty=0 to " + std::to_string(4 * period + 4);
}

void ccp1newClick(TPicWizard& w, int64_t frequency) { FillPwmChoices(w, frequency); }

void ccp1pwmClick(TPicWizard& w) {
    const int i = w.other.ccp1pwm.itemIndex;
    // An index outside the three choices, including -1 for none, changes nothing.
    if (i < 0 || i > 2) return;
    // The chosen prescaler index and period go back to timer 2, where update_other_page reads them
    // to work out the frequency.
    w.timers.t2resolution.itemIndex = i;
    w.timers.t2p.value = w.other.pwmPeriods[size_t(i)];
}

void np_spinDownClick(TPicWizard& w) {
    int& mode = w.other.comparatorMode;
    // Stepping down from 0 wraps to the last mode, 9.
    mode = mode <= 0 ? kModes - 1 : mode - 1;
    ShowComparatorLabels(w);
}

void np_spinUpClick(TPicWizard& w) {
    int& mode = w.other.comparatorMode;
    mode = mode >= kModes - 1 ? 0 : mode + 1;
    ShowComparatorLabels(w);
}

void ShowComparatorLabels(TPicWizard& w) {
    TOtherPage& o = w.other;
    TLabel* labels[6] = {&o.c1x, &o.c1y, &o.c1z, &o.c2x, &o.c2y, &o.c2z};
    // An out-of-range mode is reset to 0 before it is used as an index.
    if (o.comparatorMode < 0 || o.comparatorMode >= kModes) o.comparatorMode = 0;
    // A null row (types 0 and 5, or an unknown type) blanks all six captions.
    std::string row = o.labelRow != nullptr ? o.labelRow[o.comparatorMode] : "";
    for (size_t i = 0; i < 6; ++i) {
        const size_t comma = row.find(',');
        // Once the commas run out, the rest goes to the current caption and the row is cleared, so
        // any later captions come out empty.
        if (i == 5 || comma == std::string::npos) {
            // The last field is the rest, with or without a closing comma.
            if (!row.empty() && row.back() == ',') row.pop_back();
            labels[i]->caption = row;
            row.clear();
        } else {
            labels[i]->caption = row.substr(0, comma);
            row.erase(0, comma + 1);
        }
    }
}

// Builds the setup_ccp call and pin usage for the selected module only; the other modules' entries
// keep their last built text.
void BuildCcpText(TPicWizard& w) {
    TOtherPage& o = w.other;
    const int n = Module(w);
    if (n == 0) return;
    const std::string digit = std::to_string(n);
    const int mode = CheckedIndex(o.ccp1mode);
    std::string text;
    std::string usage;
    switch (mode) {
        case ccpCapture: {
            // Edge choice 1 gives the rising edge; any other choice gives the falling edge.
            text = std::string("(CCP_CAPTURE_") + (Choice(o.ccp1edge, 2) == 1 ? "RE" : "FE");
            const size_t input = Choice(o.ccp1input, 3);
            if (input == 1) text += "|CCP_CAPTURE_DIV_4";
            if (input == 2) text += "|CCP_CAPTURE_DIV_16";
            text += ");";
            usage = "CAPTURE" + digit;
            break;
        }
        case ccpCompare: {
            text = std::string("(CCP_COMPARE_") + kMatch[Choice(o.ccp1match, 4)] + ");";
            usage = "COMPARE" + digit;
            break;
        }
        case ccpPwm:
            text = "(CCP_PWM);";
            // Only the enhanced module gets bridge and shutdown flags: choices 2, 1, 0 and 0 give
            // "(CCP_PWM_HALF_BRIDGE|CCP_SHUTDOWN_ON_COMP1|CCP_SHUTDOWN_AC_L|CCP_SHUTDOWN_BD_L);".
            if (w.Byte(948) == n)
                text = std::string("(CCP_PWM") + kBridge[Choice(o.eccp_out, 4)] +
                       kShutdown[Choice(o.eccp_off, 8)] + kShutdownAc[Choice(o.eccp_ac, 3)] +
                       kShutdownBd[Choice(o.eccp_bd, 3)] + ");";
            usage = "PWM" + digit;
            break;
        default:
            // Off sets no usage, so ccpUsage keeps its earlier value; CcpTakesItsPin finds
            // "(CCP_OFF)" here and reserves no pin.
            text = "(CCP_OFF);";
            break;
    }
    // Module 2 capturing on the rising edge and dividing by 4, for example, gives "
    // setup_ccp2(CCP_CAPTURE_RE|CCP_CAPTURE_DIV_4);" followed by a line break.
    w.ccpTexts[size_t(n - 1)] = "   setup_ccp" + digit + text + "\r\n";
    if (!usage.empty()) w.ccpUsage[size_t(n - 1)] = usage;
}

std::string OtherPageCode(TPicWizard& w, int section) {
    // Only section 3 gets code: the five module texts in order, then the comparator call, then the
    // reference call.
    if (section != 3) return {};
    TOtherPage& o = w.other;
    std::string text;
    for (const std::string& ccp : w.ccpTexts) text += ccp;

    const int type = w.Byte(539);
    // Types past 13 have no modes: no call is started for them.
    if (type == 5) {
        // Type 5 has no diagram, but it still gets an explicit call turning the comparators off.
        text += "   setup_comparator(FALSE);\r\n";
    } else if (const char* const* modes = ModeRow(type)) {
        // An out-of-range mode writes row 0's constant.
        const int mode = o.comparatorMode >= 0 && o.comparatorMode < kModes ? o.comparatorMode : 0;
        text += std::string("   setup_comparator(") + modes[mode];
        if (type >= 10) {
            if (CheckedIndex(o.comp_wup) == 1) text += "|COMP_DISABLE_WAKEUP";
            if (o.comp_invt.checked) text += "|COMP_INVERT";
            if (type >= 11) {
                if (o.comp_tsc.checked) text += "|COMP_T1_SYNC";
                if (CheckedIndex(o.comp_tgs) == 0) text += "|COMP_T1_GATE";
            }
        }
        text += ");\r\n";
    }

    const int kind = w.Byte(1019);
    if (kind >= 1 && kind <= 6) {
        // An out-of-range level is written as Off.
        const int item = o.vref.itemIndex >= 0 && o.vref.itemIndex <= 32 ? o.vref.itemIndex : 0;
        text += "   setup_vref(";
        if (kind == 4)
            text += item == 0 ? "FALSE" : item <= 16 ? "VREF_ENABLE_LOW" : "VREF_ENABLE_HIGH";
        else
            text += item == 0    ? std::string("FALSE")
                    : item <= 16 ? "VREF_LOW|" + std::to_string(item - 1)
                                 : "VREF_HIGH|" + std::to_string(item - 17);
        // Each pin flag is written only for the kinds whose captions, set in OtherDeviceControls,
        // name that pin.
        if (kind >= 2 && kind <= 5 && o.vrefra2.checked) text += "|VREF_A2";
        if (kind == 4 && o.Vrefra3.checked) text += "|VREF_A3";
        if (kind == 6) {
            if (o.vrefra2.checked) text += "|VREF_F5";
            if (o.Vrefra3.checked) text += "|VREF_COMP";
        }
        text += ");\r\n";
    }
    return text;
}

// Hands the names list every function and constant this page can write: the five setup_ccp names,
// the compare and bridge modes, every shutdown flag and every comparator mode, then the remaining
// names as grouped texts.
void OtherPageNames(TCodeNames& names) {
    for (int n = 1; n <= 5; ++n) names.Add("setup_ccp" + std::to_string(n));
    for (const char* match : kMatch) names.Add(std::string("CCP_COMPARE_") + match);
    for (const char* bridge : kBridge) names.Add(std::string("CCP_PWM") + bridge);
    using TTable = std::span<const char* const>;
    // The three shutdown tables have different lengths (8, 3 and 3), so they are walked as spans;
    // kShutdown's empty first entry is passed too.
    for (const TTable table : {TTable(kShutdown), TTable(kShutdownAc), TTable(kShutdownBd)})
        for (const char* text : table) names.AddCode(text);
    // kModes1 serves types 1, 3 and 9, so its names are added three times.
    for (int type = 0; type < 14; ++type)
        if (const char* const* modes = ModeRow(type))
            for (int mode = 0; mode < kModes; ++mode) names.AddCode(modes[mode]);
    names.AddCodes(
        {"CCP_OFF CCP_PWM CCP_CAPTURE_RE CCP_CAPTURE_FE CCP_CAPTURE_DIV_4 CCP_CAPTURE_DIV_16",
         "setup_comparator(FALSE|COMP_DISABLE_WAKEUP|COMP_INVERT|COMP_T1_SYNC|"
         "COMP_T1_GATE)",
         "setup_vref(VREF_ENABLE_LOW|VREF_ENABLE_HIGH|VREF_LOW|VREF_HIGH|VREF_A2|"
         "VREF_A3|VREF_F5|VREF_COMP)"});
}

bool ComparatorOn(TPicWizard& w) {
    const char* const* modes = ModeRow(w.Byte(539));
    const int mode = w.other.comparatorMode;
    // Types without a mode row, and out-of-range modes, count as off.
    if (modes == nullptr || mode < 0 || mode >= kModes) return false;
    // A mode of "NC" parts only leaves every input unconnected.
    std::string name = modes[mode];
    // Every "NC" is removed and the mode counts as on if any character other than '_' is left:
    // "NC_NC_A1_A2" leaves "__A1_A2" (on), while "NC_NC" leaves "_" (off).
    for (size_t at; (at = name.find("NC")) != std::string::npos;) name.erase(at, 2);
    return name.find_first_not_of('_') != std::string::npos;
}

std::string CcpPin(const TPicWizard& w, int n) {
    // The pin comes from the part's table together with the fuse list from the General page; an
    // empty result makes update_other_page use the module's CCP name instead.
    return PartCcpPin(PartPins(w), n, w.general.OtherFusesFrame1.FuseList(true));
}

std::vector<std::string> BridgePins(const TPicWizard& w, int n) {
    const TPartPins* part = PartPins(w);
    // Only the enhanced module has bridge pins; "_FULL_BRIDGE" also matches the reversed mode, and
    // either full bridge gives up to three pins, a half bridge one, skipping empty part entries.
    if (part == nullptr || n < 1 || n > 5 || n != w.Byte(948)) return {};
    const std::string& text = w.ccpTexts[size_t(n - 1)];
    const size_t outputs = text.find("_FULL_BRIDGE") != std::string::npos   ? 3
                           : text.find("_HALF_BRIDGE") != std::string::npos ? 1
                                                                            : 0;
    std::vector<std::string> pins;
    for (size_t i = 0; i < outputs; ++i)
        if (!part->bridge[i].empty()) pins.emplace_back(part->bridge[i]);
    return pins;
}

bool CcpTakesItsPin(const TPicWizard& w, int n) {
    if (n < 1 || n > 5) return false;
    // Empty text, from a module never built, does not take its pin.
    const std::string& text = w.ccpTexts[size_t(n - 1)];
    // Off, and the compare modes that leave the pin as it is: an interrupt
    // only, or timer 1 reset (the special event trigger).
    return !text.empty() && text.find("(CCP_OFF)") == std::string::npos &&
           text.find("(CCP_COMPARE_INT)") == std::string::npos &&
           text.find("(CCP_COMPARE_RESET_TIMER)") == std::string::npos;
}

void ReserveOtherPins(TPicWizard& w) {
    TOtherPage& o = w.other;
    // CCP2's pin, then CCP1's, CCP3's, CCP4's and CCP5's.
    static const size_t order[5] = {1, 0, 2, 3, 4};
    for (const size_t i : order)
        if (CcpTakesItsPin(w, int(i) + 1))
            w.pins.ReservePin(CcpPin(w, int(i) + 1), w.ccpUsage[i], pdOutput);
    // The enhanced module's bridge drives more outputs, and its shutdown
    // may read the INT0 pin, whatever its outputs.
    const int enhanced = w.Byte(948);
    // Bridge and shutdown pins are reserved only if the part has a pin table and an enhanced
    // module number in range.
    if (const TPartPins* part = PartPins(w); part != nullptr && enhanced >= 1 && enhanced <= 5) {
        const std::string n = std::to_string(enhanced);
        for (const std::string& pin : BridgePins(w, enhanced))
            w.pins.ReservePin(pin, "BRIDGE" + n, pdOutput);
        // Any shutdown flag ending in "_INT0" reserves the part's shutdown pin as an input.
        if (w.ccpTexts[size_t(enhanced - 1)].find("_INT0") != std::string::npos)
            w.pins.ReservePin(part->shutdown, "SHUTDOWN" + n, pdInput);
    }
    // The reference's output: RA2 (and RA3 of the two-level kind), or RF5.
    const int kind = w.Byte(1019);
    if (o.vref.enabled) {
        // Kind 6's first box drives F5; every other kind's first box drives A2.
        if (o.vrefra2.checked) w.pins.ReservePin(kind == 6 ? "F5" : "A2", "Vref", pdOutput);
        if (o.Vrefra3.checked && kind == 4) w.pins.ReservePin("A3", "Vref", pdOutput);
    }
    // The comparators' pins, whether or not the part has a reference: those
    // of the diagram that the mode written connects (its name names each).
    // A diagram's second comparator that the mode has not is no pin's.
    const char* const* modes = ModeRow(w.Byte(539));
    const int mode = o.comparatorMode;
    if (modes == nullptr || mode < 0 || mode >= kModes) return;
    // Underscores on both ends let each part match whole: "A0_VR_A1_VR" becomes "_A0_VR_A1_VR_",
    // so a caption of "A0" matches and "A2" does not.
    const std::string name = std::string("_") + modes[mode] + "_";
    const auto connected = [&name](const std::string& pin) {
        // Only two-character captions can match, so "Gnd", "Vref" and "0" are never reserved.
        return pin.size() == 2 && name.find("_" + pin + "_") != std::string::npos;
    };
    const std::pair<const TLabel*, const char*> inputs[4] = {
        {&o.c1x, "Comp1+"}, {&o.c1y, "Comp1-"}, {&o.c2x, "Comp2+"}, {&o.c2y, "Comp2-"}};
    for (const auto& [label, usage] : inputs)
        if (connected(label->caption)) w.pins.ReservePin(label->caption, usage, pdAnalog);
    // An output the diagram joins to a pin ("C1OUT&&A4"; one row has "$$"
    // for it) drives that pin.
    const std::pair<const TLabel*, const char*> outputs[2] = {{&o.c1z, "Comp1OUT"},
                                                              {&o.c2z, "Comp2OUT"}};
    for (const auto& [label, usage] : outputs) {
        const std::string& caption = label->caption;
        // The text after the join is the pin: with mode "A0_A3_A1_A2_OUT_ON_A4_A5", the caption
        // "C1OUT&&A4" reserves A4 as Comp1OUT.
        size_t joined = caption.find("&&");
        if (joined == std::string::npos) joined = caption.find("$$");
        if (joined != std::string::npos && connected(caption.substr(joined + 2)))
            w.pins.ReservePin(caption.substr(joined + 2), usage, pdOutput);
    }
}

}  // namespace wizards
