#include "common/pc_int.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>

namespace pc_int {

namespace {

// A register-bit word: register address times 8 plus the bit number.
constexpr uint16_t RB(unsigned reg, unsigned bit) { return static_cast<uint16_t>(reg * 8 + bit); }

struct TInterrupt {
    const char* name;
    uint16_t flag = 0;
    uint16_t enable = 0;
    uint16_t priority = 0;
};

// The same name may stand at several positions: each position is one bit
// layout of some devices, so positions, not names, identify an interrupt.
// 24-bit cores
constexpr TInterrupt kD[] = {
    {"OSCFAIL"}, {"ADDRERR"}, {"STACKERR"}, {"MATHERR"}, {"EXT"},     {"IC1"},    {"OC1"},
    {"TIMER1"},  {"IC2"},     {"OC2"},      {"TIMER2"},  {"TIMER3"},  {"SPI1"},   {"RDA"},
    {"TBE"},     {"AD"},      {"EEPROM"},   {"SI2C"},    {"MI2C"},    {"CHANGE"}, {"EXT1"},
    {"IC7"},     {"IC8"},     {"OC3"},      {"OC4"},     {"TIMER4"},  {"TIMER5"}, {"EXT2"},
    {"RDA2"},    {"TBE2"},    {"SPI2"},     {"CAN1"},    {"IC3"},     {"IC4"},    {"IC5"},
    {"IC6"},     {"OC5"},     {"OC6"},      {"OC7"},     {"OC8"},     {"EXT3"},   {"EXT4"},
    {"CAN2"},    {"PWM"},     {"QEI"},      {"DCI"},     {"LOWVOLT"}, {"FAULTA"}, {"FAULTB"},
};
// PIC18
constexpr TInterrupt kH[] = {
    {"RTCC", RB(0xFF2, 2), RB(0xFF2, 5), RB(0xFF1, 2)},
    {"TIMER0", RB(0xFF2, 2), RB(0xFF2, 5), RB(0xFF1, 2)},
    {"TIMER1", RB(0xF9E, 0), RB(0xF9D, 0), RB(0xF9F, 0)},
    {"TIMER2", RB(0xF9E, 1), RB(0xF9D, 1), RB(0xF9F, 1)},
    {"TIMER3", RB(0xFA1, 1), RB(0xFA0, 1), RB(0xFA2, 1)},
    {"EXT", RB(0xFF2, 1), RB(0xFF2, 4), RB(0x00, 0)},
    {"EXT1", RB(0xFF0, 0), RB(0xFF0, 3), RB(0xFF0, 6)},
    {"EXT2", RB(0xFF0, 1), RB(0xFF0, 4), RB(0xFF0, 7)},
    {"EXT3", RB(0xFF0, 2), RB(0xFF0, 5), RB(0x00, 0)},
    {"RB", RB(0xFF2, 0), RB(0xFF2, 3), RB(0xFF1, 0)},
    {"PSP", RB(0xF9E, 7), RB(0xF9D, 7), RB(0xF9F, 7)},
    {"AD", RB(0xF9E, 6), RB(0xF9D, 6), RB(0xF9F, 6)},
    {"RDA", RB(0xF9E, 5), RB(0xF9D, 5), RB(0xF9F, 5)},
    {"TBE", RB(0xF9E, 4), RB(0xF9D, 4), RB(0xF9F, 4)},
    {"SSP", RB(0xF9E, 3), RB(0xF9D, 3), RB(0xF9F, 3)},
    {"CCP1", RB(0xF9E, 2), RB(0xF9D, 2), RB(0xF9F, 2)},
    {"CCP2", RB(0xFA1, 0), RB(0xFA0, 0), RB(0xFA2, 0)},
    {"BUSCOL", RB(0xFA1, 3), RB(0xFA0, 3), RB(0xFA2, 3)},
    {"LOWVOLT", RB(0xFA1, 2), RB(0xFA0, 2), RB(0xFA2, 2)},
    {"CANIRX", RB(0xFA4, 7), RB(0xFA3, 7), RB(0xFA5, 7)},
    {"CANWAKE", RB(0xFA4, 6), RB(0xFA3, 6), RB(0xFA5, 6)},
    {"CANERR", RB(0xFA4, 5), RB(0xFA3, 5), RB(0xFA5, 5)},
    {"COMP", RB(0xFA1, 6), RB(0xFA0, 6), RB(0xFA2, 6)},
    {"EEPROM", RB(0xFA1, 4), RB(0xFA0, 4), RB(0xFA2, 4)},
    {"TBE0", RB(0xFA4, 2), RB(0xFA3, 2), RB(0xFA5, 2)},
    {"TBE1", RB(0xFA4, 3), RB(0xFA3, 3), RB(0xFA5, 3)},
    {"TBE2", RB(0xFA4, 4), RB(0xFA3, 4), RB(0xFA5, 4)},
    {"RDA0", RB(0xFA4, 0), RB(0xFA3, 0), RB(0xFA5, 0)},
    {"RDA1", RB(0xFA4, 1), RB(0xFA3, 1), RB(0xFA5, 1)},
    {"RDA2", RB(0xFA4, 5), RB(0xFA3, 5), RB(0xFA5, 5)},
    {"TBE2", RB(0xFA4, 4), RB(0xFA3, 4), RB(0xFA5, 4)},
    {"TIMER4", RB(0xFA4, 3), RB(0xFA3, 3), RB(0xFA5, 3)},
    {"CCP3", RB(0xFA4, 0), RB(0xFA3, 0), RB(0xFA5, 0)},
    {"CCP4", RB(0xFA4, 1), RB(0xFA3, 1), RB(0xFA5, 1)},
    {"CCP5", RB(0xFA4, 2), RB(0xFA3, 2), RB(0xFA5, 2)},
    {"CANTX2", RB(0xFA4, 4), RB(0xFA3, 4), RB(0xFA5, 4)},
    {"CANTX1", RB(0xFA4, 3), RB(0xFA3, 3), RB(0xFA5, 3)},
    {"CANTX0", RB(0xFA4, 2), RB(0xFA3, 2), RB(0xFA5, 2)},
    {"CANRX1", RB(0xFA4, 1), RB(0xFA3, 1), RB(0x00, 0)},
    {"CANRX0", RB(0xFA4, 0), RB(0xFA3, 0), RB(0xFA5, 0)},
    {"OSCF", RB(0xFA1, 7), RB(0xFA0, 7), RB(0xFA2, 7)},
    {"LVD", RB(0xFA1, 2), RB(0xFA0, 2), RB(0xFA2, 2)},
    {"PWMTB", RB(0xFA4, 4), RB(0xFA3, 4), RB(0xFA5, 4)},
    {"IC3DR", RB(0xFA4, 3), RB(0xFA3, 3), RB(0xFA5, 3)},
    {"IC2QEI", RB(0xFA4, 2), RB(0xFA3, 2), RB(0xFA5, 2)},
    {"IC1", RB(0xFA4, 1), RB(0xFA3, 1), RB(0xFA5, 1)},
    {"TIMER5", RB(0xFA4, 0), RB(0xFA3, 0), RB(0xFA5, 0)},
    {"LCD", RB(0xFA4, 6), RB(0xFA3, 6), RB(0x00, 0)},
    {"SPP", RB(0xF9E, 7), RB(0xF9D, 7), RB(0xFA5, 1)},
    {"USB", RB(0xFA1, 5), RB(0xFA0, 5), RB(0x00, 0)},
    {"BUSCOL2", RB(0xFA4, 6), RB(0xFA3, 6), RB(0xFA5, 6)},
    {"SSP2", RB(0xFA4, 7), RB(0xFA3, 7), RB(0xF9F, 7)},
    {"EXT3", RB(0xFF0, 2), RB(0xFF0, 5), RB(0xFF1, 1)},
    {"COMP0", RB(0xF9E, 1), RB(0xF9D, 1), RB(0xF9F, 1)},
    {"COMP1", RB(0xF9E, 2), RB(0xF9D, 2), RB(0xF9F, 2)},
    {"COMP2", RB(0xF9E, 3), RB(0xF9D, 3), RB(0xF9F, 3)},
    {"TIMER5", RB(0xFA4, 0), RB(0xFA3, 0), RB(0xFA5, 0)},
};
// 14-bit cores
constexpr TInterrupt kM[] = {
    {"RTCC", RB(0x0B, 2), RB(0x0B, 5)},     {"RB", RB(0x0B, 0), RB(0x0B, 3)},
    {"RC", RB(0x0C, 2), RB(0x8C, 2)},       {"EXT", RB(0x0B, 1), RB(0x0B, 4)},
    {"AD", RB(0x08, 1), RB(0x0B, 6)},       {"AD", RB(0x0C, 1), RB(0x8C, 1)},
    {"AD", RB(0x0C, 6), RB(0x8C, 6)},       {"ADOF", RB(0x0C, 0), RB(0x8C, 0)},
    {"TBE", RB(0x0C, 4), RB(0x8C, 4)},      {"RDA", RB(0x0C, 5), RB(0x8C, 5)},
    {"TIMER1", RB(0x0C, 0), RB(0x8C, 0)},   {"TIMER2", RB(0x0C, 1), RB(0x8C, 1)},
    {"CCP1", RB(0x0C, 2), RB(0x8C, 2)},     {"CCP1", RB(0x0C, 6), RB(0x8C, 6)},
    {"CCP2", RB(0x0D, 0), RB(0x8D, 0)},     {"SSP", RB(0x0C, 3), RB(0x8C, 3)},
    {"I2C", RB(0x0C, 3), RB(0x8C, 3)},      {"PSP", RB(0x0C, 7), RB(0x8C, 7)},
    {"LCD", RB(0x0C, 7), RB(0x8C, 7)},      {"COMP", RB(0x0C, 7), RB(0x8C, 7)},
    {"COMP", RB(0x0C, 6), RB(0x8C, 6)},     {"BUTTON", RB(0x0C, 4), RB(0x8C, 4)},
    {"BUSCOL", RB(0x0D, 3), RB(0x8D, 3)},   {"LOWVOLT", RB(0x0D, 7), RB(0x8D, 7)},
    {"EEPROM", RB(0x0D, 4), RB(0x8D, 4)},   {"EEPROM", RB(0x88, 4), RB(0x0B, 6)},
    {"USB", RB(0x0C, 3), RB(0x8C, 3)},      {"TIMER0", RB(0x0B, 2), RB(0x0B, 5)},
    {"EEPROM", RB(0x0C, 7), RB(0x8C, 7)},   {"COMP", RB(0x0C, 3), RB(0x8C, 3)},
    {"RA", RB(0x0B, 0), RB(0x0B, 3)},       {"COMP", RB(0x0D, 6), RB(0x8D, 6)},
    {"OSC_FAIL", RB(0x0D, 7), RB(0x8D, 7)}, {"CCP1", RB(0x0C, 5), RB(0x8C, 5)},
    {"COMP2", RB(0x0C, 4), RB(0x8C, 4)},    {"OSC_FAIL", RB(0x0C, 2), RB(0x8C, 2)},
    {"TBE", RB(0x0C, 1), RB(0x8C, 1)},      {"LOWVOLT", RB(0x0D, 5), RB(0x8D, 5)},
    {"CCP3", RB(0x0D, 1), RB(0x8D, 1)},     {"LOWVOLT", RB(0x0C, 6), RB(0x8C, 6)},
    {"CR", RB(0x0C, 5), RB(0x8C, 5)},       {"LCD", RB(0x0D, 4), RB(0x8D, 4)},
    {"LOWVOLT", RB(0x0D, 2), RB(0x8D, 2)},  {"COMP", RB(0x0D, 5), RB(0x8D, 5)},
    {"COMP2", RB(0x0D, 6), RB(0x8D, 6)},    {"COMP1", RB(0x0C, 4), RB(0x8C, 4)},
    {"COMP2", RB(0x0C, 5), RB(0x8C, 5)},
};
// SX chips
constexpr TInterrupt kS[] = {
    {"RB0"}, {"RB1"},  {"RB2"},    {"RB3"},     {"RB4"},     {"RB5"},    {"RB6"},     {"RB7"},
    {"RB"},  {"RTCC"}, {"TIMER1"}, {"T1_CAPT"}, {"T1_COMP"}, {"TIMER2"}, {"T2_CAPT"}, {"T2_COMP"},
};
// Ulvan
constexpr TInterrupt kU[] = {
    {"STACK", RB(0x06, 0), RB(0x07, 0)},
    {"TRAP", RB(0x06, 1), RB(0x07, 1)},
    {"PORTA", RB(0x06, 2), RB(0x07, 2)},
    {"DATA_EEPROM", RB(0x06, 3), RB(0x07, 3)},
    {"PROGRAM_EEPROM", RB(0x06, 4), RB(0x07, 4)},
    {"TIMER", RB(0x08, 0), RB(0x09, 0)},
    {"SMBUS", RB(0x08, 1), RB(0x09, 1)},
    {"OVER_CURRENT", RB(0x08, 2), RB(0x09, 2)},
    {"ADC", RB(0x08, 3), RB(0x09, 3)},
    {"POWER_FAIL", RB(0x08, 4), RB(0x09, 4)},
    {"FUEL_GAUGE", RB(0x08, 5), RB(0x09, 5)},
    {"WDT", RB(0x08, 6), RB(0x09, 6)},
    {"TIMERAB", RB(0x06, 5), RB(0x07, 5)},
    {"SPI", RB(0x08, 1), RB(0x09, 1)},
    {"UART", RB(0x08, 7), RB(0x09, 7)},
};

constexpr size_t kTableSize = 63;

struct TSelection {
    std::span<const TInterrupt> names;
    // Copies of the family's register words; all zero switches the register
    // text off.
    std::array<uint16_t, kTableSize> flags{};
    std::array<uint16_t, kTableSize> enables{};
    bool priorities = false;
};

TSelection& Selection() {
    static TSelection s;
    return s;
}

std::string RegisterBit(uint16_t word) {
    char text[12];
    std::snprintf(text, sizeof text, "%02X.%X", unsigned(word >> 3), unsigned(word & 7));
    return text;
}

}  // namespace

void SelectInterruptFamily(char letter) {
    TSelection& s = Selection();
    std::span<const TInterrupt> names;
    bool registers = false;
    switch (letter) {
        case 'D':
            names = kD;
            break;
        case 'S':
            names = kS;
            break;
        case 'M':
            names = kM;
            registers = true;
            break;
        case 'U':
            names = kU;
            registers = true;
            break;
        case 'H':
            names = kH;
            registers = true;
            break;
        default:
            names = s.names;
            break;
    }
    s.names = names;
    s.flags.fill(0);
    s.enables.fill(0);
    s.priorities = registers && letter == 'H';
    if (!registers) return;
    for (size_t i = 0; i < names.size() && i < kTableSize; ++i) {
        s.flags[i] = names[i].flag;
        s.enables[i] = names[i].enable;
    }
}

std::string InterruptName(int n) {
    const TSelection& s = Selection();
    if (n < 1 || static_cast<size_t>(n) > s.names.size()) return {};
    const TInterrupt& entry = s.names[static_cast<size_t>(n - 1)];
    std::string text = entry.name;
    if (s.flags[0] == 0) return text;
    const auto i = static_cast<size_t>(n - 1);
    text += "   " + RegisterBit(s.flags[i]) + "/" + RegisterBit(s.enables[i]);
    if (s.priorities) text += "/" + RegisterBit(entry.priority);
    return text;
}

}  // namespace pc_int
