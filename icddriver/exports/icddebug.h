// The operations a debugger front end calls while a program runs on the
// target under the debug executive: reset into the debugger, run, stop,
// step, breakpoints, RAM, program memory, data EEPROM and stack access, the
// map of valid RAM, the user stream, the break mode and the clock speed.
// They work on the chip the last target detection left in the chip factory
// and leave the protocol to the chip model; what they fix is the order of
// the checks and the messages.
//
// Every operation raises icdexceptions::EICDException whose message is the
// whole error text for the host (prefix included); the export stores it in
// ErrBuf and answers false. Only SetTargetOutput, whose export has no error
// buffer, answers false instead. Buffers are the host's: a null buffer with
// a count above 0 raises.
#pragma once

#include <cstdint>

#include "icddriver/link/comdeviceu.h"

namespace icddebug {

// DBG_RESET: detects the target again and resets it into the debugger.
void EnterDebugMode();
// DBG_GO1 (DBG_GO: wait 1). Runs until the target halts or DBG_STOP; pc is
// the stop address, value the halt RAM byte. Answers 1 when the target
// halted by itself, 0 when it was stopped.
uint8_t GoTarget(int32_t& pc, uint8_t& value, uint8_t wait);
// DBG_STEP (its flag is not used).
void StepTarget(int32_t& pc, uint8_t& value);
// DBG_STOP: sends nothing; makes a running GoTarget stop the target.
void StopTarget();

// DBG_SET_BREAK, DBG_CLEAR_BREAK (address -1: every breakpoint, break mode 0).
void SetBreakpoint(int32_t address);
void ClearBreakpoint(int32_t address);
// DBG_SET_BREAK_MODE.
void SetBreakMode(uint8_t mode);
// DBG_SET_TARGET_OUTPUT: kept for chips made later and handed to the
// current chip; false without a chip or when the chip refuses it.
bool SetTargetOutput(comdeviceu::TTargetOutputCallback callback) noexcept;
// DBG_SEND_TARGET_INPUT: queues one byte for the target's user stream.
void SendTargetInput(uint8_t value);

// DBG_READ_RAM, DBG_WRITE_RAM, DBG_VALID_RAM (map[i] 1 for real RAM).
void ReadTargetRam(uint16_t address, uint16_t count, uint8_t* buffer);
void WriteTargetRam(uint16_t address, uint16_t count, const uint8_t* data);
void GetValidRam(uint16_t start, uint16_t count, uint8_t* map);

// DBG_READ_ROM, DBG_WRITE_ROM: count program words at address. Flag not 0
// (through the debug executive) does nothing and succeeds.
void ReadTargetRom(uint8_t flag, int32_t address, int32_t count, uint16_t* buffer);
void WriteTargetRomWords(uint8_t flag, int32_t address, int32_t count, const uint16_t* words);
// DBG_READ_EEPROM, DBG_WRITE_EEPROM: flag not 0 through the debug
// executive, 0 through the programmer.
void ReadTargetEepromBytes(uint8_t flag, uint16_t address, uint16_t count, uint8_t* buffer);
void WriteTargetEepromBytes(uint8_t flag, uint16_t address, uint16_t count, const uint8_t* bytes);

// DBG_READ_STACK: the top entry of the target's byte stack. stack null: only
// count is set; otherwise count in is the room in stack, count out the
// entry's length (at most the room is written).
void ReadTargetStack(uint16_t& count, uint8_t* stack);
// DBG_READ_HSTACK, DBG_WRITE_HSTACK: the hardware stack.
void ReadHardwareStack(uint16_t address, uint16_t count, uint8_t* data);
void WriteHardwareStack(uint16_t address, uint16_t count, const uint8_t* data);

// DBG_GET_CLOCK_SPEED: detect not 0 detects the target again and starts the
// debug executive first.
void GetClockSpeed(uint8_t detect, double& mhz);

}  // namespace icddebug
