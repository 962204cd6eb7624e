// The fuzz targets' own reading of an Intel HEX file, kept apart from the
// product's reader so that a slip there shows against it: every byte of
// each data record where its address puts it (the base of the last
// extended linear or segment address record added), a later record's byte
// over an earlier one's, up to the end-of-file record. Comments (";" to the
// line end) and every other character between records are skipped.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

namespace fuzzsupport {

// Bytes by their file address, which may run past 32 bits.
using THexBytes = std::map<uint64_t, uint8_t>;

// The bytes of text, or nothing for a damaged record (a digit that is not
// hexadecimal, a record cut short, a checksum that does not add up, an
// address record without its two bytes).
inline std::optional<THexBytes> HexBytes(std::string_view text) {
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    THexBytes bytes;
    uint64_t base = 0;
    size_t at = 0;
    for (;;) {
        at = text.find_first_of(":;", at);
        if (at == std::string_view::npos) return bytes;
        if (text[at] == ';') {
            at = text.find_first_of("\r\n", at);
            continue;
        }
        ++at;
        uint8_t sum = 0;
        bool damaged = false;
        const auto next = [&]() -> uint8_t {
            if (text.size() - at < 2) {
                damaged = true;
                return 0;
            }
            const int h = digit(text[at]), l = digit(text[at + 1]);
            at += 2;
            if (h < 0 || l < 0) damaged = true;
            const auto b = static_cast<uint8_t>(h << 4 | l);
            sum = static_cast<uint8_t>(sum + b);
            return b;
        };
        const uint8_t count = next();
        const uint16_t address = static_cast<uint16_t>(next() << 8 | next());
        const uint8_t type = next();
        uint8_t data[255];
        for (int i = 0; i < count; ++i) data[i] = next();
        next();  // the checksum
        if (damaged || sum != 0) return std::nullopt;
        if (type == 1) return bytes;
        if (type == 2 || type == 4) {
            if (count < 2) return std::nullopt;
            base = uint64_t{static_cast<uint16_t>(data[0] << 8 | data[1])} << (type == 4 ? 16 : 4);
        } else if (type == 0) {
            for (int i = 0; i < count; ++i) bytes[base + address + i] = data[i];
        }
    }
}

}  // namespace fuzzsupport
