#include "icddriver/exports/tavilauncher.h"

#include "icddriver/exports/zuvicdimp.h"
#include "icddriver/link/applicationinfo.h"
#include "icddriver/link/comdeviceu.h"
#include "platform/guardedthread.h"
#include "platform/inifile.h"
#include "platform/process.h"

namespace tavilauncher {

namespace {

TPortSwitch portSwitch;

}  // namespace

TTaviLauncher::~TTaviLauncher() {
    if (thread_.joinable()) thread_.join();
}

bool TTaviLauncher::Run(const std::string& dir) {
    commandLine_ = dir + "/icd";
    result_ = 1;
    terminated_ = false;
    // Taken here: the worker must not reach into the driver's own state.
    thread_ = std::thread(&TTaviLauncher::Execute, this,
                          applicationinfo::ApplicationInfo().ExeName().parent_path());
    while (!terminated_) comdeviceu::Delay(1000);
    thread_.join();
    return result_ != 0;
}

void TTaviLauncher::Execute(std::filesystem::path workDir) {
    // Whatever the run throws is the caller's message: nothing may leave
    // the thread.
    platform::RunGuarded(
        [&] {
            platform::TProcess icd;
            try {
                icd.Start(commandLine_, {}, workDir);
            } catch (const platform::EProcessError&) {
                message_ = "Could not start the program";
                result_ = 0;
                return;
            }
            icd.Wait();
        },
        [this](const std::string& text) {
            message_ = text;
            result_ = 0;
        });
    terminated_ = true;
}

void SetPortSwitch(TPortSwitch s) { portSwitch = std::move(s); }

bool LaunchConfiguration(const std::string& dir, TConnectionSettings& settings, uint8_t* errBuf,
                         int32_t maxLen) {
    // The port object stays, so that it is taken again with its settings.
    const bool wasOpen = comdeviceu::IcdPort() != nullptr && portSwitch && portSwitch(false);
    TTaviLauncher launcher;
    if (!launcher.Run(dir)) {
        zuvicdimp::StoreError(
            errBuf, maxLen, "Could not run " + launcher.CommandLine() + ": " + launcher.Message());
        return false;
    }
    if (wasOpen) {
        try {
            portSwitch(true);
        } catch (const std::exception& e) {
            zuvicdimp::StoreError(errBuf, maxLen,
                                  std::string("Error reopening the port: ") + e.what());
            return false;
        }
    }
    const platform::TIniFile tavi(std::filesystem::path(dir) / "tavi.ini");
    // What the connection dialog offers: the ICD's baud rates and COM1-COM9.
    settings.Baud = zuvicdimp::ReadBaudRate(tavi, "CONNECTION", "Baud", 19200);
    settings.Port = static_cast<int32_t>(tavi.ReadInteger("CONNECTION", "Port", 1, 1, 9));
    return true;
}

}  // namespace tavilauncher
