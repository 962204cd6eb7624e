// The icd command line: the program-wide settings every later step reads,
// filled from the parameters before anything else runs. Each parameter is
// examined alone and without case; the first rule that matches wins and one
// that matches none is ignored. A later parameter of the same kind replaces
// an earlier one. A path is never cut into an option and a file: a bare
// path that names an existing file, or whose second "/" does not follow
// right after the letters of "/t", "/ra" or "/rd", is a path and so matches
// no rule; "/RA/tmp/chip.hex" reads into /tmp/chip.hex. Every parameter that
// matches no rule is kept in Unread, so the program can name it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace icd {

// A parameter no rule took, and whether it was taken for a path.
struct TUnreadParameter {
    std::string Text;
    bool IsPath = false;
};

struct TIcdParams {
    std::string DownloadFile;              // "-T", "/T" or "\T" and the file
    std::string ReadProgramFile;           // "/RA" and the file
    std::string ReadDataFile;              // "/RD" and the file
    bool DebugLog = false;                 // "+DEBUGLOG"
    bool NoDebugLoad = false;              // "+NODEBUGLOAD" (read by nothing)
    bool ForceSerial = false;              // "+S"
    bool ForceUsb = false;                 // "+U"
    bool SerialTest = false;               // "+T"
    bool ErrorsToFile = false;             // "+L"
    int32_t SerialCheckPort = 0;           // "+SERIALCHECK" and a port number
    std::vector<TUnreadParameter> Unread;  // the parameters no rule took

    // One of the three file operations runs and the program ends.
    bool Unattended() const {
        return !DownloadFile.empty() || !ReadProgramFile.empty() || !ReadDataFile.empty();
    }
    // The serial check runs and the program ends.
    bool SerialCheck() const { return SerialCheckPort >= 1; }
};

// The message that names the parameters no rule took, one a line.
std::string UnreadParametersText(const std::vector<TUnreadParameter>& unread);

// Clears params, then reads every parameter into it.
void ReadCommandLine(const std::vector<std::string>& parameters, TIcdParams& params);

}  // namespace icd
