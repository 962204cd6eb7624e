// The Windows system drive of the outside tools' fixed paths
// ("c:\windows\icepic32.ini", "C:\PROGRA~1\MPLAB\"): one folder stands for
// "c:\", by default the per-user state folder, where the other fixed drive
// files live too. Below it each name is matched without case against what
// is there, so a folder made as "mplab" serves "C:\MPLAB\", and the short
// name "PROGRA~1" means "Program Files".
#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// The folder that stands for "c:\" unless a caller names another.
std::filesystem::path DefaultDriveRoot();

// True for a path that starts with a drive letter and a colon ("c:\x", "C:/x").
bool IsDrivePath(std::string_view path);

// The path under root for a fixed drive path; the drive ("c:") may be left
// off. '\' and '/' both separate names. Each name takes the spelling of an
// existing entry that matches it without case (an exact match first); a
// name with no such entry stays as written, so the answer also says where
// a new file goes.
std::filesystem::path DrivePath(const std::filesystem::path& root, std::string_view windowsPath);

// The entry of folder whose name matches name without case (an exact match
// first); folder / name when there is none.
std::filesystem::path EntryIn(const std::filesystem::path& folder, std::string_view name);

}  // namespace platform
