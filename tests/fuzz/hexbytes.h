// The fuzz targets' own reading of an Intel HEX file, kept apart from the
// product's reader so that a slip there shows against it: every byte of
// each data record where its address puts it (the base of the last
// extended linear or segment address record added), a later record's byte
// over an earlier one's, up to the end-of-file record. Comments (";" to the
// line end) and every other character between records are skipped.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace fuzzsupport {

// Bytes by their file address, which may run past 32 bits.
using THexBytes = std::map<uint64_t, uint8_t>;

// One data record: the file address of its first byte, and its bytes.
struct THexRecord {
    uint64_t address = 0;
    std::vector<uint8_t> data;
};

// Whether a comment gives a switch code key ("SWITCH_CODE_START" or
// "SWITCH_CODE_LENGTH", then "=") a value that is no hexadecimal number of
// one to eight digits (after "0x" or "$", blanks around it), for which a
// file is refused.
inline bool BadKeyValue(std::string_view comment) {
    const size_t eq = comment.find('=');
    if (eq == std::string_view::npos ||
        (comment.find("SWITCH_CODE_START") == std::string_view::npos &&
         comment.find("SWITCH_CODE_LENGTH") == std::string_view::npos))
        return false;
    std::string_view value = comment.substr(eq + 1);
    while (!value.empty() && static_cast<unsigned char>(value.front()) <= ' ')
        value.remove_prefix(1);
    while (!value.empty() && static_cast<unsigned char>(value.back()) <= ' ')
        value.remove_suffix(1);
    if (value.size() >= 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X'))
        value.remove_prefix(2);
    else if (!value.empty() && value[0] == '$')
        value.remove_prefix(1);
    return value.empty() || value.size() > 8 ||
           value.find_first_not_of("0123456789ABCDEFabcdef") != std::string_view::npos;
}

// The data records of text in file order, or nothing for a damaged record
// (a digit that is not hexadecimal, a record cut short, a checksum that
// does not add up, an address record without its two bytes). badComment,
// when given, tells whether a comment ahead of the end gives a switch code
// key a bad value.
inline std::optional<std::vector<THexRecord>> HexRecords(std::string_view text,
                                                         bool* badComment = nullptr) {
    if (badComment != nullptr) *badComment = false;
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::vector<THexRecord> records;
    uint64_t base = 0;
    size_t at = 0;
    for (;;) {
        at = text.find_first_of(":;", at);
        if (at == std::string_view::npos) return records;
        if (text[at] == ';') {
            const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
            if (badComment != nullptr && BadKeyValue(text.substr(at + 1, end - at - 1)))
                *badComment = true;
            at = end;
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
        std::vector<uint8_t> data(count);
        for (uint8_t& b : data) b = next();
        next();  // the checksum
        if (damaged || sum != 0) return std::nullopt;
        if (type == 1) return records;
        if (type == 2 || type == 4) {
            if (count < 2) return std::nullopt;
            base = uint64_t{static_cast<uint16_t>(data[0] << 8 | data[1])} << (type == 4 ? 16 : 4);
        } else if (type == 0 && count > 0) {
            records.push_back({base + address, std::move(data)});
        }
    }
}

// The bytes of text, a later record's over an earlier one's, or nothing
// for a damaged record.
inline std::optional<THexBytes> HexBytes(std::string_view text) {
    const auto records = HexRecords(text);
    if (!records) return std::nullopt;
    THexBytes bytes;
    for (const THexRecord& r : *records)
        for (size_t i = 0; i < r.data.size(); ++i) bytes[r.address + i] = r.data[i];
    return bytes;
}

}  // namespace fuzzsupport
