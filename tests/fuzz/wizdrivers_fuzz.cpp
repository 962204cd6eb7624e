// The PIC Wizard's driver catalogue over any drivers.dat, and the drivers'
// pins given out over a pin table. The input's first three bytes are the
// pin masks of ports A to C and which drivers are checked (bit n for
// driver n), the rest the file. Every driver keeps its cuts; every pin its
// place and a known direction, and its identifiers are its own name and then
// the identifiers the drivers gave it, each whole and in turn, none of them
// counted among the characters the user may type; cleared, every pin is as
// it was.
#include <string>
#include <vector>

#include "common/icdtext.h"
#include "ide/wizards/wizpins.h"
#include "tests/fuzz/fuzzsupport.h"

using fuzzsupport::Expect;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietUi();
    fuzzsupport::TInput in(data, size);
    wizards::TPinTable table;
    table.AddPortPins('A', in.Byte());
    table.AddPortPins('B', in.Byte());
    const uint8_t checks = in.Byte();
    table.AddPortPins('C', 0xFF);
    const size_t pins = table.pins.size();

    const auto drivers = wizards::ReadDrivers(icd::SplitLines(in.RestText()));
    wizards::TCheckList list;
    wizards::FillDriverList(drivers, list);
    Expect(list.items.size() == drivers.size());
    for (size_t i = 0; i < drivers.size(); ++i) {
        Expect(drivers[i].Name.size() <= 20);
        Expect(drivers[i].InitCall.size() <= 40);
        Expect(drivers[i].PinSpecs.size() <= wizards::kMaxIdentifiers);
        if (i < 8) list.checked[i] = (checks >> i) & 1;
    }
    wizards::ReserveDriverPins(table, drivers, list, "C4", "C3");
    Expect(table.pins.size() == pins);
    for (const auto& pin : table.pins) {
        Expect(pin.direction >= 0 && pin.direction <= 4);
        std::string given = "PIN_" + pin.name;
        for (const std::string& identifier : pin.claimed) given += "," + identifier;
        Expect(pin.identifiers == given);
        Expect(wizards::TypedLength(pin) == pin.name.size() + 4);
    }
    table.ClearClaims();
    for (const auto& pin : table.pins) {
        Expect(pin.identifiers == "PIN_" + pin.name);
        Expect(pin.direction == wizards::pdInput && !pin.reserved && pin.claimed.empty());
    }
    return 0;
}
