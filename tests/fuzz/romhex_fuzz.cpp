// The ROM window's program image from a .hex file: a file loads whole or
// not at all (the image then stays as it was), and every row the table
// shows has its text in both families that show code. Each word loaded is
// the word icd programs, held against this target's own reading of the
// file: every byte of each record where its address puts it, the other
// byte of a word given in part erased; a word the file does not touch
// keeps what the load before left, and a file read one way is read the
// other way too. A file is refused when damaged and only then; with the
// session's part, when a word icd refuses for its width is in it too, and
// only then.
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "common/pc_chipr.h"
#include "ide/debugger/udebugformrom_model.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/hexbytes.h"

using fuzzsupport::Expect;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto good =
        fuzzsupport::WriteFile("good.hex", ":020000040000FA\n:0400000001020304F2\n:00000001FF\n");
    debugger::TDebugFormROMModel rom;
    rom.LoadHexFile(good.string());
    const auto path = fuzzsupport::WriteFile("rom.hex", std::span(data, size));
    const int32_t before = rom.RowLimit();
    const uint16_t first = rom.Word(0), second = rom.Word(1);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    bool badComment = false;
    const auto records = fuzzsupport::HexRecords(text, &badComment);
    const auto bytes = fuzzsupport::HexBytes(text);
    // Refused when damaged (a record, or a switch code comment's value)
    // and only then.
    const bool damaged = !records || badComment;
    try {
        rom.LoadHexFile(path.string());
    } catch (const std::runtime_error&) {
        Expect(rom.RowLimit() == before && rom.Word(0) == first);
        Expect(damaged);
        return 0;
    }
    Expect(!damaged);
    constexpr int32_t kWords = debugger::TDebugFormROMModel::kWords;
    int32_t highest = 0;
    for (int32_t w = 0; w < kWords; ++w) {
        const auto low = bytes->find(2 * uint64_t(w)), high = bytes->find(2 * uint64_t(w) + 1);
        const bool loaded = low != bytes->end() || high != bytes->end();
        Expect(rom.Valid(w) == loaded);
        if (loaded) {
            highest = w;
            const uint16_t word =
                static_cast<uint16_t>((low != bytes->end() ? low->second : 0xFF) |
                                      (high != bytes->end() ? high->second : 0xFF) << 8);
            Expect(rom.Word(w) == word);
            // A 14-bit row shows the word's 14 bits.
            char shown[8];
            std::snprintf(shown, sizeof shown, "%04X", word & 0x3FFF);
            const std::string row = rom.RowText(w, pc_chipr::TDeviceFamily::Pic14Bit);
            Expect(row.substr(row.find(":  ") + 3, 4) == shown);
        } else if (w < 2) {
            Expect(rom.Word(w) == (w == 0 ? first : second));
        }
    }
    Expect(rom.RowLimit() == highest + 1);
    // With the session's part (a PIC16F877A: program memory 0x0000-0x1FFF,
    // ID locations 0x2000-0x2003), a file a record of which gives a program
    // word or ID location bits 14-15, which icd refuses, is refused too;
    // any other is loaded alike.
    bool wide = false;
    for (const auto& r : *records)
        for (size_t i = 0; i < r.data.size(); ++i)
            wide = wide || ((r.address + i) % 2 == 1 && (r.address + i) / 2 < 0x2004 &&
                            (r.data[i] & 0xC0) != 0);
    static const pc_chipr::TDeviceRecord part = [] {
        pc_chipr::SetDeviceDb(std::string(QEL_TEST_BASE) + "/utils/devices.dat");
        pc_chipr::TDeviceRecord record;
        Expect(pc_chipr::FindDevice("PIC16F877A", record));
        return record;
    }();
    debugger::TDebugFormROMModel judged;
    try {
        judged.LoadHexFile(path.string(), &part);
        Expect(!wide);
        Expect(judged.RowLimit() == rom.RowLimit() &&
               (!rom.Valid(0) || judged.Word(0) == rom.Word(0)));
    } catch (const std::runtime_error&) {
        Expect(wide);
    }
    for (int32_t row = 0; row < rom.RowLimit(); row += 1 + row / 16) {
        if (!rom.Valid(row)) continue;
        rom.RowText(row, pc_chipr::TDeviceFamily::Pic14Bit);
        rom.RowText(row, pc_chipr::TDeviceFamily::Pic18);
    }
    rom.RowText(rom.RowLimit() - 1, pc_chipr::TDeviceFamily::Pic18);
    return 0;
}
