#include "platform/userdirs.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <vector>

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

namespace {

// Whether path lies below folder, each taken where its links lead.
bool Below(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) return false;
    fs::path f = fs::weakly_canonical(folder, ec);
    if (ec || !f.has_relative_path()) return false;
    if (f.filename().empty()) f = f.parent_path();
    const auto [at, in] = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
    return at == f.end() && in != p.end();
}

}  // namespace

bool InOwnStateDir(const fs::path& file) {
    return Below(file, EnvOr("XDG_STATE_HOME", HomeDir() / ".local" / "state") / "qel");
}

bool InUserStateDir(const fs::path& file) {
    if (InOwnStateDir(file)) return true;
    // Another user's home may be closed to this one: his folder is known by
    // its name alone.
    std::error_code ec;
    const fs::path folder = fs::absolute(file, ec).lexically_normal().parent_path();
    const std::vector<std::string> usual = {".local", "state", "qel"};
    std::vector<std::string> parts;
    for (const auto& part : folder) parts.push_back(part.string());
    return std::search(parts.begin(), parts.end(), usual.begin(), usual.end()) != parts.end();
}

bool InOthersStateDir(const fs::path& file) { return !InOwnStateDir(file) && InUserStateDir(file); }

std::string ShownFromHome(const fs::path& file) {
    std::error_code ec;
    const fs::path p = fs::absolute(file, ec).lexically_normal();
    fs::path home = fs::absolute(HomeDir(), ec).lexically_normal();
    if (home.filename().empty()) home = home.parent_path();
    const auto [at, in] = std::mismatch(home.begin(), home.end(), p.begin(), p.end());
    if (!home.has_relative_path() || at != home.end() || in == p.end()) return p.string();
    fs::path shown = "~";
    for (auto it = in; it != p.end(); ++it) shown /= *it;
    return shown.string();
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
