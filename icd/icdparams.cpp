#include "icd/icdparams.h"

#include <filesystem>

#include "common/icdtext.h"

namespace icd {

namespace {

bool StartsWith(const std::string& upper, const char* prefix) {
    return upper.rfind(prefix, 0) == 0;
}

// An absolute path begins with "/" as the options do. One that names an
// existing file or folder is that path, and so is one whose second "/" does
// not follow right after the option's letters ("/tmp/x.hex",
// "/radio/x.hex"): it is never cut into "/T", "/RA" or "/RD" and the rest
// of it (which would program from, or read the chip into, some other file).
// "/RA/tmp/x.hex" is "/RA" and the absolute path after it.
bool NamesAFile(const std::string& p) {
    if (p.empty() || p[0] != '/') return false;
    const std::string upper = UpperCase(p);
    std::error_code ec;
    if (std::filesystem::exists(p, ec)) return true;
    const size_t slash = p.find('/', 1);
    if (slash == std::string::npos) return false;
    const size_t letters = StartsWith(upper, "/RA") || StartsWith(upper, "/RD") ? 3
                           : StartsWith(upper, "/T")                            ? 2
                                                                                : 0;
    return slash != letters;
}

}  // namespace

std::string UnreadParametersText(const std::vector<TUnreadParameter>& unread) {
    std::string text;
    for (const auto& [p, isPath] : unread) {
        const std::string upper = UpperCase(p);
        const bool bareOption =
            upper == "/RA" || upper == "/RD" || upper == "-T" || upper == "/T" || upper == "\\T";
        if (!text.empty()) text += "\n";
        text += "The parameter " + p;
        if (bareOption)
            text += " names no file: the file goes right after it, with no blank between";
        else if (isPath)
            text +=
                " is a path, not an option: a file goes right after -T, /RA or /RD, with "
                "no blank between";
        else
            text += " is not one icd knows";
        text += "; it was ignored";
    }
    return text;
}

void ReadCommandLine(const std::vector<std::string>& parameters, TIcdParams& params) {
    params = TIcdParams{};
    for (const std::string& p : parameters) {
        const std::string upper = UpperCase(p);
        if (NamesAFile(p)) {
            params.Unread.push_back({p, true});  // a bare path matches no rule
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
        } else {
            params.Unread.push_back({p, false});
        }
    }
}

}  // namespace icd
