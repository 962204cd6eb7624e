// The serial build of the driver library, bound through icd's binding, on
// the serial-lines stand-in: the simulated ICD on COM1 (a PIC16F877A on its
// cable, nothing kept between processes) and whatever else a test puts on
// the other ports. The USB build is loaded too but finds no stand-in. Each
// test starts from a fresh stand-in and without a QEL.INI beside the test
// program, where the production test looks for its fixture's port.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "common/pc_dirs.h"
#include "icd/icddll.h"
#include "platform/dynamiclibrary.h"
#include "platform/ui.h"
#include "platform/userdirs.h"
#include "standins/serial/seriallines_control.h"
#include "tests/icd/icdprogtest.h"
#include "tests/support/tempdir.h"

namespace icdtest {

class TSerialIcd : public ::testing::Test {
 protected:
    // The ports and what is on them, as QEL_SERIAL_PORTS lists them.
    virtual std::string Ports() const { return "1=icd"; }
    // A speed at which the ICD's line fails, as QEL_SIMICD_BAUD_FAULT says it.
    virtual std::string BaudFault() const { return ""; }

    void SetUp() override {
        ResetProgramState();
        pc_dirs::ResetForTest("");
        std::filesystem::remove(HostIni());
        ports_ = std::make_unique<qeltest::ScopedEnv>("QEL_SERIAL_PORTS", Ports());
        fault_ = std::make_unique<qeltest::ScopedEnv>("QEL_SIMICD_BAUD_FAULT", BaudFault());
        ASSERT_TRUE(lines_.TryLoad(std::string(QEL_TEST_BASE) + "/standins/seriallines.so"));
        Lines<decltype(&qel_serial_reset)>("qel_serial_reset")();
        ASSERT_TRUE(icd::LoadDriverLibraries());
        ASSERT_TRUE(icd::SelectDriver(icd::kSerialDriver)) << ui_.HistoryText();
    }
    void TearDown() override {
        ResetProgramState();
        Lines<decltype(&qel_serial_reset)>("qel_serial_reset")();
        std::filesystem::remove(HostIni());
    }
    // Connects the driver to the ICD on COM1.
    bool Connect() {
        TShortString ini = {}, err = {};
        const std::string file = (dir_ / "qel.ini").string();
        qeltest::WriteText(file, "[ZER-IZIVUR]\r\nPORT=Com1\r\nBAUD_RATE=57600\r\n");
        ini[0] = static_cast<uint8_t>(file.size());
        std::memcpy(ini + 1, file.data(), file.size());
        icd::Driver().DBG_SET_DIRECTORY();
        const bool ok = icd::Driver().DBG_ESTABLISH_COMMUNICATION(ini, err, 255) != 0;
        EXPECT_TRUE(ok) << Short(err);
        return ok;
    }
    template <typename F>
    F Lines(const char* name) {
        return lines_.Function<F>(name);
    }
    static std::filesystem::path HostIni() {
        return std::filesystem::path(platform::ExecutablePath()).parent_path() / "QEL.INI";
    }

    qeltest::TempDir dir_;
    qeltest::ScopedEnv xdgState_{"XDG_STATE_HOME", (dir_ / "state").string()};
    qeltest::ScopedEnv xdgConfig_{"XDG_CONFIG_HOME", (dir_ / "config").string()};
    // What is tested is not the time the driver waits: the process runs on
    // a virtual clock, and its delays and timeouts cost nothing.
    qeltest::ScopedEnv clock_{"QEL_SIMICD_CLOCK", "virtual"};
    qeltest::ScopedEnv serialLines_{"QEL_SERIAL_LINES",
                                    std::string(QEL_TEST_BASE) + "/standins/seriallines.so"};
    qeltest::ScopedEnv noUsb_{"QEL_FTD2XX", (dir_ / "none.so").string()};
    qeltest::ScopedEnv state_{"QEL_SIMICD_STATE", ""};
    qeltest::ScopedEnv target_{"QEL_SIMICD_TARGET", "PIC16F877A"};
    std::unique_ptr<qeltest::ScopedEnv> ports_;
    std::unique_ptr<qeltest::ScopedEnv> fault_;
    platform::ui::TScriptedUi ui_;
    platform::TDynamicLibrary lines_;
};

}  // namespace icdtest
