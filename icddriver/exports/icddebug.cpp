#include "icddriver/exports/icddebug.h"

#include "icddriver/link/icdexceptions.h"

namespace icddebug {

using icdexceptions::EICDException;

namespace {

[[noreturn]] void NotYet() { throw EICDException("Not built yet"); }

}  // namespace

void EnterDebugMode() { NotYet(); }
uint8_t GoTarget(int32_t&, uint8_t&, uint8_t) { NotYet(); }
void StepTarget(int32_t&, uint8_t&) { NotYet(); }
void StopTarget() { NotYet(); }
void SetBreakpoint(int32_t) { NotYet(); }
void ClearBreakpoint(int32_t) { NotYet(); }
void SetBreakMode(uint8_t) { NotYet(); }
bool SetTargetOutput(comdeviceu::TTargetOutputCallback) noexcept { return false; }
void SendTargetInput(uint8_t) { NotYet(); }
void ReadTargetRam(uint16_t, uint16_t, uint8_t*) { NotYet(); }
void WriteTargetRam(uint16_t, uint16_t, const uint8_t*) { NotYet(); }
void GetValidRam(uint16_t, uint16_t, uint8_t*) { NotYet(); }
void ReadTargetRom(uint8_t, int32_t, int32_t, uint16_t*) { NotYet(); }
void WriteTargetRomWords(uint8_t, int32_t, int32_t, const uint16_t*) { NotYet(); }
void ReadTargetEepromBytes(uint8_t, uint16_t, uint16_t, uint8_t*) { NotYet(); }
void WriteTargetEepromBytes(uint8_t, uint16_t, uint16_t, const uint8_t*) { NotYet(); }
void ReadTargetStack(uint16_t&, uint8_t*) { NotYet(); }
void ReadHardwareStack(uint16_t, uint16_t, uint8_t*) { NotYet(); }
void WriteHardwareStack(uint16_t, uint16_t, const uint8_t*) { NotYet(); }
void GetClockSpeed(uint8_t, double&) { NotYet(); }

}  // namespace icddebug
