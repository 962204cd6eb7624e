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
// is not written. The listing is there to be viewed: where the old one may
// not be written nor made anew, it goes to the user's state folder
// (platform::WriteByProduct). Return where it was written; throw
// EDasmInputError, editor::EEditorError or platform::EFileWriteError.
std::filesystem::path DisassembleWordImage(const std::filesystem::path& inFile,
                                           const std::filesystem::path& outFile, bool is14Bit,
                                           int numberFormat, int labelFormat, bool isHex);
std::filesystem::path DisassemblePic18File(const std::filesystem::path& inFile,
                                           const std::filesystem::path& outFile);
std::filesystem::path Disassemble24BitFile(const std::filesystem::path& inFile,
                                           const std::filesystem::path& outFile);

}  // namespace qeldasm
