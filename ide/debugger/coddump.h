// The text dump of a COD debug file that the IDE shows when the user opens
// one: every directory of the file's chain with its tables, and the line
// table paired with the lines of the listing and of the source files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>

namespace coddump {

// A COD file that cannot be opened.
class ECodDumpError : public std::runtime_error {
 public:
    using std::runtime_error::runtime_error;
};

// Blocks are named by 16-bit numbers: no COD file reaches past this.
constexpr uint64_t kMaxCodFileBytes = uint64_t{65536} * 512;
constexpr const char* kCodFileKind = "a COD file";

// Writes the dump of codFile into textFile (replaced whole, or left as it
// was when anything fails), a by-product of the view: where textFile may
// not be written nor made anew, into the same name in the user's state
// folder (platform::WriteByProduct); returns where it went. listFile gives the listing lines when
// it can be opened, else they stay empty. Source file names are looked up as stored, then by their
// bare name relative to the current folder. Throws ECodDumpError when codFile cannot be read, when
// it is larger than kMaxCodFileBytes or the listing or a source larger than the editor opens (each
// refused before it is read), or when the dump would be larger than the editor opens, and
// platform::EFileWriteError when textFile cannot be written.
std::filesystem::path DumpCodFile(const std::filesystem::path& codFile,
                                  const std::filesystem::path& textFile,
                                  const std::filesystem::path& listFile);

}  // namespace coddump
