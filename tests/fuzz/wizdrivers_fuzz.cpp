// The PIC Wizard's driver catalogue over any drivers.dat, and the drivers'
// pins given out over a pin table. The input's first bytes are the pin
// masks of ports A and B, which drivers are checked (bit n for driver n),
// port C's pins the A/D setup makes analog (marked as the Analog page marks
// them) and, bit 0 of the next, whether analog inputs are those (as the PIC
// Wizard asks) or the free pins of direction Analog, and bits 1 to 7 the
// pins C1 to C7 the user named; the rest is the file. Every driver keeps
// its cuts; every pin its place and a known direction, and its identifiers
// are its own name, the user's, its marks and then the identifiers the
// drivers gave it, each whole and in turn, none of them counted among the
// characters the user may type. Each checked driver gives every pin it asks
// for (a fixed pin that one, the bus's SDA C4 and SCL C3, a free pin any)
// or, told as a shortfall, none of them; a free pin is one with no job at
// all: no mark, no name the user gave, no identifier a driver was given
// before (a bus pin's and one that stays shared too). A driver told short
// could not have its pins beside those the others were given, as the
// requests are served in the catalogue's order (worked out afresh here).
// Cleared, every pin is as it was.
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/icdtext.h"
#include "ide/wizards/qelwizard_model.h"
#include "ide/wizards/wizpins.h"
#include "tests/fuzz/fuzzsupport.h"

using fuzzsupport::Expect;

namespace {

// The requests of a driver's list, each ended by a comma (what follows the
// last comma, cut off, asks for nothing).
std::vector<std::string> Requests(const std::string& specs) {
    std::vector<std::string> requests;
    size_t start = 0;
    for (size_t comma; (comma = specs.find(',', start)) != std::string::npos; start = comma + 1)
        requests.push_back(specs.substr(start, comma - start));
    return requests;
}

// A pin as the giving sees it.
struct TSimPin {
    std::string name;
    int direction;
    bool reserved;
    bool adcOnly;  // an A/D input no other page marked
    bool named;    // the user gave it a name
    int claims = 0;
};

// Whether the drivers of active could all have every pin they ask for on
// pins: first the fixed and bus requests of all of them, then the free
// ones, each the first free pin of its kind in table order.
bool AllFit(std::vector<TSimPin> pins, const std::vector<wizards::TWizardDriver>& drivers,
            const std::vector<bool>& active, bool adcInputs) {
    const auto find = [&pins](const std::string& name) -> TSimPin* {
        for (TSimPin& p : pins)
            if (p.name == name) return &p;
        return nullptr;
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t d = 0; d < drivers.size(); ++d) {
            if (!active[d]) continue;
            for (const std::string& spec : Requests(drivers[d].PinSpecs)) {
                if (spec.size() < 3 || spec[0] < '0' || spec[0] > '4') continue;
                const int kind = spec[0] - '0';
                if (pass == 1) {
                    if (spec[1] != 'N') continue;
                    TSimPin* found = nullptr;
                    for (TSimPin& p : pins) {
                        // A pin "Not used" (kind 3) suits no request; one
                        // with a job none.
                        const bool free = !p.named && p.claims == 0;
                        const bool suits =
                            free &&
                            (kind == wizards::pdAnalog
                                 ? (adcInputs ? p.adcOnly
                                              : !p.reserved && p.direction == wizards::pdAnalog)
                                 : kind <= 2 && !p.reserved && p.direction >= 0 &&
                                       p.direction <= 2);
                        if (suits) {
                            found = &p;
                            break;
                        }
                    }
                    if (found == nullptr) return false;
                    if (kind <= 2 && found->direction != kind) found->direction = 2;
                    ++found->claims;
                    found->reserved = spec[2] == 'S';
                    continue;
                }
                std::string pin;
                bool reserved = false;
                if (spec[1] >= 'A' && spec[1] <= 'G' && spec[2] >= '0' && spec[2] <= '7') {
                    pin = spec.substr(1, 2);
                    reserved = true;
                } else if (spec.compare(1, 2, "SD") == 0) {
                    pin = "C4";
                } else if (spec.compare(1, 2, "SC") == 0) {
                    pin = "C3";
                } else {
                    continue;
                }
                TSimPin* p = find(pin);
                if (p == nullptr) return false;
                ++p->claims;
                p->direction = kind;
                p->reserved = reserved;
            }
        }
    }
    return true;
}

// The name the user gave pin: ",USERn" on Cn when bit n (1 to 7) of flags
// is set.
std::string UserName(const std::string& pin, uint8_t flags) {
    const bool named = pin[0] == 'C' && pin[1] != '0' && ((flags >> (pin[1] - '0')) & 1) != 0;
    return named ? ",USER" + pin.substr(1) : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietUi();
    fuzzsupport::TInput in(data, size);
    wizards::TPinTable table;
    table.AddPortPins('A', in.Byte());
    table.AddPortPins('B', in.Byte());
    const uint8_t checks = in.Byte();
    table.AddPortPins('C', 0xFF);
    const uint8_t analog = in.Byte();
    const uint8_t flags = in.Byte();
    const bool adcInputs = (flags & 1) != 0;
    for (wizards::TPin& pin : table.pins) pin.identifiers += UserName(pin.name, flags);
    for (int bit = 0; bit < 8; ++bit) {
        if (((analog >> bit) & 1) == 0) continue;
        const std::string pin = "C" + std::to_string(bit);
        if (adcInputs)
            table.ReservePin(pin, "ADC", wizards::pdAnalog);
        else
            table.Find(pin)->direction = wizards::pdAnalog;
    }
    if (adcInputs) table.analogInput = wizards::AnalogInputPin;
    const size_t pins = table.pins.size();
    std::vector<TSimPin> before;
    for (const wizards::TPin& pin : table.pins)
        before.push_back({pin.name, pin.direction, pin.reserved,
                          pin.identifiers == "PIN_" + pin.name + ",(ADC)",
                          pin.identifiers.find(",USER") != std::string::npos});
    const std::vector<std::string> marked = [&] {
        std::vector<std::string> ids;
        for (const wizards::TPin& pin : table.pins) ids.push_back(pin.identifiers);
        return ids;
    }();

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
    // A shortfall is real: the driver could not have its pins beside the
    // drivers that have theirs, and those can.
    std::vector<bool> given(drivers.size());
    for (size_t d = 0; d < drivers.size(); ++d) given[d] = list.Checked(d);
    for (const auto& shortfall : shortfalls) {
        Expect(shortfall.driver < drivers.size() && list.Checked(shortfall.driver));
        Expect(!shortfall.reason.empty());
        given[shortfall.driver] = false;
    }
    Expect(AllFit(before, drivers, given, adcInputs));
    for (const auto& shortfall : shortfalls) {
        std::vector<bool> with = given;
        with[shortfall.driver] = true;
        Expect(!AllFit(before, drivers, with, adcInputs));
    }
    // What the drivers that did not fall short ask for, read here afresh:
    // pin and identifier for a fixed or bus pin, the identifier alone for a
    // free one.
    std::multimap<std::string, std::string> fixed;
    std::vector<std::string> free;
    for (size_t d = 0; d < drivers.size(); ++d) {
        if (!given[d]) continue;
        for (const std::string& spec : Requests(drivers[d].PinSpecs)) {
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
    std::vector<std::string> claimed;
    for (const auto& pin : table.pins)
        for (const std::string& id : pin.claimed) {
            const auto [first, last] = fixed.equal_range(pin.name);
            const auto at =
                std::find_if(first, last, [&id](const auto& e) { return e.second == id; });
            if (at != last)
                fixed.erase(at);
            else
                claimed.push_back(id);
        }
    Expect(fixed.empty());
    std::sort(claimed.begin(), claimed.end());
    std::sort(free.begin(), free.end());
    Expect(claimed == free);
    for (size_t i = 0; i < table.pins.size(); ++i) {
        const wizards::TPin& pin = table.pins[i];
        Expect(pin.direction >= 0 && pin.direction <= 4);
        std::string ids = marked[i];
        for (const std::string& identifier : pin.claimed) ids += "," + identifier;
        Expect(pin.identifiers == ids);
        const std::string user = UserName(pin.name, flags);
        Expect(wizards::TypedLength(pin) == pin.name.size() + 4 + user.size());
    }
    table.ClearClaims();
    for (const auto& pin : table.pins) {
        const std::string user = UserName(pin.name, flags);
        Expect(pin.identifiers == "PIN_" + pin.name + user);
        Expect(!pin.reserved && pin.claimed.empty());
        Expect(pin.direction ==
               (!adcInputs && ((analog >> (pin.name[1] - '0')) & 1) != 0 && pin.name[0] == 'C'
                    ? wizards::pdAnalog
                    : wizards::pdInput));
    }
    return 0;
}
