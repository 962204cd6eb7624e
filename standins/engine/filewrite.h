// How the stand-in writes its output files: whole, or with the reason why
// not, which a compile reports as its result (a full disk, a file-size
// limit, a link to a folder that is not there).
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

// "Unable to write to <path>: <reason>".
class EWriteFailed : public std::runtime_error {
 public:
    using std::runtime_error::runtime_error;
};

// Writes bytes to path (through links, as an engine's writes go), anew or
// appended. Throws EWriteFailed when any of it did not reach the file.
void WriteFileWhole(const std::filesystem::path& path, std::string_view bytes, bool append = false);

}  // namespace engine
