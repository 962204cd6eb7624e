// What the ROM, Stack and Peripherals windows ask of their neighbours: the
// RAM window's image of target RAM and its watch-library reader, and the
// Breaks window's list of breakpoint addresses. The Debug window hands the
// real windows over; tests give their own.
#pragma once

#include <cstdint>
#include <span>

#include "abi/zuvwatch.h"

namespace debugger {

class IRamWindow {
 public:
    virtual ~IRamWindow() = default;
    // Reads the whole RAM unless it was read since the last run or step
    // (force reads anyway); false when the read failed (reported already).
    virtual bool ReadAll(bool force) = 0;
    // The bytes last read, indexed by data address.
    virtual std::span<const uint8_t> CurrentBytes() const = 0;
    // The reader handed to the watch library, with its context.
    virtual TWatchReadMemory Reader() const = 0;
    virtual void* ReaderContext() = 0;
};

class IBreakpointList {
 public:
    virtual ~IBreakpointList() = default;
    // An entry of the list has this address (units of the ROM window's rows:
    // words on 14-bit cores, bytes on PIC18).
    virtual bool HasBreakpointAt(int32_t address) const = 0;
};

}  // namespace debugger
