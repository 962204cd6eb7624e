// Putting a program into the target and checking or reading what is there:
// download through the maker's ICD, erase, verify against a
// file, blank check, read-back into a HEX file, configuration words with
// their fuse names, checksum, patches made while debugging, and the erase,
// program and region settings. Each returns false with its message in the
// caller's error buffer; verify mismatches wait in the verification results.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "icddriver/chips/virtualchip.h"

namespace icdprogram {

using icdchips::TProgressCallback;

// debug: in 1 for a session with the debug executive, out whether the chip
// was prepared for debugging.
bool DownloadToTarget(const std::string& fileName, uint8_t& debug,
                      const TProgressCallback& progress, bool erase, uint8_t* errBuf,
                      int32_t maxLen);
// The download through Microchip's ICD: debug always comes back 0.
bool McDownloadToTarget(const std::string& fileName, uint8_t& debug,
                        const TProgressCallback& progress, uint8_t* errBuf, int32_t maxLen);
bool EraseChip(uint8_t mode, uint8_t* errBuf, int32_t maxLen);
bool VerifyHexFile(const std::string& fileName, const TProgressCallback& progress, uint8_t* errBuf,
                   int32_t maxLen);
// buffer empty: a size query.
bool GetVerificationResults(std::span<char> buffer, int32_t& size, uint8_t* errBuf, int32_t maxLen);
// region: 1 everything, 2 program memory, 3 data EEPROM.
bool VerifyBlank(uint8_t region, bool canCancel, const TProgressCallback& progress, uint8_t* errBuf,
                 int32_t maxLen);
bool ReadConfigurationWords(std::string& values, int32_t valuesLen, std::string& fuses,
                            int32_t fusesLen, uint8_t* errBuf, int32_t maxLen);
bool UploadFromTarget(const std::string& fileName, const TProgressCallback& progress,
                      uint8_t* errBuf, int32_t maxLen);
bool CalcChecksum(const TProgressCallback& progress, uint16_t& checksum, uint8_t* errBuf,
                  int32_t maxLen);
bool ModifyRom(uint32_t address, std::span<const uint16_t> words, uint8_t* errBuf, int32_t maxLen);
bool ModifyEeprom(uint32_t address, std::span<const uint8_t> bytes, uint8_t* errBuf,
                  int32_t maxLen);
bool SetEraseMode(uint8_t eraseMode, uint8_t programMode, uint8_t* errBuf, int32_t maxLen);
bool SetBurnMode(uint8_t regions, uint8_t* errBuf, int32_t maxLen);

}  // namespace icdprogram
