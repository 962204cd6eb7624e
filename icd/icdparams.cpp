#include "icd/icdparams.h"

#include <filesystem>

#include "common/icdtext.h"

namespace icd {

namespace {

bool StartsWith(const std::string& upper, const char* prefix) {
    return upper.rfind(prefix, 0) == 0;
}

// An absolute path begins with "/" as the options do; one that names an
// existing file is that file, never "/T", "/RA" or "/RD" and the rest of it
// (which would program from, or read the chip into, some other file).
bool NamesAFile(const std::string& p) {
    if (p.empty() || p[0] != '/') return false;
    std::error_code ec;
    const auto status = std::filesystem::status(p, ec);
    return std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

}  // namespace

void ReadCommandLine(const std::vector<std::string>& parameters, TIcdParams& params) {
    params = TIcdParams{};
    for (const std::string& p : parameters) {
        const std::string upper = UpperCase(p);
        if (NamesAFile(p)) {
            continue;  // a bare path matches no rule
        } else if (p.size() >= 4 && StartsWith(upper, "/RA")) {
            params.ReadProgramFile = p.substr(3);
        } else if (p.size() >= 4 && StartsWith(upper, "/RD")) {
            params.ReadDataFile = p.substr(3);
        } else if (p.size() >= 3 && (StartsWith(upper, "-T") || StartsWith(upper, "/T") ||
                                     StartsWith(upper, "\\T"))) {
            params.DownloadFile = p.substr(2);
        } else if (upper == "+DEBUGLOG") {
            params.DebugLog = true;
        } else if (upper == "+NODEBUGLOAD") {
            params.NoDebugLoad = true;
        } else if (upper == "+S") {
            params.ForceSerial = true;
        } else if (upper == "+U") {
            params.ForceUsb = true;
        } else if (upper == "+T") {
            params.SerialTest = true;
        } else if (upper == "+L") {
            params.ErrorsToFile = true;
        } else if (StartsWith(upper, "+SERIALCHECK")) {
            int32_t port = 0;
            params.SerialCheckPort = StrToInt(p.substr(12), port) ? port : 0;
        }
    }
}

}  // namespace icd
