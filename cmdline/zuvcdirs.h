// The three install folders that only zuvc looks in, beside the shared ones
// of pc_dirs. Each is worked out on first use and kept for the process.
#pragma once

#include <string>

namespace pc_dirs {

// The base's "FE/" when it exists, else its "Examples/".
std::string ExamplesDir();
// The base's "FE/" when it exists, else its "Drivers/".
std::string DriversDir();
// The base's "FH/" when it exists, else its "Devices/".
std::string DevicesDir();

}  // namespace pc_dirs
