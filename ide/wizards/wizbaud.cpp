#include "ide/wizards/wizbaud.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace wizards {

namespace {

// A software UART has no count register: its bit loop counts on as far as
// any rate a line can use.
constexpr int64_t kSoftwareCounts = int64_t(1) << 40;

// The 12-bit, 14-bit and PIC18 cores and the dsPIC30F run an instruction
// every four oscillator clocks, the dsPIC33F and PIC24F every two; the SX
// runs one a clock.
constexpr int64_t kPicClocksPerInstruction = 4;
constexpr int64_t kFastPic24ClocksPerInstruction = 2;
constexpr int64_t kSxClocksPerInstruction = 1;

// Past this clock the whole-number arithmetic of MakesRate would overflow;
// no oscillator field takes one.
constexpr int64_t kMaxClock = 1000000000000;

// Errata bit 0: "BRGH can not be 1".
constexpr uint32_t kBrghErratum = 1;

bool Is24Bit(const pc_chipr::TDeviceRecord& record) {
    return record.Family() == pc_chipr::TDeviceFamily::Pic24Bit;
}

// A 24-bit part whose UART is of the later kind ("SCI type 33": the
// dsPIC33F and PIC24F, with BRGH), which also runs an instruction every two
// clocks.
bool IsType33(const pc_chipr::TDeviceRecord& record) {
    return Is24Bit(record) && record.Esci() != 0;
}

bool OnPins(const pc_chipr::TDeviceRecord& record, uint8_t xmitPin, uint8_t rcvPin,
            const std::string& xmit, const std::string& rcv) {
    return xmitPin != 0 && rcvPin != 0 && xmit == UartPinName(record, xmitPin) &&
           rcv == UartPinName(record, rcvPin);
}

}  // namespace

std::string UartPinName(const pc_chipr::TDeviceRecord& record, uint8_t index) {
    const int perPort = Is24Bit(record) ? 16 : 8;
    const std::vector<std::string> pins = pc_chipr::lists::PinList(perPort);
    // Index 0 is "na", no pin.
    return index > 0 && index < pins.size() ? pins[index] : std::string();
}

TBaudGenerator PicUartGenerator(bool enhanced, bool brghForbidden) {
    TBaudGenerator g = {{64, 256}};
    if (!brghForbidden) g.push_back({16, 256});
    if (enhanced) {
        g.push_back({16, 65536});
        if (!brghForbidden) g.push_back({4, 65536});
    }
    return g;
}

TBaudGenerator Pic24UartGenerator(int64_t clocksPerInstruction, bool brgh) {
    TBaudGenerator g = {{16 * clocksPerInstruction, 65536}};
    if (brgh) g.push_back({4 * clocksPerInstruction, 65536});
    return g;
}

TBaudGenerator SoftwareUartGenerator(int64_t clocksPerInstruction) {
    return {{clocksPerInstruction, kSoftwareCounts, kFewestBitCycles}};
}

bool MakesRate(const TBaudGenerator& generator, int64_t clock, int64_t baud) {
    // A divisor of one gives the clock itself; past it no rate is made.
    if (clock <= 0 || clock > kMaxClock || baud <= 0 || baud > clock) return false;
    for (const TBaudDivider& d : generator) {
        // The counts n whose rate clock / (p n) lies within the tolerance
        // of baud: 100 clock / ((100 + t) baud p) <= n <=
        // 100 clock / ((100 - t) baud p).
        const int64_t scaled = 100 * clock;
        const int64_t above = (100 + kBaudTolerancePercent) * baud * d.prescale;
        const int64_t below = (100 - kBaudTolerancePercent) * baud * d.prescale;
        const int64_t least = (scaled + above - 1) / above;
        const int64_t most = scaled / below;
        if (std::max(least, d.fewest) <= std::min(most, d.counts)) return true;
    }
    return false;
}

double SlowestRate(const TBaudGenerator& generator, int64_t clock) {
    double slowest = 0;
    for (const TBaudDivider& d : generator) {
        const double rate = double(clock) / (double(d.prescale) * double(d.counts));
        if (slowest == 0 || rate < slowest) slowest = rate;
    }
    return slowest;
}

double FastestRate(const TBaudGenerator& generator, int64_t clock) {
    double fastest = 0;
    for (const TBaudDivider& d : generator)
        fastest = std::max(fastest, double(clock) / double(d.prescale * d.fewest));
    return fastest;
}

std::string BaudRateError(int64_t clock, const std::string& rate, const std::string& detail) {
    return "a " + std::to_string(clock) + " Hz clock cannot make " + rate +
           " bits per second within " + std::to_string(kBaudTolerancePercent) + "%" + detail +
           "; enter another rate, or another clock on the General page.";
}

std::string BaudRatesMade(const TBaudGenerator& generator, int64_t clock, bool hardware,
                          const std::string& xmit, const std::string& rcv) {
    const double fastest = FastestRate(generator, clock);
    if (fastest < 1) return {};
    const std::string pins = " on pins " + xmit + " and " + rcv;
    const std::string most = std::to_string(int64_t(fastest));
    if (!hardware) return " in software" + pins + ", which makes at most " + most;
    return pins + ", whose UART makes " +
           std::to_string(int64_t(std::ceil(SlowestRate(generator, clock)))) + " to " + most;
}

int PicUartOfPins(const pc_chipr::TDeviceRecord& record, const std::string& xmit,
                  const std::string& rcv) {
    if (record.Uart1() != 0 && OnPins(record, record.Xmit1(), record.Rcv1(), xmit, rcv)) return 1;
    // A 24-bit part may route UART 1 to its alternate pins.
    if (Is24Bit(record) && record.Uart1() != 0 &&
        OnPins(record, record.AltXmit1(), record.AltRcv1(), xmit, rcv))
        return 1;
    if (record.Uart2() != 0 && OnPins(record, record.Xmit2(), record.Rcv2(), xmit, rcv)) return 2;
    return 0;
}

TBaudGenerator PicStreamGenerator(const pc_chipr::TDeviceRecord& record, const std::string& xmit,
                                  const std::string& rcv) {
    const int64_t clocksPerInstruction =
        IsType33(record) ? kFastPic24ClocksPerInstruction : kPicClocksPerInstruction;
    if (PicUartOfPins(record, xmit, rcv) == 0) return SoftwareUartGenerator(clocksPerInstruction);
    if (Is24Bit(record)) return Pic24UartGenerator(clocksPerInstruction, IsType33(record));
    // ESCI 0 ("Standard") is the UART with the 8-bit generator only.
    return PicUartGenerator(record.Esci() != 0, (record.Errata() & kBrghErratum) != 0);
}

TBaudGenerator SxStreamGenerator() { return SoftwareUartGenerator(kSxClocksPerInstruction); }

std::string ClockFieldError(const std::string& label, const TNumberEdit& clock) {
    if (clock.value <= 0) return label + ": enter the clock in Hz, such as 20000000.";
    if (clock.value > clock.maxValue)
        return label + ": " + std::to_string(clock.value) +
               " is more than the field takes; enter the clock in Hz, at most " +
               std::to_string(clock.maxValue) + ".";
    return std::string();
}

}  // namespace wizards
