#include "common/pc_int.h"

#include <gtest/gtest.h>

namespace {

int ListLength() {
    int n = 0;
    while (!pc_int::InterruptName(n + 1).empty()) ++n;
    return n;
}

}  // namespace

TEST(InterruptTables, EachFamilyListsItsNamesInBitOrder) {
    struct Case {
        char family;
        int length;
        int n;
        const char* name;
    };
    const Case cases[] = {
        {'M', 47, 1, "RTCC   0B.2/0B.5"},
        {'M', 47, 26, "EEPROM   88.4/0B.6"},
        {'M', 47, 47, "COMP2   0C.5/8C.5"},
        {'H', 57, 6, "EXT   FF2.1/FF2.4/00.0"},
        {'H', 57, 3, "TIMER1   F9E.0/F9D.0/F9F.0"},
        {'H', 57, 57, "TIMER5   FA4.0/FA3.0/FA5.0"},
        {'D', 49, 1, "OSCFAIL"},
        {'D', 49, 49, "FAULTB"},
        {'S', 16, 16, "T2_COMP"},
        {'U', 15, 1, "STACK   06.0/07.0"},
        {'U', 15, 15, "UART   08.7/09.7"},
    };
    for (const auto& c : cases) {
        pc_int::SelectInterruptFamily(c.family);
        EXPECT_EQ(ListLength(), c.length) << c.family;
        EXPECT_EQ(pc_int::InterruptName(c.n), c.name) << c.family << " " << c.n;
        EXPECT_EQ(pc_int::InterruptName(0), "") << c.family;
        EXPECT_EQ(pc_int::InterruptName(c.length + 1), "") << c.family;
        EXPECT_EQ(pc_int::InterruptName(-1), "") << c.family;
    }
}

TEST(InterruptTables, AnotherLetterKeepsTheNamesWithoutRegisterText) {
    pc_int::SelectInterruptFamily('M');
    pc_int::SelectInterruptFamily('B');
    EXPECT_EQ(pc_int::InterruptName(1), "RTCC");
    EXPECT_EQ(ListLength(), 47);
    // The PIC18 priorities go with the PIC18 names only.
    pc_int::SelectInterruptFamily('H');
    pc_int::SelectInterruptFamily('U');
    EXPECT_EQ(pc_int::InterruptName(1), "STACK   06.0/07.0");
    pc_int::SelectInterruptFamily('H');
    pc_int::SelectInterruptFamily('x');
    EXPECT_EQ(pc_int::InterruptName(6), "EXT");
    pc_int::SelectInterruptFamily('M');
    pc_int::SelectInterruptFamily('S');
    EXPECT_EQ(pc_int::InterruptName(1), "RB0");
}
