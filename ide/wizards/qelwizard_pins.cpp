// The I/O Pins and Drivers pages: the pin table with the marks of every
// page, the identifiers' #define lines, the pull-ups and the drivers.
#include "ide/wizards/qelwizard_model.h"

namespace wizards {

namespace {

bool HasPortB(const TPicWizard& w) { return w.record.PortMask('B') != 0; }

// An identifier that names the pin in generated code: not a usage mark, no
// quoted text and not the pin's own "PIN_" name.
bool DefinesName(const std::string& id) {
    return !id.empty() && id[0] != '(' && id[0] != '"' &&
           !(id.size() == 6 && id.rfind("PIN_", 0) == 0);
}

std::string TrimBlanks(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

void BuildPinTable(TPicWizard& w) {
    w.pins.Clear();
    for (const char port : {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'J'})
        w.pins.AddPortPins(port, w.record.PortMask(port));
}

void MarkPins(TPicWizard& w) {
    // Later marks add to earlier ones, in this order: the RS-232 streams
    // (their pins are marked when their lines are made, and must stay taken
    // before a driver looks for free pins), I2C and parallel slave port,
    // timers, CCP, voltage reference and comparator, analog inputs,
    // drivers, SPI.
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

void ReserveDriverPins(TPicWizard& w) {
    wizards::ReserveDriverPins(w.pins, w.drivers, w.driversPage.driverlist,
                               w.communications.np_I2C_sda.Selected(),
                               w.communications.np_I2C_scl.Selected());
}

std::string IoPinsPageCode(TPicWizard& w, int section) {
    std::string text;
    if (section == 1) {
        for (const TPin& pin : w.pins.pins) {
            size_t start = 0;
            for (;;) {
                const size_t comma = pin.identifiers.find(',', start);
                // Blanks typed around a comma belong to no name.
                const std::string id = TrimBlanks(pin.identifiers.substr(start, comma - start));
                if (DefinesName(id)) text += "#define " + id + "   PIN_" + pin.name + "\r\n";
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        }
    } else if (section == 3 && w.ioPins.pullups.checked) {
        text += HasPortB(w) ? "   port_b_pullups(TRUE);\r\n" : "   port_a_pullups(TRUE);\r\n";
    }
    return text;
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
