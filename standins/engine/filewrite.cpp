#include "standins/engine/filewrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

void WriteFileWhole(const std::filesystem::path& path, std::string_view bytes, bool append) {
    const auto fail = [&path](int error) {
        throw EWriteFailed("Unable to write to " + path.string() + ": " + std::strerror(error));
    };
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0666);
    if (fd < 0) fail(errno);
    for (size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            fail(error);
        }
        at += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) fail(errno);
}

}  // namespace engine
