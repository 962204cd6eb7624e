// The bit rates a UART makes from the oscillator clock.
#include "ide/wizards/wizbaud.h"

#include <gtest/gtest.h>

#include <string>

using namespace wizards;

namespace {

// Each row from the data sheets' generator formulas: the PIC's hardware
// UART makes clock / (64 (n + 1)) and, with BRGH, clock / (16 (n + 1)), n a
// byte; the enhanced one also clock / (16 (n + 1)) and clock / (4 (n + 1))
// with a 16-bit n; a 24-bit part's UART divides its instruction clock (four
// clocks on the dsPIC30F, two on the dsPIC33F) by 16 (n + 1), with BRGH on
// the dsPIC33F also by 4 (n + 1), n of 16 bits; a software UART takes at
// least eight instruction cycles a bit (four clocks each on a PIC, one on
// an SX). A rate is made within 3%, the bounds worked out in whole numbers:
// baud b is made by a divisor D when 97 b D <= 100 clock <= 103 b D.
TEST(BaudRates, AGeneratorMakesARateWhenAWholeDivisorGivesItWithinThreePercent) {
    const TBaudGenerator usart = PicUartGenerator(false, false);
    const TBaudGenerator eusart = PicUartGenerator(true, false);
    const TBaudGenerator noBrgh = PicUartGenerator(false, true);
    const TBaudGenerator software = SoftwareUartGenerator(4);
    const TBaudGenerator sx = SxStreamGenerator();
    const TBaudGenerator dspic30 = Pic24UartGenerator(4, false);
    const TBaudGenerator dspic33 = Pic24UartGenerator(2, true);
    const struct {
        const char* what;
        const TBaudGenerator& generator;
        int64_t clock;
        int64_t baud;
        bool made;
    } cases[] = {
        {"9600 at 20 MHz: 20e6 / (16 x 130) = 9615", usart, 20000000, 9600, true},
        {"300 at 20 MHz is below 20e6 / (64 x 256) = 1220.7", usart, 20000000, 300, false},
        // The slowest: 1220.7 is 3% above 1185.2.
        {"1186 at 20 MHz, 20e6 / (64 x 256) within 3%", usart, 20000000, 1186, true},
        {"1185 at 20 MHz", usart, 20000000, 1185, false},
        // The fastest: 20e6 / 16 = 1250000 is 3% below 1288659.8.
        {"1288659 at 20 MHz, 20e6 / 16 within 3%", usart, 20000000, 1288659, true},
        {"1288660 at 20 MHz", usart, 20000000, 1288660, false},
        // Exactly 3% off either way: 1552 / 16 = 97 and 1648 / 16 = 103.
        {"100 from 1552 Hz: 97, 3% slow", usart, 1552, 100, true},
        {"100 from 1648 Hz: 103, 3% fast", usart, 1648, 100, true},
        {"100 from 1551 Hz", usart, 1551, 100, false},
        {"100 from 1649 Hz", usart, 1649, 100, false},
        {"115200 at 4 MHz: 125000 or 83333, 8.5% off at best", usart, 4000000, 115200, false},
        {"115200 at 4 MHz on 16 bits: 4e6 / (4 x 9) = 111111, 3.5% off", eusart, 4000000, 115200,
         false},
        {"300 at 20 MHz on 16 bits: 20e6 / (16 x 4167)", eusart, 20000000, 300, true},
        {"5 Mbit at 20 MHz on 16 bits: 20e6 / 4", eusart, 20000000, 5000000, true},
        // The slowest on 16 bits, exactly 3% fast: 103 x 16 x 65536 = 108003328.
        {"100 from 108003328 Hz on 16 bits: / (16 x 65536)", eusart, 108003328, 100, true},
        {"99 from 108003328 Hz on 16 bits", eusart, 108003328, 99, false},
        {"115200 at 20 MHz: 20e6 / (16 x 11) = 113636", usart, 20000000, 115200, true},
        {"115200 at 20 MHz without BRGH: 20e6 / (64 x 3) = 104167", noBrgh, 20000000, 115200,
         false},
        {"9600 from a 1 Hz clock", software, 1, 9600, false},
        {"9600 in software at 20 MHz: 5e6 / 521 = 9597", software, 20000000, 9600, true},
        {"5 Mbit in software at 20 MHz: no bit loop in one instruction", software, 20000000,
         5000000, false},
        // At 4 MHz a bit lasts 8 instructions at least: 1e6 / 8 = 125000.
        {"128865 in software at 4 MHz, 125000 within 3%", software, 4000000, 128865, true},
        {"128866 in software at 4 MHz", software, 4000000, 128866, false},
        {"142857 in software at 4 MHz would take seven cycles a bit", software, 4000000, 142857,
         false},
        {"8192 from 32768 Hz in software: 8192 instructions a second", software, 32768, 8192,
         false},
        {"1024 from 32768 Hz in software: eight instructions a bit", software, 32768, 1024, true},
        {"300000 on an SX at 4 MHz: 4e6 / 13 = 307692", sx, 4000000, 300000, true},
        {"515463 on an SX at 4 MHz: 4e6 / 8 within 3%", sx, 4000000, 515463, true},
        {"515464 on an SX at 4 MHz", sx, 4000000, 515464, false},
        {"300 on a dsPIC30F at 20 MHz: 5e6 / (16 x 1042)", dspic30, 20000000, 300, true},
        {"625000 on a dsPIC30F at 20 MHz", dspic30, 20000000, 625000, false},
        {"1250000 on a dsPIC30F at 20 MHz", dspic30, 20000000, 1250000, false},
        {"322164 on a dsPIC30F at 20 MHz: 5e6 / 16 within 3%", dspic30, 20000000, 322164, true},
        {"322165 on a dsPIC30F at 20 MHz", dspic30, 20000000, 322165, false},
        {"5 on a dsPIC30F at 20 MHz: 5e6 / (16 x 65536) = 4.77", dspic30, 20000000, 5, true},
        {"4 on a dsPIC30F at 20 MHz", dspic30, 20000000, 4, false},
        // The slowest a 24-bit UART makes, a count of 65536, exactly 3% fast:
        // 103 x 64 x 65536 = 432013312 and 103 x 32 x 65536 = 216006656.
        {"100 from 432013312 Hz on a dsPIC30F: / (64 x 65536)", dspic30, 432013312, 100, true},
        {"100 from 432013313 Hz on a dsPIC30F", dspic30, 432013313, 100, false},
        {"100 from 216006656 Hz on a dsPIC33F: / (32 x 65536)", dspic33, 216006656, 100, true},
        {"100 from 216006657 Hz on a dsPIC33F", dspic33, 216006657, 100, false},
        // The fastest, a count of 1, exactly 3% slow: 97 x 64 = 6208, 97 x 8 = 776.
        {"100 from 6208 Hz on a dsPIC30F: / 64", dspic30, 6208, 100, true},
        {"100 from 6207 Hz on a dsPIC30F", dspic30, 6207, 100, false},
        {"100 from 776 Hz on a dsPIC33F: / 8", dspic33, 776, 100, true},
        {"100 from 775 Hz on a dsPIC33F", dspic33, 775, 100, false},
        {"2577319 on a dsPIC33F at 20 MHz: 1e7 / 4 within 3%", dspic33, 20000000, 2577319, true},
        {"2577320 on a dsPIC33F at 20 MHz", dspic33, 20000000, 2577320, false},
        {"5 Mbit on a dsPIC33F at 20 MHz", dspic33, 20000000, 5000000, false},
        {"a rate past the clock", software, 99999999, 100000000, false},
        {"the largest rate", software, 99999999, INT64_MAX, false},
        {"a clock past 10^12 Hz", usart, 2000000000000, 9600, false},
        {"no clock", usart, 0, 9600, false},
        {"no rate", usart, 20000000, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakesRate(c.generator, c.clock, c.baud), c.made) << c.what;
    EXPECT_NEAR(SlowestRate(usart, 20000000), 1220.7, 0.1);
    EXPECT_EQ(FastestRate(usart, 20000000), 1250000);
    EXPECT_EQ(FastestRate(eusart, 20000000), 5000000);
    EXPECT_EQ(FastestRate(software, 20000000), 625000);
    EXPECT_EQ(BaudRatesMade(usart, 20000000, true, "C6", "C7"),
              " on pins C6 and C7, whose UART makes 1221 to 1250000");
    EXPECT_EQ(BaudRatesMade(software, 20000000, false, "B1", "B2"),
              " in software on pins B1 and B2, which makes at most 625000");
    EXPECT_EQ(BaudRatesMade(software, 1, false, "B1", "B2"), "");
}

}  // namespace
