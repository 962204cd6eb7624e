#include "ide/editor/qeldasm_input.h"

#include <fstream>
#include <functional>
#include <string>

#include "common/hexfile.h"
#include "platform/filelimit.h"

namespace qeldasm {

namespace {

std::ifstream OpenInput(const std::filesystem::path& file) {
    // Looked at before the open, which a named pipe would keep waiting.
    try {
        platform::CheckIsFile(file);
    } catch (const platform::ENotAFile& e) {
        throw EDasmInputError(e.what());
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) throw EDasmInputError("Cannot open the input file " + file.string());
    return in;
}

// Calls `onRecord` for every data record, its address with the extended
// address in force.
void ForEachRecord(const std::filesystem::path& file,
                   const std::function<void(uint32_t, const std::vector<uint8_t>&)>& onRecord) {
    hexfile::THEXLoader loader;
    bool opened = false;
    try {
        opened = loader.Open(file);
    } catch (const platform::EFileRefused& e) {
        throw EDasmInputError(e.what());
    }
    if (!opened) throw EDasmInputError("Cannot open the input file " + file.string());
    try {
        hexfile::memdata block;
        while (loader.ReadRecord(block))
            if (block.Kind == hexfile::kRecData) onRecord(block.Address, block.Data);
    } catch (const hexfile::EHexFormatError& e) {
        throw EDasmInputError(file.string() + ": " + e.what());
    }
}

}  // namespace

std::vector<uint16_t> ReadWordImageHex(const std::filesystem::path& file) {
    std::vector<uint16_t> image(kWordImageWords, kErasedWord);
    ForEachRecord(file, [&](uint32_t address, const std::vector<uint8_t>& data) {
        // Extended addresses count, so code far above the image is dropped
        // rather than folded onto low addresses.
        uint32_t word = address / 2;
        for (size_t i = 0; i + 1 < data.size(); i += 2, ++word)
            if (word < kWordImageWords)
                image[word] = static_cast<uint16_t>(data[i] + 256 * data[i + 1]);
    });
    return image;
}

std::vector<uint16_t> ReadWordImageBinary(const std::filesystem::path& file) {
    std::ifstream in = OpenInput(file);
    std::vector<char> bytes(kBinaryMaxBytes);
    in.read(bytes.data(), kBinaryMaxBytes);
    if (in.bad()) throw EDasmInputError("Cannot read the input file " + file.string());
    const size_t got = static_cast<size_t>(in.gcount());
    std::vector<uint16_t> image(kWordImageWords, kErasedWord);
    for (size_t i = 0; i + 1 < got; i += 2)
        image[i / 2] = static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) +
                                             256 * static_cast<uint8_t>(bytes[i + 1]));
    return image;
}

TPic18Image ReadPic18Hex(const std::filesystem::path& file) {
    TPic18Image result;
    ForEachRecord(file, [&](uint32_t address, const std::vector<uint8_t>& data) {
        const uint32_t upper = address >> 16;
        // ID locations, configuration bytes and data EEPROM are not code.
        if (upper == 0x0020 || upper == 0x0030 || upper == 0x00F0) return;
        uint32_t addr = address;
        for (size_t i = 0; i + 1 < data.size(); i += 2, addr += 2) {
            if (addr >= kPic18MaxBytes) return;
            const size_t index = addr / 2;
            if (index >= result.words.size()) result.words.resize(index + 1, kErasedWord);
            result.words[index] = static_cast<uint16_t>(data[i] + 256 * data[i + 1]);
            result.endAddress = addr + 2;
        }
    });
    if (result.words.size() < result.endAddress / 2 + 1)
        result.words.resize(result.endAddress / 2 + 1, kErasedWord);
    return result;
}

std::vector<uint32_t> Read24BitHex(const std::filesystem::path& file) {
    std::vector<uint32_t> image(k24BitImageWords, kErased24);
    ForEachRecord(file, [&](uint32_t address, const std::vector<uint8_t>& data) {
        uint32_t index = address / 4;
        // Three bytes of instruction, low byte first; the fourth is padding.
        for (size_t i = 0; i + 3 <= data.size(); i += 4, ++index)
            if (index < k24BitImageWords)
                image[index] = data[i] + 256u * data[i + 1] + 65536u * data[i + 2];
    });
    return image;
}

}  // namespace qeldasm
