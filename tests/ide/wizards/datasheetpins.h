// Where the parts the PIC Wizard offers have the pins of their peripherals
// and of the functions their fuses choose, written here from the data
// sheets apart from the wizard's own tables, so that a wrong row of either
// shows; and what a project's written code has each take, read off its
// #FUSES line and its setup calls. Pins are named as the pin table names
// them: port letter and bit, GPn of an 8-pin part as An, RC14 as C14.
#pragma once

#include <algorithm>
#include <array>
#include <cctype>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace wizardtest {

struct TDataSheetPins {
    const char* device;
    const char* t0cki = "";
    // T1CKI (T13CKI on a PIC18), the timer 1 oscillator's output T1OSO on
    // the same pin, and its input T1OSI; on the 8- and 14-pin parts timer
    // 1's crystal is the LP oscillator's, on OSC1 and OSC2.
    const char* t1osoCki = "";
    const char* t1osi = "";
    const char* t3cki = "";
    std::array<const char*, 5> ccp{"", "", "", "", ""};
    const char* ccp2Fuse = "";  // the fuse that moves CCP2, and where to
    const char* ccp2Moved = "";
    std::array<const char*, 3> bridge{"", "", ""};  // P1B, P1C, P1D
    const char* flt0 = "";
    // The oscillator's port pins (an OSC1 of a pin of its own is none).
    const char* osc1 = "";
    const char* osc2 = "";
    // The port pin MCLR shares (an input only), and whether LVP keeps MCLR
    // on whatever its fuse says.
    const char* mclr = "";
    bool lvpKeepsMclr = false;
    const char* pgm = "";
    const char* pgc = "";
    const char* pgd = "";
    // Port pins besides MCLR's without an output driver.
    std::vector<const char*> inputOnly = {};
    const char* lvdin = "";
    // AN0, AN1, ... by channel.
    std::vector<const char*> an = {};
    // The comparators' inputs, and C1OUT and C2OUT (a single comparator's
    // COUT first).
    std::vector<const char*> comparatorIn = {};
    std::array<const char*, 2> comparatorOut{"", ""};
    const char* cvref = "";
    // The synchronous serial port: SCK, SDI, SDO, SS.
    std::array<const char*, 4> ssp{"", "", "", ""};
    // The A/D references' pins: Vref+ and Vref-.
    const char* vrefPlus = "";
    const char* vrefMinus = "";
    // For a part whose fuses the wizard leaves erased (the 24-bit ones):
    // the pin that puts the clock out then.
    const char* erasedClockOut = "";
    // The LCD module's common lines COM0 to COM3.
    std::array<const char*, 4> lcdCom{"", "", "", ""};
};

// clang-format off
inline const std::vector<TDataSheetPins>& DataSheetPins() {
    static const std::vector<TDataSheetPins> parts = {
        // GP0 ICSPDAT, GP1 ICSPCLK, GP2/T0CKI/FOSC4, GP3/MCLR/VPP.
        {.device = "PIC10F200", .t0cki = "A2", .mclr = "A3"},
        // GP0/AN0/CIN+, GP1/AN1/CIN-/VREF, GP2/AN2/T0CKI/INT/COUT,
        // GP3/MCLR/VPP, GP4/AN3/T1G/OSC2/CLKOUT, GP5/T1CKI/OSC1/CLKIN.
        {.device = "PIC12F675", .t0cki = "A2", .t1osoCki = "A5", .t1osi = "A4", .osc1 = "A5",
         .osc2 = "A4", .mclr = "A3", .an = {"A0", "A1", "A2", "A4"},
         .comparatorIn = {"A0", "A1"}, .comparatorOut = {"A2", ""}, .vrefPlus = "A1"},
        {.device = "PIC12F629", .t0cki = "A2", .t1osoCki = "A5", .t1osi = "A4", .osc1 = "A5",
         .osc2 = "A4", .mclr = "A3", .comparatorIn = {"A0", "A1"}, .comparatorOut = {"A2", ""}},
        // RA0/AN0/CIN+, RA1/AN1/CIN-/VREF, RA2/AN2/COUT/T0CKI, RA3/MCLR,
        // RA4/AN3/T1G/OSC2, RA5/T1CKI/OSC1; RC0 to RC3 AN4 to AN7.
        {.device = "PIC16F630", .t0cki = "A2", .t1osoCki = "A5", .t1osi = "A4", .osc1 = "A5",
         .osc2 = "A4", .mclr = "A3", .comparatorIn = {"A0", "A1"}, .comparatorOut = {"A2", ""}},
        {.device = "PIC16F676", .t0cki = "A2", .t1osoCki = "A5", .t1osi = "A4", .osc1 = "A5",
         .osc2 = "A4", .mclr = "A3", .an = {"A0", "A1", "A2", "A4", "C0", "C1", "C2", "C3"},
         .comparatorIn = {"A0", "A1"}, .comparatorOut = {"A2", ""}, .vrefPlus = "A1"},
        // RA4/T0CKI, RA5/AN4/SS, RC0/T1OSO/T1CKI, RC1/T1OSI/CCP2, RC2/CCP1.
        {.device = "PIC16C74", .t0cki = "A4", .t1osoCki = "C0", .t1osi = "C1",
         .ccp = {"C2", "C1", "", "", ""}, .an = {"A0", "A1", "A2", "A3", "A5", "E0", "E1", "E2"},
         .ssp = {"C3", "C4", "C5", "A5"}, .vrefPlus = "A3"},
        {.device = "PIC16F84A", .t0cki = "A4"},
        // RA0/AN0, RA1/AN1, RA2/AN2/VREF, RA3/AN3/CMP1, RA4/T0CKI/CMP2,
        // RA5/MCLR, RA6/OSC2, RA7/OSC1, RB3/CCP1, RB4/PGM, RB6/T1OSO/T1CKI,
        // RB7/T1OSI; no in-circuit debugging.
        {.device = "PIC16F628A", .t0cki = "A4", .t1osoCki = "B6", .t1osi = "B7",
         .ccp = {"B3", "", "", "", ""}, .osc1 = "A7", .osc2 = "A6", .mclr = "A5", .pgm = "B4",
         .comparatorIn = {"A0", "A1", "A2", "A3"}, .comparatorOut = {"A3", "A4"}, .cvref = "A2"},
        // RA4/T0CKI/C1OUT, RA5/AN4/SS/C2OUT, RB3/PGM, RB6/PGC, RB7/PGD.
        {.device = "PIC16F877A", .t0cki = "A4", .t1osoCki = "C0", .t1osi = "C1",
         .ccp = {"C2", "C1", "", "", ""}, .pgm = "B3", .pgc = "B6", .pgd = "B7",
         .an = {"A0", "A1", "A2", "A3", "A5", "E0", "E1", "E2"},
         .comparatorIn = {"A0", "A1", "A2", "A3"}, .comparatorOut = {"A4", "A5"}, .cvref = "A2",
         .ssp = {"C3", "C4", "C5", "A5"}, .vrefPlus = "A3", .vrefMinus = "A2"},
        // RC2/P1A/CCP1, RD5/P1B, RD6/P1C, RD7/P1D, RB0/INT (FLT0), RE3/MCLR,
        // RA6/OSC2, RA7/OSC1; AN8 to AN13 on RB2, RB3, RB1, RB4, RB0, RB5.
        {.device = "PIC16F887", .t0cki = "A4", .t1osoCki = "C0", .t1osi = "C1",
         .ccp = {"C2", "C1", "", "", ""}, .bridge = {"D5", "D6", "D7"}, .flt0 = "B0",
         .osc1 = "A7", .osc2 = "A6", .mclr = "E3", .pgm = "B3", .pgc = "B6", .pgd = "B7",
         .an = {"A0", "A1", "A2", "A3", "A5", "E0", "E1", "E2", "B2", "B3", "B1", "B4", "B0", "B5"},
         .comparatorIn = {"A0", "A1", "A2", "A3", "B1", "B3"}, .comparatorOut = {"A4", "A5"},
         .cvref = "A2", .ssp = {"C3", "C4", "C5", "A5"}, .vrefPlus = "A3", .vrefMinus = "A2"},
        // CCP3 on RE0, CCP4 on RD1, CCP5 on RE2 as reset leaves APFCON; LVP
        // enters through MCLR; C1OUT on RA4, C2OUT on RA5; RB4/COM0,
        // RB5/COM1, RA2/COM2, RD0/COM3.
        {.device = "PIC16F1937", .t0cki = "A4", .t1osoCki = "C0", .t1osi = "C1",
         .ccp = {"C2", "C1", "E0", "D1", "E2"}, .osc1 = "A7", .osc2 = "A6", .mclr = "E3",
         .lvpKeepsMclr = true, .pgc = "B6", .pgd = "B7",
         .an = {"A0", "A1", "A2", "A3", "A5", "E0", "E1", "E2", "B2", "B3", "B1", "B4", "B0", "B5"},
         .comparatorIn = {"A0", "A1", "A2", "A3", "B1", "B3"}, .comparatorOut = {"A4", "A5"},
         .ssp = {"C3", "C4", "C5", "A5"}, .vrefPlus = "A3", .vrefMinus = "A2",
         .lcdCom = {"B4", "B5", "A2", "D0"}},
        // RA5/AN4/SS/LVDIN, RA6/OSC2/CLKO (OSC1 a pin of its own), RB3 CCP2
        // with CCP2B3, RB5/PGM, RC0/T1OSO/T13CKI.
        {.device = "PIC18F452", .t0cki = "A4", .t1osoCki = "C0", .t1osi = "C1", .t3cki = "C0",
         .ccp = {"C2", "C1", "", "", ""}, .ccp2Fuse = "CCP2B3", .ccp2Moved = "B3", .osc2 = "A6",
         .pgm = "B5", .pgc = "B6", .pgd = "B7", .lvdin = "A5",
         .an = {"A0", "A1", "A2", "A3", "A5", "E0", "E1", "E2"}, .ssp = {"C3", "C4", "C5", "A5"},
         .vrefPlus = "A3", .vrefMinus = "A2"},
        // RA5/AN4/SS/HLVDIN/C2OUT, RA7/OSC1, RE3/MCLR, RB0/INT0/FLT0.
        {.device = "PIC18F4520", .t0cki = "A4", .t1osoCki = "C0", .t1osi = "C1", .t3cki = "C0",
         .ccp = {"C2", "C1", "", "", ""}, .ccp2Fuse = "CCP2B3", .ccp2Moved = "B3",
         .bridge = {"D5", "D6", "D7"}, .flt0 = "B0", .osc1 = "A7", .osc2 = "A6", .mclr = "E3",
         .pgm = "B5", .pgc = "B6", .pgd = "B7", .lvdin = "A5",
         .an = {"A0", "A1", "A2", "A3", "A5", "E0", "E1", "E2", "B2", "B3", "B1", "B4", "B0"},
         .comparatorIn = {"A0", "A1", "A2", "A3"}, .comparatorOut = {"A4", "A5"}, .cvref = "A2",
         .ssp = {"C3", "C4", "C5", "A5"}, .vrefPlus = "A3", .vrefMinus = "A2"},
        // RC4/D- and RC5/D+ have only the USB module's drivers; the port's
        // SDI/SDA on RB0, SCK/SCL on RB1, SDO on RC7.
        {.device = "PIC18F4550", .t0cki = "A4", .t1osoCki = "C0", .t1osi = "C1", .t3cki = "C0",
         .ccp = {"C2", "C1", "", "", ""}, .ccp2Fuse = "CCP2B3", .ccp2Moved = "B3",
         .bridge = {"D5", "D6", "D7"}, .flt0 = "B0", .osc2 = "A6", .mclr = "E3", .pgm = "B5",
         .pgc = "B6", .pgd = "B7", .inputOnly = {"C4", "C5"}, .lvdin = "A5",
         .an = {"A0", "A1", "A2", "A3", "A5", "E0", "E1", "E2", "B2", "B3", "B1", "B4", "B0"},
         .comparatorIn = {"A0", "A1", "A2", "A3"}, .comparatorOut = {"A4", "A5"}, .cvref = "A2",
         .ssp = {"B1", "B0", "C7", "A5"}, .vrefPlus = "A3", .vrefMinus = "A2"},
        // CCP2 on RC1 or, with CCP2E7, RE7; CCP3 to CCP5 on RG0, RG3, RG4;
        // AN5 to AN11 on RF0 to RF6; the comparators on RF1 to RF6, CVREF on
        // RF5; SS on RF7.
        {.device = "PIC18F6720", .t0cki = "A4", .t1osoCki = "C0", .t1osi = "C1", .t3cki = "C0",
         .ccp = {"C2", "C1", "G0", "G3", "G4"}, .ccp2Fuse = "CCP2E7", .ccp2Moved = "E7",
         .osc2 = "A6", .pgm = "B5", .pgc = "B6", .pgd = "B7", .lvdin = "A5",
         .an = {"A0", "A1", "A2", "A3", "A5", "F0", "F1", "F2", "F3", "F4", "F5", "F6"},
         .comparatorIn = {"F3", "F4", "F5", "F6"}, .comparatorOut = {"F2", "F1"}, .cvref = "F5",
         .ssp = {"C3", "C4", "C5", "F7"}, .vrefPlus = "A3", .vrefMinus = "A2"},
        // SOSCO/T1CK on RC14, SOSCI on RC13, OSC2/CLKO on RC15.
        {.device = "DSPIC30F2010", .t1osoCki = "C14", .t1osi = "C13", .osc2 = "C15"},
        // OSC1 on RC12, OSC2 on RC15; erased, the FRC runs and OSC2 puts the
        // clock out.
        {.device = "DSPIC33FJ128GP7", .t1osoCki = "C14", .t1osi = "C13", .osc1 = "C12",
         .osc2 = "C15", .erasedClockOut = "C15"},
        // SOSCO/T1CK on RA4, SOSCI on RB4, OSCI on RA2, OSCO on RA3.
        {.device = "PIC24FJ64GA002", .t1osoCki = "A4", .t1osi = "B4", .osc1 = "A2", .osc2 = "A3",
         .erasedClockOut = "A3"},
    };
    return parts;
}
// clang-format on

inline const TDataSheetPins* DataSheetOf(std::string_view device) {
    for (const TDataSheetPins& p : DataSheetPins())
        if (device == p.device) return &p;
    return nullptr;
}

inline std::vector<std::string> Words(const std::string& text, const char* separators) {
    std::vector<std::string> words;
    std::string word;
    for (const char ch : text + separators[0]) {
        if (std::string_view(separators).find(ch) != std::string_view::npos) {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else if (ch != ' ') {
            word += ch;
        }
    }
    return words;
}

// What the oscillator does with its port pins in the mode of a #FUSES
// line's keywords (", "-separated): pins taken, and the one that drives
// the clock out.
struct TOscillatorTake {
    std::set<std::string> pins;
    std::string clockOut;
};
inline TOscillatorTake OscillatorTakes(const TDataSheetPins& part, const std::string& fuses) {
    static const std::set<std::string> crystal = {"LP",      "XT",       "HS",    "H4",
                                                  "HSPLL",   "XTPLL",    "XTL",   "XT_PLL4",
                                                  "XT_PLL8", "XT_PLL16", "INTXT", "INTHS"};
    // OSC1 serving, OSC2 putting the clock out (unless a CLKOUT fuse says
    // otherwise), or neither.
    static const std::set<std::string> clockIn = {"EC", "ECL", "ECM", "ECH", "ECPLL", "RC"};
    static const std::set<std::string> clockInOnly = {"EC_IO", "ECPLL_IO", "RC_IO"};
    TOscillatorTake take;
    const auto add = [&take](const char* pin) {
        if (*pin != '\0') take.pins.insert(pin);
    };
    const std::vector<std::string> words = Words(fuses, ",");
    const auto has = [&words](const char* w) {
        return std::find(words.begin(), words.end(), w) != words.end();
    };
    std::string mode;
    for (const std::string& w : words)
        if (mode.empty() && (crystal.count(w) != 0 || clockIn.count(w) != 0 ||
                             clockInOnly.count(w) != 0 || w == "INTRC" || w == "INTRC_IO"))
            mode = w;
    if (mode.empty()) {
        if (fuses.find_first_not_of(", ") == std::string::npos && *part.erasedClockOut != '\0') {
            take.pins.insert(part.erasedClockOut);
            take.clockOut = part.erasedClockOut;
        }
        return take;
    }
    if (crystal.count(mode) != 0) {
        add(part.osc1);
        add(part.osc2);
        return take;
    }
    if (mode != "INTRC" && mode != "INTRC_IO") add(part.osc1);
    bool out = clockIn.count(mode) != 0 || mode == "INTRC";
    // The part's own fuse for the clock output decides.
    if (has("CLKOUT")) out = true;
    if (has("NOCLKOUT")) out = false;
    if (out && *part.osc2 != '\0') {
        take.pins.insert(part.osc2);
        take.clockOut = part.osc2;
    }
    return take;
}

// Whether a setup call's argument has the constant word (between "(", "|",
// "," and ")").
inline bool HasConstant(const std::string& call, const std::string& word) {
    const size_t open = call.find('(');
    if (open == std::string::npos) return false;
    for (const std::string& w : Words(call.substr(open + 1), "|,);"))
        if (w == word) return true;
    return false;
}

// The pins a setup_adc_ports(...) call makes analog inputs, and those it
// takes as references, by the constants' names: NO_ANALOGS none,
// ALL_ANALOG every channel, ANa_TO_ANb and ANa_ANb_... those channels, sANn
// channel n, less the references a name gives ("_VREFH_A3", "_VREF_A3_A2");
// the ranges VSS_VREF, VREF_VDD and VREF_VREF the part's Vref+ and Vref-.
inline void AnalogPorts(const TDataSheetPins& part, const std::string& call,
                        std::set<std::string>& inputs, std::set<std::string>& references) {
    const size_t open = call.find('(');
    if (open == std::string::npos) return;
    const auto channel = [&part](const std::string& an) -> std::string {
        size_t i = 0;
        while (i < an.size() && !std::isdigit(static_cast<unsigned char>(an[i]))) ++i;
        const size_t n = std::stoul("0" + an.substr(i));
        return n < part.an.size() ? part.an[n] : "?AN" + an.substr(i);
    };
    for (const std::string& word : Words(call.substr(open + 1), "|);")) {
        if (word == "ALL_ANALOG") {
            inputs.insert(part.an.begin(), part.an.end());
        } else if (word.rfind("sAN", 0) == 0) {
            inputs.insert(channel(word));
        } else if (word.rfind("AN", 0) == 0) {
            const std::vector<std::string> parts = Words(word, "_");
            std::set<std::string> refs;
            for (size_t k = 0; k < parts.size(); ++k) {
                if (parts[k] == "VREFH" && k + 1 < parts.size()) refs.insert(parts[k + 1]);
                if (parts[k] == "VREF")
                    for (size_t m = k + 1; m < parts.size(); ++m) refs.insert(parts[m]);
            }
            std::vector<std::string> channels;
            bool to = false;
            for (const std::string& p : parts) {
                if (p == "VREFH" || p == "VREF") break;
                if (p == "TO") {
                    to = true;
                } else if (p.rfind("AN", 0) == 0) {
                    if (to && !channels.empty()) {
                        const size_t from = std::stoul(channels.back().substr(2));
                        for (size_t n = from + 1; n <= std::stoul(p.substr(2)); ++n)
                            channels.push_back("AN" + std::to_string(n));
                    } else {
                        channels.push_back(p);
                    }
                    to = false;
                }
            }
            for (const std::string& c : channels) {
                const std::string pin = channel(c);
                if (refs.count(pin) == 0) inputs.insert(pin);
            }
            references.insert(refs.begin(), refs.end());
        } else if (word == "VSS_VREF") {
            references.insert(part.vrefPlus);
        } else if (word == "VREF_VDD" || word == "VREF_FVR") {
            references.insert(part.vrefMinus);
        } else if (word == "VREF_VREF") {
            references.insert(part.vrefPlus);
            references.insert(part.vrefMinus);
        }
    }
}

// The pins a setup_comparator(MODE...) call's mode connects, by the pin
// names it is made of ("A0_A3_A1_A2_OUT_ON_A4_A5"): inputs before OUT_ON,
// outputs after.
inline void ComparatorPins(const std::string& call, std::vector<std::string>& inputs,
                           std::vector<std::string>& outputs) {
    const size_t open = call.find('(');
    if (open == std::string::npos) return;
    const std::vector<std::string> words = Words(call.substr(open + 1), "|);");
    if (words.empty()) return;
    bool out = false;
    for (const std::string& p : Words(words.front(), "_")) {
        if (p == "ON") out = true;
        const bool pin = p.size() == 2 && p[0] >= 'A' && p[0] <= 'G' && p[1] >= '0' && p[1] <= '7';
        if (pin) (out ? outputs : inputs).push_back(p);
    }
}

}  // namespace wizardtest
