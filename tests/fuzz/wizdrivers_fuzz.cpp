// The PIC Wizard's driver catalogue over any drivers.dat, and the drivers'
// pins given out over a pin table. The input's first three bytes are the
// pin masks of ports A and B and which drivers are checked (bit n for
// driver n), the rest the file. Every driver keeps its cuts; every pin its
// place and a known direction, and its identifiers are its own name and then
// the identifiers the drivers gave it, each whole and in turn, none of them
// counted among the characters the user may type. Each checked driver gives
// every pin it asks for (a fixed pin that one, the bus's SDA C4 and SCL C3,
// a free pin any) or, told as a shortfall, none of them; cleared, every pin
// is as it was.
#include <algorithm>
#include <map>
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
    const std::vector<wizards::TDriverShortfall> shortfalls =
        wizards::ReserveDriverPins(table, drivers, list, "C4", "C3");
    Expect(table.pins.size() == pins);
    Expect(table.allocationFailed == !shortfalls.empty());
    // What the drivers that did not fall short ask for, read here afresh:
    // pin and identifier for a fixed or bus pin, the identifier alone for a
    // free one.
    std::multimap<std::string, std::string> fixed;
    std::vector<std::string> free;
    for (size_t d = 0; d < drivers.size(); ++d) {
        const bool short_ = std::any_of(shortfalls.begin(), shortfalls.end(),
                                        [d](const auto& s) { return s.driver == d; });
        if (short_) {
            Expect(list.Checked(d));
            continue;
        }
        if (!list.Checked(d)) continue;
        const std::string& specs = drivers[d].PinSpecs;
        for (size_t start = 0, comma; (comma = specs.find(',', start)) != std::string::npos;
             start = comma + 1) {
            const std::string spec = specs.substr(start, comma - start);
            if (spec.size() < 3 || spec[0] < '0' || spec[0] > '4') continue;
            const std::string id = spec.substr(3);
            if (spec[1] >= 'A' && spec[1] <= 'G' && spec[2] >= '0' && spec[2] <= '7') {
                Expect(table.Find(spec.substr(1, 2)) != nullptr);
                fixed.emplace(spec.substr(1, 2), id);
            } else if (spec.compare(1, 2, "SD") == 0) {
                fixed.emplace("C4", id);
            } else if (spec.compare(1, 2, "SC") == 0) {
                fixed.emplace("C3", id);
            } else if (spec[1] == 'N') {
                free.push_back(id);
            }
        }
    }
    for (const auto& shortfall : shortfalls) Expect(!shortfall.reason.empty());
    std::vector<std::string> given;
    for (const auto& pin : table.pins)
        for (const std::string& id : pin.claimed) {
            const auto [first, last] = fixed.equal_range(pin.name);
            const auto at =
                std::find_if(first, last, [&id](const auto& e) { return e.second == id; });
            if (at != last)
                fixed.erase(at);
            else
                given.push_back(id);
        }
    Expect(fixed.empty());
    std::sort(given.begin(), given.end());
    std::sort(free.begin(), free.end());
    Expect(given == free);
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
