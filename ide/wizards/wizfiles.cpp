#include "ide/wizards/wizfiles.h"

#include "common/icdtext.h"
#include "common/pc_dirs.h"

namespace wizards {

std::vector<std::string> ReadCompilerFile(const std::string& name) {
    const std::string path = pc_dirs::CompilerDir() + name;
    std::vector<std::string> lines;
    if (!icd::ReadTextLines(path, lines)) throw EWizardFileError("Cannot read " + path);
    return lines;
}

}  // namespace wizards
