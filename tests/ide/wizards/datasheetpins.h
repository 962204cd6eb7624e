// Where the parts the PIC Wizard offers have the functions of their port
// pins, written here from the data sheets apart from the wizard's own
// tables and in the data sheets' own shape, a pin diagram's names
// ("RA5/AN4/SS/HLVDIN/C2OUT"), so that a job either table lacks still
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

// A part as its data sheet's pin diagram names its port pins: each entry
// the pin and its functions, "/"-separated. The functions are named alike
// on every part: VREF+ and VREF- the A/D converter's reference inputs,
// CVREF the comparators' reference output, CCP2* the pin CCP2 moves to with
// its fuse; the PIC18 parts' T13CKI is timer 1's and timer 3's clock
// input, the 24-bit parts' SOSCO and SOSCI timer 1's oscillator. A pin
// without a function the wizard can give is left out. What no pin name
// says comes beside: the fuse that moves CCP2, whether LVP keeps MCLR on,
// whether the part debugs on its PGC and PGD pins, whether timer 1's
// crystal is the LP oscillator's (on OSC1 and OSC2), the pins without an
// output driver besides MCLR's, and the pin that puts the clock out as a
// 24-bit part comes erased (its fuses the wizard writes none of).
struct TDataSheetPart {
    const char* device;
    std::vector<const char*> pins;
    const char* ccp2Fuse = "";
    bool lvpKeepsMclr = false;
    bool debugsOnPins = false;
    bool timer1OnLp = false;
    std::vector<const char*> inputOnly = {};
    const char* erasedClockOut = "";
};

// clang-format off
inline const std::vector<TDataSheetPart>& DataSheetParts() {
    static const std::vector<TDataSheetPart> parts = {
        {.device = "PIC10F200", .pins = {"GP0/ICSPDAT", "GP1/ICSPCLK", "GP2/T0CKI/FOSC4", "GP3/MCLR/VPP"}},
        {.device = "PIC12F675", .pins = {"GP0/AN0/CIN+/ICSPDAT", "GP1/AN1/CIN-/VREF+/ICSPCLK",
                       "GP2/AN2/T0CKI/INT/COUT", "GP3/MCLR/VPP", "GP4/AN3/T1G/OSC2/CLKOUT",
                       "GP5/T1CKI/OSC1/CLKIN"},
         .timer1OnLp = true},
        {.device = "PIC12F629", .pins = {"GP0/CIN+/ICSPDAT", "GP1/CIN-/ICSPCLK", "GP2/T0CKI/INT/COUT",
                       "GP3/MCLR/VPP", "GP4/T1G/OSC2/CLKOUT", "GP5/T1CKI/OSC1/CLKIN"},
         .timer1OnLp = true},
        {.device = "PIC16F630", .pins = {"RA0/CIN+/ICSPDAT", "RA1/CIN-/ICSPCLK", "RA2/COUT/T0CKI/INT",
                       "RA3/MCLR/VPP", "RA4/T1G/OSC2/CLKOUT", "RA5/T1CKI/OSC1/CLKIN"},
         .timer1OnLp = true},
        {.device = "PIC16F676", .pins = {"RA0/AN0/CIN+/ICSPDAT", "RA1/AN1/CIN-/VREF+/ICSPCLK",
                       "RA2/AN2/COUT/T0CKI/INT", "RA3/MCLR/VPP", "RA4/T1G/OSC2/AN3/CLKOUT",
                       "RA5/T1CKI/OSC1/CLKIN", "RC0/AN4", "RC1/AN5", "RC2/AN6", "RC3/AN7"},
         .timer1OnLp = true},
        {.device = "PIC16C74", .pins = {"RA0/AN0", "RA1/AN1", "RA2/AN2", "RA3/AN3/VREF+", "RA4/T0CKI",
                      "RA5/AN4/SS", "RB0/INT", "RC0/T1OSO/T1CKI", "RC1/T1OSI/CCP2", "RC2/CCP1",
                      "RC3/SCK/SCL", "RC4/SDI/SDA", "RC5/SDO", "RC6/TX/CK", "RC7/RX/DT",
                      "RD0/PSP0", "RD1/PSP1", "RD2/PSP2", "RD3/PSP3", "RD4/PSP4", "RD5/PSP5",
                      "RD6/PSP6", "RD7/PSP7", "RE0/RD/AN5", "RE1/WR/AN6", "RE2/CS/AN7"}},
        {.device = "PIC16F84A", .pins = {"RA4/T0CKI", "RB0/INT"}},
        // AN0 to AN3 are the comparators' inputs; no A/D converter, and no
        // in-circuit debugging on RB6 and RB7.
        {.device = "PIC16F628A", .pins = {"RA0/AN0/C1IN-", "RA1/AN1/C2IN-", "RA2/AN2/CVREF/C2IN+",
                        "RA3/AN3/C1IN+/C1OUT", "RA4/T0CKI/C2OUT", "RA5/MCLR/VPP",
                        "RA6/OSC2/CLKOUT", "RA7/OSC1/CLKIN", "RB0/INT", "RB1/RX/DT",
                        "RB2/TX/CK", "RB3/CCP1", "RB4/PGM", "RB6/T1OSO/T1CKI/PGC",
                        "RB7/T1OSI/PGD"}},
        {.device = "PIC16F877A", .pins = {"RA0/AN0/C1IN-", "RA1/AN1/C2IN-", "RA2/AN2/VREF-/CVREF/C2IN+",
                        "RA3/AN3/VREF+/C1IN+", "RA4/T0CKI/C1OUT", "RA5/AN4/SS/C2OUT", "RB0/INT",
                        "RB3/PGM", "RB6/PGC", "RB7/PGD", "RC0/T1OSO/T1CKI", "RC1/T1OSI/CCP2",
                        "RC2/CCP1", "RC3/SCK/SCL", "RC4/SDI/SDA", "RC5/SDO", "RC6/TX/CK",
                        "RC7/RX/DT", "RD0/PSP0", "RD1/PSP1", "RD2/PSP2", "RD3/PSP3", "RD4/PSP4",
                        "RD5/PSP5", "RD6/PSP6", "RD7/PSP7", "RE0/RD/AN5", "RE1/WR/AN6",
                        "RE2/CS/AN7"},
         .debugsOnPins = true},
        // ECCP's shutdown input is the INT pin.
        {.device = "PIC16F887", .pins = {"RA0/AN0/ULPWU/C12IN0-", "RA1/AN1/C12IN1-", "RA2/AN2/VREF-/CVREF/C2IN+",
                       "RA3/AN3/VREF+/C1IN+", "RA4/T0CKI/C1OUT", "RA5/AN4/SS/C2OUT",
                       "RA6/OSC2/CLKOUT", "RA7/OSC1/CLKIN", "RB0/AN12/INT", "RB1/AN10/C12IN3-",
                       "RB2/AN8", "RB3/AN9/PGM/C12IN2-", "RB4/AN11", "RB5/AN13/T1G",
                       "RB6/ICSPCLK", "RB7/ICSPDAT", "RC0/T1OSO/T1CKI", "RC1/T1OSI/CCP2",
                       "RC2/P1A/CCP1", "RC3/SCK/SCL", "RC4/SDI/SDA", "RC5/SDO", "RC6/TX/CK",
                       "RC7/RX/DT", "RD5/P1B", "RD6/P1C", "RD7/P1D", "RE0/AN5", "RE1/AN6",
                       "RE2/AN7", "RE3/MCLR/VPP"},
         .debugsOnPins = true},
        // As reset leaves APFCON: CCP2 on RC1, CCP3 on RE0, SS and C2OUT
        // on RA5; LVP enters through MCLR.
        {.device = "PIC16F1937", .pins = {"RA0/AN0/C12IN0-/SEG12", "RA1/AN1/C12IN1-/SEG7",
                        "RA2/AN2/C2IN+/VREF-/DACOUT/COM2", "RA3/AN3/C1IN+/VREF+/SEG15",
                        "RA4/C1OUT/T0CKI/SEG4", "RA5/AN4/C2OUT/SS/SEG5",
                        "RA6/OSC2/CLKOUT/SEG1", "RA7/OSC1/CLKIN/SEG2", "RB0/AN12/INT/SEG0",
                        "RB1/AN10/C12IN3-/VLCD1", "RB2/AN8/VLCD2", "RB3/AN9/C12IN2-/VLCD3",
                        "RB4/AN11/COM0", "RB5/AN13/T1G/COM1", "RB6/ICSPCLK/ICDCLK/SEG14",
                        "RB7/ICSPDAT/ICDDAT/SEG13", "RC0/T1OSO/T1CKI", "RC1/T1OSI/CCP2",
                        "RC2/CCP1/P1A/SEG3", "RC3/SCK/SCL/SEG6", "RC4/SDI/SDA/SEG11",
                        "RC5/SDO/SEG10", "RC6/TX/CK/SEG9", "RC7/RX/DT/SEG8", "RD0/COM3",
                        "RD1/CCP4", "RE0/AN5/CCP3/SEG21", "RE1/AN6/SEG22", "RE2/AN7/CCP5/SEG23",
                        "RE3/MCLR/VPP"},
         .lvpKeepsMclr = true, .debugsOnPins = true},
        // OSC1 and MCLR have pins of their own.
        {.device = "PIC18F452", .pins = {"RA0/AN0", "RA1/AN1", "RA2/AN2/VREF-", "RA3/AN3/VREF+", "RA4/T0CKI",
                       "RA5/AN4/SS/LVDIN", "RA6/OSC2/CLKO", "RB0/INT0", "RB3/CCP2*", "RB5/PGM",
                       "RB6/PGC", "RB7/PGD", "RC0/T1OSO/T13CKI", "RC1/T1OSI/CCP2", "RC2/CCP1",
                       "RC3/SCK/SCL", "RC4/SDI/SDA", "RC5/SDO", "RC6/TX/CK", "RC7/RX/DT",
                       "RD0/PSP0", "RD1/PSP1", "RD2/PSP2", "RD3/PSP3", "RD4/PSP4", "RD5/PSP5",
                       "RD6/PSP6", "RD7/PSP7", "RE0/RD/AN5", "RE1/WR/AN6", "RE2/CS/AN7"},
         .ccp2Fuse = "CCP2B3", .debugsOnPins = true},
        {.device = "PIC18F4520", .pins = {"RA0/AN0/C1IN-", "RA1/AN1/C2IN-", "RA2/AN2/VREF-/CVREF/C2IN+",
                        "RA3/AN3/VREF+/C1IN+", "RA4/T0CKI/C1OUT", "RA5/AN4/SS/HLVDIN/C2OUT",
                        "RA6/OSC2/CLKO", "RA7/OSC1/CLKI", "RB0/INT0/FLT0/AN12", "RB1/INT1/AN10",
                        "RB2/INT2/AN8", "RB3/AN9/CCP2*", "RB4/KBI0/AN11", "RB5/KBI1/PGM",
                        "RB6/KBI2/PGC", "RB7/KBI3/PGD", "RC0/T1OSO/T13CKI", "RC1/T1OSI/CCP2",
                        "RC2/CCP1/P1A", "RC3/SCK/SCL", "RC4/SDI/SDA", "RC5/SDO", "RC6/TX/CK",
                        "RC7/RX/DT", "RD0/PSP0", "RD1/PSP1", "RD2/PSP2", "RD3/PSP3", "RD4/PSP4",
                        "RD5/PSP5/P1B", "RD6/PSP6/P1C", "RD7/PSP7/P1D", "RE0/RD/AN5",
                        "RE1/WR/AN6", "RE2/CS/AN7", "RE3/MCLR/VPP"},
         .ccp2Fuse = "CCP2B3", .debugsOnPins = true},
        // RC4/D- and RC5/D+ have only the USB module's drivers; the port's
        // SDI/SDA on RB0, SCK/SCL on RB1, SDO on RC7; OSC1 a pin of its own.
        {.device = "PIC18F4550", .pins = {"RA0/AN0/C1IN-", "RA1/AN1/C2IN-", "RA2/AN2/VREF-/CVREF/C2IN+",
                        "RA3/AN3/VREF+/C1IN+", "RA4/T0CKI/C1OUT/RCV", "RA5/AN4/SS/HLVDIN/C2OUT",
                        "RA6/OSC2/CLKO", "RB0/AN12/INT0/FLT0/SDI/SDA",
                        "RB1/AN10/INT1/SCK/SCL", "RB2/AN8/INT2/VMO", "RB3/AN9/CCP2*/VPO",
                        "RB4/AN11/KBI0", "RB5/KBI1/PGM", "RB6/KBI2/PGC", "RB7/KBI3/PGD",
                        "RC0/T1OSO/T13CKI", "RC1/T1OSI/CCP2/UOE", "RC2/CCP1/P1A", "RC4/D-/VM",
                        "RC5/D+/VP", "RC6/TX/CK", "RC7/RX/DT/SDO", "RD5/SPP5/P1B",
                        "RD6/SPP6/P1C", "RD7/SPP7/P1D", "RE0/AN5/CK1SPP", "RE1/AN6/CK2SPP",
                        "RE2/AN7/OESPP", "RE3/MCLR/VPP"},
         .ccp2Fuse = "CCP2B3", .debugsOnPins = true, .inputOnly = {"C4", "C5"}},
        {.device = "PIC18F6720", .pins = {"RA0/AN0", "RA1/AN1", "RA2/AN2/VREF-", "RA3/AN3/VREF+", "RA4/T0CKI",
                        "RA5/AN4/LVDIN", "RA6/OSC2/CLKO", "RB0/INT0", "RB5/KBI1/PGM",
                        "RB6/KBI2/PGC", "RB7/KBI3/PGD", "RC0/T1OSO/T13CKI", "RC1/T1OSI/CCP2",
                        "RC2/CCP1", "RC3/SCK/SCL", "RC4/SDI/SDA", "RC5/SDO", "RC6/TX1/CK1",
                        "RC7/RX1/DT1", "RE7/CCP2*", "RF0/AN5", "RF1/AN6/C2OUT", "RF2/AN7/C1OUT",
                        "RF3/AN8/C2IN+", "RF4/AN9/C2IN-", "RF5/AN10/CVREF/C1IN+",
                        "RF6/AN11/C1IN-", "RF7/SS", "RG0/CCP3", "RG1/TX2/CK2", "RG2/RX2/DT2",
                        "RG3/CCP4", "RG4/CCP5"},
         .ccp2Fuse = "CCP2E7", .debugsOnPins = true},
        {.device = "DSPIC30F2010", .pins = {"RC13/SOSCI", "RC14/SOSCO/T1CK", "RC15/OSC2/CLKO"}},
        // Erased, the FRC runs and OSC2 puts the clock out.
        {.device = "DSPIC33FJ128GP7", .pins = {"RC12/OSC1/CLKI", "RC13/SOSCI", "RC14/SOSCO/T1CK",
                             "RC15/OSC2/CLKO"},
         .erasedClockOut = "C15"},
        {.device = "PIC24FJ64GA002", .pins = {"RA2/OSCI/CLKI", "RA3/OSCO/CLKO", "RA4/SOSCO/T1CK", "RB4/SOSCI"},
         .erasedClockOut = "A3"},
    };
    return parts;
}
// clang-format on

// A pin diagram's name as the pin table has it: RA5 A5, GP3 A3, RC14 C14.
inline std::string TablePin(std::string_view name) {
    if (name.substr(0, 2) == "GP") return "A" + std::string(name.substr(2));
    return name.size() > 1 && name[0] == 'R' ? std::string(name.substr(1)) : std::string(name);
}

// The pin whose functions include one of functions, in the part's order of
// pins; empty for none.
inline std::string FunctionPin(const TDataSheetPart& part,
                               std::initializer_list<std::string_view> functions) {
    for (const char* entry : part.pins) {
        const std::string_view text(entry);
        const size_t slash = text.find('/');
        for (size_t start = slash; start != std::string_view::npos;) {
            const size_t end = text.find('/', start + 1);
            const std::string_view function = text.substr(start + 1, end - start - 1);
            for (const std::string_view wanted : functions)
                if (function == wanted) return TablePin(text.substr(0, slash));
            start = end;
        }
    }
    return {};
}

// What the wizard's checks read of a part's pins, worked out from its pin
// diagram.
struct TDataSheetPins {
    std::string device;
    std::string t0cki;
    // T1CKI (T13CKI on a PIC18), the timer 1 oscillator's output T1OSO on
    // the same pin, and its input T1OSI; on the 8- and 14-pin parts timer
    // 1's crystal is the LP oscillator's, on OSC1 and OSC2.
    std::string t1osoCki, t1osi, t3cki;
    std::array<std::string, 5> ccp;
    std::string ccp2Fuse, ccp2Moved;    // the fuse that moves CCP2, and where to
    std::array<std::string, 3> bridge;  // P1B, P1C, P1D
    std::string flt0;
    // The oscillator's port pins (an OSC1 of a pin of its own is none).
    std::string osc1, osc2;
    // The port pin MCLR shares (an input only), and whether LVP keeps MCLR
    // on whatever its fuse says.
    std::string mclr;
    bool lvpKeepsMclr = false;
    std::string pgm, pgc, pgd;
    // Port pins besides MCLR's without an output driver.
    std::vector<std::string> inputOnly;
    std::string lvdin;
    // AN0, AN1, ... by channel.
    std::vector<std::string> an;
    // The comparators' inputs, and C1OUT and C2OUT (a single comparator's
    // COUT first).
    std::vector<std::string> comparatorIn;
    std::array<std::string, 2> comparatorOut;
    std::string cvref;
    // The synchronous serial port: SCK, SDI, SDO, SS.
    std::array<std::string, 4> ssp;
    // The A/D references' pins: Vref+ and Vref-.
    std::string vrefPlus, vrefMinus;
    std::string erasedClockOut;
    // The LCD module's common lines COM0 to COM3.
    std::array<std::string, 4> lcdCom;
    // The parallel slave port's data lines PSP0 to PSP7, then RD, WR, CS.
    std::vector<std::string> psp;
};

inline TDataSheetPins FromPinDiagram(const TDataSheetPart& part) {
    TDataSheetPins p;
    const auto pin = [&part](std::initializer_list<std::string_view> functions) {
        return FunctionPin(part, functions);
    };
    p.device = part.device;
    p.t0cki = pin({"T0CKI"});
    p.t1osoCki = pin({"T1CKI", "T13CKI", "T1CK"});
    p.t1osi = part.timer1OnLp ? pin({"OSC2"}) : pin({"T1OSI", "SOSCI"});
    p.t3cki = pin({"T13CKI", "T3CKI"});
    for (size_t n = 0; n < 5; ++n) p.ccp[n] = pin({"CCP" + std::to_string(n + 1)});
    p.ccp2Fuse = part.ccp2Fuse;
    p.ccp2Moved = pin({"CCP2*"});
    p.bridge = {pin({"P1B"}), pin({"P1C"}), pin({"P1D"})};
    // A bridge's auto-shutdown input: FLT0, or the INT pin.
    if (!p.bridge[0].empty()) p.flt0 = pin({"FLT0", "INT"});
    p.osc1 = pin({"OSC1", "OSCI"});
    p.osc2 = pin({"OSC2", "OSCO"});
    p.mclr = pin({"MCLR"});
    p.lvpKeepsMclr = part.lvpKeepsMclr;
    p.pgm = pin({"PGM"});
    if (part.debugsOnPins) {
        p.pgc = pin({"PGC", "ICSPCLK"});
        p.pgd = pin({"PGD", "ICSPDAT"});
    }
    p.inputOnly.assign(part.inputOnly.begin(), part.inputOnly.end());
    p.lvdin = pin({"LVDIN", "HLVDIN"});
    for (size_t n = 0;; ++n) {
        const std::string at = pin({"AN" + std::to_string(n)});
        if (at.empty()) break;
        p.an.push_back(at);
    }
    for (const char* entry : part.pins)
        for (const char* input : {"/C1IN+", "/C1IN-", "/C2IN+", "/C2IN-", "/CIN+", "/CIN-",
                                  "/C12IN0-", "/C12IN1-", "/C12IN2-", "/C12IN3-"})
            if ((std::string(entry) + "/").find(std::string(input) + "/") != std::string::npos) {
                const std::string name =
                    TablePin(std::string_view(entry).substr(0, std::string_view(entry).find('/')));
                if (std::find(p.comparatorIn.begin(), p.comparatorIn.end(), name) ==
                    p.comparatorIn.end())
                    p.comparatorIn.push_back(name);
            }
    p.comparatorOut = {pin({"C1OUT", "COUT"}), pin({"C2OUT"})};
    p.cvref = pin({"CVREF"});
    p.ssp = {pin({"SCK"}), pin({"SDI"}), pin({"SDO"}), pin({"SS"})};
    p.vrefPlus = pin({"VREF+"});
    p.vrefMinus = pin({"VREF-"});
    p.erasedClockOut = part.erasedClockOut;
    for (size_t n = 0; n < 4; ++n) p.lcdCom[n] = pin({"COM" + std::to_string(n)});
    for (size_t n = 0; n < 8; ++n)
        if (const std::string at = pin({"PSP" + std::to_string(n)}); !at.empty())
            p.psp.push_back(at);
    for (const char* control : {"RD", "WR", "CS"})
        if (const std::string at = pin({control}); !at.empty()) p.psp.push_back(at);
    return p;
}

inline const std::vector<TDataSheetPins>& DataSheetPins() {
    static const std::vector<TDataSheetPins> parts = [] {
        std::vector<TDataSheetPins> list;
        for (const TDataSheetPart& part : DataSheetParts()) list.push_back(FromPinDiagram(part));
        return list;
    }();
    return parts;
}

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
    const auto add = [&take](const std::string& pin) {
        if (!pin.empty()) take.pins.insert(pin);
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
        if (fuses.find_first_not_of(", ") == std::string::npos && !part.erasedClockOut.empty()) {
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
    if (out && !part.osc2.empty()) {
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
