/*
 * Keeps one lazily created, process-wide record of the host executable path and an idle hook that
 * runs the shared pump by default; FreeApplicationInfo drops it and the next access rebuilds the
 * defaults.
 */
#include "icddriver/link/applicationinfo.h"

#include <memory>

#include "platform/pump/qelpump.h"
#include "platform/userdirs.h"

namespace applicationinfo {

TApplicationInfo::TApplicationInfo()
    : exeName_(platform::ExecutablePath()), idleCallback_([] { qel_pump_run(); }) {}

void TApplicationInfo::Idle() const {
    // An empty hook makes Idle do nothing.
    if (idleCallback_) idleCallback_();
}

namespace {
std::unique_ptr<TApplicationInfo> instance;
}

TApplicationInfo& ApplicationInfo() {
    if (!instance) instance = std::make_unique<TApplicationInfo>();
    return *instance;
}

void FreeApplicationInfo() { instance.reset(); }

}  // namespace applicationinfo
