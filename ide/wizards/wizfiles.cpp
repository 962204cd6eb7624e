#include "ide/wizards/wizfiles.h"

#include "common/icdtext.h"
#include "common/pc_dirs.h"
#include "platform/filelimit.h"

namespace wizards {

bool ReadDataFile(const std::string& path, std::vector<std::string>& lines) {
    try {
        return icd::ReadTextLines(path, lines, kMaxDataFileBytes, kDataFileKind);
    } catch (const platform::EFileRefused& e) {
        throw EWizardFileError(e.what());
    }
}

std::vector<std::string> ReadCompilerFile(const std::string& name) {
    const std::string path = pc_dirs::CompilerDir() + name;
    std::vector<std::string> lines;
    if (!ReadDataFile(path, lines)) throw EWizardFileError("Cannot read " + path);
    return lines;
}

}  // namespace wizards
