#include "platform/userdirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "platform/fileowner.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

fs::path EnvOr(const char* name, const fs::path& fallback) {
    const char* v = std::getenv(name);
    if (v != nullptr && v[0] == '/') return fs::path(v);
    return fallback;
}

// Made where missing; under sudo -E the user's own, as ~/.config is.
fs::path Made(const fs::path& p) {
    std::error_code ec;
    MakeFolders(p, ec);
    return p;
}

}  // namespace

fs::path HomeDir() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return fs::path(home);
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr)
        return fs::path(pw->pw_dir);
    return fs::path("/tmp");
}

fs::path UserConfigHome() { return EnvOr("XDG_CONFIG_HOME", HomeDir() / ".config"); }

fs::path UserDataHome() { return EnvOr("XDG_DATA_HOME", HomeDir() / ".local" / "share"); }

fs::path UserConfigDir() { return Made(UserConfigHome() / "qel"); }

fs::path UserStateDir() {
    return Made(EnvOr("XDG_STATE_HOME", HomeDir() / ".local" / "state") / "qel");
}

fs::path UserRuntimeDir() {
    fs::path base =
        EnvOr("XDG_RUNTIME_DIR", fs::temp_directory_path() / ("qel-" + std::to_string(::getuid())));
    return Made(base / "qel");
}

fs::path ExecutablePath() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : p;
}

}  // namespace platform
