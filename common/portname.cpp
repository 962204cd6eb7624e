#include "common/portname.h"

#include <limits>

#include "platform/inifile.h"

namespace portname {

namespace {

// The maker's prefix of every description the driver lists ("ZUV ").
constexpr size_t kPrefixLength = 4;

}  // namespace

std::optional<int> Number(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    constexpr int kMax = std::numeric_limits<int>::max();
    int number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        if (number > (kMax - digit) / 10) return std::nullopt;
        number = number * 10 + digit;
    }
    return number;
}

std::optional<int> ComPortNumber(std::string_view setting) {
    if (setting.size() < 3 || !platform::SameText(setting.substr(0, 3), "COM")) return std::nullopt;
    const auto number = Number(setting.substr(3));
    if (!number || *number < 1) return std::nullopt;
    return number;
}

std::string ShortName(std::string_view description) {
    if (description.size() <= kPrefixLength) return {};
    const std::string_view rest = description.substr(kPrefixLength);
    const size_t first = rest.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(rest.substr(first, rest.find_last_not_of(' ') - first + 1));
}

std::string DeviceEntry(std::string_view name, int index) {
    std::string entry(name);
    if (index != 0) entry += std::to_string(index);
    return entry;
}

std::vector<TListedDevice> DevicesNamedBy(std::string_view setting,
                                          std::span<const TListedDevice> devices) {
    // The descriptions first: the entries the port list offers must reach
    // their devices, whatever another device's short name spells.
    std::vector<TListedDevice> named;
    for (const bool shortNames : {false, true}) {
        for (const TListedDevice& d : devices) {
            const std::string name = shortNames ? ShortName(d.description) : d.description;
            if (!name.empty() && platform::SameText(setting, DeviceEntry(name, d.index)))
                named.push_back(d);
        }
        if (!named.empty()) break;
    }
    return named;
}

std::optional<int> ListedDeviceIndex(std::string_view setting,
                                     std::span<const TListedDevice> devices) {
    const std::vector<TListedDevice> named = DevicesNamedBy(setting, devices);
    if (named.size() != 1) return std::nullopt;
    return named.front().index;
}

std::string NoListedDeviceText(std::string_view setting, std::span<const TListedDevice> devices) {
    const std::vector<TListedDevice> named = DevicesNamedBy(setting, devices);
    if (named.size() == 1) return {};
    if (named.empty()) return kNoSuchPort;
    std::string text =
        std::string(setting) + " names " + std::to_string(named.size()) + " listed devices,";
    for (size_t i = 0; i < named.size(); ++i)
        text += std::string(i == 0                  ? " "
                            : i + 1 == named.size() ? " and "
                                                    : ", ") +
                named[i].description + " (device " + std::to_string(named[i].index) + ")";
    return text + ": unplug all but one of them and connect again";
}

std::string UnitName(std::string_view setting, std::span<const TListedDevice> devices) {
    if (ComPortNumber(setting)) return std::string(setting);
    const std::vector<TListedDevice> named = DevicesNamedBy(setting, devices);
    return named.size() == 1 ? named.front().description : std::string(setting);
}

}  // namespace portname
