/*
 * Writes one program-memory word through the driver and reports the result to the advanced window.
 * WriteClick reads both boxes as hex, turns Write off, and runs the write as one of the window's
 * operations. Outside program mode 1 it first reads the word and asks before writing over one that
 * is not erased. WriteAndCheck writes the word, reads it back, and reports failure or success with
 * the value it found.
 */
#include "icd/writeone_model.h"

#include "abi/zuvicd.h"
#include "common/icdtext.h"
#include "common/pc_chipr.h"
#include "icd/icddll.h"
#include "icd/targetstate.h"
#include "icd/xmessagebox.h"

namespace icd {

uint32_t HexText(const std::string& text) {
    const std::string digits = Trim(UpperCase(text));
    // At most six digits, so the largest value is 0xFFFFFF and fits in 32 bits; " 1a " gives 0x1A,
    // while an empty text throws.
    if (digits.empty() || digits.size() > 6) throw EHexConversion("Invalid hex conversion");
    uint32_t value = 0;
    for (char c : digits) {
        const bool digit = c >= '0' && c <= '9';
        // A prefix is refused too: "0x10" becomes "0X10", and its 'X' throws.
        if (!digit && !(c >= 'A' && c <= 'F'))
            throw EHexConversion("Invalid hex conversion " + digits);
        value = value * 16 + static_cast<uint32_t>(digit ? c - '0' : c - 'A' + 10);
    }
    return value;
}

uint16_t ErasedWord(const std::string& part) {
    pc_chipr::TDeviceRecord rec;
    bool found = false;
    try {
        found = !part.empty() && pc_chipr::FindDevice(part, rec);
    } catch (const std::exception&) {
        found = false;
    }
    // A blank name, a part the database lacks, or a lookup that throws all fall back to 0x3FFF.
    if (!found) return 0x3FFF;
    switch (rec.Family()) {
        case pc_chipr::TDeviceFamily::Pic12Bit:
            return 0x0FFF;
        case pc_chipr::TDeviceFamily::Pic18:
        case pc_chipr::TDeviceFamily::Pic24Bit:
            return 0xFFFF;
        default:
            return 0x3FFF;
    }
}

void TWriteOneModel::WriteClick(const std::string& addressText, const std::string& valueText) {
    const uint32_t address = HexText(addressText);
    // Only the low 16 bits are kept: "12345" writes 0x2345.
    const auto value = static_cast<uint16_t>(HexText(valueText));
    writeEnabled_ = false;
    WriteEnabledChanged();
    window_.RunOperation([&] {
        // Any mode value other than 1 takes this path and reads the word before writing.
        if (TargetState().ProgramMode() != 1) {
            // Fast mode cannot write over a programmed location.
            uint16_t word = 0;
            TShortString err = {};
            if (!Driver().DBG_READ_ROM(0, static_cast<int32_t>(address), 1, &word, err, 255)) {
                window_.ReportFailure(FromShortString(err));
                return;
            }
            // When the user declines, the location is left unwritten and nothing is reported.
            if (word != ErasedWord(window_.CurrentDevice()) &&
                IcdMessageBox(kNotBlankQuestion, "ICD Warning", imbYesNo) != imrYes)
                return;
        }
        WriteAndCheck(address, value);
    });
    // Write is turned on again after RunOperation returns, also when the operation ended early.
    writeEnabled_ = true;
    WriteEnabledChanged();
}

void TWriteOneModel::WriteAndCheck(uint32_t address, uint16_t value) {
    TShortString err = {};
    if (!Driver().DBG_WRITE_ROM(0, static_cast<int32_t>(address), 1, &value, err, 255)) {
        window_.ReportFailure(FromShortString(err));
        return;
    }
    uint16_t back = 0;
    if (!Driver().DBG_READ_ROM(0, static_cast<int32_t>(address), 1, &back, err, 255)) {
        window_.ReportFailure(FromShortString(err));
        return;
    }
    const std::string where = " was written to address " + Hex4(address);
    // On a mismatch the failure names the word read back, not the one sent, so a write of 0x1234
    // that reads 0x0234 reports 0x0234.
    if (back != value)
        window_.ReportFailure(Hex4(back) + where);
    else
        window_.ReportSuccess(Hex4(value) + where);
}

}  // namespace icd
