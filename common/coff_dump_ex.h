// The COFF reader the ICD driver uses: a TCoff whose text dump lists each
// code section with one disassembled instruction per line.
#pragma once

#include "common/coff_dump.h"

namespace coff {

class TCoff2 : public TCoff {
 public:
    using TCoff::TCoff;

 protected:
    // Lists a code section of a 14-bit core or PIC18 device; other families,
    // or no device found, list nothing.
    void DumpListing(std::ostream& out, uint32_t address, uint32_t size,
                     std::span<const uint16_t> data) override;
};

}  // namespace coff
