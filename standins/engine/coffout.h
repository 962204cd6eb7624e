// The COFF debug file our compilers write: Microchip's old COFF layout
// (magic 0x1234) with the program in code sections, the C lines as line
// numbers, typed symbols for the globals and functions, and our compilers'
// extension: the marker symbols, the extended header, the listing's lines
// with their addresses and the identifier table after everything else.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "standins/engine/debuginfo.h"

namespace engine {

// processor: the device's MPLAB ID, by which readers find the target part.
// Throws std::runtime_error when the file cannot be written.
void WriteCoff(const std::filesystem::path& path, const TDebugInfo& info, const TImage& image,
               uint32_t processor, const std::string& listFile);

}  // namespace engine
