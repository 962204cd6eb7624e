#include "platform/filelimit.h"

#include <sys/stat.h>

#include <csignal>
#include <system_error>

namespace platform {

std::string FileTooLargeText(const std::filesystem::path& path, uint64_t size, uint64_t limit,
                             std::string_view kind) {
    return path.string() + " is " + std::to_string(size) + " bytes; " + std::string(kind) +
           " holds at most " + std::to_string(limit) + " bytes";
}

std::string NotAFileReason(unsigned mode) {
    if (S_ISDIR(mode)) return "a folder, not a file";
    if (S_ISFIFO(mode)) return "a named pipe, not a file";
    if (S_ISSOCK(mode)) return "a socket, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a file";
    return "not a file";
}

std::string NotAFileText(const std::filesystem::path& path, unsigned mode) {
    return path.string() + " is " + NotAFileReason(mode);
}

namespace {

// The file's status through its links; false when it cannot be looked at.
bool RegularFileStatus(const std::filesystem::path& path, struct stat& st) {
    if (::stat(path.c_str(), &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) throw ENotAFile(NotAFileText(path, st.st_mode));
    return true;
}

}  // namespace

void CheckFileSize(const std::filesystem::path& path, uint64_t limit, std::string_view kind) {
    struct stat st {};
    if (!RegularFileStatus(path, st)) return;
    const auto size = static_cast<uint64_t>(st.st_size);
    if (size > limit) throw EFileTooLarge(FileTooLargeText(path, size, limit, kind));
}

void CheckIsFile(const std::filesystem::path& path) {
    struct stat st {};
    RegularFileStatus(path, st);
}

bool IsRegularFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace platform
