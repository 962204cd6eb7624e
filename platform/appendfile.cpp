/*
 * Opens a file for appending, notes its length and identity, and at Close cuts it back to that
 * length after a failed write. Open must come first; Write stops at the first error, and Close
 * reports it.
 */
#include "platform/appendfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fileowner.h"

namespace platform {

TAppendFile::~TAppendFile() {
    if (fd_ >= 0) Close();
}

std::string TAppendFile::Open(const std::filesystem::path& path) {
    path_ = path;
    error_ = 0;
    const std::filesystem::path made = FileToMake(path);
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd_ < 0) return std::strerror(errno);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        return std::strerror(error);
    }
    // With O_APPEND every write lands after this length, so cutting back to it removes only this
    // open's bytes.
    start_ = st.st_size;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    made_ = !made.empty() && start_ == 0;
    if (!made.empty()) GiveToFolderOwner(made);
    return {};
}

void TAppendFile::Write(std::string_view text) {
    while (fd_ >= 0 && error_ == 0 && !text.empty()) {
        const ssize_t n = ::write(fd_, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as EIO, so the loop cannot spin forever.
        if (n <= 0)
            error_ = n < 0 ? errno : EIO;
        else
            text.remove_prefix(static_cast<size_t>(n));
    }
}

std::string TAppendFile::Close() {
    if (fd_ < 0) return {};
    std::string why;
    if (error_ != 0) {
        why = std::strerror(error_);
        // For example, a 100-byte file whose write failed after 40 more bytes goes back to 100
        // bytes.
        if (::ftruncate(fd_, start_) != 0)
            why += "; the file could not be cut back to its old length (" +
                   std::string(std::strerror(errno)) + ")";
    }
    if (::close(fd_) != 0 && why.empty()) why = std::strerror(errno);
    fd_ = -1;
    // A file this open made, still the one there, goes again with nothing
    // in it.
    struct stat st {};
    // Device and inode show the name still leads to the file opened, so another file put there is
    // never unlinked.
    if (!why.empty() && made_ && ::stat(path_.c_str(), &st) == 0 && st.st_dev == dev_ &&
        st.st_ino == ino_ && st.st_size == 0)
        ::unlink(path_.c_str());
    return why;
}

}  // namespace platform
