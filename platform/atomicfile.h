// Replacing a file in one step: the new content goes to a temporary file
// beside the old one, which is then renamed over it, so a failure at any
// point leaves the old file whole.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace platform {

class EFileWriteError : public std::runtime_error {
 public:
    using std::runtime_error::runtime_error;
};

// True when the file exists and may not be written: no write permission for
// its owner (the read-only attribute) or none for this process.
bool IsReadOnlyFile(const std::filesystem::path& path);

// Throws EFileWriteError naming the file when it is read-only or cannot be
// written; the old content then stays as it was.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view content);

}  // namespace platform
