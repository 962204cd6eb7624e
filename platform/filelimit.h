// Refusing a file far larger than its kind can be before a byte of it is
// read: every reader of a user's file takes it whole, so reading such a file
// would cost its size in memory and time for a file that cannot be what it
// claims.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

class EFileTooLarge : public std::runtime_error {
 public:
    using std::runtime_error::runtime_error;
};

// "<path> is <size> bytes; <kind> holds at most <limit> bytes". kind reads
// as the subject of the sentence: "an Intel HEX file", "a settings file".
std::string FileTooLargeText(const std::filesystem::path& path, uint64_t size, uint64_t limit,
                             std::string_view kind);

// Throws EFileTooLarge with that text when path (through links) is a file of
// more than limit bytes. A file that is missing or cannot be looked at
// passes: its reader says why it cannot be read.
void CheckFileSize(const std::filesystem::path& path, uint64_t limit, std::string_view kind);

}  // namespace platform
