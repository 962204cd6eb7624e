// The chip list of zuvc ("+Q"): one line per device of the compiler
// families, name and family key separated by Tabs, and the chip header a
// double click opens.
#pragma once

#include <string>
#include <vector>

#include "common/devicerecord.h"

namespace zuvc {

// The families listed: 12-bit, 14-bit, Ulvan, PIC18, SX and 24-bit.
constexpr pc_chipr::TDeviceFamilies kChipFamilies = 0x5F;

// TDeviceCallback: adds the line of rec to the std::vector<std::string> that
// user points to; always goes on.
bool AddChipEntry(pc_chipr::TDeviceRecord& rec, void* user);

// Points the device database at the utils folder's devices.dat and lists
// its chips in file order.
std::vector<std::string> ChipListLines();

// The header a chip list line stands for: in the folder of the chip headers
// that the compiles look in (pc_dirs::DevicesDir), the name before the first
// Tab, a leading "PIC" (any case) dropped, + ".h". Empty for an empty line.
std::string ChipHeaderPath(const std::string& line);

}  // namespace zuvc
