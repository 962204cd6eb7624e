// The I/O Pins and Drivers pages: the pin table with the marks of every
// page, the identifiers' #define lines, the pull-ups and the drivers.
#include <algorithm>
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
    // fuses give whatever the pages choose, the RS-232 streams (their pins are marked when their
    // lines are made, and must stay taken before a driver looks for free pins), I2C and parallel
    // slave port, timers, CCP, voltage reference and comparator, analog inputs, drivers, SPI.
    ReserveOscillatorPins(w);
    ReserveFusePins(w);
    ReserveRs232Pins(w);
    ReserveBusPins(w);
    ReserveTimerPins(w);
    ReserveTimer3Pin(w);
    ReserveOtherPins(w);
    ReserveAnalogPins(w);
    ReserveDriverPins(w);
    ReserveSpiPins(w);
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

// The role of a driver's identifier on a pin it took for itself (a fixed
// pin, or a free one it keeps) or on an I2C pin; none for a free pin that
// stays shared.
TPinRole DriverRole(const TPicWizard& w, const std::string& identifier) {
    for (size_t d = 0; d < w.drivers.size(); ++d) {
        if (!w.driversPage.driverlist.Checked(d)) continue;
        const TWizardDriver& driver = w.drivers[d];
        const std::string& specs = driver.PinSpecs;
        size_t start = 0;
        for (size_t comma; (comma = specs.find(',', start)) != std::string::npos;
             start = comma + 1) {
            const std::string spec = specs.substr(start, comma - start);
            if (spec.size() < 4 || spec.substr(3) != identifier) continue;
            const bool fixed = spec[1] >= 'A' && spec[1] <= 'G';
            const bool kept = spec[1] == 'N' && spec[2] == 'S';
            // A driver on the I2C bus shares its pins with the I2C of the
            // Communications page, but no other role.
            if (spec[1] == 'S' && (spec[2] == 'D' || spec[2] == 'C')) {
                const bool data = spec[2] == 'D';
                return {{},
                        driver.Caption,
                        std::string(data ? "the I2C data pin (SDA)" : "the I2C clock pin (SCL)") +
                            " of the driver " + driver.Name,
                        data ? "sda" : "scl",
                        "Drivers",
                        -1,
                        true};
            }
            if (!fixed && !kept) continue;
            // An analog input the driver asks for is read as the A/D
            // converter's inputs are.
            if (kept && spec[0] == '0' + pdAnalog)
                return {{},
                        driver.Caption,
                        "an analog input of the driver " + driver.Name,
                        "analog",
                        "Drivers"};
            // It drives a pin it asks for as an output or both ways.
            return {{},
                    driver.Caption,
                    "a pin of the driver " + driver.Name,
                    "driver " + driver.Name,
                    "Drivers",
                    -1,
                    spec[0] == '0' + pdOutput || spec[0] == '0' + pdInputOutput};
        }
    }
    return {};
}

// The role of a page's usage mark: what the pin does for the page whose code
// uses it; none for a mark the code does not act on (a CCP module that
// leaves its pin alone, a comparator that is off, a reference not routed
// out, a timer input of a timer not counting it) and for the #use lines' own
// marks, which UseLineRoles gives.
TPinRole MarkRole(TPicWizard& w, const TPin& pin, const std::string& usage) {
    // The port's data lines drive the bus; its RD, WR and CS are inputs.
    if (StartsWith(usage, "PSP_"))
        return {{},
                "Hardware PSP",
                "a pin of the parallel slave port",
                "psp",
                "Communications",
                -1,
                StartsWith(usage, "PSP_D")};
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
                return {{},
                        "Hardware " + port,
                        std::string(second ? "the SPI#2 " : "the SPI ") + role,
                        usage,
                        "SPI and LCD",
                        -1,
                        name == std::string_view("_DO") || name == std::string_view("_CLK")};
        return {};
    }
    static const std::pair<const char*, const char*> oscillator[] = {
        {"OSC1", "a pin of the oscillator's crystal"},
        {"OSC2", "a pin of the oscillator's crystal"},
        {"CLKIN", "the oscillator's clock input"},
        {"RC_OSC", "the oscillator's RC pin"},
        {"CLKOUT", "the oscillator's clock output"}};
    const TPartPins* part = PartPins(w);
    for (const auto& [mark, role] : oscillator) {
        if (usage != mark) continue;
        // Named with the fuses that give the pin to the oscillator.
        std::string text = role;
        for (const TOscillatorPin& p :
             OscillatorPins(part, w.general.OtherFusesFrame1.FuseList(true)))
            if (p.pin == pin.name && !p.fuses.empty()) {
                const bool two = p.fuses.find(' ') != std::string::npos;
                text += p.erased ? " as the part comes erased (" + p.fuses + ")"
                                 : " with the " + p.fuses + (two ? " fuses" : " fuse");
            }
        return {{}, "Fuses", text, "oscillator", "General", -1, usage == "CLKOUT"};
    }
    if (usage == "MCLR")
        return {{},
                "Fuses",
                LvpHoldsReset(part, w.general.OtherFusesFrame1.FuseList(true))
                    ? "the master clear input (MCLR), which LVP keeps on whatever NOMCLR says"
                    : "the master clear input (MCLR)",
                "mclr",
                "General"};
    if (usage == "PGM")
        return {{},
                "Fuses",
                "the low-voltage programming input (PGM) while LVP is on",
                "pgm",
                "General"};
    if (usage == "PGC" || usage == "PGD") {
        const bool fuse = DebuggerPins(part, w.general.OtherFusesFrame1.FuseList(true)).size() > 0;
        return {{},
                fuse ? "Fuses" : w.general.enableicd.caption,
                std::string(usage == "PGC" ? "the in-circuit debugger's clock pin (PGC)"
                                           : "the in-circuit debugger's data pin (PGD)") +
                    (fuse ? " while DEBUG is on"
                          : " while " + w.general.enableicd.caption + " is ticked"),
                "debug",
                "General"};
    }
    if (usage == "Timer0" && Timer0CountsItsPin(w))
        return {{}, "Source (Timer 0)", "the timer 0 clock input", "t0", "Timers"};
    if (usage == "Timer1" && part != nullptr) {
        // Timers 1 and 3 may count one clock input.
        if (pin.name == part->t1 && Timer1CountsItsPin(w))
            return {{}, "Mode (Timer 1)", "the timer 1 clock input", "t13", "Timers"};
        if (pin.name == part->t1osc && Timer1RunsItsCrystal(w))
            return {{}, "Clock out for crystal", "the timer 1 oscillator pin", "t1osc", "Timers"};
        return {};
    }
    if (StartsWith(usage, "SHUTDOWN") && usage.size() == 9)
        return {{},
                "Auto Shutdown",
                "the auto-shutdown input of CCP" + usage.substr(8),
                "ccp" + usage.substr(8),
                "Other"};
    if (usage == "Timer3" && w.IsPic18() && w.ferixTimers.timer3.enabled && w.Byte(921) != 0)
        return {{}, "Mode (Timer3)", "the timer 3 clock input", "t13", "FerixTimers"};
    if (usage == "ADC" || usage == "Vrefh" || usage == "Vrefl")
        return {{}, "Analog Pins", "an analog input of the A/D converter", "analog", "Analog"};
    for (const char* kind : {"CAPTURE", "COMPARE", "PWM"}) {
        if (!StartsWith(usage, kind) || usage.size() != std::string_view(kind).size() + 1) continue;
        const std::string n = usage.substr(usage.size() - 1);
        if (!CcpTakesItsPin(w, n[0] - '0')) return {};
        const bool capture = kind == std::string_view("CAPTURE");
        const char* what = capture                               ? "the capture input"
                           : kind == std::string_view("COMPARE") ? "the compare output"
                                                                 : "the PWM output";
        return {{},
                "Mode (CCP" + n + ")",
                std::string(what) + " of CCP" + n,
                "ccp" + n,
                "Other",
                -1,
                !capture};
    }
    if (usage == "Vref") {
        if (!w.other.vref.enabled || w.other.vref.itemIndex <= 0) return {};
        // An analog input may read the reference it puts out.
        return {{}, "Vref", "the voltage reference output", "analog", "Other", -1, true};
    }
    if (StartsWith(usage, "Comp") && ComparatorOn(w)) {
        if (usage == "Comp1OUT" || usage == "Comp2OUT")
            return {{},
                    "Comparator",
                    "the output of comparator " + usage.substr(4, 1),
                    "comp" + usage.substr(4, 1),
                    "Other",
                    -1,
                    true};
        return {{}, "Comparator", "an input of the comparators", "analog", "Other"};
    }
    return {};
}

}  // namespace

std::vector<TPinRole> MarkedPinRoles(TPicWizard& w) {
    return MarkedRoles(w.pins, [&w](const TPin& pin, const std::string& entry, bool mark) {
        return mark ? MarkRole(w, pin, entry) : DriverRole(w, entry);
    });
}

std::string HeldPinNamesError(TPicWizard& w) {
    static const std::string_view kHeld[] = {"mclr", "pgm", "debug", "oscillator"};
    for (const TPinRole& role : MarkedPinRoles(w)) {
        if (std::find(std::begin(kHeld), std::end(kHeld), role.kind) == std::end(kHeld)) continue;
        const TPin* pin = w.pins.Find(role.pin);
        if (pin == nullptr) continue;
        // A driver's own names there are its role, which the roles' check
        // has refused already.
        for (const std::string& name : DefinedNames(*pin))
            if (std::find(pin->claimed.begin(), pin->claimed.end(), name) == pin->claimed.end())
                return "I/O Pins, pin " + pin->name + ": \"" + name +
                       "\" names a pin that is also " + role.role +
                       "; a pin can serve one of them.";
    }
    return {};
}

void ReserveDriverPins(TPicWizard& w) {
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
