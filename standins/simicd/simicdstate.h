// Keeping the simulated ICD's memories in a file between processes, so a
// chip written by one program can be read back by another. The file is
// versioned and checked: a magic, a version, tagged sections and a CRC-32 of
// everything before it. A later memory is one more row in the section table;
// a reader skips sections it does not know, and rejects a damaged or foreign
// file with a message that says what is wrong, leaving the device untouched.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "standins/simicd/simicd.h"

namespace simicd {

class ESimStateError : public std::runtime_error {
 public:
    using std::runtime_error::runtime_error;
};

inline constexpr uint16_t kStateVersion = 1;

// What the file keeps beside the memories: the device the ICD has attached.
// The attached target's own memories (program, IDs, configuration, data
// EEPROM) are kept too, and loaded only into an attached part of that name.
struct TSimStateInfo {
    std::string target;
};

Bytes SaveState(TSimIcd& icd, const TSimStateInfo& info);
// Parses and checks the whole image first; only a good one reaches icd.
void LoadState(std::span<const uint8_t> image, TSimIcd& icd, TSimStateInfo& info);

// Replaces the file in one step.
void SaveStateFile(const std::filesystem::path& file, TSimIcd& icd, const TSimStateInfo& info);
// False (icd untouched) when there is no such file; throws ESimStateError,
// naming the file, when it cannot be read or is damaged.
bool LoadStateFile(const std::filesystem::path& file, TSimIcd& icd, TSimStateInfo& info);

}  // namespace simicd
