#include "ide/editor/qeldasm_input.h"

#include <array>
#include <fstream>
#include <functional>
#include <span>
#include <string>

namespace qeldasm {

namespace {

constexpr uint8_t kTypeData = 0x00;
constexpr uint8_t kTypeSegment = 0x02;
constexpr uint8_t kTypeLinear = 0x04;

struct TRecord {
    uint8_t type = 0;
    uint16_t address = 0;
    std::vector<uint8_t> data;
};

// The value of each character as a hexadecimal digit, -1 for any other.
constexpr std::array<int8_t, 256> kHexDigits = [] {
    std::array<int8_t, 256> t{};
    t.fill(-1);
    for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<int8_t>(i);
    for (int i = 0; i < 6; ++i) {
        t['A' + i] = static_cast<int8_t>(10 + i);
        t['a' + i] = static_cast<int8_t>(10 + i);
    }
    return t;
}();

std::ifstream OpenInput(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw EDasmInputError("Cannot open the input file " + file.string());
    return in;
}

// The whole file, read at once: a listing reads every line of it anyway.
std::string ReadWhole(const std::filesystem::path& file) {
    std::ifstream in = OpenInput(file);
    std::string text;
    char buf[1 << 16];
    while (in.read(buf, sizeof buf) || in.gcount() > 0)
        text.append(buf, static_cast<size_t>(in.gcount()));
    if (in.bad()) throw EDasmInputError("Cannot read the input file " + file.string());
    return text;
}

// Calls `onRecord` for every ":" line. The checksum is not checked (the
// listing shows what the file holds), but a record must carry the bytes its
// length promises and consist of hexadecimal digits.
void ForEachRecord(const std::filesystem::path& file,
                   const std::function<void(const TRecord&)>& onRecord) {
    const std::string text = ReadWhole(file);
    size_t lineNo = 0;
    TRecord rec;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (line.empty() || line[0] != ':') continue;
        const auto bad = [&](const char* what) {
            return EDasmInputError(file.string() + ": line " + std::to_string(lineNo) + ": " +
                                   what);
        };
        const auto byteAt = [&](size_t index) -> uint8_t {
            const size_t at = 1 + 2 * index;
            if (at + 2 > line.size()) throw bad("the record is shorter than its length says");
            const int hi = kHexDigits[static_cast<uint8_t>(line[at])];
            const int lo = kHexDigits[static_cast<uint8_t>(line[at + 1])];
            if (hi < 0 || lo < 0) throw bad("a character that is not a hexadecimal digit");
            return static_cast<uint8_t>(hi * 16 + lo);
        };
        const uint8_t length = byteAt(0);
        rec.address = static_cast<uint16_t>(byteAt(1) * 256 + byteAt(2));
        rec.type = byteAt(3);
        rec.data.resize(length);
        for (size_t i = 0; i < length; ++i) rec.data[i] = byteAt(4 + i);
        onRecord(rec);
    }
}

// Upper address from an extended segment (type 02) or linear (type 04)
// record; other records leave it unchanged.
void TrackUpperAddress(const TRecord& rec, uint32_t& base) {
    if (rec.data.size() < 2) return;
    const uint32_t value = rec.data[0] * 256u + rec.data[1];
    if (rec.type == kTypeLinear) base = value << 16;
    if (rec.type == kTypeSegment) base = value << 4;
}

}  // namespace

std::vector<uint16_t> ReadWordImageHex(const std::filesystem::path& file) {
    std::vector<uint16_t> image(kWordImageWords, kErasedWord);
    uint32_t base = 0;
    ForEachRecord(file, [&](const TRecord& rec) {
        TrackUpperAddress(rec, base);
        if (rec.type != kTypeData) return;
        // Extended addresses count, so code far above the image is dropped
        // rather than folded onto low addresses.
        uint32_t word = (base + rec.address) / 2;
        for (size_t i = 0; i + 1 < rec.data.size(); i += 2, ++word)
            if (word < kWordImageWords)
                image[word] = static_cast<uint16_t>(rec.data[i] + 256 * rec.data[i + 1]);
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
    uint32_t base = 0;
    ForEachRecord(file, [&](const TRecord& rec) {
        TrackUpperAddress(rec, base);
        if (rec.type != kTypeData) return;
        const uint32_t upper = base >> 16;
        // ID locations, configuration bytes and data EEPROM are not code.
        if (upper == 0x0020 || upper == 0x0030 || upper == 0x00F0) return;
        uint32_t addr = base + rec.address;
        for (size_t i = 0; i + 1 < rec.data.size(); i += 2, addr += 2) {
            if (addr >= kPic18MaxBytes) return;
            const size_t index = addr / 2;
            if (index >= result.words.size()) result.words.resize(index + 1, kErasedWord);
            result.words[index] = static_cast<uint16_t>(rec.data[i] + 256 * rec.data[i + 1]);
            result.endAddress = addr + 2;
        }
    });
    if (result.words.size() < result.endAddress / 2 + 1)
        result.words.resize(result.endAddress / 2 + 1, kErasedWord);
    return result;
}

std::vector<uint32_t> Read24BitHex(const std::filesystem::path& file) {
    std::vector<uint32_t> image(k24BitImageWords, kErased24);
    uint32_t base = 0;
    ForEachRecord(file, [&](const TRecord& rec) {
        TrackUpperAddress(rec, base);
        if (rec.type != kTypeData) return;
        uint32_t index = (base + rec.address) / 4;
        // Three bytes of instruction, low byte first; the fourth is padding.
        for (size_t i = 0; i + 3 <= rec.data.size(); i += 4, ++index)
            if (index < k24BitImageWords)
                image[index] = rec.data[i] + 256u * rec.data[i + 1] + 65536u * rec.data[i + 2];
    });
    return image;
}

}  // namespace qeldasm
