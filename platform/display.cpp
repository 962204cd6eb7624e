#include "platform/display.h"

#include <cstdlib>
#include <string>

namespace platform {

bool NoDisplay() {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v != nullptr && *v != '\0';
    };
    if (const char* qpa = std::getenv("QT_QPA_PLATFORM")) {
        const std::string p = qpa;
        if (p.rfind("offscreen", 0) == 0 || p.rfind("minimal", 0) == 0) return true;
    }
    return !set("DISPLAY") && !set("WAYLAND_DISPLAY");
}

}  // namespace platform
