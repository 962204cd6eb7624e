// Target memory as the watch library sees it (a RAM image from the host or
// the host's read callback) and the text of evaluated values: numbers by type
// and format, characters, strings, arrays, structures and enumerations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cw_format {

// The host's memory reader: sets Data to the byte at Address (valid until the
// next call) and answers true, or answers false when it cannot be read.
using TWatchReadMemory = bool (*)(void* context, std::uint32_t address, std::uint16_t count,
                                  std::uint8_t** data);

// Target memory that cannot be reached; ends the evaluation of one watch.
class ERangeError : public std::runtime_error {
 public:
    using std::runtime_error::runtime_error;
};

// What every step of an evaluation produces.
enum : std::uint8_t {
    vkConstant = 1,  // Value holds the value
    vkLvalue = 2,    // Value holds a RAM byte address
    vkArray = 4,     // address in the low 29 bits, subscripts applied in the top 3
};

struct TValue {
    std::uint8_t Kind = 0;
    std::uint16_t TypeCode = 0;
    std::uint32_t Value = 0;
    std::uint8_t BitOffset = 0;
    std::uint16_t Ident = 0;
};

inline constexpr std::uint32_t kArrayAddressMask = 0x1FFFFFFF;

// Format codes (low byte); the high byte holds the decimals of fmDecimals.
enum : std::uint16_t {
    fmNatural = 0,
    fmBinary = 1,
    fmHex = 2,
    fmChar = 3,
    fmString = 4,
    fmDecimals = 5,
};

// Setting one source clears the other.
void SetRamImage(std::uint8_t* ram, std::size_t size);
void SetReadCallback(TWatchReadMemory read, void* context);
void ClearMemorySource();

// The target byte at a 16-bit address, to read or write through.
std::uint8_t* ByteAt(std::uint32_t address);
void CopyBlock(std::uint32_t source, std::uint32_t destination, std::uint32_t count);

// The 32-bit value of a record: constants as they are, anything else read
// from the target (at most 4 bytes), bit fields extracted, codes 9 and 11
// sign-extended.
std::uint32_t ReadValue(const TValue& value);

std::string NumberText(std::uint16_t typeCode, std::uint32_t value, std::uint16_t format,
                       unsigned size);
void FormatValue(const TValue& value, std::uint16_t format);
// Writes the value in the format that the specifier names, or the error line
// when error is not 0x81.
void WriteWatchResult(const TValue& value, std::string_view specifier, std::uint8_t error);

}  // namespace cw_format
