#include "common/toolcommands.h"

#include "common/pc_dirs.h"

namespace toolcmd {

std::string EncodeIniCommand(std::string_view command) {
    std::string out(command);
    for (char& c : out)
        if (c == '"') c = '{';
    if (out.find("am files") != std::string::npos) out = '"' + out + '"';
    return out;
}

std::string DecodeIniCommand(std::string_view stored) {
    std::string out(stored);
    for (char& c : out)
        if (c == '{') c = '"';
    return out;
}

std::string QuotedCommand(std::string_view program, std::string_view parameters) {
    std::string out = '"' + std::string(program) + '"';
    if (!parameters.empty()) out += ' ' + std::string(parameters);
    return out;
}

std::string IcdCommand(std::string_view icdProgram) {
    return QuotedCommand(icdProgram, "\"-T%H\"");
}

std::string DefaultIcdCommand() { return IcdCommand(pc_dirs::IcdDir() + "icd"); }

}  // namespace toolcmd
