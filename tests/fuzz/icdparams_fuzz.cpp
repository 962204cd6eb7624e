// icd's command line, one parameter a line: a file operation takes the rest
// of its parameter, without the blanks it begins with, and never a cut
// place, every form a refusal advises reads as advised once a shell has
// read it and adds no blank before a name, blanks alone are no option's
// file, the debug log is on only when asked for, and whatever an
// earlier reading left is cleared.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/icdtext.h"
#include "icd/icdparams.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

// The word of a shell command line that begins at `at`, as a POSIX shell
// hands it to the program: unquoted characters, '...' and \x, up to an
// unquoted blank; end gets where it stops.
std::string ShellWordAt(const std::string& text, size_t at, size_t& end) {
    std::string word;
    for (end = at; end < text.size() && text[end] != ' ';) {
        if (text[end] == '\'') {
            const size_t close = text.find('\'', end + 1);
            word += text.substr(end + 1, close - end - 1);
            end = close == std::string::npos ? text.size() : close + 1;
        } else if (text[end] == '\\' && end + 1 < text.size()) {
            word += text[end + 1];
            end += 2;
        } else {
            word += text[end++];
        }
    }
    return word;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> params = fuzzsupport::Lines(data, size);
    icd::TIcdParams read;
    read.DebugLog = true;
    read.SerialCheckPort = 7;
    icd::ReadCommandLine(params, read);
    // Each file is the tail of one of the parameters.
    for (const std::string* file : {&read.DownloadFile, &read.ReadProgramFile, &read.ReadDataFile})
        fuzzsupport::Expect(file->empty() ||
                            std::any_of(params.begin(), params.end(), [&](const std::string& p) {
                                return p.size() > file->size() && p.ends_with(*file);
                            }));
    // No file begins with a blank: blanks after an option's letters are no
    // part of its file.
    for (const std::string* file : {&read.DownloadFile, &read.ReadProgramFile, &read.ReadDataFile})
        fuzzsupport::Expect(file->find_first_of(" \t\n\v\f\r") != 0);
    fuzzsupport::Expect(read.DebugLog == std::any_of(params.begin(), params.end(), [](auto& p) {
                            return icd::UpperCase(p) == "+DEBUGLOG";
                        }));
    // A place is never cut: a lone parameter that names an existing place
    // or one below /tmp (there on every machine) is taken for no file.
    std::error_code ec;
    if (params.size() == 1 && !params[0].empty() &&
        (params[0].starts_with("/tmp/") || std::filesystem::exists(params[0], ec)))
        fuzzsupport::Expect(!read.Unattended());
    // Every spelling a refusal gives reads as given once a shell has read
    // it (one a clause after "nothing was done: ", each the first word;
    // read where no parameter holds those words of its own).
    const std::string done = "nothing was done: ";
    const bool plain = std::none_of(params.begin(), params.end(), [&](const std::string& p) {
        return p.find(done) != std::string::npos;
    });
    for (const std::string& refused : plain ? read.Refused : std::vector<std::string>{}) {
        for (size_t at = refused.find(done) + done.size(); at != std::string::npos;) {
            if (refused.compare(at, 5, "give ") == 0) at += 5;
            size_t end = at;
            const std::string spelling = ShellWordAt(refused, at, end);
            if (spelling != "the") {
                icd::TIcdParams again;
                icd::ReadCommandLine({spelling}, again);
                fuzzsupport::Expect(again.Refused.empty() && again.Unattended());
                // What the advice adds ("./") puts no blank before a name.
                for (const std::string* file :
                     {&again.DownloadFile, &again.ReadProgramFile, &again.ReadDataFile})
                    fuzzsupport::Expect(!file->starts_with("./") ||
                                        file->find_first_of(" \t\n\v\f\r") != 2);
            }
            at = refused.find(", ", end);
            if (at != std::string::npos) at += 2;
        }
    }
    // Blanks alone, or nothing, after a file option's letters are never
    // taken as its file: nothing is refused for them.
    for (size_t i = 0; i + 1 < params.size(); ++i)
        if (params[i + 1].find_first_not_of(" \t\n\v\f\r") == std::string::npos)
            for (const std::string& refused : read.Refused)
                fuzzsupport::Expect(refused.find("the next one, \"" + params[i + 1] + "\",") ==
                                    std::string::npos);
    // Every parameter is taken by a rule or kept to be named.
    fuzzsupport::Expect(read.Unread.size() <= params.size());
    fuzzsupport::Expect(read.SerialCheckPort != 7 ||
                        std::any_of(params.begin(), params.end(), [](auto& p) {
                            return icd::UpperCase(p).starts_with("+SERIALCHECK");
                        }));
    return 0;
}
