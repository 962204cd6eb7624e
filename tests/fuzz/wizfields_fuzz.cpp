// The rules both wizards' OK applies to what the user types and chooses:
// names, rates and pins. The input's first bytes choose the wizard, the
// part and the clock; for the PIC Wizard then a count of steps, each a
// byte naming what the user does and three bytes of his choices, in any
// order: a stream set up or given a name, I2C, the parallel slave port,
// SPI, the timers' clock inputs, a CCP module in a mode (the enhanced
// module's outputs and shutdown), the comparators and the reference, the
// voltage detector, the internal oscillator's system clock, the analog
// pins, range and A/D clock, a driver ticked or not, a name typed on a pin
// (before or after its own), the oscillator's and the MCLR, LVP and DEBUG
// fuses, debugging in circuit, the Hardware LCD's mode, a page shown, an
// OK pressed (and refused, or not), standard headers, a pin's I/O Type. On
// the SX the comparator, its timers, the RTCC's source and names typed
// before or after. The text lines that follow are the names and streams
// typed. Whatever OK accepts is checked: every name given is a C name, no
// keyword nor reserved name, given once, no entry left open, none of the
// device header's or an included standard header's names tried here; a
// stream runs within 3% of a rate its UART makes (worked out afresh,
// rateoracle.h). Every pin's jobs are read off the written code alone and
// placed where the part's data sheet has them (datasheetpins.h, its pin
// diagram, kept apart from the wizard's tables): each #define of a pin (a
// driver's identifier, the name a #use line writes for its pin, or else a
// name the user gave), each #use line's pins, each setup call's (every one
// the code writes is known here), the #FUSES line's oscillator, reset,
// programming and debugging pins; no pin has jobs of two kinds, no job
// drives a pin the part can only read, a driver's analog input is an A/D
// input of its own, and while a pin is analog the A/D clock is the one the
// user last chose.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/icdtext.h"
#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "ide/editor/syntaxcoloring.h"
#include "ide/wizards/qelsxwiz_model.h"
#include "ide/wizards/qelwizard_model.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/ide/wizards/datasheetpins.h"
#include "tests/ide/wizards/rateoracle.h"

using fuzzsupport::Expect;

namespace {

const int64_t kClocks[] = {1, 32768, 1000000, 4000000, 8000000, 20000000, 40000000, 99999999};
const char* const kRates[] = {"300",    "1200",   "9600",   "19200",   "115200",  "128865",
                              "128866", "312500", "625000", "1250000", "2500000", "5000000"};

// Names of the standard headers, by the header that has them, and of each
// wizard's device header and code; tried here apart from the wizards' own
// tables.
const std::map<std::string, std::string> kHeaderNames = {
    {"ISDIGIT", "ctype.h"},  {"TOUPPER", "ctype.h"}, {"STRLEN", "string.h"},
    {"MEMCPY", "string.h"},  {"SQRT", "math.h"},     {"LOG", "math.h"},
    {"POWF", "math.h"},      {"ABS", "stdlib.h"},    {"DIV", "stdlib.h"},
    {"REM", "stdlib.h"},     {"SIZE_T", "stddef.h"}, {"JMP_BUF", "setjmp.h"},
    {"EOF", "stdio.h"},      {"EPERM", "errno.h"},   {"LC_PAPER", "locale.h"},
    {"INT_MAX", "limits.h"}, {"FLT_MAX", "float.h"}};
const std::set<std::string> kPicNames = {"T1_INTERNAL",   "RTCC_DIV_2", "CCP_OFF", "GLOBAL",
                                         "SETUP_TIMER_1", "TRUE",       "FALSE",   "MAIN"};
const std::set<std::string> kSxNames = {"TPWM", "MIWUOFF", "RTCC_DIV_2", "SETUP_TIMER_1",
                                        "TRUE", "FALSE",   "MAIN"};

std::string Upper(std::string text) {
    for (char& ch : text) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return text;
}

// The operand of option in a #use line ("xmit=" PIN_C6); empty for none.
std::string Operand(const std::string& line, const std::string& option) {
    const size_t at = line.find(option);
    if (at == std::string::npos) return {};
    const size_t from = at + option.size();
    return line.substr(from, line.find_first_of(",)", from) - from);
}

// What any accepted project's header holds: its names and its streams.
void CheckAccepted(const std::string& header, const std::set<std::string>& included,
                   const std::set<std::string>& deviceNames, const std::set<std::string>& pins,
                   const std::function<bool(const std::string& line)>& rateMade) {
    std::set<std::string> given;
    std::map<std::string, std::string> pinOfName;
    for (const std::string& line : icd::SplitLines(header)) {
        std::vector<std::string> names;
        if (line.rfind("#define ", 0) == 0) {
            const std::string name = line.substr(8, line.find(' ', 8) - 8);
            names.push_back(name);
            pinOfName[Upper(name)] = line.substr(line.find_last_of(' ') + 1);
        }
        if (const std::string stream = Operand(line, "stream="); !stream.empty())
            names.push_back(stream);
        for (const std::string& name : names) {
            Expect(!name.empty() &&
                   (std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'));
            for (const char ch : name)
                Expect(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_');
            const std::string upper = Upper(name);
            for (const std::string_view keyword : editor::BuiltInKeywords())
                Expect(upper != keyword);
            // The preprocessor's word and the names C keeps for itself.
            Expect(upper != "DEFINED" && name.rfind("__", 0) != 0 &&
                   !(name.size() > 1 && name[0] == '_' &&
                     std::isupper(static_cast<unsigned char>(name[1]))));
            Expect(given.insert(upper).second);
            for (const std::string& pin : pins) Expect(upper != "PIN_" + pin);
            const auto known = kHeaderNames.find(upper);
            Expect(known == kHeaderNames.end() || included.count(known->second) == 0);
            Expect(deviceNames.count(upper) == 0);
        }
        if (line.rfind("#use rs232(", 0) == 0) {
            Expect(rateMade(line));
            const std::string xmit = Operand(line, "xmit="), rcv = Operand(line, "rcv=");
            const auto pinOf = [&](const std::string& name) {
                const auto at = pinOfName.find(Upper(name));
                return at == pinOfName.end() ? name : at->second;
            };
            Expect(pinOf(xmit) != pinOf(rcv));
        }
    }
}

// Nothing typed is dropped without a word: an entry that writes no name
// is a whole usage mark or quoted text, holding no bracket or quote of its
// own kind inside.
void CheckNoEntryDropped(const wizards::TPinTable& table) {
    for (const wizards::TPin& pin : table.pins)
        for (size_t start = 0; start <= pin.identifiers.size();) {
            const size_t comma = std::min(pin.identifiers.find(',', start), pin.identifiers.size());
            const std::string entry = icd::Trim(pin.identifiers.substr(start, comma - start));
            start = comma + 1;
            if (entry.empty() || (entry[0] != '(' && entry[0] != '"')) continue;
            const char close = entry[0] == '(' ? ')' : '"';
            Expect(entry.size() >= 2 && entry.back() == close);
            Expect(entry.find_first_of(std::string{entry[0], close}, 1) == entry.size() - 1);
        }
}

// The pins the written code gives roles, by kind: roles of one kind may
// share a pin (two streams sending on it, timers 1 and 3 counting one
// input), roles of two kinds may not.
class TRoles {
 public:
    void Add(const std::string& pin, const std::string& kind, bool drives = false) {
        if (pin.empty()) return;
        kinds_[pin].insert(kind);
        if (drives) driven_.insert(pin);
    }
    void Add(std::string_view pin, const std::string& kind, bool drives = false) {
        Add(std::string(pin), kind, drives);
    }
    void ExpectOneKindEach() const {
        for (const auto& [pin, kinds] : kinds_) Expect(kinds.size() == 1);
    }
    // No role drives a pin the part can only read.
    void ExpectReadOnly(const std::vector<std::string>& pins) const {
        for (const std::string& pin : pins) Expect(driven_.count(pin) == 0);
    }

 private:
    std::map<std::string, std::set<std::string>> kinds_;
    std::set<std::string> driven_;
};

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The pin a name of the code stands for ("PIN_C6", or a name #defined for
// a pin); empty for none.
std::string PinOf(const std::map<std::string, std::string>& defined, const std::string& name) {
    std::string upper = Upper(icd::Trim(name));
    if (const auto at = defined.find(upper); at != defined.end()) upper = Upper(at->second);
    return StartsWith(upper, "PIN_") ? upper.substr(4) : std::string();
}

// The roles of the #use lines' pins of a header, whose #defines (name to
// what it stands for) come back in defined.
void UseLineRoles(const std::string& header, std::map<std::string, std::string>& defined,
                  TRoles& roles) {
    for (const std::string& line : icd::SplitLines(header)) {
        if (StartsWith(line, "#define ")) {
            const std::string name = line.substr(8, line.find(' ', 8) - 8);
            defined[Upper(name)] = line.substr(line.find_last_of(' ') + 1);
        }
        const auto role = [&](const char* option, const char* kind, bool drives) {
            if (const std::string operand = Operand(line, option); !operand.empty())
                roles.Add(PinOf(defined, operand), kind, drives);
        };
        if (StartsWith(line, "#use rs232(")) {
            role("xmit=", "transmit", true);
            role("rcv=", "receive", false);
            role("enable=", "enable", true);
        }
        if (StartsWith(line, "#use i2c(")) {
            role("sda=", "sda", true);
            role("scl=", "scl", true);
        }
    }
}

// The fuse keywords of a header's #FUSES lines, ", "-separated.
std::string FusesWritten(const std::string& header) {
    std::string fuses;
    for (const std::string& line : icd::SplitLines(header)) {
        if (!StartsWith(line, "#FUSES ")) continue;
        const std::string list = line.substr(7, line.find("//") - 7);
        fuses += icd::Trim(list.substr(0, list.find('\t'))) + ", ";
    }
    return fuses;
}

bool HasFuse(const std::string& fuses, const std::string& fuse) {
    const std::vector<std::string> words = wizardtest::Words(fuses, ",");
    return std::find(words.begin(), words.end(), fuse) != words.end();
}

// A driver of the shipped catalogue, read here from drivers.dat: its file
// and its pin requests.
struct TCatalogueDriver {
    std::string name;
    std::vector<std::string> specs;
};

const std::vector<TCatalogueDriver>& Catalogue() {
    static const std::vector<TCatalogueDriver> drivers = [] {
        std::vector<TCatalogueDriver> list;
        std::ifstream in(pc_dirs::UtilsDir() + "drivers.dat");
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const std::vector<std::string> fields = wizardtest::Words(line, "|");
            if (fields.size() < 4) continue;
            list.push_back({fields[0], wizardtest::Words(fields[3], ",")});
        }
        return list;
    }();
    return drivers;
}

// The setup calls the PIC Wizard writes; one past these is a job this
// check does not know.
const std::set<std::string> kSetupCalls = {"setup_adc",        "setup_adc_ports",
                                           "setup_ccp1",       "setup_ccp2",
                                           "setup_ccp3",       "setup_ccp4",
                                           "setup_ccp5",       "setup_comparator",
                                           "setup_lcd",        "setup_low_volt_detect",
                                           "setup_oscillator", "setup_psp",
                                           "setup_spi",        "setup_spi2",
                                           "setup_timer_0",    "setup_timer_1",
                                           "setup_timer_2",    "setup_timer_3",
                                           "setup_timer_4",    "setup_vref",
                                           "setup_wdt"};

// No pin of an accepted PIC project has jobs of two kinds; the A/D clock
// is clock (its constant; empty for a part without one) while a pin is
// analog.
void CheckPicRoles(wizards::TPicWizard& w, const std::string& header, const std::string& main,
                   const std::string& clock) {
    TRoles roles;
    std::map<std::string, std::string> defined;
    UseLineRoles(header, defined, roles);
    const wizardtest::TDataSheetPins* part = wizardtest::DataSheetOf(w.record.Name());
    // Every part the wizard offers is in the table.
    Expect(part != nullptr);
    if (part == nullptr) return;
    const std::string fuses = FusesWritten(header);
    // The analog pins that are no A/D input alone.
    std::set<std::string> analogTaken;
    const auto hold = [&](const std::string& pin, const std::string& kind, bool drives = false) {
        roles.Add(pin, kind, drives);
    };
    const wizardtest::TOscillatorTake oscillator = wizardtest::OscillatorTakes(*part, fuses);
    for (const std::string& pin : oscillator.pins)
        hold(pin, "oscillator", pin == oscillator.clockOut);
    if (!HasFuse(fuses, "NOMCLR") || (part->lvpKeepsMclr && !HasFuse(fuses, "NOLVP")))
        hold(part->mclr, "mclr");
    if (!HasFuse(fuses, "NOLVP")) hold(part->pgm, "pgm");
    const bool inCircuit = header.find("\n#device ICD=TRUE\r\n") != std::string::npos;
    if (HasFuse(fuses, "DEBUG") || inCircuit) {
        hold(part->pgc, "debug");
        hold(part->pgd, "debug");
    }
    std::set<std::string> adcInputs;
    std::vector<std::pair<std::string, std::string>> potInputs;  // identifier, pin
    for (const std::string& line : icd::SplitLines(main)) {
        const std::string call = icd::Trim(line);
        if (!StartsWith(call, "setup_")) continue;
        Expect(kSetupCalls.count(call.substr(0, call.find('('))) != 0);
        if (StartsWith(call, "setup_timer_0(RTCC_EXT")) hold(part->t0cki, "t0");
        if (StartsWith(call, "setup_timer_1(T1_EXTERNAL")) {
            hold(part->t1osoCki, "t13");
            if (call.find("T1_CLK_OUT") != std::string::npos) hold(part->t1osi, "t1osc");
        }
        if (StartsWith(call, "setup_timer_3(T3_EXTERNAL")) hold(part->t3cki, "t13");
        // The system clock on timer 1's oscillator: its crystal's pins.
        if (StartsWith(call, "setup_oscillator(") && wizardtest::HasConstant(call, "OSC_TIMER1")) {
            hold(part->t1osoCki, "t13");
            hold(part->t1osi, "t1osc");
        }
        if (StartsWith(call, "setup_low_volt_detect(") &&
            wizardtest::HasConstant(call, "LVD_LVDIN")) {
            Expect(!part->lvdin.empty());
            hold(part->lvdin, "analog");
            analogTaken.insert(part->lvdin);
        }
        for (int n = 1; n <= 5; ++n) {
            // Off, or comparing without touching the pin.
            if (!StartsWith(call, "setup_ccp" + std::to_string(n) + "(") ||
                call.find("CCP_OFF") != std::string::npos ||
                call.find("CCP_COMPARE_INT)") != std::string::npos ||
                call.find("CCP_COMPARE_RESET_TIMER)") != std::string::npos)
                continue;
            const std::string kind = "ccp" + std::to_string(n);
            const bool drives = call.find("CCP_CAPTURE") == std::string::npos;
            const std::string pin =
                n == 2 && !part->ccp2Fuse.empty() && HasFuse(fuses, part->ccp2Fuse)
                    ? part->ccp2Moved
                    : part->ccp[size_t(n - 1)];
            Expect(!pin.empty());
            hold(pin, kind, drives);
            // A bridge drives P1B to P1D (a half one P1B); the shutdown
            // reads its input whatever the outputs.
            const size_t outputs = call.find("_FULL_BRIDGE") != std::string::npos   ? 3
                                   : call.find("_HALF_BRIDGE") != std::string::npos ? 1
                                                                                    : 0;
            for (size_t i = 0; i < outputs; ++i) {
                Expect(!part->bridge[i].empty());
                hold(part->bridge[i], kind, true);
            }
            if (call.find("_INT0") != std::string::npos) {
                Expect(!part->flt0.empty());
                hold(part->flt0, kind);
            }
        }
        if (StartsWith(call, "setup_comparator(")) {
            // The pins the mode names are the data sheet's comparator pins.
            std::vector<std::string> inputs, outputs;
            wizardtest::ComparatorPins(call, inputs, outputs);
            for (const std::string& pin : inputs) {
                Expect(std::find(part->comparatorIn.begin(), part->comparatorIn.end(), pin) !=
                       part->comparatorIn.end());
                roles.Add(pin, "analog");
                analogTaken.insert(pin);
            }
            for (const std::string& pin : outputs) {
                Expect(pin == part->comparatorOut[0] || pin == part->comparatorOut[1]);
                hold(pin, pin == part->comparatorOut[0] ? "comp1" : "comp2", true);
            }
        }
        if (StartsWith(call, "setup_vref(") && !wizardtest::HasConstant(call, "FALSE")) {
            for (const char* routed : {"VREF_A2", "VREF_A3", "VREF_F5"}) {
                if (!wizardtest::HasConstant(call, routed)) continue;
                const std::string pin = routed + 5;
                Expect(pin == part->cvref);
                hold(pin, "analog", true);
                analogTaken.insert(pin);
            }
        }
        if (StartsWith(call, "setup_adc_ports(")) {
            std::set<std::string> references;
            wizardtest::AnalogPorts(*part, call, adcInputs, references);
            for (const std::string& pin : adcInputs) {
                // A channel the part has, on its data sheet's pin.
                Expect(!pin.empty() && pin[0] != '?');
                roles.Add(pin, "analog");
            }
            for (const std::string& pin : references) {
                Expect(!pin.empty());
                roles.Add(pin, "analog");
                analogTaken.insert(pin);
            }
        }
        // While a pin is analog the converter runs on the clock chosen.
        if (StartsWith(call, "setup_adc(") && !clock.empty()) {
            const std::string first = wizardtest::Words(call.substr(10), "|);").front();
            bool analog = false;
            for (const std::string& other : icd::SplitLines(main))
                if (icd::Trim(other).rfind("setup_adc_ports(", 0) == 0) {
                    std::set<std::string> in, refs;
                    wizardtest::AnalogPorts(*part, icd::Trim(other), in, refs);
                    analog = !in.empty();
                }
            if (analog) Expect(first == clock);
        }
        for (const int port : {0, 1}) {
            const std::string prefix = port == 0 ? "SPI" : "SPI2";
            const std::string setup = port == 0 ? "setup_spi(SPI_" : "setup_spi2(SPI_";
            if (!StartsWith(call, setup)) continue;
            // No part offered has a second port.
            Expect(port == 0 && !part->ssp[0].empty());
            roles.Add(part->ssp[2], prefix + "_DO", true);
            roles.Add(part->ssp[1], prefix + "_DI");
            roles.Add(part->ssp[0], prefix + "_CLK", call.find("SPI_MASTER") != std::string::npos);
            if (call.find("SPI_SLAVE") != std::string::npos &&
                call.find("SPI_SS_DISABLED") == std::string::npos)
                roles.Add(part->ssp[3], prefix + "_SS");
        }
        if (call == "setup_psp(PSP_ENABLED);") {
            Expect(part->psp.size() == 11);
            for (size_t i = 0; i < part->psp.size(); ++i) roles.Add(part->psp[i], "psp", i < 8);
        }
        // The LCD's multiplex drives its common lines: one static, up to
        // four.
        if (StartsWith(call, "setup_lcd(") && !wizardtest::HasConstant(call, "LCD_DISABLED")) {
            const int commons = wizardtest::HasConstant(call, "LCD_MUX14")   ? 4
                                : wizardtest::HasConstant(call, "LCD_MUX13") ? 3
                                : wizardtest::HasConstant(call, "LCD_MUX12") ? 2
                                                                             : 1;
            for (int n = 0; n < commons; ++n) {
                Expect(!part->lcdCom[size_t(n)].empty());
                hold(part->lcdCom[size_t(n)], "lcd", true);
            }
        }
    }
    // The drivers ticked (their includes), each pin where drivers.dat asks:
    // a fixed pin that pin; any free one its own, unless the driver shares
    // it; an analog input one of the A/D inputs.
    std::set<std::string> driverNames;
    for (const std::string& line : icd::SplitLines(main)) {
        if (!StartsWith(line, "#include <")) continue;
        const std::string name = line.substr(10, line.find('>') - 10);
        for (const TCatalogueDriver& driver : Catalogue()) {
            if (driver.name != name) continue;
            for (const std::string& spec : driver.specs) {
                if (spec.size() < 4 || spec[0] < '0' || spec[0] > '4') continue;
                const std::string id = spec.substr(3);
                driverNames.insert(Upper(id));
                const auto at = defined.find(Upper(id));
                Expect(at != defined.end());
                if (at == defined.end()) continue;
                const std::string pin = PinOf(defined, id);
                const bool drives = spec[0] == '1' || spec[0] == '2';
                if (spec[1] >= 'A' && spec[1] <= 'G') {
                    Expect(pin == spec.substr(1, 2));
                    roles.Add(pin, "driver " + name, drives);
                } else if (spec.compare(1, 2, "SD") == 0 || spec.compare(1, 2, "SC") == 0) {
                    roles.Add(pin, spec[2] == 'D' ? "sda" : "scl", true);
                } else if (spec[1] == 'N' && spec[0] == '4') {
                    potInputs.emplace_back(id, pin);
                    roles.Add(pin, "analog");
                } else if (spec[1] == 'N') {
                    roles.Add(pin, "driver " + name, drives);
                }
            }
        }
    }
    // Every other #define is a name the user gave his pin, a job of its
    // own, but the name a #use line writes for its pin.
    std::set<std::string> useNames;
    for (const std::string& line : icd::SplitLines(header))
        if (StartsWith(line, "#use "))
            for (const char* option : {"xmit=", "rcv=", "enable=", "sda=", "scl="})
                if (const std::string operand = Operand(line, option); !operand.empty())
                    useNames.insert(Upper(icd::Trim(operand)));
    for (const auto& [name, target] : defined)
        if (driverNames.count(name) == 0 && useNames.count(name) == 0)
            roles.Add(PinOf(defined, name), "name");
    for (const auto& [id, pin] : potInputs) {
        Expect(adcInputs.count(pin) != 0 && analogTaken.count(pin) == 0);
        analogTaken.insert(pin);
    }
    roles.ExpectOneKindEach();
    std::vector<std::string> inputOnly(part->inputOnly.begin(), part->inputOnly.end());
    if (!part->mclr.empty()) inputOnly.push_back(part->mclr);
    roles.ExpectReadOnly(inputOnly);
}

// No pin of an accepted SX project serves two kinds of role; the SX52BD's
// timers take port B's pins 4 to 7 and port C's 0 to 3 (capture 1 and 2,
// the output, the external clock), the comparator RB1 and RB2 and its
// output RB0. The RTCC counts on a pin of its own.
void CheckSxRoles(const std::string& header, const std::string& main) {
    TRoles roles;
    std::map<std::string, std::string> defined;
    // An SX pin's name stands for its number, port A's bit 0 being 40.
    for (const std::string& line : icd::SplitLines(header))
        if (StartsWith(line, "#define ")) {
            const int number = std::atoi(line.substr(line.find_last_of(' ') + 1).c_str());
            if (number >= 40 && number < 80) {
                const std::string pin{char('A' + (number - 40) / 8), char('0' + number % 8)};
                defined[Upper(line.substr(8, line.find(' ', 8) - 8))] = "PIN_" + pin;
            }
        }
    std::string lines;
    std::set<std::string> useNames;
    for (const std::string& line : icd::SplitLines(header)) {
        if (StartsWith(line, "#define ")) continue;
        lines += line + "\n";
        if (StartsWith(line, "#use "))
            for (const char* option : {"xmit=", "rcv=", "sda=", "scl="})
                if (const std::string operand = Operand(line, option); !operand.empty())
                    useNames.insert(Upper(icd::Trim(operand)));
    }
    UseLineRoles(lines, defined, roles);
    // A name the user gave his pin is a job of its own; the name a #use
    // line writes for its pin is the line's.
    for (const auto& [name, target] : defined)
        if (useNames.count(name) == 0) roles.Add(PinOf(defined, name), "name");
    for (const std::string& line : icd::SplitLines(main)) {
        const std::string call = icd::Trim(line);
        if (StartsWith(call, "read_comp(COMP_ENABLE")) {
            roles.Add(std::string("B1"), "comparator");
            roles.Add(std::string("B2"), "comparator");
            if (call.find("CMP_RB0") != std::string::npos)
                roles.Add(std::string("B0"), "comparator output");
        }
        for (const char n : {'1', '2'}) {
            if (!StartsWith(call, std::string("setup_timer_") + n + "(")) continue;
            const char port = n == '1' ? 'B' : 'C';
            const int first = n == '1' ? 4 : 0;
            const auto pin = [&](int k) { return std::string{port, char('0' + first + k)}; };
            const std::string timer = std::string("timer ") + n;
            if (call.find("tPWM") != std::string::npos) roles.Add(pin(2), timer + " PWM");
            if (call.find("tCC") != std::string::npos) {
                roles.Add(pin(0), timer + " capture 1");
                roles.Add(pin(1), timer + " capture 2");
            }
            if (call.find("tEXT") != std::string::npos) roles.Add(pin(3), timer + " clock");
        }
    }
    roles.ExpectOneKindEach();
}

int ByteIndex(uint8_t b, size_t n) { return n == 0 ? -1 : int(b % n); }

// The user's choice of the oscillator's mode (bit 4 set: the item of the
// low four bits) and, bit 5 set, a click on the box of its clock output
// (CLKOUT or NOCLKOUT); with reset, lvp or debug, a click on the box of
// that fuse.
void ChooseOscillator(fuseselection::TOtherFusesFrameModel& frame, uint8_t osc, bool reset,
                      bool lvp, bool debug) {
    const auto& controls = frame.Controls();
    for (size_t i = 0; i < controls.size(); ++i) {
        const auto& control = controls[i];
        const auto first = frame.Names.begin() + std::ptrdiff_t(control.FirstName);
        if (control.FirstName >= frame.Names.size()) continue;
        if (control.Kind == fuseselection::TFuseControl::TKind::DropDown) {
            const auto last =
                first + std::ptrdiff_t(
                            std::min(control.Items.size(), frame.Names.size() - control.FirstName));
            if ((osc & 0x10) != 0 && std::find(first, last, "HS") != last)
                frame.Choose(i, ByteIndex(osc & 0x0F, control.Items.size()));
        } else if ((osc & 0x20) != 0 && (*first == "CLKOUT" || *first == "NOCLKOUT")) {
            frame.Click(i, !control.Checked);
        } else if ((reset && (*first == "MCLR" || *first == "NOMCLR")) ||
                   (lvp && (*first == "LVP" || *first == "NOLVP")) ||
                   (debug && (*first == "DEBUG" || *first == "NODEBUG"))) {
            frame.Click(i, !control.Checked);
        }
    }
}

// Each line after the first names the pin its first byte picks; the pins'
// names come back.
std::set<std::string> GivePinNames(wizards::TPinTable& table,
                                   const std::vector<std::string>& lines) {
    for (size_t i = 1; i < lines.size() && !table.pins.empty(); ++i)
        if (!lines[i].empty())
            table.pins[uint8_t(lines[i][0]) % table.pins.size()].identifiers +=
                "," + lines[i].substr(1);
    const std::vector<std::string> names = table.Names();
    return {names.begin(), names.end()};
}

// Selects item n (any number) of list; a list without items stays as it is.
void Pick(wizards::TComboBox& list, uint8_t n) {
    if (!list.items.empty()) list.itemIndex = ByteIndex(n, list.items.size());
}

// The user's steps on the PIC Wizard, in the order the input gives them:
// each a byte naming the step and three of its choices; the text lines
// are the names he types, taken in turn. The clock of the A/D converter he
// last chose comes back in clock (empty for none).
void PicSteps(wizards::TPicWizard& w, fuzzsupport::TInput& in,
              const std::vector<std::string>& lines, std::string& clock,
              std::set<std::string>& included) {
    size_t line = 0;
    const auto text = [&]() { return line < lines.size() ? lines[line++] : std::string(); };
    wizards::TCommunicationsPage& c = w.communications;
    wizards::TOtherPage& o = w.other;
    wizards::TAnalogPage& a = w.analog;
    const size_t steps = in.Byte() % 24;
    for (size_t step = 0; step < steps; ++step) {
        const uint8_t what = in.Byte(), x = in.Byte(), y = in.Byte(), z = in.Byte();
        switch (what % 18) {
            case 0: {  // a stream: its pins, rate, name, enable pin
                wizards::ShowPage(w, 1);
                c.np_rs232x.itemIndex = x & 3;
                wizards::np_rs232xChange(w);
                c.NP_RS232.checked = (x & 4) == 0;
                if ((x & 8) != 0) Pick(c.np_rs232_x, y);
                if ((x & 16) != 0) Pick(c.np_rs232_r, z);
                c.np_rs232_b.text = kRates[(x >> 5) % std::size(kRates)];
                if ((y & 0x80) != 0) c.np_rs232_stream.text = text();
                c.np_rs232_eblel.checked = (z & 0x80) != 0;
                wizards::update_communications_page(w);
                Pick(c.np_rs232_eble, y);
                wizards::update_communications_page(w);
                break;
            }
            case 1:  // I2C
                wizards::ShowPage(w, 1);
                if (!c.NP_I2C.enabled) break;
                c.NP_I2C.checked = (x & 1) != 0;
                c.np_i2c_mode.itemIndex = (x >> 1) & 1;
                c.np_i2c_frchw.checked = (x & 4) != 0;
                c.np_i2c_add.text = "A0";
                wizards::update_communications_page(w);
                if ((x & 8) != 0) {
                    Pick(c.np_I2C_sda, y);
                    Pick(c.np_I2C_scl, z);
                }
                wizards::update_communications_page(w);
                break;
            case 2:  // the parallel slave port
                wizards::ShowPage(w, 1);
                if (c.NP_PSP.enabled) c.NP_PSP.checked = (x & 1) != 0;
                break;
            case 3:  // SPI
                wizards::ShowPage(w, 2);
                if (!w.spiLcd.spi1.NP_SPI.enabled) break;
                w.spiLcd.spi1.NP_SPI.checked = (x & 1) != 0;
                w.spiLcd.spi1.SPI_MS.itemIndex = (x >> 1) & 1;
                wizards::update_spilcd_page(w);
                w.spiLcd.spi1.spi_ss.checked = (x & 4) != 0;
                break;
            case 4:  // the timers' sources and timer 1's crystal
                wizards::ShowPage(w, 3);
                w.timers.t0srcbox.itemIndex = x % 3;
                if (w.timers.timer1.enabled) w.timers.t1mode.itemIndex = y % 3;
                wizards::update_timers_page(w);
                w.timers.t1clockout.checked = (z & 1) != 0;
                wizards::update_timers_page(w);
                wizards::ShowPage(w, 4);
                if (w.ferixTimers.timer3.enabled) w.ferixTimers.t3_mode.itemIndex = (z >> 1) & 3;
                wizards::update_ferixtimers_page(w);
                break;
            case 5:  // a CCP module in a mode, the enhanced one's outputs
                wizards::ShowPage(w, 6);
                if (!o.ccpbox.enabled) break;
                o.ccpx.itemIndex = ByteIndex(x, o.ccpx.items.size());
                wizards::update_other_page(w);
                o.ccp1mode.itemIndex = y & 3;
                o.ccp1match.itemIndex = (y >> 4) & 3;
                wizards::update_other_page(w);
                if (o.eccp_out.enabled) {
                    o.eccp_out.itemIndex = (y >> 2) & 3;
                    o.eccp_off.itemIndex = (y & 0x80) != 0 ? 4 : z % 8;
                    wizards::update_other_page(w);
                }
                break;
            case 6:  // the comparators and the reference
                wizards::ShowPage(w, 6);
                if (o.np_spin.enabled) {
                    o.comparatorMode = x % 10;
                    wizards::ShowComparatorLabels(w);
                }
                if (o.vref.enabled) o.vref.itemIndex = y % 33;
                if (o.vrefra2.enabled) o.vrefra2.checked = (z & 1) != 0;
                if (o.Vrefra3.enabled) o.Vrefra3.checked = (z & 2) != 0;
                break;
            case 7:  // the voltage detector, its limit (External first)
                wizards::ShowPage(w, 10);
                w.voltage.hlvd_enable.checked = w.voltage.lvd_enable.checked = (x & 1) != 0;
                wizards::update_hldv_page(w);
                w.voltage.hlvd_volt.itemIndex = w.voltage.lvd_volt.itemIndex = y % 15;
                w.voltage.hlvd_trp.itemIndex = z & 1;
                break;
            case 8:  // the internal oscillator and its system clock
                wizards::ShowPage(w, 11);
                if (!w.oscillator.osc_enable.enabled) break;
                w.oscillator.osc_enable.checked = (x & 1) != 0;
                wizards::update_osc_page(w);
                for (wizards::TRadioGroup* group :
                     {&w.oscillator.osc_clock1, &w.oscillator.osc_clock2, &w.oscillator.osc_clock3})
                    if (group->enabled) group->itemIndex = ByteIndex(y, group->items.size());
                break;
            case 9:  // the analog pins, the range and (bit 7 of the third clear) the clock
                wizards::ShowPage(w, 5);
                if (!a.adcclock.enabled) break;
                if (a.checkBoxCount == 0)
                    a.adc_pinsrb.itemIndex = ByteIndex(x, a.adc_pinsrb.items.size());
                for (int n = 0; n < a.checkBoxCount; ++n)
                    a.checkBoxes[size_t(n)].checked = (x >> (n % 8)) & 1;
                if (!a.adcrange.items.empty())
                    a.adcrange.itemIndex = ByteIndex(y, a.adcrange.items.size());
                // The clock, unless left as it is.
                if ((z & 0x80) != 0) break;
                Pick(a.adcclock, z);
                if (a.adcclock.itemIndex >= 0 && size_t(a.adcclock.itemIndex) < a.clockNames.size())
                    clock = a.clockNames[size_t(a.adcclock.itemIndex)];
                break;
            case 10:  // a driver ticked or not
                if (!w.driversPage.driverlist.items.empty())
                    w.driversPage.driverlist
                        .checked[ByteIndex(x, w.driversPage.driverlist.items.size())] =
                        (y & 1) != 0;
                break;
            case 11: {  // a name typed on a pin: after its own, in its place, or none
                wizards::ShowPage(w, 9);
                if (w.pins.pins.empty()) break;
                wizards::TPin& pin = w.pins.pins[x % w.pins.pins.size()];
                const std::string name = text();
                if (y % 3 == 0)
                    pin.identifiers += "," + name;
                else if (y % 3 == 1)
                    pin.identifiers =
                        name + pin.identifiers.substr(
                                   std::min(pin.identifiers.find(','), pin.identifiers.size()));
                else
                    pin.identifiers = "PIN_" + pin.name;
                break;
            }
            case 12:  // the fuses: oscillator, clock output, MCLR, LVP, DEBUG; ICD; CCP2's
                ChooseOscillator(w.general.OtherFusesFrame1, x, (y & 1) != 0, (y & 2) != 0,
                                 (y & 4) != 0);
                if (w.general.enableicd.enabled) w.general.enableicd.checked = (y & 8) != 0;
                if (const wizardtest::TDataSheetPins* part =
                        wizardtest::DataSheetOf(w.record.Name());
                    part != nullptr && (y & 16) != 0 && !part->ccp2Fuse.empty())
                    w.general.OtherFusesFrame1.SelectFuse(part->ccp2Fuse);
                break;
            case 13:  // the Hardware LCD's mode
                wizards::ShowPage(w, 2);
                if (!w.spiLcd.NP_LCD.enabled) break;
                w.spiLcd.NP_LCD.checked = (x & 1) != 0;
                wizards::update_spilcd_page(w);
                w.spiLcd.lcd_type.itemIndex = y % 6;
                w.spiLcd.lcd_type2.itemIndex = y % 9;
                break;
            case 14:  // a page shown
                wizards::ShowPage(w, x % wizards::kPageCount);
                break;
            case 15: {  // OK, refused or not, as the window's does
                const wizards::TQuietPins quiet(w.pins);
                wizards::PrepareCode(w);
                wizards::TypedFieldsError(w);
                break;
            }
            case 16:  // the standard headers
                for (size_t i = 0; i < w.headerFiles.boxes.size(); ++i)
                    w.headerFiles.boxes[i].checked = ((x | y << 8) >> i) & 1;
                break;
            default: {  // a pin's I/O Type
                if (w.pins.pins.empty()) break;
                w.pins.pins[x % w.pins.pins.size()].ChooseDirection(y % 5);
                break;
            }
        }
    }
    for (const wizards::TCheckBox& box : w.headerFiles.boxes)
        if (box.checked) included.insert(box.caption);
}

void PicCase(fuzzsupport::TInput& in) {
    wizards::TPicWizard w([] { return std::string("/nonexistent/qel.ini"); });
    auto& devices = w.general.NP_DEVICE;
    devices.itemIndex = ByteIndex(in.Byte(), devices.items.size());
    wizards::NP_DEVICEChange(w);
    w.general.np_clock.value = kClocks[in.Byte() % std::size(kClocks)];
    // The steps' bytes come first, then the names typed.
    const size_t stepBytes = 1 + size_t(in.Rest().empty() ? 0 : in.Rest()[0] % 24) * 4;
    const std::span<const uint8_t> stepData = in.Take(stepBytes);
    fuzzsupport::TInput steps(stepData.data(), stepData.size());
    const std::vector<std::string> lines = icd::SplitLines(in.RestText());
    const wizards::TAnalogPage& a = w.analog;
    std::string clock =
        a.adcclock.itemIndex >= 0 && size_t(a.adcclock.itemIndex) < a.clockNames.size()
            ? a.clockNames[size_t(a.adcclock.itemIndex)]
            : std::string();
    std::set<std::string> included;
    PicSteps(w, steps, lines, clock, included);
    std::set<std::string> pins;
    for (const wizards::TPin& pin : w.pins.pins) pins.insert(pin.name);
    wizards::PrepareCode(w);
    if (!wizards::TypedFieldsError(w).empty()) return;
    CheckNoEntryDropped(w.pins);
    const int64_t rate = w.general.np_clock.value;
    const std::string header = wizards::HeaderFileText(w);
    CheckPicRoles(w, header, wizards::MainFileText(w, "main.h"), clock);
    CheckAccepted(header, included, kPicNames, pins, [&](const std::string& line) {
        const std::string baud = Operand(line, "baud=");
        const auto stream = std::find(w.rs232Texts.begin(), w.rs232Texts.end(), line + "\r\n");
        if (stream == w.rs232Texts.end() || baud.empty() || baud.size() > 12) return false;
        const auto& p = w.rs232Pins[size_t(stream - w.rs232Texts.begin())];
        return wizardtest::PicRateMade(w.record, p.xmit, p.rcv, double(rate), std::stod(baud));
    });
}

void SxCase(fuzzsupport::TInput& in) {
    wizards::TSxWizard w;
    auto& devices = w.general.NP_DEVICE;
    devices.itemIndex = ByteIndex(in.Byte(), devices.items.size());
    wizards::update_general_page(w);
    w.general.np_clock.value = kClocks[in.Byte() % std::size(kClocks)];
    const uint8_t rate = in.Byte(), xmit = in.Byte(), rcv = in.Byte(), uses = in.Byte();
    const uint8_t timers = in.Byte();
    wizards::TSxCommunicationsPage& c = w.communications;
    c.np_rs232_b.value = std::stoll(kRates[rate % std::size(kRates)]);
    if (xmit & 0x80) c.np_rs232_x.itemIndex = ByteIndex(xmit, c.np_rs232_x.items.size());
    if (rcv & 0x80) c.np_rs232_r.itemIndex = ByteIndex(rcv, c.np_rs232_r.items.size());
    c.NP_I2C.checked = (uses & 2) != 0;
    w.other.comparator = (uses >> 2) % 3;
    w.other.t1_box.mode.itemIndex = (uses >> 4) % 3;
    w.other.t2_box.external.checked = (uses & 0x40) != 0;
    w.interrupts.intrbn[0].checked = (uses & 0x80) != 0;
    // The RTCC's source, and timer 2's mode.
    w.timers.t0src.itemIndex = timers & 1;
    w.other.t2_box.mode.itemIndex = ((timers >> 1) & 3) % 3;
    wizards::ShowSxPage(w, 6);
    // The names typed last, or before the choices above (the I/O Pins page
    // shown first).
    std::set<std::string> pins = GivePinNames(w.pins, icd::SplitLines(in.RestText()));
    if ((uses & 1) != 0) {
        wizards::PrepareSxCode(w);
        c.NP_RS232.checked = (rate & 0x80) == 0;
        w.other.comparator = (uses >> 2) % 3 == 0 ? 1 : 0;
    }
    wizards::PrepareSxCode(w);
    if (!wizards::SxTypedFieldsError(w).empty()) return;
    CheckNoEntryDropped(w.pins);
    CheckSxRoles(wizards::SxHeaderFileText(w), wizards::SxMainFileText(w, "main.h"));
    CheckAccepted(wizards::SxHeaderFileText(w), {}, kSxNames, pins, [&](const std::string&) {
        return wizardtest::SxRateMade(double(w.general.np_clock.value), double(c.np_rs232_b.value));
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzzsupport::Scratch();
        fuzzsupport::InstallQuietUi();
        pc_dirs::ResetForTest(std::string(QEL_TEST_BASE) + "/ide/qel");
        return true;
    }();
    (void)ready;
    fuzzsupport::TInput in(data, size);
    if (in.Byte() & 1)
        SxCase(in);
    else
        PicCase(in);
    return 0;
}
