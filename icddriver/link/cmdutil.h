// Small computations on the ICD's replies: the target's supply voltage, the
// target clock from the debugger's speed count, the ICD's hardware revision,
// which regions an erase covers, and which programming voltage to use.
#pragma once

#include <cstdint>

namespace cmdutil {

// Volts per step of the ICD's analog input 0, which reads the target's Vdd.
inline constexpr double kVddPerStep = 0.026195;

double ReadTargetVdd();
// Below 4 V.
bool IsTargetVddLow();
// The top three bits of the revision byte name the ICD's model, and with it
// the clock the speed count was taken with.
double ClockMhzFromCount(uint8_t revision, uint16_t count);
double TargetClockMhz(uint16_t count);
// From the bootloader's announcement when there was one, else byte 0 of the
// ICD's own EEPROM.
uint8_t GetIcdRevision(int ignored);
// flags: bit 0 program memory, bit 1 data EEPROM, bit 2 configuration; all
// three together erase the chip in bulk first.
void EraseTargetRegions(uint8_t flags, bool skip);
void EraseProgramUnlessSkipped(bool skip);
void EraseEepromUnlessSkipped(bool skip);
// The 3 V supply for the low revisions (0 to 31) when the target runs low
// (or when the target is not asked), else 5 V.
void SelectProgrammingVoltage(uint8_t revision, bool checkVdd);

}  // namespace cmdutil
