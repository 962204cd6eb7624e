// What the driver sent the simulated ICD, frame by frame: the wire bytes
// towards the ICD cut into frames (start byte, length, code, payload,
// checksum), with the single control bytes between them skipped.
#pragma once

#include <cstdint>
#include <vector>

#include "standins/simicd/simicd.h"

namespace qeltest {

// The payloads of the frames with the command code, in order.
inline std::vector<std::vector<uint8_t>> SentFrames(const simicd::TSimIcd& icd, uint8_t code) {
    std::vector<uint8_t> wire;
    for (const auto& w : icd.Transcript())
        if (w.direction == simicd::TDirection::ToIcd) wire.push_back(w.value);
    std::vector<std::vector<uint8_t>> out;
    for (size_t i = 0; i < wire.size();) {
        if (wire[i] != 0x04 || i + 2 >= wire.size()) {
            ++i;
            continue;
        }
        const size_t length = wire[i + 1];
        const size_t end = i + 2 + length + 1;
        if (length == 0 || end > wire.size()) break;
        if (wire[i + 2] == code)
            out.emplace_back(wire.begin() + static_cast<std::ptrdiff_t>(i + 3),
                             wire.begin() + static_cast<std::ptrdiff_t>(end - 1));
        i = end;
    }
    return out;
}

// The 1-based number of the first command with the code among those the
// ICD carried out; 0 when it never came.
inline int CommandNumber(const simicd::TSimIcd& icd, uint8_t code) {
    const auto& done = icd.Executed();
    for (size_t i = 0; i < done.size(); ++i)
        if (done[i] == code) return static_cast<int>(i + 1);
    return 0;
}

}  // namespace qeltest
