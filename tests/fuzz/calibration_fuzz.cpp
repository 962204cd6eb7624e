// The calibration data extraction's reader of programmer HEX files: every
// device's window is read from the input, and a read either refuses the file
// or gives the whole window, whose include text is then made.
#include <sstream>

#include "ide/editor/qelgcal_model.h"
#include "tests/fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const auto device :
         {editor::cdIs512, editor::cdIs1024, editor::cdIs2048, editor::cdIs14000}) {
        std::istringstream in(text);
        std::vector<uint16_t> words;
        try {
            words = editor::ReadCalibrationWords(in, device);
        } catch (const editor::ECalibrationRead&) {
            continue;
        }
        fuzzsupport::Expect(words.size() == editor::CalibrationWindow(device).count);
        const std::string include = editor::CalibrationInclude(words, device);
        fuzzsupport::Expect(include.rfind("#rom 0x", 0) == 0 && include.ends_with("\r\n"));
    }
    return 0;
}
