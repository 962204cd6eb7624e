// Calibration data extraction without its window: the calibration words of
// a windowed part read from the HEX file a programmer read back, and the C
// include file of #rom lines that puts them back. The PIC14000's analog
// constants, stored as Microchip 32-bit floating-point numbers, are decoded
// into comments.
#pragma once

#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ide/editor/modalresult.h"

namespace editor {

// The device choice: "508,518", "505,509,519,671,673", "672,674", "14000".
enum TCalDevice { cdIs512 = 0, cdIs1024, cdIs2048, cdIs14000 };

// Word addresses of the calibration window.
struct TCalWindow {
    uint32_t first;
    uint32_t count;
};
TCalWindow CalibrationWindow(TCalDevice device);

// A record that cannot be read: digits that are not hexadecimal, fewer
// characters than its byte count needs, or a checksum that does not add up.
class ECalibrationRead : public std::runtime_error {
 public:
    using std::runtime_error::runtime_error;
};

// The window's words (0 where the file holds none) from the data records
// of in, through the one HEX reader: each word's two bytes placed by
// address as icd programs them, whatever the order and length of the
// records that hold them, a byte no record gives erased in the part's word
// (12 bits for the 508/518, else 14). A file whose window's first word
// given whole is a RETLW or MOVLW stored low byte first is read low byte
// first; otherwise the first byte of a whole word is its high byte. A word
// given in part is the word icd programs. Throws ECalibrationRead.
std::vector<uint16_t> ReadCalibrationWords(std::istream& in, TCalDevice device);

// The IEEE single of a Microchip 32-bit floating-point number (exponent in
// the top byte, then the sign, then 23 mantissa bits).
float MicrochipFloat(uint32_t value);
// value as the comments show it: the run-time library's 15-digit scientific
// form " 1.50000000000000E+0000" cut (not rounded again) to eight digits
// and a two-digit exponent, " 1.5000000E+00".
std::string CalibrationFloatText(double value);

// The include file's lines, each ended by CR LF.
std::string CalibrationInclude(const std::vector<uint16_t>& words, TCalDevice device);

class TfqelgcalModel {
 public:
    std::string InputFile;
    std::string OutFile;
    TCalDevice Device = cdIs512;

    // The include file: OutFile as it stands when it has a folder of its
    // own, else beside the input file (never in the working folder, which
    // may be an installation the user cannot write).
    std::string OutputPath() const;

    // OK: reads the input and writes the include file (OutputPath) in one
    // step; mrOk, or mrNone after the error was shown and with nothing
    // written: the dialog stays open with what the user entered, so that he
    // can put it right. An empty field is refused, naming it.
    TModalResult Extract();
};

}  // namespace editor
