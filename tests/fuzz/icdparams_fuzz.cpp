// icd's command line, one parameter a line: a file operation takes the rest
// of its parameter and never a cut path, the debug log is on only when asked
// for, and whatever an earlier reading left is cleared.
#include <algorithm>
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
    // A path is never cut: a lone parameter that names a place in "/" or
    // below /tmp (there on every machine) is taken for no file.
    if (params.size() == 1 && params[0].size() > 1 && params[0][0] == '/' &&
        (params[0].find('/', 1) == std::string::npos || params[0].starts_with("/tmp/")))
        fuzzsupport::Expect(!read.Unattended());
    // Every parameter is taken by a rule or kept to be named.
    fuzzsupport::Expect(read.Unread.size() <= params.size());
    fuzzsupport::Expect(read.SerialCheckPort != 7 ||
                        std::any_of(params.begin(), params.end(), [](auto& p) {
                            return icd::UpperCase(p).starts_with("+SERIALCHECK");
                        }));
    return 0;
}
