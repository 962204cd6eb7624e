// The calibration data extraction's reader of programmer HEX files: every
// device's window is read from the input, and a read either refuses the file
// or gives the whole window, whose include text is then made. Each window
// word is the word icd programs, held against this target's own reading of
// the file: its two bytes where their addresses put them, a byte no record
// gives erased in the part's word, 0 for a word the file does not touch, in
// the byte order the window's first word given whole shows (a word given
// in part as icd programs it).
#include <optional>
#include <sstream>
#include <string_view>

#include "ide/editor/qelgcal_model.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/hexbytes.h"

namespace {

using fuzzsupport::Expect;

std::vector<uint16_t> Expected(const fuzzsupport::THexBytes& bytes, editor::TCalDevice device) {
    const editor::TCalWindow window = editor::CalibrationWindow(device);
    std::vector<uint16_t> words(window.count, 0);
    // The high byte of the part's erased word: the 508/518's 12 bits, else 14.
    const uint8_t erasedHigh = device == editor::cdIs512 ? 0x0F : 0x3F;
    struct TPair {
        uint8_t first, second;
        bool whole;  // both bytes given
    };
    // Each word's bytes in file order, when the file gives one.
    const auto pair = [&](uint32_t i) -> std::optional<TPair> {
        const uint64_t at = 2 * uint64_t{window.first + i};
        const auto a = bytes.find(at), b = bytes.find(at + 1);
        if (a == bytes.end() && b == bytes.end()) return std::nullopt;
        return TPair{a != bytes.end() ? a->second : uint8_t{0xFF},
                     b != bytes.end() ? b->second : erasedHigh,
                     a != bytes.end() && b != bytes.end()};
    };
    // Only a word given whole shows the file's byte order, the window's
    // first such word; one given in part is read as icd programs it.
    std::optional<TPair> head;
    for (uint32_t i = 0; i < window.count && !head; ++i)
        if (const auto p = pair(i); p && p->whole) head = p;
    const bool lowFirst =
        head && (head->second == 0x34 ||
                 (head->second == 0x0C && (head->first != 0x34 || device == editor::cdIs512)));
    for (uint32_t i = 0; i < window.count; ++i)
        if (const auto p = pair(i))
            words[i] = static_cast<uint16_t>(lowFirst || !p->whole ? p->second << 8 | p->first
                                                                   : p->first << 8 | p->second);
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto bytes = fuzzsupport::HexBytes(text);
    for (const auto device :
         {editor::cdIs512, editor::cdIs1024, editor::cdIs2048, editor::cdIs14000}) {
        std::istringstream in(text);
        std::vector<uint16_t> words;
        try {
            words = editor::ReadCalibrationWords(in, device);
        } catch (const editor::ECalibrationRead&) {
            Expect(!bytes || text.find("SWITCH_CODE_") != std::string::npos);
            continue;
        }
        Expect(bytes.has_value() && words == Expected(*bytes, device));
        const std::string include = editor::CalibrationInclude(words, device);
        Expect(include.rfind("#rom 0x", 0) == 0 && include.ends_with("\r\n"));
    }
    return 0;
}
