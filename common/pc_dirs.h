// Where the installation lives, which settings file is in force and which
// device database is read. Every folder answer ends with '/'; each getter
// works its answer out once per process and keeps it, so a folder that
// appears later is not seen by a running program.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pc_dirs {

// Raised by SetUserIni when the shared settings file cannot be read or the
// per-user one cannot be written.
class EDirsError : public std::runtime_error {
 public:
    using std::runtime_error::runtime_error;
};

// The executable's folder when it holds a "dll" folder, else its parent when
// that holds one, else the grandparent.
std::string BaseDir();
std::string DllDir();
// "Debugger Profiles" below the base, or in the per-user state folder when
// this user may not write in the base's one (it is made there).
std::string DebuggerProfilesDir();
// The named folders below the base; each falls back to the base (WatchDir to
// DllDir) when the folder is missing at the first call.
std::string UtilsDir();
std::string CompilerDir();
std::string ZuvcDir();
std::string SuloDir();
std::string WatchDir();
std::string IcdDir();
std::string IdeDir();
std::string VorkaDir();
std::string DownloadDir();
// Where the chip headers and the standard drivers are below an install base
// (BaseDir, ending in '/'), one answer for every program that compiles: the
// base's "FH/" (headers) or "FE/" (drivers) when it holds one, else its
// "devices/" and "drivers/", which the install makes. ExamplesDir: "FE/"
// when the base holds one, else "examples/". Not kept: each call looks.
std::string DevicesDir(const std::string& base);
std::string DriversDir(const std::string& base);
std::string ExamplesDir(const std::string& base);
// The include folders of a compile that names none (qel's default list,
// zuvc's without a zuvc.ini, the I= of the zuvc.ini that zuvc's setup
// writes): DevicesDir, then DriversDir, ";" between.
std::string DefaultIncludeDirs(const std::string& base);

// Full path of qel.ini: the per-user copy when it exists and its
// [qelform] userini is not false, else the shared one in CompilerDir.
// Throws platform::EFileTooLarge when the file is larger than a settings
// file can be, platform::ENotAFile when it is a folder or a named pipe.
std::string IniFilePath();
// Switches between the per-user and the shared settings file; the per-user
// file is made as a copy of the shared one when it does not exist yet (a
// new file when there is no shared one, as an install ships none).
void SetUserIni(bool userIni);
// The per-user settings file, whether it exists or not: qel.ini in the
// home folder, else in the per-user state folder.
std::string UserIniPath();
// Whether the shared settings file may be written (or made) by this user.
bool SharedIniWritable();
// An install its users cannot write: when the settings file in force is the
// shared one and this user may not write it, his own file is taken instead,
// made as SetUserIni(true) makes it when he has none. Returns what to tell
// him, once (empty when nothing changed); throws EDirsError when his own
// file cannot be made.
std::string TakeUserIniWhenSharedIsReadOnly();

// Clears the list and fills it with the full paths of the candidate debugger
// libraries (plain *.so files).
void ListDebuggerDlls(std::vector<std::string>& list);
// The ICD driver library of that name ("zuvicd", "zuvusb"): Name.so in the
// folder of the upper-cased name under the base's debuggers folder when that
// folder exists, else in the dll folder. The name keeps its letters.
std::string DebuggerDllPath(std::string_view name);

// devices.dat in UtilsDir, or with preferPatch devicesp.dat when that exists
// and devices.dat is older or missing. Not cached.
std::string DeviceDbPath(bool preferPatch);

// File-name helpers for stored paths: '\\', '/' and ':' all separate folders.
std::string BareFileName(std::string_view path);
std::string StripPath(std::string_view path);
std::string FileExt(std::string_view path);
std::string RemoveExtension(std::string_view path);

// base + ext when that file exists, else a file beside it with the same
// name whose extension matches ext without case ("blink.HEX" for ".hex"),
// else base + ext. Extensions compare without case; names do not.
std::string FileWithExtension(const std::string& base, const std::string& ext);

// Tests only: forget every cached answer and derive the base from exePath
// (an empty path returns to the running executable).
void ResetForTest(const std::string& exePath);

}  // namespace pc_dirs
