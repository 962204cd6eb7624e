// What a port setting names, one rule for the ICD program and both driver
// builds: a COM port is "COM" and its number ("COM12" is port 12, never 2);
// a USB device that the driver lists is its name and, unless it is device
// 0, its index after it ("ZUV Umbo4013" is device 13, named "ZUV Umbo40").
// Anything else names no port, and nothing is opened for it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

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

// The index of the listed device whose entry the setting is, without case:
// its description's entry first, then its short name's ("Umbo4013"). None
// for a setting that is no listed device's entry ("ZUV Umbo40x", "ZUV
// Umbo40-3", the entry of a device that is not listed). Where two listed
// devices have one entry ("ZUV Umbo" at index 40 and "ZUV Umbo40" at index
// 0), the one listed first.
std::optional<int> ListedDeviceIndex(std::string_view setting,
                                     std::span<const TListedDevice> devices);

}  // namespace portname
