// The programming accesses of the ICD: the chip models choose one by index
// (from the device record), the ICD receives its code, and the
// communication log prints its name.
#pragma once

#include <array>
#include <cstdint>

namespace targetaccess {

// One row of the access table: the byte the ICD receives when this access is selected, and the
// text the communication log shows for it.
struct TTargetAccess {
    uint8_t code;
    const char* name;
};

// A device record selects an entry by its position, and SetTargetRomAccess sends that entry's
// code, so moving or inserting a row changes what every later index sends. New accesses belong at
// the end. The codes are not in numeric order, and each of the 49 appears only once.
inline constexpr std::array<TTargetAccess, 49> kTargetAccessCodes = {{
    {0x11, "PIC16 program only"},              // 0
    {0x10, "PIC16 program erase"},             // 1
    {0x13, "PIC16A program only"},             // 2
    {0x12, "PIC16A program erase"},            // 3
    {0x14, "PIC16F7X program only"},           // 4
    {0x16, "PIC16F62x program only"},          // 5
    {0x15, "PIC16F62x program erase"},         // 6
    {0x28, "PIC18Fxx2xx8 program only"},       // 7
    {0x29, "PIC18Fxx20 program only"},         // 8
    {0x2A, "PIC18F0xx program only"},          // 9
    {0x17, "PIC12Fxxx program only"},          // 10
    {0x1D, "PIC1216Fxxx program only"},        // 11
    {0x1B, "PIC16F81x program only"},          // 12
    {0x04, "PIC16F81x erase program"},         // 13
    {0x2B, "PIC18Fxx2xx8 program erase"},      // 14
    {0x2C, "PIC18Fxx20 program erase"},        // 15
    {0x2D, "PIC18F0xx program erase"},         // 16
    {0x18, "PIC16F83/84 program erase"},       // 17
    {0x1A, "PIC16F84A program only"},          // 18
    {0x19, "PIC16F84A program erase"},         // 19
    {0x1C, "PIC16F62xA program only"},         // 20
    {0x1F, "MCP program only"},                // 21
    {0x20, "PIC185xx5 program only"},          // 22
    {0x2E, "PIC18x5x5 program erase"},         // 23
    {0x21, "PIC18x680 program only"},          // 24
    {0x2F, "PIC18x6xx program erase"},         // 25
    {0x22, "PIC18F2_44_5x0 program only"},     // 26
    {0x30, "PIC18F2_44_5x0 program erase"},    // 27
    {0x25, "PIC18F2_44_5x0_5 program only"},   // 28
    {0x31, "PIC18F2_44_5x0_5 program erase"},  // 29
    {0x26, "PIC18F2_45_6x0_5 program only"},   // 30
    {0x32, "PIC18F2_45_6x0_5 program erase"},  // 31
    {0x00, "PIC1216cxxx program only"},        // 32
    {0x01, "PIC16c50x program only"},          // 33
    {0x40, "DSPIC program only"},              // 34
    {0x02, "PIC16c66x program only"},          // 35
    {0x24, "PIC18Cxx2xx8 program only"},       // 36
    {0x23, "PIC18CX01 program only"},          // 37
    {0x03, "PIC10F200/4 program only"},        // 38
    {0x07, "PIC16F202/6 program only"},        // 39
    {0x05, "PIC16F54 program only"},           // 40
    {0x06, "PIC16F57/9 program only"},         // 41
    {0x08, "PIC16F913/4 program only"},        // 42
    {0x09, "PIC16F916/7 program only"},        // 43
    {0x0A, "PIC16F716 program only"},          // 44
    {0x27, "PIC18FX4X0 program only"},         // 45
    {0x0B, "PIC12F508 program only"},          // 46
    {0x0C, "PIC12F509 program only"},          // 47
    {0x34, "PIC18FxxJxx program only"},        // 48
}};

// The name of an access code, or nullptr when no index has it.
inline const char* TargetAccessName(uint8_t code) {
    // A linear scan over the 49 entries. Because no code repeats, the first match is the only
    // match.
    for (const auto& a : kTargetAccessCodes)
        if (a.code == code) return a.name;
    // Reached for any byte absent from the table, for example 0x33, so callers must handle nullptr
    // before printing.
    return nullptr;
}

}  // namespace targetaccess
