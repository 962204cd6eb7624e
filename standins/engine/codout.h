// The COD debug file our compilers write: Microchip's COD layout (512-byte
// blocks: a directory, the program memory, the source file names, the
// listing's lines with their addresses, the memory map) and, in the expanded
// form, the identifiers' names and our compilers' debug message records.
#pragma once

#include <filesystem>
#include <string>

#include "standins/engine/debuginfo.h"

namespace engine {

struct TCodHeader {
    std::string source;    // the compiled source
    std::string compiler;  // the engine's name
    std::string version;
    bool expanded = true;  // with the identifiers and the message records
};

// Throws std::runtime_error when the file cannot be written.
void WriteCod(const std::filesystem::path& path, const TDebugInfo& info, const TImage& image,
              const TCodHeader& header);

}  // namespace engine
