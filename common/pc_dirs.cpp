#include "common/pc_dirs.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <system_error>

#include <unistd.h>

#include "platform/atomicfile.h"
#include "platform/filelimit.h"
#include "platform/fileowner.h"
#include "platform/inifile.h"
#include "platform/userdirs.h"

namespace pc_dirs {

namespace fs = std::filesystem;

namespace {

// One cache per getter; an empty string means "not worked out yet".
struct TCaches {
    std::string base, dll, profiles, ini;
    std::string utils, compiler, zuvc, sulo, watch, icd, ide, vorka, download;
    std::optional<std::string> exeOverride;
};

// Driver libraries may be called from more than one thread of a host.
std::recursive_mutex& Lock() {
    static std::recursive_mutex m;
    return m;
}

TCaches& Caches() {
    static TCaches c;
    return c;
}

bool IsDir(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Cuts characters from the end until the string ends in '/' or is empty.
void CutToSeparator(std::string& s) {
    while (!s.empty() && s.back() != '/') s.pop_back();
}

void MoveUp(std::string& s) {
    if (!s.empty()) s.pop_back();
    CutToSeparator(s);
}

std::string ExePath() {
    auto& c = Caches();
    if (c.exeOverride) return *c.exeOverride;
    return platform::ExecutablePath().string();
}

// A named folder below the base, kept only when it exists.
std::string TestedFolder(std::string& cache, const char* sub, std::string (*fallback)()) {
    std::lock_guard g(Lock());
    if (cache.empty()) {
        std::string dir = BaseDir() + sub;
        cache = IsDir(dir) ? dir : fallback();
    }
    return cache;
}

// A folder of another layout below base when it exists, else the named
// one (which need not).
std::string PreferredFolder(const std::string& base, const char* preferred, const char* otherwise) {
    const std::string first = base + preferred;
    return IsDir(first) ? first : base + otherwise;
}

// A folder this process may make files in: the folder itself when it
// exists, else the folder it would be made in.
bool MayMakeFilesIn(std::string dir) {
    while (!dir.empty() && dir.back() == '/') dir.pop_back();
    std::error_code ec;
    if (!dir.empty() && !fs::exists(dir, ec)) dir = fs::path(dir).parent_path().string();
    return !dir.empty() && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

bool IsSeparator(char ch) { return ch == '\\' || ch == '/' || ch == ':'; }

size_t NameStart(std::string_view path) {
    for (size_t i = path.size(); i > 0; --i)
        if (IsSeparator(path[i - 1])) return i;
    return 0;
}

bool EndsWithNoCase(const std::string& name, std::string_view suffix) {
    return name.size() >= suffix.size() &&
           platform::SameText(std::string_view(name).substr(name.size() - suffix.size()), suffix);
}

void AppendLibraries(const std::string& dir, std::vector<std::string>& list) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code sec;
        // Hidden files stay out, as they did on the old file system.
        if (name.empty() || name[0] == '.' || !it->is_regular_file(sec)) continue;
        if (EndsWithNoCase(name, ".so")) list.push_back(dir + name);
    }
}

}  // namespace

std::string BaseDir() {
    std::lock_guard g(Lock());
    auto& c = Caches();
    if (!c.base.empty()) return c.base;
    std::string dir = ExePath();
    CutToSeparator(dir);
    if (!IsDir(dir + "dll")) MoveUp(dir);
    c.base = dir;
    // The grandparent is taken without a further test.
    if (!IsDir(c.base + "dll")) MoveUp(c.base);
    return c.base;
}

std::string DllDir() {
    std::lock_guard g(Lock());
    auto& c = Caches();
    if (c.dll.empty()) c.dll = BaseDir() + "dll/";
    return c.dll;
}

std::string DebuggerProfilesDir() {
    std::lock_guard g(Lock());
    auto& c = Caches();
    if (c.profiles.empty()) {
        std::string dir = BaseDir() + "Debugger Profiles/";
        // Profiles are saved there; a user who may not write there (an
        // installed base) keeps his own.
        if (!MayMakeFilesIn(dir)) {
            const fs::path own = platform::UserStateDir() / "Debugger Profiles";
            std::error_code ec;
            platform::MakeFolders(own, ec);
            dir = own.string() + "/";
        }
        c.profiles = dir;
    }
    return c.profiles;
}

std::string UtilsDir() { return TestedFolder(Caches().utils, "utils/", BaseDir); }
std::string CompilerDir() { return TestedFolder(Caches().compiler, "zorvu/", BaseDir); }
std::string ZuvcDir() { return TestedFolder(Caches().zuvc, "zuvc/", BaseDir); }
std::string SuloDir() { return TestedFolder(Caches().sulo, "sulo/", BaseDir); }
std::string WatchDir() { return TestedFolder(Caches().watch, "watch/", DllDir); }
std::string IcdDir() { return TestedFolder(Caches().icd, "icd/", BaseDir); }
std::string IdeDir() { return TestedFolder(Caches().ide, "ide/", BaseDir); }
std::string VorkaDir() { return TestedFolder(Caches().vorka, "vorka/", BaseDir); }
std::string DownloadDir() { return TestedFolder(Caches().download, "download/", BaseDir); }

std::string DevicesDir(const std::string& base) { return PreferredFolder(base, "FH/", "devices/"); }
std::string DriversDir(const std::string& base) { return PreferredFolder(base, "FE/", "drivers/"); }
std::string ExamplesDir(const std::string& base) {
    return PreferredFolder(base, "FE/", "examples/");
}
std::string DefaultIncludeDirs(const std::string& base) {
    return DevicesDir(base) + ";" + DriversDir(base);
}

std::string IniFilePath() {
    std::lock_guard g(Lock());
    auto& c = Caches();
    if (!c.ini.empty()) return c.ini;
    std::string perUser = UserIniPath();
    bool useOwn = false;
    if (IsFile(perUser)) {
        try {
            useOwn = platform::TIniFile(perUser).ReadBool("qelform", "userini", true);
        } catch (const platform::EFileRefused&) {
            // Taking the shared file instead would hide what went wrong.
            throw;
        } catch (const std::exception&) {
            useOwn = false;  // an unreadable own copy leaves the shared file in force
        }
    }
    const std::string ini = useOwn ? perUser : CompilerDir() + "qel.ini";
    platform::CheckFileSize(ini, platform::TIniFile::kMaxFileBytes, platform::TIniFile::kFileKind);
    c.ini = ini;
    return c.ini;
}

void SetUserIni(bool userIni) {
    std::lock_guard g(Lock());
    std::string perUser = UserIniPath();
    if (userIni) Caches().ini = perUser;
    std::string shared = CompilerDir() + "qel.ini";
    std::error_code ec;
    // An install ships no shared file: the own one then starts with the key
    // below alone, as the shared one reads.
    if (!IsFile(perUser) && fs::exists(shared, ec)) {
        try {
            platform::CheckFileSize(shared, platform::TIniFile::kMaxFileBytes,
                                    platform::TIniFile::kFileKind);
        } catch (const platform::EFileRefused& e) {
            throw EDirsError(e.what());
        }
        std::ifstream in(shared, std::ios::binary);
        if (!in) throw EDirsError("Cannot read " + shared);
        std::string text, line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            text += line;
            text += "\r\n";
        }
        if (in.bad()) throw EDirsError("Cannot read " + shared);
        try {
            platform::WriteFileAtomically(perUser, text);
        } catch (const std::exception& e) {
            throw EDirsError(e.what());
        }
    }
    try {
        platform::TIniFile(perUser).WriteBool("qelform", "userini", userIni);
    } catch (const std::exception& e) {
        throw EDirsError(e.what());
    }
}

// "%UserProfile%\qel.ini" when $HOME names an existing folder and the
// expansion fits the old 255-character buffer; else the per-user state folder
// stands in for the drive root.
std::string UserIniPath() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        std::string path = std::string(home);
        if (path.back() != '/') path += '/';
        path += "qel.ini";
        if (path.size() <= 255 && IsDir(home)) return path;
    }
    return (platform::UserStateDir() / "qel.ini").string();
}

bool SharedIniWritable() { return platform::CanWriteFileAtomically(CompilerDir() + "qel.ini"); }

std::string TakeUserIniWhenSharedIsReadOnly() {
    std::lock_guard g(Lock());
    const std::string shared = CompilerDir() + "qel.ini";
    if (IniFilePath() != shared || SharedIniWritable()) return {};
    try {
        SetUserIni(true);
    } catch (const EDirsError&) {
        Caches().ini = shared;  // nothing was taken: the shared file stays in force
        throw;
    }
    return "The shared settings file " + shared + " cannot be written; your settings are kept in " +
           "your own file " + Caches().ini + " (Options > Specific to User).";
}

void ListDebuggerDlls(std::vector<std::string>& list) {
    list.clear();
    std::string base = BaseDir();
    if (IsDir(base + "debuggers")) {
        for (const char* sub : {"debuggers/ZUVICD/", "debuggers/ZUVUSB/", "debuggers/SIMDLL/"})
            AppendLibraries(base + sub, list);
    } else {
        AppendLibraries(DllDir(), list);
    }
}

std::string DebuggerDllPath(std::string_view name) {
    const std::string file = std::string(name) + ".so";
    const std::string base = BaseDir();
    if (!IsDir(base + "debuggers")) return DllDir() + file;
    std::string folder(name);
    for (char& ch : folder) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return base + "debuggers/" + folder + "/" + file;
}

std::string DeviceDbPath(bool preferPatch) {
    std::string dir = UtilsDir();
    std::string main = dir + "devices.dat";
    if (!preferPatch) return main;
    std::string patch = dir + "devicesp.dat";
    std::error_code ec;
    if (!fs::exists(patch, ec)) return main;
    if (!fs::exists(main, ec)) return patch;
    auto mainTime = fs::last_write_time(main, ec);
    if (ec) return patch;
    auto patchTime = fs::last_write_time(patch, ec);
    if (ec) return main;
    return mainTime < patchTime ? patch : main;
}

std::string BareFileName(std::string_view path) {
    std::string name(path.substr(NameStart(path)));
    size_t dot = name.rfind('.');
    // The old routine deleted the dot and at most nine characters after it.
    if (dot != std::string::npos) name.erase(dot, 10);
    return name;
}

std::string StripPath(std::string_view path) { return std::string(path.substr(NameStart(path))); }

std::string FileExt(std::string_view path) {
    std::string_view name = path.substr(NameStart(path));
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    return std::string(name.substr(dot + 1, 10));
}

std::string RemoveExtension(std::string_view path) {
    size_t dot = path.rfind('.');
    return std::string(dot == std::string_view::npos ? path : path.substr(0, dot));
}

std::string FileWithExtension(const std::string& base, const std::string& ext) {
    const std::string file = base + ext;
    std::error_code ec;
    if (ext.empty() || std::filesystem::exists(file, ec)) return file;
    const std::filesystem::path wanted(file);
    const std::filesystem::path folder =
        wanted.has_parent_path() ? wanted.parent_path() : std::filesystem::path(".");
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const auto& path = entry.path();
        if (path.stem() == wanted.stem() && platform::SameText(path.extension().string(), ext))
            return wanted.has_parent_path() ? path.string() : path.filename().string();
    }
    return file;
}

void ResetForTest(const std::string& exePath) {
    std::lock_guard g(Lock());
    auto& c = Caches();
    c = TCaches{};
    if (!exePath.empty()) c.exeOverride = exePath;
}

}  // namespace pc_dirs
