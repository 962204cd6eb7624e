// The serial-lines stand-in as the serial port layer loads it: a loop-back
// plug with RTS wired to CTS, a port held by one opener at a time, and port
// lists that cannot be used or hold nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "abi/seriallines.h"
#include "icddriver/serial/comport.h"
#include "platform/dynamiclibrary.h"
#include "standins/serial/seriallines_control.h"
#include "tests/support/tempdir.h"

namespace {

const std::string kStandIn = std::string(QEL_TEST_BASE) + "/standins/seriallines.so";

class SerialLines : public ::testing::Test {
 protected:
    void SetUp() override {
        reset_ = lib_.Function<decltype(&qel_serial_reset)>("qel_serial_reset");
        reset_();
    }
    void TearDown() override {
        comport::FreeSerialLines();
        reset_();
    }
    void Ports(const std::string& list) {
        ports_.reset();
        ports_ = std::make_unique<qeltest::ScopedEnv>("QEL_SERIAL_PORTS", list);
        reset_();
    }
    static std::string Message(const std::function<void()>& fn) {
        try {
            fn();
        } catch (const comport::TComException& e) {
            return e.what();
        }
        return "(no exception)";
    }

    qeltest::ScopedEnv lines_{"QEL_SERIAL_LINES", kStandIn};
    std::unique_ptr<qeltest::ScopedEnv> ports_;
    platform::TDynamicLibrary lib_{kStandIn};
    decltype(&qel_serial_reset) reset_ = nullptr;
};

TEST_F(SerialLines, ALoopBackPlugEchoesAndWiresRtsToCts) {
    Ports("4=loopback");
    comport::LoadSerialLines();
    comport::TComPort port;
    port.SetPortNumber(4);
    port.SetActive(true);
    port.SetRts(false);
    EXPECT_FALSE(port.GetCts());
    port.SetRts(true);
    EXPECT_TRUE(port.GetCts());
    const uint8_t bytes[] = {0x55, 0xAA, 0x01};
    port.WriteString(bytes);
    ASSERT_EQ(port.Available(3), 3);
    EXPECT_EQ(port.PeekByte(3), 0x01);
    EXPECT_EQ(port.ReadByte(), 0x55);
    port.PurgeRx();
    EXPECT_FALSE(port.HasData());

    // The port is held: another opener is refused, also in this process.
    comport::TComPort other;
    other.SetPortNumber(4);
    EXPECT_EQ(Message([&] { other.SetActive(true); }), "Could not open device: \\\\.\\COM4");
    // Ports that are not listed do not exist.
    EXPECT_FALSE(comport::IsComPortAvailable(1));
    EXPECT_TRUE(comport::IsComPortAvailable(4)) << "held by this process";
}

TEST_F(SerialLines, APortListThatCannotBeUsedLeavesNoPort) {
    const auto open = lib_.Function<decltype(&SL_Open)>("SL_Open");
    const auto close = lib_.Function<decltype(&SL_Close)>("SL_Close");
    const auto lastError = lib_.Function<decltype(&qel_serial_last_error)>("qel_serial_last_error");
    struct Case {
        const char* list;
        const char* error;
    } cases[] = {
        {"1=modem",
         "QEL_SERIAL_PORTS 1=modem: \"1=modem\" is no port number (1-99, once) and kind"},
        {"0=loopback",
         "QEL_SERIAL_PORTS 0=loopback: \"0=loopback\" is no port number (1-99, "
         "once) and kind"},
        {"2=loopback,2=foreign",
         "QEL_SERIAL_PORTS 2=loopback,2=foreign: \"2=foreign\" is no "
         "port number (1-99, once) and kind"},
        {"2=loopback,1=icd,3=microchip",
         "QEL_SERIAL_PORTS 2=loopback,1=icd,3=microchip: more than one simulated ICD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        Ports(c.list);
        EXPECT_EQ(open("COM2"), nullptr);
        EXPECT_EQ(std::string(lastError()), c.error);
    }
    // An empty list means no port at all, and says nothing of it.
    Ports("");
    EXPECT_EQ(open("COM1"), nullptr);
    EXPECT_EQ(std::string(lastError()), "");
    Ports("2=loopback");
    SL_HANDLE line = open("com2");
    EXPECT_NE(line, nullptr) << "any case";
    EXPECT_EQ(std::string(lastError()), "");
    close(line);
}

}  // namespace
