// What a port setting names, against a list of USB devices: the first line
// is the setting, each further line a listed device as its index, a blank
// and its description. Each listed device's own entry reaches that
// device, unless another listed device has that very entry, and then none
// (its short name's entry may be another's own); a setting reaches a device only by being one of
// its entries; and a COM port's number is the one its digits spell, never a number wrapped onto
// another port.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/portname.h"
#include "platform/inifile.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

using portname::TListedDevice;

std::vector<TListedDevice> Devices(const std::vector<std::string>& lines) {
    std::vector<TListedDevice> devices;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const size_t blank = line.find(' ');
        const std::string digits = line.substr(0, std::min<size_t>(blank, 4));
        const auto index = portname::Number(digits);
        if (!index || blank == std::string::npos) continue;
        devices.push_back({line.substr(blank + 1), *index});
    }
    return devices;
}

// The entries by which a device is named: its description's, its short
// name's (none for an empty name).
std::vector<std::string> Entries(const TListedDevice& d) {
    std::vector<std::string> entries;
    for (const std::string& name : {d.description, portname::ShortName(d.description)})
        if (!name.empty()) entries.push_back(portname::DeviceEntry(name, d.index));
    return entries;
}

bool HasEntry(const TListedDevice& d, const std::string& setting) {
    const auto entries = Entries(d);
    return std::any_of(entries.begin(), entries.end(),
                       [&](const std::string& e) { return platform::SameText(e, setting); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> lines = fuzzsupport::Lines(data, size);
    const std::string& setting = lines[0];
    const std::vector<TListedDevice> devices = Devices(lines);

    for (const TListedDevice& d : devices) {
        for (const std::string& entry : Entries(d)) {
            // The devices an entry names all have it; its own description's
            // entry names the device, which it reaches unless another has
            // that entry too, and then it reaches none.
            const auto named = portname::DevicesNamedBy(entry, devices);
            fuzzsupport::Expect(std::all_of(named.begin(), named.end(),
                                            [&](const auto& e) { return HasEntry(e, entry); }));
            const auto index = portname::ListedDeviceIndex(entry, devices);
            fuzzsupport::Expect(index.has_value() == (named.size() == 1));
            if (index) fuzzsupport::Expect(*index == named.front().index);
            if (entry == Entries(d).front())
                fuzzsupport::Expect(std::any_of(named.begin(), named.end(),
                                                [&](const auto& e) { return e.index == d.index; }));
        }
    }
    if (const auto index = portname::ListedDeviceIndex(setting, devices))
        fuzzsupport::Expect(std::any_of(devices.begin(), devices.end(), [&](const auto& d) {
            return d.index == *index && HasEntry(d, setting);
        }));

    // "COM" and the digits of a number from 1 up to what an int holds, and
    // nothing else, is a COM port: the number its digits spell.
    const bool com = setting.size() > 3 && platform::SameText(setting.substr(0, 3), "COM") &&
                     setting.find_first_not_of("0123456789", 3) == std::string::npos;
    std::string digits = com ? setting.substr(3) : "";
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    const bool inRange =
        !digits.empty() && (digits.size() < 10 || (digits.size() == 10 && digits <= "2147483647"));
    const auto number = portname::ComPortNumber(setting);
    fuzzsupport::Expect(number.has_value() == (com && inRange));
    if (number) fuzzsupport::Expect(std::to_string(*number) == digits);
    return 0;
}
