// The data files the wizards read from the compiler folder: the template
// file QEL.HT, fuses.txt and ints.txt; and the driver list drivers.dat.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace wizards {

// A data file that cannot be read, or a template line whose markers are
// damaged. The operation that meets it ends; nothing is written.
class EWizardFileError : public std::runtime_error {
 public:
    using std::runtime_error::runtime_error;
};

// The shipped files are a few kilobytes; a megabyte leaves a user's own
// room. Each is read whole and kept while the wizard is open.
constexpr uint64_t kMaxDataFileBytes = 1u << 20;
constexpr const char* kDataFileKind = "a wizard data file";

// The lines of path (CR LF or LF ends); false when it cannot be read.
// Throws EWizardFileError, before reading, for a file above
// kMaxDataFileBytes.
bool ReadDataFile(const std::string& path, std::vector<std::string>& lines);

// The lines of name in the compiler folder; throws EWizardFileError when
// the file cannot be read or is too large.
std::vector<std::string> ReadCompilerFile(const std::string& name);

}  // namespace wizards
