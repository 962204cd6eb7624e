#include "platform/atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace platform {

namespace fs = std::filesystem;

bool IsReadOnlyFile(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    return (st.st_mode & S_IWUSR) == 0 || ::access(path.c_str(), W_OK) != 0;
}

void WriteFileAtomically(const fs::path& path, std::string_view content, TDurability durability) {
    if (IsReadOnlyFile(path)) throw EFileWriteError("Unable to write to " + path.string());
    fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    std::string tmpl = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        throw EFileWriteError("Unable to write to " + path.string() + ": " + std::strerror(errno));
    const char* p = content.data();
    size_t left = content.size();
    bool ok = true;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    struct stat st {};
    mode_t mode = 0644;
    if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
    ok = ok && ::fchmod(fd, mode) == 0 && (durability == TDurability::Visible || ::fsync(fd) == 0);
    int saved = errno;
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(tmpl.c_str(), path.c_str()) != 0) {
        saved = ok ? errno : saved;
        ::unlink(tmpl.c_str());
        throw EFileWriteError("Unable to write to " + path.string() + ": " + std::strerror(saved));
    }
}

}  // namespace platform
