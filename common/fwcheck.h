// The checks of a firmware image against the ICD's revision byte (bits 7-5
// the model class, bits 4-0 the revision within it; 0xC0 and up unknown,
// 255 none), the fixed-name firmware files of the older models, Microchip's
// MPLAB firmware file, and the target families an ICD supports.
#pragma once

#include <cstdint>
#include <string>

namespace icd {

bool RevisionKnown(uint8_t revision);
// Only the first model can run Microchip's firmware.
bool MplabCapableRevision(uint8_t revision);
// "zuvicd.hex", "zuvicd20.hex" or "zuvicd40.hex" for the revision (exact) or
// its class; empty for 255 and values not in the table.
std::string LegacyFileForRevision(uint8_t revision, bool exact);
// The file's name, without folder and case, is the revision's legacy name;
// for 255 any of the three.
bool LegacyFileMatches(uint8_t revision, const std::string& file, bool exact);
// MPLAB/MPL876.HEX in the Program Files folder that the registry names
// ("ProgramFilesDir"), when the revision can run it and the file is there.
std::string MplabFirmwarePath(uint8_t revision);
// " for PIC16 PIC18 DSPIC" for the supported-target flags 0x02, 0x04, 0x10.
std::string TargetsSuffix(uint8_t families);

// Message empty: go on. Message without Confirm: an error that ends the
// update. Message with Confirm: a question whose yes goes on.
struct TFirmwareCheck {
    std::string Message;
    bool Confirm = false;
};
TFirmwareCheck CheckFirmwareFile(uint8_t revision, const std::string& file, bool exact,
                                 bool microchipIcd);

}  // namespace icd
