// What a port setting names, one rule for the ICD program and both driver
// builds, without case: a COM port is "COM" and its number ("COM12" is port
// 12, never 2); a USB device that the driver lists is its name (the
// description it reports, or that without the maker's prefix) and, unless
// it is device 0, its index after it ("ZUV Umbo4013" and "Umbo4013" are
// device 13, named "ZUV Umbo40"). Anything else names no port, and nothing
// is opened for it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace portname {

// What the user is told of a setting that names no port.
inline constexpr const char* kNoSuchPort = "COMM port does not exist";

// The whole number that digits spell ("0012" is 12). None when the text is
// empty, holds anything but the digits 0-9, or spells a number larger than
// an int holds: such a number is no port, and must never wrap onto one.
std::optional<int> Number(std::string_view digits);

// The number of the COM port a setting names: "COM" in any case, then the
// digits of a number from 1 up ("com12" is 12). None for anything else:
// "COM-3", "COMx3", "COM", "COM0", "\\.\COM3".
std::optional<int> ComPortNumber(std::string_view setting);

// A USB device as the driver lists it: its description ("ZUV Umbo40") and
// its index among the attached devices.
struct TListedDevice {
    std::string description;
    int index = 0;
};

// The description without the maker's prefix and its blanks ("ZUV Umbo40"
// is "Umbo40"), as the driver's option line names the device; empty when
// nothing follows the prefix.
std::string ShortName(std::string_view description);

// The entry that names a device: its name and, unless it is device 0, its
// index ("ZUV Umbo40", "ZUV Umbo4013").
std::string DeviceEntry(std::string_view name, int index);

// The listed devices whose entry the setting is, without case: those it
// names by their description's entry, or else those it names by their short
// name's ("Umbo4013"). Two where two listed devices share an entry ("ZUV
// Umbo" at index 40 and "ZUV Umbo40" at index 0 are both "ZUV Umbo40").
std::vector<TListedDevice> DevicesNamedBy(std::string_view setting,
                                          std::span<const TListedDevice> devices);

// The index of the one listed device whose entry the setting is. None for
// a setting that is no listed device's entry ("ZUV Umbo40x", "ZUV
// Umbo40-3", the entry of a device that is not listed), and for an entry
// two listed devices share: either could be meant, so neither is opened.
std::optional<int> ListedDeviceIndex(std::string_view setting,
                                     std::span<const TListedDevice> devices);

// Why a setting opens no listed device: kNoSuchPort, or for an entry two
// listed devices share, a text that names both and what to do. Empty when
// the setting names one device.
std::string NoListedDeviceText(std::string_view setting, std::span<const TListedDevice> devices);

// What a setting names, in the words the checks that go by the kind of
// unit read (an Umbo40, the production programmer, a serial ICD): the
// description of the one listed device it names ("ZUV Umbo40" for
// "Umbo4013" or "zuv umbo40"), else the setting itself (a COM port, a
// device not listed now).
std::string UnitName(std::string_view setting, std::span<const TListedDevice> devices);

}  // namespace portname
