// The ROM window's program image from a .hex file: a file loads whole or
// not at all (the image then stays as it was), and every row the table
// shows has its text in both families that show code.
#include <stdexcept>

#include "ide/debugger/udebugformrom_model.h"
#include "tests/fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto good =
        fuzzsupport::WriteFile("good.hex", ":020000040000FA\n:0400000001020304F2\n:00000001FF\n");
    debugger::TDebugFormROMModel rom;
    rom.LoadHexFile(good.string());
    const auto path = fuzzsupport::WriteFile("rom.hex", std::span(data, size));
    const int32_t before = rom.RowLimit();
    const uint16_t first = rom.Word(0);
    try {
        rom.LoadHexFile(path.string());
    } catch (const std::runtime_error&) {
        fuzzsupport::Expect(rom.RowLimit() == before && rom.Word(0) == first);
        return 0;
    }
    fuzzsupport::Expect(rom.RowLimit() >= 1 &&
                        rom.RowLimit() <= debugger::TDebugFormROMModel::kWords);
    for (int32_t row = 0; row < rom.RowLimit(); row += 1 + row / 16) {
        if (!rom.Valid(row)) continue;
        rom.RowText(row, pc_chipr::TDeviceFamily::Pic14Bit);
        rom.RowText(row, pc_chipr::TDeviceFamily::Pic18);
    }
    rom.RowText(rom.RowLimit() - 1, pc_chipr::TDeviceFamily::Pic18);
    return 0;
}
