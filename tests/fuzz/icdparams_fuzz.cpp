// icd's command line, one parameter a line: a file operation takes the rest
// of its parameter and never a cut place, every form a refusal advises reads
// as advised, the debug log is on only when asked for, and whatever an
// earlier reading left is cleared.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/icdtext.h"
#include "icd/icdparams.h"
#include "tests/fuzz/fuzzsupport.h"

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
    fuzzsupport::Expect(read.DebugLog == std::any_of(params.begin(), params.end(), [](auto& p) {
                            return icd::UpperCase(p) == "+DEBUGLOG";
                        }));
    // A place is never cut: a lone parameter that names an existing place
    // or one below /tmp (there on every machine) is taken for no file.
    std::error_code ec;
    if (params.size() == 1 && !params[0].empty() &&
        (params[0].starts_with("/tmp/") || std::filesystem::exists(params[0], ec)))
        fuzzsupport::Expect(!read.Unattended());
    // Every spelling a refusal gives reads as given (one a clause after
    // "nothing was done: ", each its first word; read where no parameter
    // holds a blank or a comma of its own).
    const bool plain = std::none_of(params.begin(), params.end(), [](const std::string& p) {
        return p.find_first_of(" ,") != std::string::npos;
    });
    for (const std::string& refused : plain ? read.Refused : std::vector<std::string>{}) {
        const std::string done = "nothing was done: ";
        for (size_t at = refused.find(done) + done.size(); at != std::string::npos;) {
            if (refused.compare(at, 5, "give ") == 0) at += 5;
            const std::string spelling = refused.substr(at, refused.find(' ', at) - at);
            if (spelling != "the") {
                icd::TIcdParams again;
                icd::ReadCommandLine({spelling}, again);
                fuzzsupport::Expect(again.Refused.empty() && again.Unattended());
            }
            at = refused.find(", ", at);
            if (at != std::string::npos) at += 2;
        }
    }
    // Every parameter is taken by a rule or kept to be named.
    fuzzsupport::Expect(read.Unread.size() <= params.size());
    fuzzsupport::Expect(read.SerialCheckPort != 7 ||
                        std::any_of(params.begin(), params.end(), [](auto& p) {
                            return icd::UpperCase(p).starts_with("+SERIALCHECK");
                        }));
    return 0;
}
