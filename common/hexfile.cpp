#include "common/hexfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <map>
#include <string_view>

#include "platform/atomicfile.h"
#include "platform/filelimit.h"

namespace hexfile {

namespace {

// The value of each character as a hexadecimal digit (either case), -1 for
// any other.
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

int HexValue(char c) { return kHexDigits[static_cast<uint8_t>(c)]; }

// The whole file in one read of its size, then to its end should it have
// grown meanwhile; false when it cannot be opened or read.
bool ReadWhole(const std::filesystem::path& path, std::string& out) {
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        out.reserve(static_cast<size_t>(st.st_size));
    bool ok = true;
    char buf[65536];
    for (;;) {
        const size_t room = out.capacity() - out.size();
        ssize_t n;
        if (room > 0) {
            const size_t at = out.size();
            out.resize(out.capacity());
            n = ::read(fd, out.data() + at, room);
            out.resize(at + static_cast<size_t>(std::max<ssize_t>(n, 0)));
        } else {
            n = ::read(fd, buf, sizeof buf);
            if (n > 0) out.append(buf, static_cast<size_t>(n));
        }
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // Another program may write to the file while it is read.
        if (out.size() > kMaxFileBytes) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    if (!ok) out.clear();
    return ok;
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

char* PutHexByte(char* out, uint8_t b) {
    static const char kDigits[] = "0123456789ABCDEF";
    out[0] = kDigits[b >> 4];
    out[1] = kDigits[b & 15];
    return out + 2;
}

// The longest record: ":", the count, address and type, 255 bytes, the
// checksum, CR LF.
constexpr size_t kMaxRecordChars = 1 + 2 * (4 + 255 + 1) + 2;

void AppendRecord(std::string& out, uint16_t address, uint8_t recType, const uint8_t* data,
                  size_t count) {
    char line[kMaxRecordChars];
    uint8_t sum = static_cast<uint8_t>(count + (address >> 8) + (address & 0xFF) + recType);
    char* p = line;
    *p++ = ':';
    p = PutHexByte(p, static_cast<uint8_t>(count));
    p = PutHexByte(p, static_cast<uint8_t>(address >> 8));
    p = PutHexByte(p, static_cast<uint8_t>(address));
    p = PutHexByte(p, recType);
    for (size_t i = 0; i < count; ++i) {
        p = PutHexByte(p, data[i]);
        sum = static_cast<uint8_t>(sum + data[i]);
    }
    p = PutHexByte(p, static_cast<uint8_t>(-sum));
    *p++ = '\r';
    *p++ = '\n';
    out.append(line, static_cast<size_t>(p - line));
}

}  // namespace

bool THEXLoader::Open(const std::filesystem::path& fileName) {
    text_.clear();
    pos_ = 0;
    base_ = 0;
    platform::CheckFileSize(fileName, kMaxFileBytes, kFileKind);
    return ReadWhole(fileName, text_);
}

void THEXLoader::OpenText(std::string text) {
    text_ = std::move(text);
    pos_ = 0;
    base_ = 0;
}

void THEXLoader::ScanComment() {
    const size_t end = std::min(text_.find_first_of("\r\n", pos_), text_.size());
    const std::string text = text_.substr(pos_, end - pos_);
    pos_ = end;
    if (text.find('=') == std::string::npos) return;
    if (text.find("SWITCH_CODE_START") != std::string::npos)
        switchCodeStart_ = ParseKeyValue(text);
    else if (text.find("SWITCH_CODE_LENGTH") != std::string::npos)
        switchCodeLength_ = ParseKeyValue(text);
}

bool THEXLoader::FindNextRecord() {
    for (;;) {
        const size_t at = text_.find_first_of(":;", pos_);
        if (at == std::string::npos) {
            pos_ = text_.size();
            return false;
        }
        pos_ = at + 1;
        if (text_[at] == ':') return true;
        ScanComment();
    }
}

uint8_t THEXLoader::ReadHexByte() {
    if (text_.size() - pos_ < 2) {
        pos_ = text_.size();
        throw EHexFormatError("Record cut short by the end of the file");
    }
    const int h = kHexDigits[static_cast<uint8_t>(text_[pos_])];
    const int l = kHexDigits[static_cast<uint8_t>(text_[pos_ + 1])];
    pos_ += 2;
    if ((h | l) < 0) throw EHexFormatError("Bad hex digit in record");
    return static_cast<uint8_t>(h << 4 | l);
}

bool THEXLoader::ReadOneRecord(hexrecord& rec) {
    if (!FindNextRecord()) return false;
    rec.Count = ReadHexByte();
    uint8_t addrHi = ReadHexByte();
    uint8_t addrLo = ReadHexByte();
    rec.Address = static_cast<uint16_t>(addrHi << 8 | addrLo);
    rec.RecType = ReadHexByte();
    uint8_t sum = static_cast<uint8_t>(rec.Count + addrHi + addrLo + rec.RecType);
    rec.Data.resize(rec.Count);
    for (uint8_t& b : rec.Data) sum = static_cast<uint8_t>(sum + (b = ReadHexByte()));
    rec.Checksum = ReadHexByte();
    if (static_cast<uint8_t>(sum + rec.Checksum) != 0) throw EHexFormatError("Bad checksum");
    return true;
}

bool THEXLoader::ReadRecord(memdata& block) {
    hexrecord rec;
    for (;;) {
        if (!ReadOneRecord(rec)) return false;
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

std::vector<memdata> THEXLoader::ReadDataRecords() {
    std::vector<memdata> records;
    memdata block;
    while (ReadRecord(block) && block.Kind != kRecEndOfFile) {
        // Start address records hold no memory.
        if (block.Kind == kRecData && !block.Data.empty()) records.push_back(std::move(block));
        block = {};
    }
    return records;
}

std::vector<memdata> PlaceByAddress(const std::vector<memdata>& records) {
    constexpr uint64_t kWordBytes = 2;
    std::vector<size_t> order;
    for (size_t i = 0; i < records.size(); ++i)
        if (!records[i].Data.empty()) order.push_back(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return records[a].Address < records[b].Address; });
    const auto end = [&](size_t i) {
        return uint64_t{records[i].Address} + records[i].Data.size();
    };
    std::vector<memdata> blocks;
    for (size_t first = 0; first < order.size();) {
        // Every record that begins in the word the group ends in or before
        // joins it; so the group has no gap.
        uint64_t last = end(order[first]);
        size_t next = first + 1;
        for (; next < order.size() &&
               records[order[next]].Address / kWordBytes <= (last - 1) / kWordBytes;
             ++next)
            last = std::max(last, end(order[next]));
        std::vector<size_t> members(order.begin() + static_cast<std::ptrdiff_t>(first),
                                    order.begin() + static_cast<std::ptrdiff_t>(next));
        // In file order, so that a later record's bytes win.
        std::sort(members.begin(), members.end());
        const memdata& head = records[order[first]];
        memdata block{head.Address, std::vector<uint8_t>(last - head.Address), head.Kind};
        for (const size_t m : members)
            std::copy(records[m].Data.begin(), records[m].Data.end(),
                      block.Data.begin() +
                          static_cast<std::ptrdiff_t>(records[m].Address - head.Address));
        blocks.push_back(std::move(block));
        first = next;
    }
    return blocks;
}

std::vector<memdata> ToWords24(const std::vector<memdata>& records) {
    constexpr int kNotGiven = -1;
    // Each word's three data bytes by its number (file address / 4).
    std::map<uint64_t, std::array<int, 3>> words;
    for (const memdata& r : records) {
        for (size_t i = 0; i < r.Data.size(); ++i) {
            const uint64_t at = uint64_t{r.Address} + i;
            const auto byte = static_cast<size_t>(at % 4);
            if (byte == 3) {
                if (r.Data[i] != 0) {
                    char where[32];
                    std::snprintf(where, sizeof where, "0x%06llX",
                                  static_cast<unsigned long long>(at));
                    throw EHexFormatError(std::string("Non-zero unused byte of a 24-bit word at ") +
                                          where);
                }
                continue;
            }
            // No memory lies past the 4 GiB a record's address reaches; a
            // byte a record carries there is placed nowhere, as the 16-bit
            // parts' bytes there are, never folded onto the low words.
            if (at > UINT32_MAX) continue;
            auto [word, made] = words.try_emplace(at / 4);
            if (made) word->second.fill(kNotGiven);
            word->second[byte] = r.Data[i];
        }
    }
    std::vector<memdata> blocks;
    uint64_t next = 0;
    for (const auto& [number, bytes] : words) {
        if (blocks.empty() || number != next)
            blocks.push_back({static_cast<uint32_t>(number * 4), {}, kRecData});
        for (const int b : bytes)
            blocks.back().Data.push_back(b == kNotGiven ? 0xFF : static_cast<uint8_t>(b));
        next = number + 1;
    }
    return blocks;
}

void ForEachWord16(const std::vector<memdata>& records, uint16_t erased,
                   const std::function<void(uint32_t number, uint16_t word)>& onWord) {
    // The blocks share no word, so each word comes once.
    for (const memdata& block : PlaceByAddress(records)) {
        const uint64_t from = block.Address, to = from + block.Data.size();
        const auto byteAt = [&](uint64_t at, uint8_t none) {
            return at >= from && at < to ? block.Data[static_cast<size_t>(at - from)] : none;
        };
        for (uint64_t word = from / 2; word <= (to - 1) / 2; ++word)
            onWord(static_cast<uint32_t>(word),
                   static_cast<uint16_t>(byteAt(2 * word, static_cast<uint8_t>(erased)) |
                                         byteAt(2 * word + 1, static_cast<uint8_t>(erased >> 8))
                                             << 8));
    }
}

void ForEachWord24(const std::vector<memdata>& records,
                   const std::function<void(uint32_t number, uint32_t word)>& onWord) {
    for (const memdata& block : ToWords24(records))
        for (size_t k = 0; k + 3 <= block.Data.size(); k += 3)
            onWord(static_cast<uint32_t>(block.Address / 4 + k / 3),
                   block.Data[k] | uint32_t{block.Data[k + 1]} << 8 |
                       uint32_t{block.Data[k + 2]} << 16);
}

std::string THEXLoader::ReadTrailerComment(const std::filesystem::path& fileName) {
    std::string text;
    try {
        platform::CheckFileSize(fileName, kMaxFileBytes, kFileKind);
    } catch (const platform::EFileRefused&) {
        return "";
    }
    if (!ReadWhole(fileName, text)) return "";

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
    // Room for every record and an address record for each of them: the
    // text is built once, without moving.
    size_t chars = 2 * 17 + 11 + trailer.size() + 2;
    for (const memdata& block : blocks_)
        chars += 2 * block.Data.size() + (block.Data.size() / 255 + 1) * (13 + 17);
    out.reserve(chars);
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
    const std::string text = Format(trailer, leadingAddressRecord);
    // Never a file THEXLoader refuses.
    platform::WriteFileWithin(fileName, text, kMaxFileBytes, kFileKind);
    blocks_.clear();
    return true;
}

}  // namespace hexfile
