// The byte-wise stream cipher of the ".encrypted" source copies: a 256-byte
// permutation with a counter and an accumulator, set up from a one-byte
// seed. It hides a source's text from a casual reader; anyone with this
// program can undo it, so it is obfuscation and nothing more.
#pragma once

#include <array>
#include <cstdint>

namespace qeldll {

// The round key byte of round r is (r * kRoundFactor + kRoundConstant +
// seed) mod 256. Factor and constant belong to the file format: changing
// them changes every ".encrypted" file.
inline constexpr int kRoundFactor = 0x35;
inline constexpr int kRoundConstant = 0xC3;
// The seed File > Encrypt uses unless qel.ini [encrypt] seed names another.
inline constexpr int kDefaultSeed = 0x5E;
// The table holds this many slots; encryption works on slot 0.
inline constexpr int kSlotCount = 21;

struct TCipherSlot {
    int32_t counter = 0;
    int32_t accumulator = 0;
    std::array<uint8_t, 256> permutation{};
};

// Sets up one slot from a seed; a slot past the table is left alone.
void CipherInit(uint8_t slot, uint8_t seed);
// Enciphers one byte with slot 0 and moves its state on.
uint8_t CipherEncryptByte(uint8_t value);
// The slot as it stands (tests look at the state).
const TCipherSlot& Slot(uint8_t slot);

}  // namespace qeldll
