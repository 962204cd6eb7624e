#include "ide/editor/qeldasm_input.h"

#include <algorithm>
#include <cstdio>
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

// A record's upper byte of a program memory or ID location word that sets
// bits beyond the core's words (erased holds them all): icd refuses such a
// file, so it is listed no way the chip would not hold it. The
// configuration word and the data EEPROM are not judged, as icd does not.
void CheckWordWidths(const std::filesystem::path& file,
                     const std::vector<hexfile::memdata>& records, uint16_t erased) {
    const bool is14Bit = erased == kErased14Bit;
    const uint64_t judged = is14Bit ? kJudged14BitWords : kJudged12BitWords;
    const auto beyond = static_cast<uint8_t>(~(erased >> 8));
    for (const hexfile::memdata& r : records)
        for (size_t i = (r.Address + 1) % 2; i < r.Data.size(); i += 2) {
            const uint64_t at = uint64_t{r.Address} + i;
            if (at / 2 >= judged || (r.Data[i] & beyond) == 0) continue;
            char text[160];
            std::snprintf(text, sizeof text,
                          ": holds 0x%02X at 0x%04llX, the upper byte of the word 0x%04llX: bits "
                          "beyond the %d of the %d-bit core's words",
                          r.Data[i], static_cast<unsigned long long>(at),
                          static_cast<unsigned long long>(at / 2), is14Bit ? 14 : 12,
                          is14Bit ? 14 : 12);
            throw EDasmInputError(file.string() + text);
        }
}

}  // namespace

std::vector<uint16_t> ReadWordImageHex(const std::filesystem::path& file, uint16_t erased) {
    std::vector<uint16_t> image(kWordImageWords, kErasedWord);
    const std::vector<hexfile::memdata> records = ReadRecords(file);
    CheckWordWidths(file, records, erased);
    // Extended addresses count, so code far above the image is dropped
    // rather than folded onto low addresses.
    hexfile::ForEachWord16(records, erased, [&](uint32_t word, uint16_t value) {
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
