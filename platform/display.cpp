/*
 * Answers both display questions from environment variables alone; no connection to a display is
 * tried.
 */
#include "platform/display.h"

#include <cstdlib>
#include <string>

namespace platform {

namespace {

// An unset variable and one set to "" both count as absent.
bool IsSet(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

}  // namespace

bool HasDisplay() {
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM");
}

bool NoDisplay() {
    if (const char* qpa = std::getenv("QT_QPA_PLATFORM")) {
        const std::string p = qpa;
        // rfind at position 0 is a prefix test, so "offscreen:x" counts too.
        if (p.rfind("offscreen", 0) == 0 || p.rfind("minimal", 0) == 0) return true;
    }
    return !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY");
}

}  // namespace platform
