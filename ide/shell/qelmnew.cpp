#include "ide/shell/qelmnew.h"

#include <cstdio>
#include <filesystem>

#include "platform/atomicfile.h"
#include "platform/inifile.h"

namespace qelmnew {

void SetProjectProcessor(const std::string& projectFile, uint16_t identifier) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(projectFile, ec) || platform::IsReadOnlyFile(projectFile))
        return;
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", identifier);
    platform::TIniFile(projectFile).WriteString("PROJECT", "Processor", text);
}

}  // namespace qelmnew
