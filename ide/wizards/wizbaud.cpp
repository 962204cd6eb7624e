#include "ide/wizards/wizbaud.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace wizards {

namespace {

// A software UART has no count register: its bit loop counts on as far as
// any rate a line can use.
constexpr int64_t kSoftwareCounts = int64_t(1) << 40;

// The PIC's instruction cycle is four oscillator clocks.
constexpr int64_t kPicClocksPerInstruction = 4;

// Errata bit 0: "BRGH can not be 1".
constexpr uint32_t kBrghErratum = 1;

std::string UartPinName(const pc_chipr::TDeviceRecord& record, uint8_t index) {
    const int perPort = record.Family() == pc_chipr::TDeviceFamily::Pic24Bit ? 16 : 8;
    const std::vector<std::string> pins = pc_chipr::lists::PinList(perPort);
    // Index 0 is "na", no pin.
    return index > 0 && index < pins.size() ? pins[index] : std::string();
}

// The rate nearest baud that the generator makes at clock; 0 when the clock
// is none.
double NearestRate(const TBaudGenerator& generator, int64_t clock, double baud) {
    if (clock <= 0 || !(baud > 0)) return 0;
    double best = 0;
    for (const TBaudDivider& d : generator) {
        const double ideal = double(clock) / (double(d.prescale) * baud);
        for (const double n : {std::floor(ideal), std::ceil(ideal)}) {
            const double count = std::clamp(n, 1.0, double(d.counts));
            const double rate = double(clock) / (double(d.prescale) * count);
            if (best == 0 || std::fabs(rate - baud) < std::fabs(best - baud)) best = rate;
        }
    }
    return best;
}

}  // namespace

TBaudGenerator PicUartGenerator(bool enhanced, bool brghForbidden) {
    TBaudGenerator g = {{64, 256}};
    if (!brghForbidden) g.push_back({16, 256});
    if (enhanced) {
        g.push_back({16, 65536});
        if (!brghForbidden) g.push_back({4, 65536});
    }
    return g;
}

TBaudGenerator SoftwareUartGenerator(int64_t clocksPerInstruction) {
    return {{clocksPerInstruction, kSoftwareCounts}};
}

bool MakesRate(const TBaudGenerator& generator, int64_t clock, double baud) {
    const double rate = NearestRate(generator, clock, baud);
    return rate > 0 && std::fabs(rate - baud) <= kBaudTolerance * baud;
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
        fastest = std::max(fastest, double(clock) / double(d.prescale));
    return fastest;
}

std::string BaudRateError(int64_t clock, const std::string& rate, const std::string& detail) {
    const long percent = std::lround(kBaudTolerance * 100);
    return "a " + std::to_string(clock) + " Hz clock cannot make " + rate +
           " bits per second within " + std::to_string(percent) + "%" + detail +
           "; enter another rate, or another clock on the General page.";
}

int PicUartOfPins(const pc_chipr::TDeviceRecord& record, const std::string& xmit,
                  const std::string& rcv) {
    if (record.Uart1() != 0 && xmit == UartPinName(record, record.Xmit1()) &&
        rcv == UartPinName(record, record.Rcv1()))
        return 1;
    if (record.Uart2() != 0 && xmit == UartPinName(record, record.Xmit2()) &&
        rcv == UartPinName(record, record.Rcv2()))
        return 2;
    return 0;
}

TBaudGenerator PicStreamGenerator(const pc_chipr::TDeviceRecord& record, const std::string& xmit,
                                  const std::string& rcv) {
    if (PicUartOfPins(record, xmit, rcv) == 0)
        return SoftwareUartGenerator(kPicClocksPerInstruction);
    // ESCI 0 ("Standard") is the UART with the 8-bit generator only.
    return PicUartGenerator(record.Esci() != 0, (record.Errata() & kBrghErratum) != 0);
}

std::string ClockFieldError(const std::string& label, const TNumberEdit& clock) {
    if (clock.value <= 0) return label + ": enter the clock in Hz, such as 20000000.";
    if (clock.value > clock.maxValue)
        return label + ": " + std::to_string(clock.value) +
               " is more than the field takes; enter the clock in Hz, at most " +
               std::to_string(clock.maxValue) + ".";
    return std::string();
}

}  // namespace wizards
