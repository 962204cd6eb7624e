// One Intel HEX record with its checksum, for tests that make hex files of
// their own (a record the gputils fixtures would never hold: damaged,
// beyond a part, empty).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace qeltest {

inline std::string HexRecord(uint8_t type, uint16_t address, const std::vector<uint8_t>& data) {
    unsigned sum = unsigned(data.size()) + (address >> 8) + (address & 0xFF) + type;
    char text[16];
    std::snprintf(text, sizeof text, ":%02X%04X%02X", unsigned(data.size()), unsigned(address),
                  unsigned(type));
    std::string line = text;
    for (uint8_t b : data) {
        std::snprintf(text, sizeof text, "%02X", b);
        line += text;
        sum += b;
    }
    std::snprintf(text, sizeof text, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
    return line + text;
}

}  // namespace qeltest
