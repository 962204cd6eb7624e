// The I/O Pins and Drivers pages: the pin table with the marks of every
// page, the identifiers' #define lines, the pull-ups and the drivers.
#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "ide/wizards/qelwizard_model.h"

namespace wizards {

namespace {

bool HasPortB(const TPicWizard& w) { return w.record.PortMask('B') != 0; }

}  // namespace

void BuildPinTable(TPicWizard& w) {
    w.pins.Clear();
    for (const char port : {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'J'})
        w.pins.AddPortPins(port, w.record.PortMask(port));
    for (const TInputOnlyPin& p : InputOnlyPins(w.record))
        if (TPin* pin = w.pins.Find(p.pin)) pin->inputOnly = p.why;
}

std::vector<TInputOnlyPin> InputOnlyPins(const pc_chipr::TDeviceRecord& record) {
    if (const TPartPins* part = FindPartPins(record.Name()); part != nullptr)
        return InputOnlyPins(part);
    // Another part's reset input shares a port pin that can only be read:
    // RA5 on the parts of 18 pins, GP3 or RA3 on those of 6 to 20.
    const int pins = record.DipPins();
    if (pins == 18) return {{"A5", kSharesReset}};
    if (pins > 0 && pins <= 20) return {{"A3", kSharesReset}};
    return {};
}

void MarkPins(TPicWizard& w) {
    // Later marks add to earlier ones, in this order: the oscillator's and
    // the pins of the reset, programming and debugging inputs, which the
    // fuses give whatever the pages choose, the RS-232 streams (their pins
    // are marked when their lines are made), I2C and parallel slave port,
    // timers, CCP, voltage reference and comparator, voltage detector,
    // analog inputs, SPI, the LCD's common lines; the drivers last, so that
    // a free pin they are given is one no page takes.
    ReserveOscillatorPins(w);
    ReserveFusePins(w);
    ReserveRs232Pins(w);
    ReserveBusPins(w);
    ReserveTimerPins(w);
    ReserveTimer3Pin(w);
    ReserveOtherPins(w);
    ReserveVoltagePins(w);
    ReserveAnalogPins(w);
    ReserveSpiPins(w);
    ReserveLcdPins(w);
    ReserveDriverPins(w);
}

void ClaimPins(TPicWizard& w) {
    wizards::ClaimPins(w.pins, [&w] { MarkPins(w); });
}

void update_iopins_page(TPicWizard& w) {
    // The page shows the pins as the code will take them, the serial
    // stream's too though its page was never shown; the names the user
    // typed stay.
    PrepareCode(w);

    TCheckBox& pullups = w.ioPins.pullups;
    pullups.enabled = true;
    const auto family = w.record.Family();
    if (family != pc_chipr::TDeviceFamily::Pic14Bit && family != pc_chipr::TDeviceFamily::Pic18)
        pullups.checked = false;
    // The caption says which port the generated call sets.
    pullups.caption = HasPortB(w) ? "Enable Pullups on port B" : "Enable Pullups on port A";
}

void update_drivers_page(TPicWizard&) {}

namespace {

bool StartsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A role a page gives a pin, with what frees it.
TPinRole Role(std::string field, std::string role, std::string kind, std::string page, bool drives,
              std::string freedBy, std::string freePage) {
    return {.field = std::move(field),
            .role = std::move(role),
            .kind = std::move(kind),
            .page = std::move(page),
            .drives = drives,
            .freedBy = std::move(freedBy),
            .freePage = std::move(freePage)};
}

// The way to free a pin a fuse of the General page holds: its box (by the
// fuse's caption there) unticked.
std::string UntickFuses(const TPicWizard& w, std::initializer_list<const char*> fuses) {
    std::string boxes;
    for (const char* fuse : fuses)
        boxes += (boxes.empty() ? "\"" : " and \"") +
                 w.general.OtherFusesFrame1.FuseDescription(fuse) + "\"";
    return "untick " + boxes + " among the General page's fuses";
}

// What frees a pin the oscillator takes with fuses ("HS", "ECH and
// CLKOUT"): its own clock-output fuse unticked, or another oscillator; none
// for the erased configuration of a part whose fuses the wizard writes none.
std::string FreeOscillatorPin(const TPicWizard& w, const TOscillatorPin& p) {
    if (p.erased || p.fuses.empty()) return {};
    const size_t and_ = p.fuses.find(" and ");
    const auto& frame = w.general.OtherFusesFrame1;
    if (and_ != std::string::npos)
        return "untick \"" + frame.FuseDescription(p.fuses.substr(and_ + 5)) +
               "\" among the General page's fuses";
    const std::string mode = p.fuses;
    if (p.use == TOscillatorUse::ClockOutput) {
        // The same oscillator without its clock output, where the part has it.
        const std::string io = mode + "_IO";
        if (std::find(frame.Names.begin(), frame.Names.end(), io) != frame.Names.end())
            return "choose \"" + frame.FuseDescription(io) + "\" among the General page's fuses";
    }
    return "choose an oscillator other than \"" + frame.FuseDescription(mode) +
           "\" among the General page's fuses";
}

// The role of a page's usage mark: what the pin does for the page whose code
// uses it; none for a mark the code does not act on (a CCP module that
// leaves its pin alone, a comparator that is off, a reference not routed
// out, a timer input of a timer not counting it) and for the #use lines' own
// marks, which UseLineRoles gives. A fuse's or a peripheral's own pin is
// held, with what frees it.
TPinRole MarkRole(TPicWizard& w, const TPin& pin, const std::string& usage) {
    // The port's data lines drive the bus; its RD, WR and CS are inputs.
    if (StartsWith(usage, "PSP_"))
        return Role("Hardware PSP", "a pin of the parallel slave port", "psp", "Communications",
                    StartsWith(usage, "PSP_D"),
                    "untick \"" + w.communications.NP_PSP.caption + "\" on the Communications page",
                    "Communications");
    if (StartsWith(usage, "SPI_") || StartsWith(usage, "SPI2_")) {
        static const std::pair<const char*, const char*> spi[] = {
            {"_DO", "data output (SDO)"},
            {"_DI", "data input (SDI)"},
            {"_CLK", "clock (SCK)"},
            {"_SS", "slave select input (SS)"}};
        const bool second = StartsWith(usage, "SPI2_");
        const std::string port = second ? "SPI#2" : "SPI#1";
        for (const auto& [name, role] : spi)
            if (usage == (second ? "SPI2" : "SPI") + std::string(name))
                return Role(
                    "Hardware " + port, std::string(second ? "the SPI#2 " : "the SPI ") + role,
                    usage, "SPI and LCD",
                    name == std::string_view("_DO") || name == std::string_view("_CLK"),
                    "untick \"Hardware " + port + "\" on the SPI and LCD page", "SPI and LCD");
        return {};
    }
    if (StartsWith(usage, "LCD_COM")) {
        // COM0 serves every multiplex; a later line one of more commons.
        const std::string box = "untick \"" + w.spiLcd.NP_LCD.caption + "\"";
        return Role(w.spiLcd.NP_LCD.caption,
                    "the LCD's common line " + usage.substr(4) + " (" +
                        std::to_string(LcdCommons(w)) + " common lines in the mode chosen)",
                    "lcd", "SPI and LCD", true,
                    usage == "LCD_COM0" ? box + " on the SPI and LCD page"
                                        : "choose a \"Mode\" of fewer common lines, or " + box +
                                              ", on the SPI and LCD page",
                    "SPI and LCD");
    }
    static const std::pair<const char*, const char*> oscillator[] = {
        {"OSC1", "a pin of the oscillator's crystal"},
        {"OSC2", "a pin of the oscillator's crystal"},
        {"CLKIN", "the oscillator's clock input"},
        {"RC_OSC", "the oscillator's RC pin"},
        {"CLKOUT", "the oscillator's clock output"}};
    const TPartPins* part = PartPins(w);
    const std::string fuses = w.general.OtherFusesFrame1.FuseList(true);
    for (const auto& [mark, role] : oscillator) {
        if (usage != mark) continue;
        // Named with the fuses that give the pin to the oscillator.
        std::string text = role;
        std::string freedBy;
        for (const TOscillatorPin& p : OscillatorPins(part, fuses))
            if (p.pin == pin.name && !p.fuses.empty()) {
                const bool two = p.fuses.find(' ') != std::string::npos;
                text += p.erased ? " as the part comes erased (" + p.fuses + ")"
                                 : " with the " + p.fuses + (two ? " fuses" : " fuse");
                freedBy = FreeOscillatorPin(w, p);
            }
        return Role("Fuses", text, "oscillator", "General", usage == "CLKOUT", freedBy,
                    freedBy.empty() ? "" : "General");
    }
    if (usage == "MCLR") {
        const bool lvp = LvpHoldsReset(part, fuses);
        // MCLR on, and on a part whose LVP holds it, LVP too.
        const bool both =
            part != nullptr && part->lvpHoldsMclr && fuses.find("NOLVP") == std::string::npos;
        return Role("Fuses",
                    lvp ? "the master clear input (MCLR), which LVP keeps on whatever NOMCLR says"
                        : "the master clear input (MCLR)",
                    "mclr", "General", false,
                    lvp    ? UntickFuses(w, {"LVP"})
                    : both ? UntickFuses(w, {"MCLR", "LVP"})
                           : UntickFuses(w, {"MCLR"}),
                    "General");
    }
    if (usage == "PGM")
        return Role("Fuses", "the low-voltage programming input (PGM) while LVP is on", "pgm",
                    "General", false, UntickFuses(w, {"LVP"}), "General");
    if (usage == "PGC" || usage == "PGD") {
        const bool fuse = !DebuggerPins(part, fuses).empty();
        const std::string box = w.general.enableicd.caption;
        std::string freedBy = fuse ? UntickFuses(w, {"DEBUG"}) : "";
        if (w.DebugsInCircuit())
            freedBy += (freedBy.empty() ? "untick \"" : " and \"") + box + "\" on the General page";
        return Role(fuse ? "Fuses" : box,
                    std::string(usage == "PGC" ? "the in-circuit debugger's clock pin (PGC)"
                                               : "the in-circuit debugger's data pin (PGD)") +
                        (fuse ? " while DEBUG is on" : " while " + box + " is ticked"),
                    "debug", "General", false, freedBy, "General");
    }
    if (usage == "Timer0" && Timer0CountsItsPin(w))
        return Role("Source (Timer 0)", "the timer 0 clock input", "t0", "Timers", false,
                    "set Timer 0's \"Source\" to Internal on the Timers page", "Timers");
    if (usage == "Timer1" && part != nullptr) {
        // Timers 1 and 3 may count one clock input, and the oscillator's
        // crystal that runs the system clock.
        const std::string clock =
            "choose a \"System Clock Select\" other than Timer1 on the Intr Oscillator Config page";
        if (pin.name == part->t1 && Timer1CountsItsPin(w))
            return Role("Mode (Timer 1)", "the timer 1 clock input", "t13", "Timers", false,
                        "set Timer 1's \"Mode\" to Internal or Disabled on the Timers page",
                        "Timers");
        if (pin.name == part->t1osc && Timer1RunsItsCrystal(w))
            return Role("Clock out for crystal", "the timer 1 oscillator pin", "t1osc", "Timers",
                        false, "untick \"Clock out for crystal\" on the Timers page", "Timers");
        if (SystemClockIsTimer1(w) && (pin.name == part->t1 || pin.name == part->t1osc))
            return Role("System Clock Select",
                        "a pin of timer 1's oscillator, which runs the system clock",
                        pin.name == part->t1 ? "t13" : "t1osc", "Intr Oscillator Config", false,
                        clock, "Intr Oscillator Config");
        return {};
    }
    if (StartsWith(usage, "BRIDGE") && usage.size() == 7) {
        const std::string n = usage.substr(6);
        std::string output = "P" + n;
        for (size_t i = 0; part != nullptr && i < 3; ++i)
            if (part->bridge[i] == pin.name) output += char('B' + i);
        return Role("Output Config", "the bridge output " + output + " of CCP" + n, "ccp" + n,
                    "Other", true,
                    "choose \"Single Output\" for the \"Output Config\" of the Other page's "
                    "ECCP Settings",
                    "Other");
    }
    if (StartsWith(usage, "SHUTDOWN") && usage.size() == 9)
        return Role("Auto Shutdown", "the auto-shutdown input of CCP" + usage.substr(8),
                    "ccp" + usage.substr(8), "Other", false,
                    "set \"Auto Shutdown\" to Off on the Other page", "Other");
    if (usage == "Timer3" && w.IsPic18() && w.ferixTimers.timer3.enabled && w.Byte(921) != 0)
        return Role("Mode (Timer3)", "the timer 3 clock input", "t13", "FerixTimers", false,
                    "set Timer3's \"Mode\" to Disabled or Internal on the FerixTimers page",
                    "FerixTimers");
    if (usage == "LVDIN") {
        const bool high = w.Byte(1018) == 2;
        return Role(
            "Voltage Detect Limit",
            high ? "the voltage detector's input (HLVDIN)" : "the voltage detector's input (LVDIN)",
            // An A/D input may read what the detector measures.
            "analog", "High/Low Voltage", false,
            std::string("choose a \"Voltage Detect Limit\" other than External, or untick "
                        "\"") +
                (high ? w.voltage.hlvd_enable.caption : w.voltage.lvd_enable.caption) +
                "\", on the High/Low Voltage page",
            "High/Low Voltage");
    }
    // The Analog page picks its pins: other pins there are a way on.
    if (usage == "ADC" || usage == "Vrefh" || usage == "Vrefl") {
        const bool input = usage == "ADC";
        TPinRole role = Role("Analog Pins",
                             input ? "an analog input of the A/D converter"
                                   : "a reference input of the A/D converter",
                             "analog", "Analog", false,
                             input ? "choose \"Analog Pins\" without it on the Analog page"
                                   : "choose \"Analog Pins\" and a \"Range\" that take no "
                                     "reference pin on the Analog page",
                             "Analog");
        role.picked = true;
        return role;
    }
    for (const char* kind : {"CAPTURE", "COMPARE", "PWM"}) {
        if (!StartsWith(usage, kind) || usage.size() != std::string_view(kind).size() + 1) continue;
        const std::string n = usage.substr(usage.size() - 1);
        if (!CcpTakesItsPin(w, n[0] - '0')) return {};
        const bool capture = kind == std::string_view("CAPTURE");
        const char* what = capture                               ? "the capture input"
                           : kind == std::string_view("COMPARE") ? "the compare output"
                                                                 : "the PWM output";
        return Role("Mode (CCP" + n + ")", std::string(what) + " of CCP" + n, "ccp" + n, "Other",
                    !capture, "set CCP" + n + "'s \"Mode\" to Off on the Other page", "Other");
    }
    if (usage == "Vref") {
        if (!w.other.vref.enabled || w.other.vref.itemIndex <= 0) return {};
        // The second box routes it to RA3 on the part of two levels.
        const TCheckBox& box =
            pin.name == "A3" && w.Byte(1019) == 4 ? w.other.Vrefra3 : w.other.vrefra2;
        // An analog input may read the reference it puts out.
        return Role("Vref", "the voltage reference output", "analog", "Other", true,
                    "untick \"" + box.caption + "\" on the Other page", "Other");
    }
    if (StartsWith(usage, "Comp") && ComparatorOn(w)) {
        if (usage == "Comp1OUT" || usage == "Comp2OUT")
            return Role("Comparator", "the output of comparator " + usage.substr(4, 1),
                        "comp" + usage.substr(4, 1), "Other", true,
                        "step the Other page's comparator mode to one that puts no output on a "
                        "pin",
                        "Other");
        return Role("Comparator", "an input of the comparators", "analog", "Other", false,
                    "step the Other page's comparator mode to one that leaves the pin "
                    "unconnected",
                    "Other");
    }
    return {};
}

}  // namespace

std::vector<TPinRole> MarkedPinRoles(TPicWizard& w) {
    return MarkedRoles(w.pins, [&w](const TPin& pin, const std::string& entry, bool mark) {
        return mark ? MarkRole(w, pin, entry)
                    : DriverRole(w.drivers, w.driversPage.driverlist, entry);
    });
}

std::vector<TPinRole> PinJobs(TPicWizard& w) {
    std::vector<TPinRole> roles = MarkedPinRoles(w);
    for (TPinRole& role : UseLineRoles(w)) roles.push_back(std::move(role));
    return roles;
}

std::string NamedPinsError(TPicWizard& w) { return NamedRolesError(w.pins, PinJobs(w)); }

bool AnalogInputPin(const TPin& pin) {
    // The A/D converter's mark, and no other page's nor driver's.
    bool adc = false;
    size_t start = 0;
    for (;;) {
        const size_t comma = pin.identifiers.find(',', start);
        const std::string entry = pin.identifiers.substr(start, comma - start);
        if (entry == "(ADC)")
            adc = true;
        else if (!entry.empty() && entry.front() == '(')
            return false;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return adc && pin.claimed.empty();
}

namespace {

// How the pins that could serve a driver's request of kind are taken, and
// what frees them, pins taken alike together, at most three ways: for an
// analog input the A/D inputs the Analog page's choice gives, by their
// first job besides; else the pins that can drive or read as asked, by
// their first job, the name the user gave or the I/O Type he chose. Empty
// for none.
std::string TakenPins(TPicWizard& w, int kind) {
    const std::vector<TPinRole> jobs = PinJobs(w);
    const bool analog = kind == pdAnalog;
    // Each way with its pins.
    std::vector<std::pair<std::string, std::vector<std::string>>> ways;
    for (const TPin& pin : w.pins.pins) {
        if (analog ? ("," + pin.identifiers + ",").find(",(ADC),") == std::string::npos
                   : !pin.inputOnly.empty() && kind != pdInput)
            continue;
        const TPinRole* job = nullptr;
        for (const TPinRole& role : jobs)
            if (job == nullptr && role.pin == pin.name && !role.field.empty() &&
                !(analog && role.page == "Analog"))
                job = &role;
        // What takes the pin, then "|" and what frees it.
        std::string way;
        if (job != nullptr && !job->freedBy.empty())
            way = job->role + "|to free it, " + job->freedBy;
        else if (!UserNames(pin).empty())
            way = "named on the I/O Pins page|give the name another pin there";
        else if (!analog && (pin.direction < pdInput || pin.direction > pdInputOutput))
            way = std::string("\"") + kPinDirections[pin.direction] +
                  "\"|choose another I/O Type on the I/O Pins page";
        if (way.empty()) continue;
        const auto at = std::find_if(ways.begin(), ways.end(),
                                     [&way](const auto& w) { return w.first == way; });
        if (at != ways.end())
            at->second.push_back(pin.name);
        else if (ways.size() < 3)
            ways.push_back({way, {pin.name}});
    }
    std::string text;
    for (const auto& [way, pins] : ways) {
        std::string list;
        for (size_t i = 0; i < pins.size() && i < 4; ++i) list += (i == 0 ? "" : ", ") + pins[i];
        if (pins.size() > 4) list += " and " + std::to_string(pins.size() - 4) + " more";
        const size_t bar = way.find('|');
        std::string action = way.substr(bar + 1);
        if (pins.size() > 1 && action.compare(0, 11, "to free it,") == 0)
            action.replace(8, 2, "them");
        text += (text.empty() ? "" : "; ") + list + (pins.size() > 1 ? " are " : " is ") +
                way.substr(0, bar) + ": " + action;
    }
    return text;
}

}  // namespace

std::string DriversFieldError(TPicWizard& w) {
    const std::vector<TDriverShortfall>& shortfalls = w.pins.shortfalls;
    if (shortfalls.empty() || shortfalls.front().driver >= w.drivers.size()) return {};
    const TDriverShortfall& s = shortfalls.front();
    const TWizardDriver& driver = w.drivers[s.driver];
    std::string page = "Drivers";
    std::string error;
    if (s.kind != pdAnalog) {
        error = DriverShortfallError(w.drivers, shortfalls, s.kind < 0 ? "" : TakenPins(w, s.kind));
    } else if (w.Byte(594) == 0 || w.analog.adc_pinsrb.items.empty()) {
        error = driver.Caption + ": the part has no A/D input the wizard sets up to read " +
                s.identifier + " with; leave the driver " + driver.Name + " out.";
    } else {
        // The A/D setup decides which pins are analog: the Analog page's.
        page = "Analog";
        // True whether the choice makes no pin analog (the defaults) or
        // others took them all, which it says with what frees each.
        const std::string taken = TakenPins(w, pdAnalog);
        error = driver.Caption + ": " + s.identifier +
                " needs a pin the Analog page's \"Analog Pins\" make analog and nothing else "
                "takes, and none is free" +
                (taken.empty() ? "" : " (" + taken + ")") +
                "; choose there pins that give it one, or leave the driver " + driver.Name +
                " out.";
    }
    for (int n = 0; n < kPageCount; ++n)
        if (WizardPages()[size_t(n)].caption == page) ShowPage(w, n);
    return error;
}

void ReserveDriverPins(TPicWizard& w) {
    w.pins.analogInput = AnalogInputPin;
    wizards::ReserveDriverPins(w.pins, w.drivers, w.driversPage.driverlist,
                               w.communications.np_I2C_sda.Selected(),
                               w.communications.np_I2C_scl.Selected());
}

std::string IoPinsPageCode(TPicWizard& w, int section) {
    std::string text;
    if (section == 1) {
        for (const TPin& pin : w.pins.pins)
            for (const std::string& name : DefinedNames(pin))
                text += "#define " + name + "   PIN_" + pin.name + "\r\n";
    } else if (section == 3 && w.ioPins.pullups.checked) {
        text += HasPortB(w) ? "   port_b_pullups(TRUE);\r\n" : "   port_a_pullups(TRUE);\r\n";
    }
    return text;
}

void IoPinsPageNames(TCodeNames& names) {
    names.AddCodes({"port_b_pullups(TRUE)", "port_a_pullups(TRUE)"});
}

std::string DriversPageCode(TPicWizard& w, int section) {
    std::string text;
    for (size_t i = 0; i < w.drivers.size(); ++i) {
        if (!w.driversPage.driverlist.Checked(i)) continue;
        if (section == 2) text += "#include <" + w.drivers[i].Name + ">\r\n";
        if (section == 3) text += "   " + w.drivers[i].InitCall + "\r\n";
    }
    return text;
}

}  // namespace wizards
