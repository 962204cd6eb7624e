/*
 * Turns ICD replies into values the driver acts on and issues the erase and programming-voltage
 * commands. Each function calls the command layer directly and keeps no state of its own.
 */
#include "icddriver/link/cmdutil.h"

#include "icddriver/link/icdexceptions.h"
#include "icddriver/link/zuvcommands.h"
#include "icddriver/link/zuvll.h"

namespace cmdutil {

using icdexceptions::EICDException;

namespace {

double ClockFromCount(uint16_t count, double factor) {
    if (count == 0)
        throw EICDException(
            "Invalid clock value from the debugger. Debugging may not have been enabled.");
    // A count of 0 would divide by zero, so it is refused first. Example: count 16 with factor 40
    // gives 32 / 16 * 40 = 80.
    return 32.0 / count * factor;
}

}  // namespace

double ReadTargetVdd() {
    zuvcommands::TSignalStates s{};
    zuvcommands::ReportSignalStates(s);
    // Element 3 of the reported states times the step: 153 steps give about 4.008 V, just above
    // the low mark, while 152 give about 3.98 V.
    return s[3] * kVddPerStep;
}

bool IsTargetVddLow() { return ReadTargetVdd() < 4.0; }

double ClockMhzFromCount(uint8_t revision, uint16_t count) {
    double factor = 3.68;
    switch (revision & 0xE0) {
        case 0x20:
        case 0x40:
            factor = 20;
            break;
        case 0x60:
        case 0xA0:
            factor = 40;
            break;
        default:  // 0x00, 0x80, 0xC0, 0xE0
            break;
    }
    return ClockFromCount(count, factor);
}

double TargetClockMhz(uint16_t count) { return ClockFromCount(count, 40); }

uint8_t GetIcdRevision(int) {
    if (zuvll::IcdBootloaderPresent || zuvll::VorkaBootloaderPresent)
        return zuvll::BootloaderRevision;
    hexfile::memdata block;
    zuvcommands::ReadIcdEeprom(0, 1, block);
    if (block.Data.empty()) throw EICDException("Invalid packet length returned from the ICD");
    return block.Data[0];
}

void EraseTargetRegions(uint8_t flags, bool skip) {
    // The bulk erase does not depend on skip, which only suppresses the per-region erases that
    // follow it.
    if ((flags & 0x07) == 0x07) zuvcommands::EraseTarget(2);
    if (flags & 0x01) EraseProgramUnlessSkipped(skip);
    if (flags & 0x02) EraseEepromUnlessSkipped(skip);
}

void EraseProgramUnlessSkipped(bool skip) {
    if (!skip) zuvcommands::EraseTarget(0);
}

void EraseEepromUnlessSkipped(bool skip) {
    if (!skip) zuvcommands::EraseTarget(1);
}

void SelectProgrammingVoltage(uint8_t revision, bool checkVdd) {
    // Only revisions 0 to 31 can get argument 1. With checkVdd false they get it without reading
    // the target.
    const bool low = (revision & 0xE0) == 0 && (!checkVdd || IsTargetVddLow());
    zuvcommands::ProgrammingVoltageOn(low ? 1 : 0);
}

}  // namespace cmdutil
