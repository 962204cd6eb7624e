// The target chips that can be debugged through the maker's ICD. The chip
// factory hands them the break mode and the host's receiver of the target's
// user stream; the run, stop and breakpoint slots are the families' own.
#pragma once

#include <cstdint>

#include "icddriver/chips/fpic.h"
#include "icddriver/link/comdeviceu.h"

namespace icdchips {

class TDebugCapable : public TFPIC {
 public:
    // 1 when the target halted by itself, 0 when it was stopped.
    virtual uint8_t RunUntilHalt(int32_t& pc, uint8_t wait) = 0;
    virtual void Stop() = 0;
    // -1 for no limit.
    virtual int MaxBreakpoints() = 0;
    virtual bool AddBreakpoint(uint32_t address) = 0;
    virtual bool RemoveBreakpoint(uint32_t address) = 0;
    virtual void SetBreakMode(uint8_t mode) = 0;
    virtual void SetTargetOutput(comdeviceu::TTargetOutputCallback callback) = 0;
};

}  // namespace icdchips
