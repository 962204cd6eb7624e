#include "common/hexfile.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/atomicfile.h"

namespace hexfile {

namespace {

using Traits = std::char_traits<char>;

int HexValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Blanks and control characters at both ends go, as with the settings code.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

// The value of a "KEY=value" comment: everything after the first "=", with an
// optional 0x or $ prefix, read as hexadecimal.
uint32_t ParseKeyValue(const std::string& comment) {
    std::string value(Trim(std::string_view(comment).substr(comment.find('=') + 1)));
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    std::string_view digits = value;
    if (digits.starts_with("0X"))
        digits.remove_prefix(2);
    else if (digits.starts_with("$"))
        digits.remove_prefix(1);
    if (digits.empty() || digits.size() > 8)
        throw EHexFormatError("Bad value in comment: " + comment);
    uint32_t result = 0;
    for (char c : digits) {
        int v = HexValue(c);
        if (v < 0) throw EHexFormatError("Bad value in comment: " + comment);
        result = (result << 4) | static_cast<uint32_t>(v);
    }
    return result;
}

void AppendHexByte(std::string& out, uint8_t b) {
    static const char kDigits[] = "0123456789ABCDEF";
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
}

void AppendRecord(std::string& out, uint16_t address, uint8_t recType, const uint8_t* data,
                  size_t count) {
    uint8_t sum = static_cast<uint8_t>(count + (address >> 8) + (address & 0xFF) + recType);
    out += ':';
    AppendHexByte(out, static_cast<uint8_t>(count));
    AppendHexByte(out, static_cast<uint8_t>(address >> 8));
    AppendHexByte(out, static_cast<uint8_t>(address));
    AppendHexByte(out, recType);
    for (size_t i = 0; i < count; ++i) {
        AppendHexByte(out, data[i]);
        sum = static_cast<uint8_t>(sum + data[i]);
    }
    AppendHexByte(out, static_cast<uint8_t>(-sum));
    out += "\r\n";
}

}  // namespace

bool THEXLoader::Open(const std::filesystem::path& fileName) {
    if (file_.is_open()) file_.close();
    file_.clear();
    base_ = 0;
    file_.open(fileName, std::ios::binary);
    return file_.is_open();
}

void THEXLoader::ScanComment() {
    std::string text;
    auto* buf = file_.rdbuf();
    for (;;) {
        int c = buf->sgetc();
        if (c == Traits::eof() || c == '\r' || c == '\n') break;
        text += static_cast<char>(c);
        buf->sbumpc();
    }
    if (text.find('=') == std::string::npos) return;
    if (text.find("SWITCH_CODE_START") != std::string::npos)
        switchCodeStart_ = ParseKeyValue(text);
    else if (text.find("SWITCH_CODE_LENGTH") != std::string::npos)
        switchCodeLength_ = ParseKeyValue(text);
}

bool THEXLoader::FindNextRecord() {
    if (!file_.is_open()) return false;
    auto* buf = file_.rdbuf();
    for (;;) {
        int c = buf->sbumpc();
        if (c == Traits::eof()) return false;
        if (c == ':') return true;
        if (c == ';') ScanComment();
    }
}

uint8_t THEXLoader::ReadHexByte() {
    auto* buf = file_.rdbuf();
    int hi = buf->sbumpc();
    int lo = hi == Traits::eof() ? hi : buf->sbumpc();
    if (lo == Traits::eof()) throw EHexFormatError("Record cut short by the end of the file");
    int h = HexValue(hi), l = HexValue(lo);
    if (h < 0 || l < 0) throw EHexFormatError("Bad hex digit in record");
    return static_cast<uint8_t>(h * 16 + l);
}

bool THEXLoader::ReadOneRecord(bool wordMode24, hexrecord& rec) {
    if (!FindNextRecord()) return false;
    rec.Count = ReadHexByte();
    uint8_t addrHi = ReadHexByte();
    uint8_t addrLo = ReadHexByte();
    rec.Address = static_cast<uint16_t>(addrHi << 8 | addrLo);
    rec.RecType = ReadHexByte();
    rec.Data.clear();
    if (wordMode24 && rec.RecType == kRecData) {
        // dsPIC words stand as four bytes with a zero high byte; the dropped
        // byte stays out of the sum, so a non-zero one fails the checksum.
        rec.Data.reserve(rec.Count / 4 * 3);
        for (int i = 0; i < rec.Count / 4; ++i) {
            for (int k = 0; k < 3; ++k) rec.Data.push_back(ReadHexByte());
            ReadHexByte();
        }
    } else {
        rec.Data.reserve(rec.Count);
        for (int i = 0; i < rec.Count; ++i) rec.Data.push_back(ReadHexByte());
    }
    rec.Checksum = ReadHexByte();
    uint8_t sum = static_cast<uint8_t>(rec.Count + addrHi + addrLo + rec.RecType + rec.Checksum);
    for (uint8_t b : rec.Data) sum = static_cast<uint8_t>(sum + b);
    if (sum != 0) throw EHexFormatError("Bad checksum");
    return true;
}

bool THEXLoader::ReadRecord(bool wordMode24, memdata& block) {
    hexrecord rec;
    for (;;) {
        if (!ReadOneRecord(wordMode24, rec)) return false;
        if (rec.RecType != kRecExtendedLinear && rec.RecType != kRecExtendedSegment) break;
        if (rec.Data.size() < 2) throw EHexFormatError("Bad extended address record");
        const uint32_t value = static_cast<uint32_t>(rec.Data[0] << 8 | rec.Data[1]);
        base_ = rec.RecType == kRecExtendedLinear ? value << 16 : value << 4;
    }
    block.Address = base_ + rec.Address;
    block.Data = std::move(rec.Data);
    block.Kind = rec.RecType;
    return true;
}

std::string THEXLoader::ReadTrailerComment(const std::filesystem::path& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return "";
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    // Lines end at CR, LF or CR LF; a final line end opens no further line.
    std::vector<std::string_view> lines;
    std::string_view rest = text;
    while (!rest.empty()) {
        size_t end = rest.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            lines.push_back(rest);
            break;
        }
        lines.push_back(rest.substr(0, end));
        size_t next = end + 1;
        if (rest[end] == '\r' && next < rest.size() && rest[next] == '\n') ++next;
        rest.remove_prefix(next);
    }

    // The comment header and the first line after it are never the trailer.
    size_t i = 0;
    while (i < lines.size() && Trim(lines[i]).starts_with(';')) ++i;
    if (i < lines.size()) ++i;
    if (i >= lines.size()) return "";
    std::string_view candidate = Trim(lines.back());
    if (!candidate.starts_with(';')) return "";
    std::string trailer;
    for (char c : candidate)
        if (c != ';') trailer += c;
    return std::string(Trim(trailer));
}

bool THEXLoader::HasTrailerComment(const std::filesystem::path& fileName) {
    return !ReadTrailerComment(fileName).empty();
}

std::string THEXWriter::Format(const std::string& trailer, bool leadingAddressRecord) const {
    std::string out;
    uint16_t upper = 0;
    auto writeUpper = [&out](uint16_t value) {
        const uint8_t data[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
        AppendRecord(out, 0, kRecExtendedLinear, data, 2);
    };
    if (leadingAddressRecord) writeUpper(0);
    for (const memdata& block : blocks_) {
        // The count field holds one byte: a longer block goes out as several
        // records, each at the address where its bytes belong.
        size_t offset = 0;
        do {
            size_t count = std::min<size_t>(255, block.Data.size() - offset);
            uint32_t address = block.Address + static_cast<uint32_t>(offset);
            if ((address >> 16) != upper) {
                upper = static_cast<uint16_t>(address >> 16);
                writeUpper(upper);
            }
            AppendRecord(out, static_cast<uint16_t>(address), kRecData, block.Data.data() + offset,
                         count);
            offset += count;
        } while (offset < block.Data.size());
    }
    out += ":00000001FF";
    if (!trailer.empty()) out += "\r\n" + trailer;
    return out;
}

bool THEXWriter::SaveToFile(const std::filesystem::path& fileName, const std::string& trailer,
                            bool leadingAddressRecord) {
    platform::WriteFileAtomically(fileName, Format(trailer, leadingAddressRecord));
    blocks_.clear();
    return true;
}

}  // namespace hexfile
