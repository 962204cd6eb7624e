/*
 * Maps a fixed Windows drive path onto a local folder tree. Each name is resolved against what is
 * on disk, without case, one level at a time.
 */
#include "platform/driveroot.h"

#include <string>
#include <system_error>

#include "platform/inifile.h"
#include "platform/userdirs.h"

namespace platform {

namespace fs = std::filesystem;

fs::path DefaultDriveRoot() { return UserStateDir(); }

bool IsDrivePath(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
}

fs::path EntryIn(const fs::path& folder, std::string_view name) {
    std::error_code ec;
    const fs::path exact = folder / std::string(name);
    // The folder scan runs only when the exact name misses. An unreadable folder sets ec, which
    // ends the scan and keeps the name as written.
    if (fs::exists(exact, ec)) return exact;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (SameText(it->path().filename().string(), name)) return it->path();
    }
    return exact;
}

fs::path DrivePath(const fs::path& root, std::string_view windowsPath) {
    // "c:\MPLAB\x" becomes "\MPLAB\x". The leading separator then gives an empty name, which is
    // skipped below.
    if (IsDrivePath(windowsPath)) windowsPath.remove_prefix(2);
    fs::path out = root;
    size_t start = 0;
    // The <= lets the name after the last separator be read. For "a\b": "a", then end is npos so 3
    // and the name is "b", then start 4 ends the loop.
    while (start <= windowsPath.size()) {
        size_t end = windowsPath.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = windowsPath.size();
        std::string_view name = windowsPath.substr(start, end - start);
        if (!name.empty() && name != ".") {
            // The short name Windows gives the first folder of that name.
            if (SameText(name, "PROGRA~1")) name = "Program Files";
            out = EntryIn(out, name);
        }
        start = end + 1;
    }
    return out;
}

}  // namespace platform
