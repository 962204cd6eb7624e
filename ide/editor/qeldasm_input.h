// Program images for the hex disassembler: an Intel HEX file (or, for the
// 12-bit and 14-bit cores, a raw binary file) read into an array of
// instruction words. Each word of a HEX file is the word icd programs: its
// bytes placed by address by the one HEX reader, whatever the order and
// length of the records that hold them, and a word given in part completed
// with the part's erased bits. The readers differ in the word width and the
// address scale. A damaged record, a file that cannot be read, one far too
// large for a HEX file, a 24-bit word whose unused byte is set and a 12-bit
// or 14-bit program word with bits set beyond the core's throw
// EDasmInputError, as icd refuses such files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace qeldasm {

class EDasmInputError : public std::runtime_error {
 public:
    using std::runtime_error::runtime_error;
};

// 12/14-bit image: 0x4000 words indexed by word address (byte address / 2).
constexpr uint32_t kWordImageWords = 0x4000;
// Binary input: at most 128 blocks of 128 bytes.
constexpr uint32_t kBinaryMaxBytes = 128 * 128;
// PIC18 program memory is 21 bits of byte address; records beyond it are
// not program code.
constexpr uint32_t kPic18MaxBytes = 0x200000;
// 24-bit image: 0x4000 instructions indexed by byte address / 4.
constexpr uint32_t k24BitImageWords = 0x4000;

// A word no record gives.
constexpr uint16_t kErasedWord = 0xFFFF;
constexpr uint32_t kErased24 = 0xFFFFFF;
// The erased word of each core, whose bits complete a word given in part.
constexpr uint16_t kErased12Bit = 0x0FFF;
constexpr uint16_t kErased14Bit = 0x3FFF;
// The words judged for bits beyond the core's: a 14-bit core's program
// memory and ID locations (below 0x2004), a 12-bit core's words below its
// configuration word (0xFFF).
constexpr uint32_t kJudged14BitWords = 0x2004;
constexpr uint32_t kJudged12BitWords = 0x0FFF;

std::vector<uint16_t> ReadWordImageHex(const std::filesystem::path& file, uint16_t erased);
std::vector<uint16_t> ReadWordImageBinary(const std::filesystem::path& file);

struct TPic18Image {
    std::vector<uint16_t> words;  // indexed by byte address / 2
    uint32_t endAddress = 0;      // byte address after the highest stored word
};
TPic18Image ReadPic18Hex(const std::filesystem::path& file);

std::vector<uint32_t> Read24BitHex(const std::filesystem::path& file);

}  // namespace qeldasm
