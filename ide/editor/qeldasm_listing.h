// The hex disassembler's listings: the image read, labels found, and one
// CR LF line per instruction written as the listing's layout says.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "ide/editor/qeldasm_input.h"

namespace qeldasm {

std::string ListWordImage(std::span<const uint16_t> image, bool is14Bit, int numberFormat,
                          int labelFormat);
std::string ListPic18(const TPic18Image& image);
std::string List24Bit(std::span<const uint32_t> image);

// The listing writers. The input is read whole before the output is
// written, and the output replaces the old file in one step, so a bad input
// leaves the old output as it was; a listing larger than the editor opens
// is not written. The output is the file the user named: written there
// (another member's old one made anew where the folder lets him) or
// refused with the reason, never put elsewhere. Throw EDasmInputError,
// editor::EEditorError or platform::EFileWriteError.
void DisassembleWordImage(const std::filesystem::path& inFile, const std::filesystem::path& outFile,
                          bool is14Bit, int numberFormat, int labelFormat, bool isHex);
void DisassemblePic18File(const std::filesystem::path& inFile,
                          const std::filesystem::path& outFile);
void Disassemble24BitFile(const std::filesystem::path& inFile,
                          const std::filesystem::path& outFile);

}  // namespace qeldasm
