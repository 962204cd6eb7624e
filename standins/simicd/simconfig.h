// The configuration cells of the simulated parts as their data sheets give
// them: which bits each cell implements, and what its other bits read,
// whatever was written. A real part keeps no more than that, so a host that
// compares a configuration word exactly where the part cannot hold it fails
// against the stand-in as it does against the chip.
//
// Cells in address order, as the ICD's commands address them:
// - 14-bit parts: one 14-bit word each from 0x2007;
// - 12-bit parts: one 12-bit word each from 0xFFF;
// - PIC18: one byte each from 0x300000 (a byte the part lacks implements
//   nothing and reads 0);
// - dsPIC: one 24-bit word each from 0xF80000 (three bytes as the commands
//   carry them); bits 23-16 and the registers a part lacks read 0.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace simicd {

struct TConfigCell {
    uint32_t implemented;
    uint32_t unimplementedReads;  // the value of the other bits

    // What the part holds and reads after value was written to the cell.
    uint32_t Settle(uint32_t value) const {
        return (value & implemented) | (unimplementedReads & ~implemented);
    }
};

// The cells of a part by its name as the target table spells it; empty for
// a part this table does not know.
std::span<const TConfigCell> ConfigCells(std::string_view part);

}  // namespace simicd
