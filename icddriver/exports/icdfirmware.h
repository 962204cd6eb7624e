// Replacing the firmware of the ICD itself: bringing it into its bootloader
// (or its own reload mode), writing the HEX file into the ICD's processor,
// and starting the new firmware; on Microchip's ICD the maker's bootloader
// goes on first. Also the plain "enter firmware reload" of the maker's ICD,
// and the check that Microchip's ICD answers.
#pragma once

#include <cstdint>
#include <string>

#include "icddriver/chips/virtualchip.h"

namespace icdfirmware {

// The bootloader image that goes onto Microchip's ICD before the maker's
// firmware, looked for beside the host's executable.
inline constexpr const char* kBootloaderFile = "booload.hex";

// Runs inside the export's lock, which it keeps for the whole update (the
// nested steps on Microchip's ICD included), so no host call comes between.
bool UpdateFirmware(const std::string& fileName, const icdchips::TProgressCallback& progress,
                    uint8_t* errBuf, int32_t maxLen);
bool StartBootloader(uint8_t* errBuf, int32_t maxLen);

// Checks that Microchip's ICD answers; when it does not, resets it, sets its
// baud rate to the port's and initialises it. Never raises.
void McEnsureResponds();

}  // namespace icdfirmware
