// A programmer or debugger entry's inputs: the input is at once the hex file
// whose last line names the part, the project file whose Processor MPLAB
// gets, and the command line. The placeholders never change how many
// arguments there are, and a value put in stays whole.
#include "ide/editor/qelprgm_model.h"
#include "tests/fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto hex = fuzzsupport::WriteFile("x.hex", std::span(data, size));
    const auto pjt = fuzzsupport::WriteFile("x.pjt", std::span(data, size));
    const std::string part = editor::BasePartNumber(hex.string(), "warp");
    fuzzsupport::Expect(part.find('\n') == std::string::npos);
    editor::ProjectProcessor(pjt.string());
    for (const std::string& line : fuzzsupport::Lines(data, size)) {
        const editor::TToolCommand command = editor::SplitToolCommand(line);
        const editor::TPlaceholders values{"%C%H", "%D", part, "%P"};
        const auto args = editor::ExpandPlaceholders(command.args, values);
        fuzzsupport::Expect(args.size() == command.args.size());
    }
    return 0;
}
