// The IDE's command line, one parameter a line: the file to open is one of
// the parameters or none, and the printed lines per page have two digits at
// most. A trace the parameters switch on goes to the scratch state folder.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "ide/shell/printfile_model.h"
#include "ide/shell/qelstart.h"
#include "tests/fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Scratch();
    const std::vector<std::string> params = fuzzsupport::Lines(data, size);
    shell::set_print_lines(0);
    const std::string file = shell::ReadCommandLine(params);
    fuzzsupport::Expect(file.empty() ||
                        std::find(params.begin(), params.end(), file) != params.end());
    fuzzsupport::Expect(shell::print_lines() >= -9 && shell::print_lines() <= 99);
    shell::DebugLog("traced");
    shell::SetDebugLogLevel(shell::kTraceOff);
    return 0;
}
