// "Write One Word" without its form: one program memory word written at an
// address and read back. In fast mode a location that is not blank is
// questioned first, since writing over it may not work in that mode.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "icd/advancedctrl_model.h"

namespace icd {

// A text that is no hexadecimal number of up to 6 digits.
class EHexConversion : public std::runtime_error {
 public:
    using std::runtime_error::runtime_error;
};

// The number of a hexadecimal text, upper-cased and trimmed: empty or
// longer than 6 characters fails with "Invalid hex conversion", a character
// that is no hexadecimal digit with "Invalid hex conversion " and the text.
uint32_t HexText(const std::string& text);

// The word of an erased program location of part (0x0FFF for 12-bit
// cores, 0xFFFF for PIC18, 0x3FFF for 14-bit cores and parts the device
// database does not know).
uint16_t ErasedWord(const std::string& part);

inline constexpr const char* kNotBlankQuestion =
    "The address is already programmed, write may not work with this programming mode,try "
    "changing the mode to normal, if supported and try it again.Do you still want to continue "
    "with the write?";

class TWriteOneModel {
 public:
    explicit TWriteOneModel(TAdvancedCtrlModel& window) : window_(window) {}
    virtual ~TWriteOneModel() = default;
    TWriteOneModel(const TWriteOneModel&) = delete;
    TWriteOneModel& operator=(const TWriteOneModel&) = delete;

    // "Write" with the two edits' texts. A text that is no number throws
    // EHexConversion before anything is written.
    void WriteClick(const std::string& addressText, const std::string& valueText);
    bool WriteEnabled() const { return writeEnabled_; }

 protected:
    virtual void WriteEnabledChanged() {}

 private:
    void WriteAndCheck(uint32_t address, uint16_t value);

    TAdvancedCtrlModel& window_;
    bool writeEnabled_ = true;
};

}  // namespace icd
