#include "ide/shell/qelstart.h"

#include <fstream>

#include "common/icdtext.h"
#include "ide/shell/printfile_model.h"
#include "platform/appendfile.h"
#include "platform/fileowner.h"
#include "platform/inifile.h"
#include "platform/userdirs.h"

namespace shell {

namespace {

int level = kTraceOff;

// Writes one line, whole or not at all; any failure is swallowed, as a
// trace must never stop the start.
void WriteTrace(const std::string& line, bool anew) {
    try {
        if (anew) {
            std::ofstream out =
                platform::OpenOutputFile(TraceFilePath(), std::ios::out | std::ios::trunc);
            if (out) out << line << '\n';
            return;
        }
        platform::TAppendFile out;
        if (out.Open(TraceFilePath()).empty()) out.Write(line + '\n');
    } catch (...) {
    }
}

}  // namespace

std::filesystem::path TraceFilePath() { return platform::UserStateDir() / "qeldbg.txt"; }

void SetDebugLogLevel(int newLevel) {
    level = newLevel;
    if (level == kTraceFile) WriteTrace("QEL debug file", true);
}

void DebugLog(const std::string& text) {
    if (level == kTraceFile) WriteTrace(text, false);
}

bool DebugLogLevelIs(int l) { return level == l; }

int DebugLogLevel() { return level; }

std::string ReadCommandLine(const std::vector<std::string>& params) {
    static constexpr std::string_view kPrintLines = "PRINTLINES=";
    std::string startFile;
    for (const auto& param : params) {
        const std::string upper = icd::UpperCase(param);
        if (upper == "+DEBUGLOG") {
            SetDebugLogLevel(kTraceCommLog);
        } else if (upper == "+DEBUG") {
            SetDebugLogLevel(kTraceFile);
        } else if (upper == "-TOOLBAR") {
            SetDebugLogLevel(kTraceCancelled);
        } else if (upper.starts_with(kPrintLines)) {
            // Two characters at most; anything that is no number means none.
            long lines = 0;
            if (!platform::ParseInteger(upper.substr(kPrintLines.size(), 2), lines)) lines = 0;
            set_print_lines(static_cast<int>(lines));
        } else {
            // Only the file's own name counts: a folder such as "~/.cache"
            // must not make a text file the file to open.
            const auto slash = upper.find_last_of('/');
            const std::string name = slash == std::string::npos ? upper : upper.substr(slash + 1);
            if (name.find(".C") != std::string::npos || name.find(".PJT") != std::string::npos)
                startFile = param;
        }
    }
    return startFile;
}

}  // namespace shell
