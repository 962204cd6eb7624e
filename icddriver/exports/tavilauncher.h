// Handing the ICD over to the icd program and taking it back: the driver
// lets go of its port, runs icd from the folder the host names, waits for
// it to end while the host's messages keep flowing, takes its port again
// and reads the connection icd left in that folder's tavi.ini.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "abi/zuvicd.h"

namespace tavilauncher {

// The worker that runs icd and waits for it, so that the calling thread
// can go on polling. Nothing runs before Run; the thread is joined by Run
// or, at the latest, by the destructor.
class TTaviLauncher {
 public:
    TTaviLauncher() = default;
    ~TTaviLauncher();
    TTaviLauncher(const TTaviLauncher&) = delete;
    TTaviLauncher& operator=(const TTaviLauncher&) = delete;

    // Starts dir + "/icd" with no arguments in the host's own folder and
    // returns when it has ended, checking once a second (the waits run the
    // host's idle hook). False when it could not be started.
    bool Run(const std::string& dir);

    const std::string& CommandLine() const { return commandLine_; }
    // "Could not start the program" when starting failed, the error's own
    // text when the run failed otherwise, else empty.
    const std::string& Message() const { return message_; }

 private:
    void Execute(std::filesystem::path workDir);

    std::string commandLine_;
    std::string message_;
    uint8_t result_ = 1;
    std::atomic<bool> terminated_{false};
    std::thread thread_;
};

// How the build lets go of its port (open false), answering whether it
// was open, and takes it again (open true), raising with the reason when
// it cannot.
using TPortSwitch = std::function<bool(bool open)>;
void SetPortSwitch(TPortSwitch portSwitch);

// The operation behind DBG_LAUNCH_CONFIGURATION: false with the reason in
// errBuf when icd could not be run or the port not be taken again; else the
// [CONNECTION] Port (default 1) and Baud (default 19200) of dir's tavi.ini.
bool LaunchConfiguration(const std::string& dir, TConnectionSettings& settings, uint8_t* errBuf,
                         int32_t maxLen);

}  // namespace tavilauncher
