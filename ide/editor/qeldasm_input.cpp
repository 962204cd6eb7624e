#include "ide/editor/qeldasm_input.h"

#include <algorithm>
#include <fstream>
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

// The file's data records as icd and the driver read them, to the
// end-of-file record.
std::vector<hexfile::memdata> ReadRecords(const std::filesystem::path& file) {
    hexfile::THEXLoader loader;
    bool opened = false;
    try {
        opened = loader.Open(file);
    } catch (const platform::EFileRefused& e) {
        throw EDasmInputError(e.what());
    }
    if (!opened) throw EDasmInputError("Cannot open the input file " + file.string());
    try {
        return loader.ReadDataRecords();
    } catch (const hexfile::EHexFormatError& e) {
        throw EDasmInputError(file.string() + ": " + e.what());
    }
}

}  // namespace

std::vector<uint16_t> ReadWordImageHex(const std::filesystem::path& file, uint16_t erased) {
    std::vector<uint16_t> image(kWordImageWords, kErasedWord);
    // Extended addresses count, so code far above the image is dropped
    // rather than folded onto low addresses.
    hexfile::ForEachWord16(ReadRecords(file), erased, [&](uint32_t word, uint16_t value) {
        if (word < kWordImageWords) image[word] = value;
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
    // ID locations (0x200000), configuration bytes and data EEPROM lie
    // above program memory and are not code.
    hexfile::ForEachWord16(ReadRecords(file), kErasedWord, [&](uint32_t word, uint16_t value) {
        if (word >= kPic18MaxBytes / 2) return;
        if (word >= result.words.size()) result.words.resize(word + 1, kErasedWord);
        result.words[word] = value;
        result.endAddress = std::max(result.endAddress, 2 * word + 2);
    });
    if (result.words.size() < result.endAddress / 2 + 1)
        result.words.resize(result.endAddress / 2 + 1, kErasedWord);
    return result;
}

std::vector<uint32_t> Read24BitHex(const std::filesystem::path& file) {
    std::vector<uint32_t> image(k24BitImageWords, kErased24);
    const std::vector<hexfile::memdata> records = ReadRecords(file);
    try {
        hexfile::ForEachWord24(records, [&](uint32_t index, uint32_t word) {
            if (index < k24BitImageWords) image[index] = word;
        });
    } catch (const hexfile::EHexFormatError& e) {
        throw EDasmInputError(file.string() + ": " + e.what());
    }
    return image;
}

}  // namespace qeldasm
