// What the driver knows of the process that loaded it: the host executable
// (whose folder holds the communication log and the files looked up beside
// the host) and the idle hook that every wait calls, so the host keeps
// processing its messages while the driver waits for the ICD.
#pragma once

#include <filesystem>
#include <functional>

namespace applicationinfo {

using TIdleCallback = std::function<void()>;

class TApplicationInfo {
 public:
    // ExeName is the running executable; the idle hook runs the host's
    // message pump through the shared pump registry.
    TApplicationInfo();

    const std::filesystem::path& ExeName() const { return exeName_; }
    void SetExeName(std::filesystem::path path) { exeName_ = std::move(path); }
    void SetIdleCallback(TIdleCallback callback) { idleCallback_ = std::move(callback); }
    void Idle() const;

 private:
    std::filesystem::path exeName_;
    TIdleCallback idleCallback_;
};

// The singleton, created on first use.
TApplicationInfo& ApplicationInfo();
// Frees the singleton (library unload); the next ApplicationInfo() makes a fresh one.
void FreeApplicationInfo();

}  // namespace applicationinfo
