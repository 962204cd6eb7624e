// The number a port name ends in, one rule for the ICD program and both
// driver builds: a COM port ("Com12"), a USB device's index after its name
// ("Umbo4013" is index 13 of "Umbo40"), a port setting.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/inifile.h"

namespace portname {

// The whole number the digits at the end of name spell: "Com12" is 12, never
// 2. None when name ends in no digit, or in more than nine: nine digits hold
// any port number there is, and a larger one is no port. first, when given,
// receives where those digits begin (name.size() when there are none), so a
// caller can ask for a number and nothing else after a name.
inline std::optional<int> NumberAtEnd(std::string_view name, size_t* first = nullptr) {
    size_t at = name.size();
    while (at > 0 && name[at - 1] >= '0' && name[at - 1] <= '9') --at;
    if (first != nullptr) *first = at;
    const size_t digits = name.size() - at;
    if (digits == 0 || digits > 9) return std::nullopt;
    int number = 0;
    for (size_t i = at; i < name.size(); ++i) number = number * 10 + (name[i] - '0');
    return number;
}

// The index a port setting gives the device listed as deviceName: 0 for the
// name alone, else the whole number that follows it ("Umbo4013" is index 13
// of "Umbo40"). None when the setting does not begin with the name (in any
// case), or goes on with anything but a number.
inline std::optional<int> IndexAfterName(std::string_view setting, std::string_view deviceName) {
    if (deviceName.empty() || setting.size() < deviceName.size() ||
        !platform::SameText(setting.substr(0, deviceName.size()), deviceName))
        return std::nullopt;
    const std::string_view rest = setting.substr(deviceName.size());
    if (rest.empty()) return 0;
    size_t first = 0;
    const auto number = NumberAtEnd(rest, &first);
    if (!number || first != 0) return std::nullopt;
    return number;
}

}  // namespace portname
