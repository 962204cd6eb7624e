// Refusing a file a reader cannot take before a byte of it is read: one far
// larger than its kind can be (every reader of a user's file takes it whole,
// so reading it would cost its size in memory and time for a file that
// cannot be what it claims), and one that is no file at all (a folder, a
// named pipe, a device or a socket, where a read could wait for ever).
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// A file refused before it is read; the text names the file and the reason.
class EFileRefused : public std::runtime_error {
 public:
    using std::runtime_error::runtime_error;
};

class EFileTooLarge : public EFileRefused {
 public:
    using EFileRefused::EFileRefused;
};

class ENotAFile : public EFileRefused {
 public:
    using EFileRefused::EFileRefused;
};

// "<path> is <size> bytes; <kind> holds at most <limit> bytes". kind reads
// as the subject of the sentence: "an Intel HEX file", "a settings file".
std::string FileTooLargeText(const std::filesystem::path& path, uint64_t size, uint64_t limit,
                             std::string_view kind);

// What a path of st_mode is when it is not a regular file: "a named pipe,
// not a file" (a folder, a device, a socket), else "not a file".
std::string NotAFileReason(unsigned mode);
// "<path> is a named pipe, not a file" and the like.
std::string NotAFileText(const std::filesystem::path& path, unsigned mode);

// Throws ENotAFile when path (through links) is something other than a
// regular file, and EFileTooLarge with that text when it is a file of more
// than limit bytes. A file that is missing or cannot be looked at passes:
// its reader says why it cannot be read.
void CheckFileSize(const std::filesystem::path& path, uint64_t limit, std::string_view kind);

// Throws ENotAFile when path (through links) exists and is not a regular
// file; for readers whose kind has no size limit.
void CheckIsFile(const std::filesystem::path& path);

// True when path (through links) is a regular file; false for an empty
// path, a missing one, one that cannot be looked at and anything else.
// Never throws.
bool IsRegularFile(const std::filesystem::path& path);

// A write past the process's file-size limit (RLIMIT_FSIZE) would end the
// program by SIGXFSZ without a word. Called at start, so that such a write
// fails (EFBIG) and its writer names the file and the reason; the setting
// holds for the programs this one starts.
void IgnoreFileSizeSignal();

}  // namespace platform
