/*
 * Keeps one table of cipher slots, each a 256-byte permutation with a counter and an accumulator.
 * CipherInit resets a slot to the identity order and shuffles it in three keyed rounds.
 * CipherEncryptByte then moves slot 0 on by one step for each byte. Slot 0 must therefore be set
 * up first, and the bytes must pass through in file order, because each call changes the state
 * that the next call uses.
 */
#include "ide/shell/qeldll.h"

#include <cstddef>
#include <utility>

namespace qeldll {

namespace {

std::array<TCipherSlot, kSlotCount>& Table() {
    // A single table for the whole program, built on first use; every slot starts with counter,
    // accumulator and permutation at zero.
    static std::array<TCipherSlot, kSlotCount> table;
    return table;
}

// 32-bit wrapping addition on the signed fields.
int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

}  // namespace

void CipherInit(uint8_t slot, uint8_t seed) {
    if (slot >= kSlotCount) return;
    TCipherSlot& s = Table()[slot];
    for (int i = 0; i < 256; ++i)
        s.permutation[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i);
    int32_t sum = 0;
    for (int round = 0; round < 3; ++round) {
        const int key = (round * kRoundFactor + kRoundConstant + seed) % 256;
        for (std::size_t n = 0; n < 256; ++n) {
            sum += s.permutation[n] + key;
            const auto j = static_cast<std::size_t>(sum % 256);
            std::swap(s.permutation[n], s.permutation[j]);
        }
    }
    s.counter = 0;
    s.accumulator = sum;
}

uint8_t CipherEncryptByte(uint8_t value) {
    TCipherSlot& s = Table()[0];
    auto& p = s.permutation;
    s.counter = Wrap(int64_t{s.counter} + 1);
    // The unsigned cast keeps i within 0..255 even after the counter wraps negative; a counter
    // going from 255 to 256 gives i = 0.
    const auto i = static_cast<std::size_t>(static_cast<uint32_t>(s.counter) % 256u);
    const int d = p[i];
    const int e = p[static_cast<std::size_t>(d)];
    const int sum = d + e;
    const auto j = static_cast<std::size_t>(sum % 256);
    p[i] = p[j];
    p[j] = static_cast<uint8_t>(d);
    s.accumulator =
        Wrap(int64_t{s.accumulator} + p[static_cast<std::size_t>((sum % 256 + sum / 256) % 256)]);
    const auto low = static_cast<uint8_t>(static_cast<uint32_t>(s.accumulator) & 0xFFu);
    return static_cast<uint8_t>(((value + i) % 256) ^ low);
}

const TCipherSlot& Slot(uint8_t slot) { return Table().at(slot); }

}  // namespace qeldll
