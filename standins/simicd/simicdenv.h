// The simulated ICD of a stand-in library as the environment describes it:
// QEL_SIMICD_TARGET, the chip on its cable (a name in the devices.dat of the
// base the stand-in lies in; default PIC16F877A), QEL_SIMICD_VDD, the
// target's supply in volts (0 to 6.6; default 5), QEL_SIMICD_BAUD_FAULT, a
// line that fails at one speed ("250000:drop" or "250000:mute"),
// QEL_SIMICD_STATE, the file that keeps its memories and its own firmware
// between processes, and QEL_SIMICD_CLOCK, "virtual" for a process whose
// time moves only when its waits sleep (tests whose point is not the time
// the driver waits).
#pragma once

#include <string>

#include "standins/simicd/simicd.h"

namespace simicd {

struct TEnvironmentIcd {
    std::string target;
    std::string statePath;  // empty: nothing is kept
};

// QEL_SIMICD_STUCK_LOOP breaks the loops of the production test ("B4:1",
// "CTS:0", or one of each joined by a comma: the line stuck at that level).
// QEL_SIMICD_WORN_WORD makes the chip a faulty one: programming leaves the
// program word at that address ("0x100") as it is, so its verify fails
// (a 12- or 14-bit core chip).
//
// Reads the knobs into setup first (so it holds them whatever follows),
// then attaches the target, applies the supply and loads the state file,
// whose own firmware replaces what the caller set up. Throws
// std::runtime_error saying what is wrong; the state file is left as it is.
void SetUpFromEnvironment(TSimIcd& icd, TEnvironmentIcd& setup);

// QEL_SIMICD_CLOCK: "virtual" installs a clock for the process (and every
// library in it) that moves only when a wait sleeps, so the driver's delays
// and timeouts and the ICD's own times cost no real time; "steady" or
// nothing leaves real time, as does a clock the host installed itself.
// Throws std::runtime_error on another value.
void UseClockFromEnvironment();

// Writes the state file in one step (nothing without one); false with the
// reason in error.
bool SaveEnvironmentState(TSimIcd& icd, const TEnvironmentIcd& setup, std::string& error);

}  // namespace simicd
