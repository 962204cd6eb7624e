// A driver library (zuvusb.so or zuvicd.so) loaded the way the hosts load
// it, with the exports the tests call bound by name, and the short strings
// they trade in.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "abi/zuvicd.h"
#include "platform/dynamiclibrary.h"
#include "tests/support/hexrecord.h"

namespace drivertest {

inline std::string Text(const uint8_t* s) {
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

struct TShort {
    TShortString buf = {};
    explicit TShort(const std::string& s = "") {
        buf[0] = static_cast<uint8_t>(s.size());
        std::memcpy(buf + 1, s.data(), s.size());
    }
    std::string str() const { return Text(buf); }
};

struct TDriver {
    platform::TDynamicLibrary lib;
    explicit TDriver(const std::string& file) : lib(file) {}
#define BIND(name) decltype(&name) name##_ = lib.Function<decltype(&name)>(#name)
    BIND(DBG_NAME);
    BIND(DBG_DLL_VERSION);
    BIND(DBG_SET_DIRECTORY);
    BIND(DBG_ESTABLISH_COMMUNICATION);
    BIND(DBG_GET_OPTIONS);
    BIND(DBG_DISCONNECT);
    BIND(DBG_LOCK);
    BIND(DBG_Get_Device_info);
    BIND(DBG_UMBO_CHECK);
    BIND(DBG_GET_TARGET_NAME);
    BIND(DBG_FORCE_CHIP);
    BIND(DBG_DOWNLOAD_TO_TARGET);
    BIND(DBG_VERIFY_HEX_FILE);
    BIND(DBG_GET_VERIFICATION_RESULTS);
    BIND(DBG_UPLOAD_FROM_TARGET);
    BIND(DBG_READ_REVISION);
    BIND(DBG_WRITE_REVISION);
    BIND(DBG_SET_TARGET_OUTPUT);
    BIND(DBG_SEND_TARGET_INPUT);
    BIND(DBG_SET_BREAK);
    BIND(DBG_CLEAR_BREAK);
    BIND(DBG_GO1);
    BIND(DBG_STEP);
    BIND(DBG_STOP);
    BIND(DBG_READ_RAM);
    BIND(DBG_WRITE_RAM);
    BIND(DBG_VALID_RAM);
    BIND(DBG_READ_ROM);
    BIND(DBG_READ_EEPROM);
    BIND(DBG_READ_STACK);
    BIND(DBG_RESET);
    BIND(DBG_UPDATE_FIRMWARE);
    BIND(DBG_START_BOOTLOADER);
    BIND(DBG_TEST_COMM);
    BIND(DBG_TEST_ICD);
    BIND(DBG_SEND_LL_COMMAND);
    BIND(DBG_LAUNCH_CONFIGURATION);
    BIND(DBG_CALIBRATE_TARGET);
    BIND(DBG_VORKA_BUTTON_PRESSED);
    BIND(DBG_GET_CLOCK_SPEED);
    BIND(DBG_TEST_PRODUCTION);
    BIND(DBG_VORKA_SET_TARGET);
    BIND(DBG_VORKA_DEACTIVATE);
    BIND(DBG_VORKA_SET_STATUS);
    BIND(DBG_VORKA_PRODUCTION);
    BIND(DBG_VORKA_BUTTON_CONTROL);
    BIND(DBG_VORKA_PRODUCTION_TEST);
    BIND(DBG_READ_VDD);
#undef BIND
};

// After a download of f877a.hex (word 0x3F72, written as 0x2F42 under the
// PIC16F877A's RESERVED bits), verifies copies of it with other words at
// scratch: only a word that differs in a bit the part implements is a
// mismatch, listed at the configuration word.
inline void CheckConfigWordVerify(TDriver& d, const std::string& hex, const std::string& scratch) {
    struct {
        uint16_t word;
        bool differs;
    } cases[] = {{0x3F72, false}, {0x2F42, false}, {0x3F76, true}, {0x1F72, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        {
            std::ifstream in(hex);
            std::ofstream out(scratch, std::ios::binary);
            for (std::string line; std::getline(in, line);) {
                if (line.rfind(":02400E00", 0) == 0)
                    out << qeltest::HexRecord(0, 0x400E, {uint8_t(c.word), uint8_t(c.word >> 8)});
                else
                    out << line << "\n";
            }
        }
        TShort other(scratch);
        TShortString err = {};
        ASSERT_EQ(d.DBG_VERIFY_HEX_FILE_(other.buf, nullptr, err, 255), 1) << Text(err);
        uint32_t size = 0;
        ASSERT_EQ(d.DBG_GET_VERIFICATION_RESULTS_(nullptr, 0, &size, err), 1) << Text(err);
        EXPECT_EQ(size != 0, c.differs) << "a verify fails exactly when an implemented bit differs";
        if (size == 0) continue;
        std::string text(size, '\0');
        ASSERT_EQ(
            d.DBG_GET_VERIFICATION_RESULTS_(text.data(), static_cast<int32_t>(size), &size, err),
            1);
        EXPECT_NE(text.find("00002007\t"), std::string::npos) << "the configuration word";
    }
}

}  // namespace drivertest
