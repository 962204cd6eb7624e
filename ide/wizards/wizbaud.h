// How a UART's bit rate comes from the oscillator clock, so that the wizards
// write only rates the code can make. A rate generator divides the clock by
// a whole divisor: a hardware UART by a prescale times (count + 1), the
// count a register of 8 or 16 bits; a UART the compiler makes in software
// times each bit in whole instruction cycles, at least the few its bit loop
// takes. A rate is made when a divisor gives it within kBaudTolerancePercent,
// about what the two ends of a serial line may differ and still read each
// other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/devicerecord.h"
#include "ide/wizards/wizcontrols.h"

namespace wizards {

// Rates clock / (prescale * n) for n from fewest to counts.
struct TBaudDivider {
    int64_t prescale;
    int64_t counts;
    int64_t fewest = 1;
};
using TBaudGenerator = std::vector<TBaudDivider>;

constexpr int64_t kBaudTolerancePercent = 3;
// The instruction cycles a bit lasts at least in software: the loop that
// shifts a bit out (or in), sets or clears the pin by it, counts and
// branches back takes eight.
constexpr int64_t kFewestBitCycles = 8;

// The hardware UART of a 12-bit, 14-bit or PIC18 part: prescale 64 (BRGH 0)
// and, unless the part's errata forbid BRGH 1, 16, both with an 8-bit count;
// the enhanced UART adds its 16-bit mode (BRG16), prescale 16 and 4.
TBaudGenerator PicUartGenerator(bool enhanced, bool brghForbidden);
// The UART of a 24-bit part: the instruction clock, an instruction every
// clocksPerInstruction clocks, divided by 16 (and with BRGH, where the UART
// has it, by 4) times a 16-bit count.
TBaudGenerator Pic24UartGenerator(int64_t clocksPerInstruction, bool brgh);
// A UART in software: a bit lasts kFewestBitCycles or more instruction
// cycles of clocksPerInstruction clocks each.
TBaudGenerator SoftwareUartGenerator(int64_t clocksPerInstruction);

// Whether the generator makes baud at clock within kBaudTolerancePercent,
// worked out in whole numbers (a clock past 10^12 Hz makes none).
bool MakesRate(const TBaudGenerator& generator, int64_t clock, int64_t baud);
// The slowest and the fastest rate the generator makes at clock.
double SlowestRate(const TBaudGenerator& generator, int64_t clock);
double FastestRate(const TBaudGenerator& generator, int64_t clock);

// What OK says when the clock does not make rate (the digits the user
// entered) within kBaudTolerancePercent: "a <clock> Hz clock cannot make
// <rate> bits per second within 3%", then detail (what the UART makes
// instead, if anything), then what to do about it.
std::string BaudRateError(int64_t clock, const std::string& rate, const std::string& detail = {});
// The detail of BaudRateError for a stream whose generator makes rates at
// clock: its rates, by its UART on pins xmit and rcv, or by a UART in
// software; empty when the clock makes no rate at all.
std::string BaudRatesMade(const TBaudGenerator& generator, int64_t clock, bool hardware,
                          const std::string& xmit, const std::string& rcv);

// What OK says of the oscillator field whose caption is label when it holds
// no clock or more than the field takes; empty when it holds a clock.
std::string ClockFieldError(const std::string& label, const TNumberEdit& clock);

// The pin a record's UART pin field names ("C6"); empty for none.
std::string UartPinName(const pc_chipr::TDeviceRecord& record, uint8_t index);
// The hardware UART (1 or 2) of a PIC whose transmit and receive pins
// ("C6") these are; 0 when they are not one UART's pins, and a UART in
// software makes the stream.
int PicUartOfPins(const pc_chipr::TDeviceRecord& record, const std::string& xmit,
                  const std::string& rcv);
// The generator of a PIC stream on these pins, by the part's family.
TBaudGenerator PicStreamGenerator(const pc_chipr::TDeviceRecord& record, const std::string& xmit,
                                  const std::string& rcv);
// The generator of an SX stream: in software, an instruction a clock.
TBaudGenerator SxStreamGenerator();

}  // namespace wizards
