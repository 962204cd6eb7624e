// Support of the icd program tests: a temporary install base whose driver
// folders hold the scripted driver library (stubdriver.h), with its knobs
// bound; the per-user folders inside it; a scripted ui; and the program-wide
// state (target state, message settings, driver table) put back after each
// test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "common/pc_dirs.h"
#include "icd/cntdlg_model.h"
#include "icd/icddll.h"
#include "icd/targetstate.h"
#include "icd/xmessagebox.h"
#include "platform/dynamiclibrary.h"
#include "platform/ui.h"
#include "standins/ftd2xx/ftd2xx_control.h"
#include "tests/icd/stubdriver.h"
#include "tests/support/tempdir.h"

namespace icdtest {

inline std::string Short(const uint8_t* s) {
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// The program-wide state of icd as a fresh run has it.
inline void ResetProgramState() {
    icd::UnloadDrivers();
    icd::TargetState() = icd::TTargetState{};
    icd::SetErrorsToFile(false);
    icd::CloseErrorFile();
    icd::SetWarningDialog(nullptr);
    icd::SetNoticeWindow(nullptr);
    icd::ResetSettingsRun();
}

struct TStubKnobs {
    explicit TStubKnobs(const platform::TDynamicLibrary& lib)
        : reset(lib.Function<decltype(&stub_reset)>("stub_reset")),
          fail(lib.Function<decltype(&stub_fail)>("stub_fail")),
          failOnce(lib.Function<decltype(&stub_fail_once)>("stub_fail_once")),
          set(lib.Function<decltype(&stub_set)>("stub_set")),
          calls(lib.Function<decltype(&stub_calls)>("stub_calls")),
          warningCallback(lib.Function<decltype(&stub_warning_callback)>("stub_warning_callback")) {
    }
    // The recorded calls of one export, one line each, without the name.
    std::string CallsOf(const std::string& name) const {
        std::string out;
        const std::string all = calls();
        size_t pos = 0;
        while (pos < all.size()) {
            const size_t end = all.find('\n', pos);
            const std::string line = all.substr(pos, end - pos);
            if (line == name || line.rfind(name + " ", 0) == 0)
                out += (line.size() > name.size() ? line.substr(name.size() + 1) : "") + "\n";
            pos = end + 1;
        }
        return out;
    }
    decltype(&stub_reset) reset;
    decltype(&stub_fail) fail;
    decltype(&stub_fail_once) failOnce;
    decltype(&stub_set) set;
    decltype(&stub_calls) calls;
    decltype(&stub_warning_callback) warningCallback;
};

// A temporary base with the scripted driver as both builds (serialStub and
// usbStub name the library files to copy there; an empty name leaves that
// build out), the device database of the build, and the per-user folders
// below it. The USB build is loaded, selected and bound.
class TStubBase : public ::testing::Test {
 protected:
    static std::string WholeStub() { return QEL_STUB_DRIVER; }
    static std::string PartialStub() { return QEL_STUB_DRIVER_PARTIAL; }

    void MakeBase(const std::string& serialStub, const std::string& usbStub) {
        namespace fs = std::filesystem;
        for (const char* d :
             {"dll", "icd", "zorvu", "utils", "debuggers/ZUVICD", "debuggers/ZUVUSB"})
            fs::create_directories(dir_ / d);
        fs::copy_file(std::string(QEL_TEST_BASE) + "/utils/devices.dat",
                      dir_ / "utils/devices.dat");
        // Copies, not links: each build is a library of its own in the process.
        if (!serialStub.empty()) fs::copy_file(serialStub, dir_ / "debuggers/ZUVICD/zuvicd.so");
        if (!usbStub.empty()) fs::copy_file(usbStub, dir_ / "debuggers/ZUVUSB/zuvusb.so");
        pc_dirs::ResetForTest((dir_ / "icd" / "icd").string());
    }
    // Binds the knobs of the build loaded from folder (ZUVICD or ZUVUSB).
    std::unique_ptr<TStubKnobs> Knobs(const std::string& folder, const std::string& file,
                                      platform::TDynamicLibrary& lib) {
        EXPECT_TRUE(lib.TryLoad(dir_ / "debuggers" / folder / file)) << lib.LastError();
        auto knobs = std::make_unique<TStubKnobs>(lib);
        knobs->reset();
        return knobs;
    }
    void SetUp() override {
        ResetProgramState();
        MakeBase(PartialStub(), WholeStub());
        ASSERT_TRUE(icd::LoadDriverLibraries());
        usb_ = Knobs("ZUVUSB", "zuvusb.so", usbLib_);
        ASSERT_TRUE(icd::SelectDriver(icd::kUsbDriver)) << ui_.HistoryText();
    }
    void TearDown() override {
        ResetProgramState();
        pc_dirs::ResetForTest("");
    }
    std::filesystem::path File(const std::string& name) const { return dir_ / name; }

    qeltest::TempDir dir_;
    qeltest::ScopedEnv home_{"HOME", (dir_ / "home").string()};
    qeltest::ScopedEnv state_{"XDG_STATE_HOME", (dir_ / "home/state").string()};
    qeltest::ScopedEnv config_{"XDG_CONFIG_HOME", (dir_ / "home/config").string()};
    platform::ui::TScriptedUi ui_;
    platform::TDynamicLibrary usbLib_;
    std::unique_ptr<TStubKnobs> usb_;
};

// The USB driver library of the build, bound through icd's binding, with
// the USB-serial stand-in and its simulated ICD (a PIC16F877A attached, its
// memories kept in a temporary state file) connected at 250000 baud. Each
// test starts from a fresh stand-in.
class TSimulatedIcd : public ::testing::Test {
 protected:
    void SetUp() override {
        ResetProgramState();
        pc_dirs::ResetForTest("");
        ASSERT_TRUE(standIn_.TryLoad(std::string(QEL_TEST_BASE) + "/standins/libftd2xx.so"));
        plug_ = standIn_.Function<decltype(&qel_ftd2xx_plug)>("qel_ftd2xx_plug");
        standIn_.Function<decltype(&qel_ftd2xx_reset)>("qel_ftd2xx_reset")();
        Reconnect();
    }
    void TearDown() override {
        ResetProgramState();
        standIn_.Function<decltype(&qel_ftd2xx_reset)>("qel_ftd2xx_reset")();
    }
    bool Connect() {
        TShortString ini = {}, err = {};
        const std::string file = (dir_ / "qel.ini").string();
        qeltest::WriteText(file, "[VED-IDO]\nPORT=Umbo40\nBAUD_RATE=250000\n");
        ini[0] = static_cast<uint8_t>(file.size());
        std::memcpy(ini + 1, file.data(), file.size());
        icd::Driver().DBG_SET_DIRECTORY();
        return icd::Driver().DBG_ESTABLISH_COMMUNICATION(ini, err, 255) != 0;
    }
    void Reconnect() {
        ASSERT_TRUE(icd::LoadDriverLibraries());
        ASSERT_TRUE(icd::SelectDriver(icd::kUsbDriver)) << ui_.HistoryText();
        ASSERT_TRUE(Connect()) << ui_.HistoryText();
    }
    // A hex file with an empty notice, then the given comment lines, in
    // front of the gplink body.
    std::string Hex(const std::string& name, const std::vector<std::string>& header) {
        // An empty notice first: the lines given are the header's later ones.
        std::string text = ";$\r\n\r\n";
        for (const auto& l : header) text += l + "\r\n";
        text += qeltest::ReadText(std::string(QEL_TEST_FIXTURES) + "/pic16/f877a.hex");
        qeltest::WriteText(dir_ / name, text);
        return (dir_ / name).string();
    }

    qeltest::TempDir dir_;
    std::filesystem::path stateFile_ = dir_ / "simicd.state";
    // What is tested is not the time the driver waits: the process runs on
    // a virtual clock, and its delays and timeouts cost nothing.
    qeltest::ScopedEnv clock_{"QEL_SIMICD_CLOCK", "virtual"};
    qeltest::ScopedEnv library_{"QEL_FTD2XX",
                                std::string(QEL_TEST_BASE) + "/standins/libftd2xx.so"};
    qeltest::ScopedEnv state_{"QEL_SIMICD_STATE", stateFile_.string()};
    qeltest::ScopedEnv target_{"QEL_SIMICD_TARGET", "PIC16F877A"};
    qeltest::ScopedEnv description_{"QEL_FTD2XX_DESCRIPTION", "ZUV Umbo40"};
    qeltest::ScopedEnv xdgState_{"XDG_STATE_HOME", (dir_ / "state").string()};
    qeltest::ScopedEnv xdgConfig_{"XDG_CONFIG_HOME", (dir_ / "config").string()};
    // The serial build sees the serial-lines stand-in with no port on it, so
    // no test touches the machine's own serial ports.
    qeltest::ScopedEnv serialLines_{"QEL_SERIAL_LINES",
                                    std::string(QEL_TEST_BASE) + "/standins/seriallines.so"};
    qeltest::ScopedEnv noSerialPorts_{"QEL_SERIAL_PORTS", ""};
    platform::ui::TScriptedUi ui_;
    platform::TDynamicLibrary standIn_;
    decltype(&qel_ftd2xx_plug) plug_ = nullptr;
};

// A temporary install base holding the USB driver library of the build
// alone (no serial build), the device database, and a per-user qel.ini in
// its own home, with the USB-serial stand-in and its simulated ICD behind
// it. The drivers are loaded, none is selected. The COM ports of qel.ini
// lead to paths that do not exist, so nothing touches the machine's ports.
class TConnectBase : public ::testing::Test {
 protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        ResetProgramState();
        for (const char* d : {"dll", "icd", "zorvu", "utils", "debuggers/ZUVUSB", "home"})
            fs::create_directories(dir_ / d);
        const fs::path base(QEL_TEST_BASE);
        fs::copy_file(base / "utils/devices.dat", dir_ / "utils/devices.dat");
        // The library finds its companions by its own folder, as installed.
        fs::create_symlink(base / "debuggers/ZUVUSB/zuvusb.so",
                           dir_ / "debuggers/ZUVUSB/zuvusb.so");
        fs::create_symlink(base / "dll/libqelpump.so", dir_ / "dll/libqelpump.so");
        pc_dirs::ResetForTest((dir_ / "icd" / "icd").string());
        std::string ports = "[Ports]\r\n";
        for (int n = 1; n <= 8; ++n)
            ports += "COM" + std::to_string(n) + "=" + (dir_ / "no-such-port").string() + "\r\n";
        qeltest::WriteText(IniPath(), ports);
        ASSERT_TRUE(standIn_.TryLoad(base / "standins/libftd2xx.so"));
        standIn_.Function<decltype(&qel_ftd2xx_reset)>("qel_ftd2xx_reset")();
        ASSERT_TRUE(icd::LoadDriverLibraries());
        ASSERT_FALSE(icd::DriverLoaded(icd::kSerialDriver));
    }
    void TearDown() override {
        ResetProgramState();
        standIn_.Function<decltype(&qel_ftd2xx_reset)>("qel_ftd2xx_reset")();
        pc_dirs::ResetForTest("");
    }
    // The settings file in force: the per-user one.
    std::filesystem::path IniPath() const { return dir_ / "home" / "qel.ini"; }
    void ResetStandIn() { standIn_.Function<decltype(&qel_ftd2xx_reset)>("qel_ftd2xx_reset")(); }

    qeltest::TempDir dir_;
    qeltest::ScopedEnv home_{"HOME", (dir_ / "home").string()};
    qeltest::ScopedEnv xdgState_{"XDG_STATE_HOME", (dir_ / "state").string()};
    qeltest::ScopedEnv xdgConfig_{"XDG_CONFIG_HOME", (dir_ / "config").string()};
    // What is tested is not the time the driver waits: the process runs on
    // a virtual clock, and its delays and timeouts cost nothing.
    qeltest::ScopedEnv clock_{"QEL_SIMICD_CLOCK", "virtual"};
    qeltest::ScopedEnv library_{"QEL_FTD2XX",
                                std::string(QEL_TEST_BASE) + "/standins/libftd2xx.so"};
    std::filesystem::path stateFile_ = dir_ / "simicd.state";
    qeltest::ScopedEnv state_{"QEL_SIMICD_STATE", stateFile_.string()};
    qeltest::ScopedEnv target_{"QEL_SIMICD_TARGET", "PIC16F877A"};
    qeltest::ScopedEnv description_{"QEL_FTD2XX_DESCRIPTION", "ZUV Umbo40"};
    platform::ui::TScriptedUi ui_;
    platform::TDynamicLibrary standIn_;
};

}  // namespace icdtest
