// The data files the wizards read from the compiler folder: the template
// file QEL.HT, fuses.txt and ints.txt.
#pragma once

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

// The lines of name (CR LF or LF ends) in the compiler folder; throws
// EWizardFileError when the file cannot be read.
std::vector<std::string> ReadCompilerFile(const std::string& name);

}  // namespace wizards
