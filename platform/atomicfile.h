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

// How far a write goes before it returns. Durable: the new content is on
// the disk (what the user keeps). Visible: other programs see the whole new
// file, but a power failure may still lose it (outputs that are made again
// from their inputs, such as listings).
enum class TDurability { Durable, Visible };

// Throws EFileWriteError naming the file when it is read-only or cannot be
// written; the old content then stays as it was.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                         TDurability durability = TDurability::Durable);

}  // namespace platform
