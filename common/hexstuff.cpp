#include "common/hexstuff.h"

namespace hexstuff {

namespace {
constexpr char kDigits[] = "0123456789ABCDEF";
}  // namespace

std::string ByteToHex(uint8_t b) { return {kDigits[b >> 4], kDigits[b & 0xF]}; }

std::string WordToHex(uint16_t w) {
    return ByteToHex(static_cast<uint8_t>(w >> 8)) + ByteToHex(static_cast<uint8_t>(w));
}

uint32_t HexToInt(std::string_view text) {
    uint32_t value = 0;
    for (const char c : text) {
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else
            throw EHexError("'" + std::string(text) + "' is not a hexadecimal number");
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace hexstuff
