// How a UART's bit rate comes from the oscillator clock, so that the wizards
// write only rates the code can make. A rate generator divides the clock by
// a whole divisor: a PIC's hardware UART by a prescale times (count + 1), the
// count a register of 8 bits, or of 16 in the enhanced UART's 16-bit mode; a
// UART the compiler makes in software times each bit in whole instruction
// cycles. A rate is made when a divisor gives it within kBaudTolerance, about
// what the two ends of a serial line may differ and still read each other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/devicerecord.h"
#include "ide/wizards/wizcontrols.h"

namespace wizards {

// Rates clock / (prescale * n) for n from 1 to counts.
struct TBaudDivider {
    int64_t prescale;
    int64_t counts;
};
using TBaudGenerator = std::vector<TBaudDivider>;

constexpr double kBaudTolerance = 0.03;

// A PIC's hardware UART: prescale 64 (BRGH 0) and, unless the part's errata
// forbid BRGH 1, 16, both with an 8-bit count; the enhanced UART adds its
// 16-bit mode (BRG16), prescale 16 and 4.
TBaudGenerator PicUartGenerator(bool enhanced, bool brghForbidden);
// A UART in software: a bit lasts whole instruction cycles of
// clocksPerInstruction clocks each.
TBaudGenerator SoftwareUartGenerator(int64_t clocksPerInstruction);

// Whether the generator makes baud at clock within kBaudTolerance.
bool MakesRate(const TBaudGenerator& generator, int64_t clock, double baud);
// The slowest and the fastest rate the generator makes at clock.
double SlowestRate(const TBaudGenerator& generator, int64_t clock);
double FastestRate(const TBaudGenerator& generator, int64_t clock);

// What OK says when the clock does not make rate (the digits the user
// entered) within kBaudTolerance: "a <clock> Hz clock cannot make <rate>
// bits per second within 3%", then detail (what the UART makes instead, if
// anything), then what to do about it.
std::string BaudRateError(int64_t clock, const std::string& rate, const std::string& detail = {});

// What OK says of the oscillator field whose caption is label when it holds
// no clock or more than the field takes; empty when it holds a clock.
std::string ClockFieldError(const std::string& label, const TNumberEdit& clock);

// The hardware UART (1 or 2) of a PIC whose transmit and receive pins
// ("C6") these are; 0 when they are not one UART's pins, and a UART in
// software makes the stream.
int PicUartOfPins(const pc_chipr::TDeviceRecord& record, const std::string& xmit,
                  const std::string& rcv);
// The generator of a PIC stream on these pins.
TBaudGenerator PicStreamGenerator(const pc_chipr::TDeviceRecord& record, const std::string& xmit,
                                  const std::string& rcv);

}  // namespace wizards
