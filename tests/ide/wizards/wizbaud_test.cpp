// The bit rates a UART makes from the oscillator clock.
#include "ide/wizards/wizbaud.h"

#include <gtest/gtest.h>

#include <string>

using namespace wizards;

namespace {

// Each row from the data sheets' generator formulas: the hardware UART
// makes clock / (64 (n + 1)) and, with BRGH, clock / (16 (n + 1)), n a byte;
// the enhanced one also clock / (16 (n + 1)) and clock / (4 (n + 1)) with a
// 16-bit n; a software UART clock / (4 n) on a PIC (four clocks an
// instruction). A rate is made within 3%.
TEST(BaudRates, AGeneratorMakesARateWhenAWholeDivisorGivesItWithinThreePercent) {
    const TBaudGenerator usart = PicUartGenerator(false, false);
    const TBaudGenerator eusart = PicUartGenerator(true, false);
    const TBaudGenerator noBrgh = PicUartGenerator(false, true);
    const TBaudGenerator software = SoftwareUartGenerator(4);
    const struct {
        const char* what;
        const TBaudGenerator& generator;
        int64_t clock;
        double baud;
        bool made;
    } cases[] = {
        {"9600 at 20 MHz: 20e6 / (16 x 130) = 9615", usart, 20000000, 9600, true},
        {"300 at 20 MHz is below 20e6 / (64 x 256) = 1221", usart, 20000000, 300, false},
        {"1221 at 20 MHz, the slowest", usart, 20000000, 1221, true},
        {"1250000 at 20 MHz: 20e6 / 16", usart, 20000000, 1250000, true},
        {"115200 at 4 MHz: 125000 or 83333, 8.5% off at best", usart, 4000000, 115200, false},
        {"115200 at 4 MHz on 16 bits: 4e6 / (4 x 9) = 111111, 3.5% off", eusart, 4000000, 115200,
         false},
        {"300 at 20 MHz on 16 bits: 20e6 / (16 x 4167)", eusart, 20000000, 300, true},
        {"5 Mbit at 20 MHz on 16 bits: 20e6 / 4", eusart, 20000000, 5000000, true},
        {"115200 at 20 MHz: 20e6 / (16 x 11) = 113636", usart, 20000000, 115200, true},
        {"115200 at 20 MHz without BRGH: 20e6 / (64 x 3) = 104167", noBrgh, 20000000, 115200,
         false},
        {"9600 from a 1 Hz clock", software, 1, 9600, false},
        {"9600 in software at 20 MHz: 5e6 / 521 = 9597", software, 20000000, 9600, true},
        {"5 Mbit in software at 20 MHz: one instruction a bit", software, 20000000, 5000000, true},
        {"4 Mbit in software at 20 MHz: 5 or 2.5 Mbit", software, 20000000, 4000000, false},
        {"a 20-digit rate", software, 99999999, 12345678901234567890.0, false},
        {"no clock", usart, 0, 9600, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakesRate(c.generator, c.clock, c.baud), c.made) << c.what;
    EXPECT_NEAR(SlowestRate(usart, 20000000), 1220.7, 0.1);
    EXPECT_EQ(FastestRate(usart, 20000000), 1250000);
    EXPECT_EQ(FastestRate(eusart, 20000000), 5000000);
}

}  // namespace
