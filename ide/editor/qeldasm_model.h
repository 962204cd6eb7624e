// The Disassembly Parameters dialog without its window: the instruction
// set, label, number and input choices with the locks the 16-bit and 24-bit
// sets put on them, and the run of the chosen listing writer.
#pragma once

#include <string>

#include "ide/editor/qeldasm_pic14.h"

namespace editor {

// "Disassemble as": none chosen acts as 12-bit.
enum TDasmOpcode { doNone = 0, doOpcode12, doOpcode14, doOpcode16, doOpcode24 };
// "Input file": none chosen acts as binary.
enum TDasmInput { diNone = 0, diHex, diBinary };

// The listing's full name: outName as it stands when it has a folder of its
// own, else in the folder of inFile (made absolute).
std::string ListingPath(const std::string& outName, const std::string& inFile);

class TfqeldasmModel {
 public:
    TDasmOpcode Opcode() const { return opcode_; }
    int LabelFormat() const { return labelFormat_; }
    int NumberFormat() const { return numberFormat_; }
    TDasmInput Input() const { return input_; }
    // The choices the 16-bit and 24-bit sets lock; once locked they stay so
    // while the dialog is open.
    bool BinaryEnabled() const { return !locked_; }
    bool OtherLabelFormatsEnabled() const { return !locked_; }
    bool OtherNumberFormatsEnabled() const { return !locked_; }

    // "16 bit opcode" and "24 bit opcode" check "HEX file", "Addresses" and
    // "C (0x12)" and lock the other choices.
    void ChooseOpcode(TDasmOpcode opcode);
    // Choices that a lock refuses are ignored.
    void ChooseLabelFormat(int format);
    void ChooseNumberFormat(int format);
    void ChooseInput(TDasmInput input);

    std::string InFile;
    std::string FileName = "asmoutput.c";

    // "DASM": writes the chosen listing to the Output file, where the user
    // named it. True with the listing's full name in Result(); false after
    // the error was shown (one that cannot be written there says why, whose
    // it is where that stops him, and to name another), and no listing is
    // named.
    bool Run();
    const std::string& Result() const { return result_; }

 private:
    TDasmOpcode opcode_ = doNone;
    int labelFormat_ = qeldasm::lfCLabel;
    int numberFormat_ = qeldasm::nfC;
    TDasmInput input_ = diNone;
    bool locked_ = false;
    std::string result_;
};

}  // namespace editor
