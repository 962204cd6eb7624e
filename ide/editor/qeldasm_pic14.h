// 12-bit (baseline) and 14-bit (mid-range) instruction texts of the hex
// disassembler, with the full CALL and GOTO targets rebuilt from the page
// selection in front of them.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qeldasm {

// Number format: 0 "Simple (12)", 1 "ASM (12H)", 2 "C (0x12)".
enum TNumberFormat { nfSimple = 0, nfAsm = 1, nfC = 2 };
// Label format: 0 "Addresses", 1 "C Label", 2 "MC ASM Label".
enum TLabelFormat { lfAddresses = 0, lfCLabel = 1, lfMcAsmLabel = 2 };

std::string FormatByteOperand(unsigned value, int numberFormat);

// `image` is the whole word image for looking back at the page selection;
// addresses outside it count as erased.
std::string DecodePic12Word(uint16_t word, uint32_t address, std::span<const uint16_t> image,
                            int numberFormat, int labelFormat);
std::string DecodePic14Word(uint16_t word, uint32_t address, std::span<const uint16_t> image,
                            int numberFormat, int labelFormat);

// Completes the in-page target of a CALL or GOTO at `address`.
void TrackCodePage(uint32_t address, uint32_t& target, std::span<const uint16_t> image,
                   bool is14Bit);

}  // namespace qeldasm
