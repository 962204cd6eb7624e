// The I/O Pins and Drivers pages: the pin table with the marks of every
// page, the identifiers' #define lines, the pull-ups and the drivers.
#include "ide/wizards/qelwizard_model.h"

namespace wizards {

namespace {

bool HasPortB(const TPicWizard& w) { return w.record.PortMask('B') != 0; }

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
        for (const TPin& pin : w.pins.pins)
            for (const std::string& name : DefinedNames(pin))
                text += "#define " + name + "   PIN_" + pin.name + "\r\n";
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
