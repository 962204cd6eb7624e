// The rules both wizards' OK applies to what the user types: names, rates
// and pins. The input's first bytes choose the wizard, the part, the clock,
// the rate, the serial pins and what else is used (I2C, SPI, the parallel
// slave port, the standard headers, the timers' clock inputs, a CCP module
// and its mode, the fuse that moves CCP2, the oscillator's mode and clock
// output, the MCLR, LVP and DEBUG fuses, debugging in circuit, the voltage
// detector and its limit, the analog pins and reference range, the drivers
// ticked, the internal oscillator and its system clock, the comparators'
// mode and the reference's output; on the SX the comparator, its timers and
// the RTCC's source); its text lines are a stream name and names given to
// pins. Whatever OK accepts is checked: every name given is a C name, no
// keyword nor reserved name, given once, no entry left open, none of the
// device header's or an included standard header's names tried here; a
// stream runs within 3% of a rate its UART makes (worked out afresh,
// rateoracle.h); no pin serves two roles of different kinds, the roles read
// off the written code (the #use lines' pins, the oscillator's pins in the
// mode the #FUSES line writes, the reset input's pin while MCLR is on, the
// PGM pin while LVP is on, PGC and PGD while DEBUG is on or the project
// debugs in circuit, the timers counting their clock inputs and timer 1's
// oscillator running the system clock, the CCP modules that drive or read
// their pins, the comparators' inputs and outputs, the reference's output,
// the voltage detector's input, the A/D inputs and references, SPI, the
// parallel slave port, the drivers' pins, the SX's comparator and timers)
// with the part's pins as its data sheet places them (datasheetpins.h, kept
// apart from the wizard's tables); no role drives a pin the part can only
// read; a driver's analog input is an A/D input of its own; and no name
// given stands for a pin a fuse or peripheral holds.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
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

// No pin of an accepted PIC project serves two kinds of role.
void CheckPicRoles(wizards::TPicWizard& w, const std::string& header, const std::string& main) {
    TRoles roles;
    std::map<std::string, std::string> defined;
    UseLineRoles(header, defined, roles);
    const wizardtest::TDataSheetPins* part = wizardtest::DataSheetOf(w.record.Name());
    // Every part the wizard offers is in the table.
    Expect(part != nullptr);
    const std::string fuses = FusesWritten(header);
    // The pins a fuse or peripheral holds as its own, where no name the
    // user gives stands; and the analog pins that are no A/D input alone.
    std::set<std::string> held, analogTaken;
    const auto hold = [&](const std::string& pin, const std::string& kind, bool drives = false) {
        roles.Add(pin, kind, drives);
        if (!pin.empty()) held.insert(pin);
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
            Expect(*part->lvdin != '\0');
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
                n == 2 && *part->ccp2Fuse != '\0' && HasFuse(fuses, part->ccp2Fuse)
                    ? part->ccp2Moved
                    : part->ccp[size_t(n - 1)];
            hold(pin, kind, drives);
            const size_t outputs = call.find("_FULL_BRIDGE") != std::string::npos   ? 3
                                   : call.find("_HALF_BRIDGE") != std::string::npos ? 1
                                                                                    : 0;
            for (size_t i = 0; i < outputs; ++i) hold(part->bridge[i], kind, true);
            if (outputs > 0 && call.find("_INT0") != std::string::npos) hold(part->flt0, kind);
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
        for (const int port : {0, 1}) {
            const std::string prefix = port == 0 ? "SPI" : "SPI2";
            const std::string setup = port == 0 ? "setup_spi(SPI_" : "setup_spi2(SPI_";
            if (!StartsWith(call, setup)) continue;
            // No part offered has a second port.
            Expect(port == 0 && *part->ssp[0] != '\0');
            roles.Add(std::string(part->ssp[2]), prefix + "_DO", true);
            roles.Add(std::string(part->ssp[1]), prefix + "_DI");
            roles.Add(std::string(part->ssp[0]), prefix + "_CLK",
                      call.find("SPI_MASTER") != std::string::npos);
            if (call.find("SPI_SLAVE") != std::string::npos &&
                call.find("SPI_SS_DISABLED") == std::string::npos)
                roles.Add(std::string(part->ssp[3]), prefix + "_SS");
        }
        if (call == "setup_psp(PSP_ENABLED);") {
            for (const char* pin :
                 {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "E0", "E1", "E2"})
                roles.Add(std::string(pin), "psp", pin[0] == 'D');
        }
    }
    // The drivers ticked (their includes), each pin where drivers.dat asks:
    // a fixed pin that pin; any free one its own, unless the driver shares
    // it; an analog input one of the A/D inputs.
    for (const std::string& line : icd::SplitLines(main)) {
        if (!StartsWith(line, "#include <")) continue;
        const std::string name = line.substr(10, line.find('>') - 10);
        for (const TCatalogueDriver& driver : Catalogue()) {
            if (driver.name != name) continue;
            for (const std::string& spec : driver.specs) {
                if (spec.size() < 4 || spec[0] < '0' || spec[0] > '4') continue;
                const std::string id = spec.substr(3);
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
                } else if (spec[1] == 'N' && spec[2] == 'S') {
                    roles.Add(pin, "driver " + name, drives);
                }
            }
        }
    }
    for (const auto& [id, pin] : potInputs) {
        Expect(adcInputs.count(pin) != 0 && analogTaken.count(pin) == 0);
        analogTaken.insert(pin);
    }
    for (const auto& [name, pin] : defined) Expect(held.count(PinOf(defined, name)) == 0);
    roles.ExpectOneKindEach();
    std::vector<std::string> inputOnly(part->inputOnly.begin(), part->inputOnly.end());
    if (*part->mclr != '\0') inputOnly.push_back(part->mclr);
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
    for (const std::string& line : icd::SplitLines(header))
        if (!StartsWith(line, "#define ")) lines += line + "\n";
    UseLineRoles(lines, defined, roles);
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

void PicCase(fuzzsupport::TInput& in) {
    wizards::TPicWizard w([] { return std::string("/nonexistent/qel.ini"); });
    auto& devices = w.general.NP_DEVICE;
    devices.itemIndex = ByteIndex(in.Byte(), devices.items.size());
    wizards::NP_DEVICEChange(w);
    w.general.np_clock.value = kClocks[in.Byte() % std::size(kClocks)];
    const uint8_t rate = in.Byte(), xmit = in.Byte(), rcv = in.Byte(), uses = in.Byte();
    const uint8_t headers = in.Byte(), timers = in.Byte(), ccp = in.Byte(), osc = in.Byte();
    const uint8_t volt = in.Byte(), adc = in.Byte(), drivers = in.Byte(), more = in.Byte(),
                  vref = in.Byte();
    wizards::TCommunicationsPage& c = w.communications;
    wizards::ShowPage(w, 1);
    if ((uses & 1) == 0) {
        // The pins the part starts with, or others.
        if (xmit & 0x80) c.np_rs232_x.itemIndex = ByteIndex(xmit, c.np_rs232_x.items.size());
        if (rcv & 0x80) c.np_rs232_r.itemIndex = ByteIndex(rcv, c.np_rs232_r.items.size());
    }
    c.np_rs232_b.text = kRates[rate % std::size(kRates)];
    c.NP_I2C.checked = (uses & 2) != 0;
    c.NP_PSP.checked = (uses & 4) != 0;
    const std::vector<std::string> lines = icd::SplitLines(in.RestText());
    if (!lines.empty()) c.np_rs232_stream.text = lines[0];
    wizards::update_communications_page(w);
    w.spiLcd.spi1.NP_SPI.checked = (uses & 8) != 0;
    wizards::update_spilcd_page(w);
    // The timers' sources: timer 0's, timer 1's mode and crystal, timer 3's
    // mode; the fuse that moves CCP2.
    wizards::ShowPage(w, 3);
    w.timers.t0srcbox.itemIndex = (timers & 3) % 3;
    w.timers.t1mode.itemIndex = ((timers >> 2) & 3) % 3;
    wizards::update_timers_page(w);
    w.timers.t1clockout.checked = (timers & 0x10) != 0;
    wizards::update_timers_page(w);
    wizards::ShowPage(w, 4);
    w.ferixTimers.t3_mode.itemIndex = (timers >> 5) & 3;
    wizards::update_ferixtimers_page(w);
    if (const wizardtest::TDataSheetPins* part = wizardtest::DataSheetOf(w.record.Name());
        part != nullptr && (timers & 0x80) != 0 && *part->ccp2Fuse != '\0')
        w.general.OtherFusesFrame1.SelectFuse(part->ccp2Fuse);
    ChooseOscillator(w.general.OtherFusesFrame1, osc, (uses & 0x10) != 0, (uses & 0x20) != 0,
                     (uses & 0x40) != 0);
    w.general.enableicd.checked = (uses & 0x80) != 0;
    // A CCP module, its mode and the enhanced module's bridge and shutdown.
    if (ccp != 0) {
        wizards::ShowPage(w, 6);
        w.other.ccpx.itemIndex = ByteIndex(ccp & 7, w.other.ccpx.items.size());
        w.other.ccp1mode.itemIndex = (ccp >> 3) & 3;
        w.other.eccp_out.itemIndex = ((ccp >> 5) & 3) % 3;
        w.other.eccp_off.itemIndex = (ccp & 0x80) != 0 ? 4 : 0;  // RB0 (INT0)
        w.other.ccp1match.itemIndex = osc >> 6;
        wizards::update_other_page(w);
    }
    // The comparators' mode and the reference, routed out or not.
    wizards::TOtherPage& o = w.other;
    o.comparatorMode = ((more >> 2) & 0x0F) % 10;
    wizards::ShowComparatorLabels(w);
    o.vref.itemIndex = (vref & 0x3F) % 33;
    if (o.vrefra2.enabled) o.vrefra2.checked = (more & 0x40) != 0;
    if (o.Vrefra3.enabled) o.Vrefra3.checked = (more & 0x80) != 0;
    // The voltage detector: on or off, its limit (External first) and trip.
    wizards::ShowPage(w, 10);
    wizards::TVoltagePage& v = w.voltage;
    v.hlvd_enable.checked = v.lvd_enable.checked = (volt & 1) != 0;
    wizards::update_hldv_page(w);
    v.hlvd_volt.itemIndex = v.lvd_volt.itemIndex = ((volt >> 1) & 0x0F) % 15;
    v.hlvd_trp.itemIndex = (volt >> 5) & 1;
    // The internal oscillator and its system clock (Timer1 first).
    wizards::ShowPage(w, 11);
    w.oscillator.osc_enable.checked = (more & 1) != 0;
    wizards::update_osc_page(w);
    for (wizards::TRadioGroup* clock :
         {&w.oscillator.osc_clock1, &w.oscillator.osc_clock2, &w.oscillator.osc_clock3})
        clock->itemIndex = ByteIndex((more >> 1) & 1 ? 0 : 1, clock->items.size());
    // The analog pins (a choice, or boxes) and the reference range.
    wizards::ShowPage(w, 5);
    wizards::TAnalogPage& a = w.analog;
    if (a.checkBoxCount == 0) a.adc_pinsrb.itemIndex = ByteIndex(adc, a.adc_pinsrb.items.size());
    for (int n = 0; n < a.checkBoxCount; ++n)
        a.checkBoxes[size_t(n)].checked = (adc >> (n % 8)) & 1;
    if (!a.adcrange.items.empty())
        a.adcrange.itemIndex = ByteIndex(vref >> 6, a.adcrange.items.size());
    // The first drivers of the catalogue.
    auto& list = w.driversPage.driverlist;
    for (size_t i = 0; i < list.items.size() && i < 8; ++i) list.checked[i] = (drivers >> i) & 1;
    std::set<std::string> included;
    for (size_t i = 0; i < w.headerFiles.boxes.size(); ++i) {
        w.headerFiles.boxes[i].checked = (headers >> (i % 8)) & 1;
        if (w.headerFiles.boxes[i].checked) included.insert(w.headerFiles.boxes[i].caption);
    }
    wizards::ShowPage(w, 9);
    const std::set<std::string> pins = GivePinNames(w.pins, lines);
    wizards::PrepareCode(w);
    if (!wizards::TypedFieldsError(w).empty()) return;
    CheckNoEntryDropped(w.pins);
    const int64_t clock = w.general.np_clock.value;
    const std::string header = wizards::HeaderFileText(w);
    CheckPicRoles(w, header, wizards::MainFileText(w, "main.h"));
    CheckAccepted(header, included, kPicNames, pins, [&](const std::string& line) {
        const std::string baud = Operand(line, "baud=");
        const auto stream = std::find(w.rs232Texts.begin(), w.rs232Texts.end(), line + "\r\n");
        if (stream == w.rs232Texts.end() || baud.empty() || baud.size() > 12) return false;
        const auto& p = w.rs232Pins[size_t(stream - w.rs232Texts.begin())];
        return wizardtest::PicRateMade(w.record, p.xmit, p.rcv, double(clock), std::stod(baud));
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
    const std::set<std::string> pins = GivePinNames(w.pins, icd::SplitLines(in.RestText()));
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
