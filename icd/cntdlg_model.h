// The result of a connection to the ICD, as the connection dialog hands it
// to the main window.
#pragma once

#include <cstdint>
#include <string>

namespace icd {

// The kind of ICD, from the first letter of its firmware text.
enum TIcdKind : uint8_t {
    ikMicrochip = 0,    // "MC " and a version
    ikOwn = 1,          // "ZUV " and a version
    ikNeedsReload = 2,  // "Unknown" or "Unknownnew"
};

struct Tconnectioninfo {
    bool Connected = false;
    std::string Processor;  // the detected target's part name
    std::string Port;       // "COM1", or a USB device entry
    int32_t BaudRate = 0;
    uint8_t IcdKind = ikMicrochip;
    std::string Firmware;  // the "ICD F/W" option
    std::string LastError;
    uint8_t TargetFamilies = 0;     // 0x02 PIC16, 0x04 PIC18, 0x10 dsPIC
    uint8_t TargetFamiliesRaw = 0;  // bit 0 PIC16, bit 1 PIC18, bit 2 dsPIC
    bool IsProgrammer = false;      // the production programmer ("ZUV VORKA ")
    bool NewFirmware = false;       // the fifth character is "2"
};

}  // namespace icd
