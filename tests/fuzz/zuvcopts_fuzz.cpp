// zuvc's options: the input up to its first zero byte is zuvc.ini, the rest
// the command line, one argument a line. "@..." arguments name a response
// file holding zuvc.ini's text again (or, for "@", a missing one).
#include <string>
#include <vector>

#include "cmdline/zuvcopts.h"
#include "tests/fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = [] {
        fuzzsupport::InstallQuietUi();
        std::filesystem::create_directories(fuzzsupport::Scratch() / "zuvc");
        return true;
    }();
    (void)once;
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t zero = text.find('\0');
    std::string iniText = text.substr(0, zero);
    std::string args = zero == std::string::npos ? std::string() : text.substr(zero + 1);
    const auto installDir = fuzzsupport::Scratch() / "zuvc";
    fuzzsupport::WriteFile("zuvc/zuvc.ini", iniText);

    std::vector<std::string> argv;
    for (size_t start = 0; start < args.size();) {
        size_t end = args.find('\n', start);
        if (end == std::string::npos) end = args.size();
        std::string arg = args.substr(start, end - start);
        start = end + 1;
        if (!arg.empty() && arg[0] == '@')
            arg = arg.size() == 1 ? "@" + (installDir / "none.txt").string()
                                  : "@" + (installDir / "zuvc.ini").string();
        argv.push_back(arg);
    }
    zuvc::ResetOptions();
    zuvc::LoadCommandOptions(installDir.string(), argv);
    zuvc::ResetOptions();
    for (const std::string& token : zuvc::OptionFileTokens(text)) zuvc::ParseCommandOption(token);
    return 0;
}
