// The rates a serial stream of a wizard's project can run at, worked out
// afresh from the data sheets' formulas, for checking that what a wizard's
// OK accepts is within 3% of one: a hardware UART of a 12-bit, 14-bit or
// PIC18 part divides the clock by 64 (n + 1) or, with BRGH (unless its
// errata forbid it), 16 (n + 1), n a byte, and the enhanced UART also by
// 16 (n + 1) and 4 (n + 1), n of 16 bits; a 24-bit part's UART divides its
// instruction clock (an instruction every four clocks, every two on the
// dsPIC33F and PIC24F: "SCI type 33") by 16 (n + 1), the later kind also by
// 4 (n + 1), n of 16 bits; a UART in software lasts eight instruction cycles
// a bit or more (one clock each on an SX).
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common/devicerecord.h"
#include "common/pc_chipr.h"

namespace wizardtest {

struct TRateDivisor {
    double clocksPerStep;
    int64_t least, most;
};

// Whether some whole n from least to most puts clock / (clocksPerStep n)
// within 3% of baud.
inline bool NearRate(const std::vector<TRateDivisor>& divisors, double clock, double baud) {
    for (const TRateDivisor& d : divisors) {
        const double ideal = clock / (d.clocksPerStep * baud);
        for (double n = std::floor(ideal) - 1; n <= std::ceil(ideal) + 1; ++n) {
            if (n < double(d.least) || n > double(d.most)) continue;
            const double rate = clock / (d.clocksPerStep * n);
            // A hair over 3% for the rounding of rates exactly 3% off.
            if (std::fabs(rate - baud) <= 0.03 * baud * (1 + 1e-12)) return true;
        }
        for (const int64_t n : {d.least, d.most}) {
            const double rate = clock / (d.clocksPerStep * double(n));
            if (std::fabs(rate - baud) <= 0.03 * baud * (1 + 1e-12)) return true;
        }
    }
    return false;
}

inline std::string RecordPin(const pc_chipr::TDeviceRecord& r, uint8_t index) {
    const bool wide = r.Family() == pc_chipr::TDeviceFamily::Pic24Bit;
    const std::vector<std::string> pins = pc_chipr::lists::PinList(wide ? 16 : 8);
    return index > 0 && index < pins.size() ? pins[index] : std::string();
}

// Whether a PIC part's stream on xmit and rcv runs at baud from clock.
inline bool PicRateMade(const pc_chipr::TDeviceRecord& r, const std::string& xmit,
                        const std::string& rcv, double clock, double baud) {
    const bool wide = r.Family() == pc_chipr::TDeviceFamily::Pic24Bit;
    const bool type33 = wide && r.Esci() != 0;
    const double instruction = type33 ? 2 : 4;
    const auto on = [&](uint8_t x, uint8_t c) {
        return x != 0 && c != 0 && RecordPin(r, x) == xmit && RecordPin(r, c) == rcv;
    };
    const bool hardware =
        (r.Uart1() != 0 && (on(r.Xmit1(), r.Rcv1()) || (wide && on(r.AltXmit1(), r.AltRcv1())))) ||
        (r.Uart2() != 0 && on(r.Xmit2(), r.Rcv2()));
    std::vector<TRateDivisor> divisors;
    if (!hardware) {
        divisors.push_back({instruction, 8, int64_t(1) << 40});
    } else if (wide) {
        divisors.push_back({16 * instruction, 1, 65536});
        if (type33) divisors.push_back({4 * instruction, 1, 65536});
    } else {
        const bool brgh = (r.Errata() & 1) == 0;
        divisors.push_back({64, 1, 256});
        if (brgh) divisors.push_back({16, 1, 256});
        if (r.Esci() != 0) {
            divisors.push_back({16, 1, 65536});
            if (brgh) divisors.push_back({4, 1, 65536});
        }
    }
    return NearRate(divisors, clock, baud);
}

// Whether an SX stream runs at baud from clock: in software, an
// instruction a clock.
inline bool SxRateMade(double clock, double baud) {
    return NearRate({{1, 8, int64_t(1) << 40}}, clock, baud);
}

}  // namespace wizardtest
