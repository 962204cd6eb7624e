#include "platform/filelimit.h"

#include <sys/stat.h>

namespace platform {

std::string FileTooLargeText(const std::filesystem::path& path, uint64_t size, uint64_t limit,
                             std::string_view kind) {
    return path.string() + " is " + std::to_string(size) + " bytes; " + std::string(kind) +
           " holds at most " + std::to_string(limit) + " bytes";
}

void CheckFileSize(const std::filesystem::path& path, uint64_t limit, std::string_view kind) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    const auto size = static_cast<uint64_t>(st.st_size);
    if (size > limit) throw EFileTooLarge(FileTooLargeText(path, size, limit, kind));
}

}  // namespace platform
