// What a port setting names: a COM port is "COM" and the number its digits
// spell, and nothing else is.
#include "common/portname.h"

#include <gtest/gtest.h>

#include <optional>

TEST(PortName, AComPortIsComAndTheNumberItsDigitsSpell) {
    struct Row {
        const char* setting;
        std::optional<int> port;
    } rows[] = {
        {"COM1", 1},
        {"com12", 12},
        {"Com0003", 3},
        {"COM2147483647", 2147483647},
        // Never another port: not one its last digit names, nor one a
        // character after the digits ("COM1:", as the port is often
        // written) or a number too large for an int would wrap onto.
        {"COM1:", std::nullopt},
        {"COM:", std::nullopt},
        {"COM3/", std::nullopt},
        {"COM2147483648", std::nullopt},
        {"COM4294967299", std::nullopt},
        {"COM0", std::nullopt},
        {"COM", std::nullopt},
        {"COM-3", std::nullopt},
        {"COM+3", std::nullopt},
        {"COMx3", std::nullopt},
        {"COM 3", std::nullopt},
        {"\\\\.\\COM3", std::nullopt},
        {"ZUV Umbo40", std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(portname::ComPortNumber(row.setting), row.port) << row.setting;
    EXPECT_EQ(portname::Number(":"), std::nullopt);
    EXPECT_EQ(portname::Number("/"), std::nullopt);
    EXPECT_EQ(portname::Number("09"), 9);
}
