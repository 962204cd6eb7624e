// Small hexadecimal helpers of the editor tools: upper-case digits of a byte
// or a word, and the value of a hexadecimal text.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace hexstuff {

// A text that is not a hexadecimal number.
class EHexError : public std::invalid_argument {
 public:
    using std::invalid_argument::invalid_argument;
};

// The two upper-case hexadecimal digits of b.
std::string ByteToHex(uint8_t b);
// The four upper-case digits of w, high byte first.
std::string WordToHex(uint16_t w);
// The value of a hexadecimal text without prefix, either case; an empty text
// is 0. A character that is not a hexadecimal digit throws EHexError: it
// would otherwise be read as some wrong value. Digits beyond the eighth
// shift the first ones out.
uint32_t HexToInt(std::string_view text);

}  // namespace hexstuff
