// The project file's writers that the compile road needs: the processor a
// compile reports goes into the project.
#pragma once

#include <cstdint>
#include <string>

namespace qelmnew {

// Writes [PROJECT] Processor as "0x" and four upper-case hex digits. A
// project file that is missing or read-only is left alone: this never makes
// a project file.
void SetProjectProcessor(const std::string& projectFile, uint16_t identifier);

}  // namespace qelmnew
