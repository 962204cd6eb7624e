// The ROM window without its controls: the program image of the project's
// .hex file (256 KB of program memory, one bit a word for what was loaded),
// the text of each row (address, word and disassembled instruction), the
// colours of the breakpoint and program-counter rows, the scrolling that
// keeps the program counter in view, and the jump to a row's source line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/devicerecord.h"
#include "common/qeldbgsup_disasm.h"
#include "ide/debugger/udbgform_model.h"

namespace debugger {

class IBreakpointList;

class TDebugFormROMModel {
 public:
    // Program words the window holds: byte addresses 0 to 0x3FFFF.
    static constexpr int32_t kWords = 0x20000;

    TDebugFormROMModel();

    // Loads an Intel HEX file into the image through the one HEX reader:
    // each word as icd programs it, its bytes from the data records (00)
    // up to the end-of-file record, placed by address (extended linear 04
    // and segment 02 records count) whatever the order and length of the
    // records that hold them, and a byte of a word no record gives erased
    // (0xFF); other records store nothing; bytes at 0x40000 and above are
    // dropped. Words the file does not touch keep what an earlier load
    // left; only the map of loaded words is cleared. Throws
    // std::runtime_error when the file cannot be read or holds a damaged
    // record (bad digits or checksum, cut short), and then changes nothing.
    // With the session's part, a file icd refuses for it because a word
    // sets bits beyond the part's (a 14-bit part's program word with bits
    // 14-15) is refused too, naming the word, rather than shown as a word
    // the chip would not hold.
    void LoadHexFile(const std::string& fileName, const pc_chipr::TDeviceRecord* part = nullptr);

    // Rows the table shows: the highest loaded byte's word + 1.
    int32_t RowLimit() const { return rowLimit_; }
    bool Valid(int32_t word) const;
    uint16_t Word(int32_t word) const;

    // Family 1 (14-bit core): row r is word address r, its word's 14 bits;
    // family 3 (PIC18): byte address 2r; other families show no address
    // and no code.
    static int32_t RowAddress(int32_t row, pc_chipr::TDeviceFamily family);
    std::string RowText(int32_t row, pc_chipr::TDeviceFamily family);

    // Colours (0x00BBGGRR) of a row that is not the table's active row, and
    // the font of the active row (its background is the selection's).
    struct TRowColours {
        TWinColour Font = clBlack;
        TWinColour Background = clWhite;
        bool KeepSelection = false;  // the active row keeps the selection colours
    };
    TRowColours RowColours(int32_t row, int32_t activeRow, pc_chipr::TDeviceFamily family,
                           int32_t pc, const IBreakpointList* breaks) const;

    // The top row that shows the program counter's row: unchanged while it
    // is among the visible rows but the last, else the row about the middle.
    static int32_t TopRowFor(int32_t pc, pc_chipr::TDeviceFamily family, int32_t topRow,
                             int32_t visibleRows);

    // The row's source line through the watch library, shown by the session.
    static void GotoRowSource(int32_t row, TDbgFormModel& session);

 private:
    std::vector<uint16_t> image_;
    std::vector<uint8_t> validMap_;
    int32_t rowLimit_ = 0;
    qeldbgsup::TDbgDisassembler disassembler_;
};

}  // namespace debugger
