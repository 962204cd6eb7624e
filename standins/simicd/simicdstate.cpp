#include "standins/simicd/simicdstate.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>

#include "common/byteorder.h"
#include "platform/atomicfile.h"

namespace simicd {

namespace {

constexpr char kMagic[8] = {'Q', 'E', 'L', 'S', 'I', 'M', 'I', 'C'};
constexpr size_t kHeaderSize = 12;  // magic, version, section count
constexpr size_t kSectionHead = 8;  // tag, length
constexpr char kTargetTag[] = "TARG";
// What the ICD's own firmware has become: personality, processor (0 PIC18,
// 1 PIC16), application intact (0/1), version major, minor. Optional, so a
// file from before it still loads and leaves the ICD as it was set up.
constexpr char kDeviceTag[] = "IDEV";
constexpr size_t kDeviceSize = 5;
constexpr uint8_t kLastPersonality = static_cast<uint8_t>(TPersonality::MicrochipIcd);

Bytes EncodeDevice(const TSimIcd& icd) {
    const auto version = icd.FirmwareVersion();
    return {static_cast<uint8_t>(icd.Personality()),
            static_cast<uint8_t>(icd.IcdProcessor() == TIcdProcessor::Pic16 ? 1 : 0),
            static_cast<uint8_t>(icd.ApplicationValid() ? 1 : 0), version[0], version[1]};
}

void CheckDevice(std::span<const uint8_t> data) {
    if (data.size() != kDeviceSize)
        throw ESimStateError("section IDEV holds " + std::to_string(data.size()) + " bytes, not " +
                             std::to_string(kDeviceSize));
    if (data[0] > kLastPersonality || data[1] > 1 || data[2] > 1)
        throw ESimStateError("section IDEV has a value out of range");
}

void ApplyDevice(std::span<const uint8_t> data, TSimIcd& icd) {
    icd.SetPersonality(static_cast<TPersonality>(data[0]));
    icd.SetIcdProcessor(data[1] == 1 ? TIcdProcessor::Pic16 : TIcdProcessor::Pic18);
    icd.SetApplicationValid(data[2] == 1);
    icd.SetFirmwareVersion(data[3], data[4]);
}

struct TMemory {
    const char* tag;
    std::span<uint8_t> bytes;
};

// The memories the file keeps, one row each.
std::vector<TMemory> Memories(TSimIcd& icd) {
    return {
        {"IEEP", icd.Eeprom()},        // the ICD's own data EEPROM (revision at 0)
        {"TRAM", icd.Ram()},           // the target's RAM
        {"TEEP", icd.TargetEeprom()},  // the target's data EEPROM
        {"STAK", icd.Stack()},         // the target's return stack
    };
}

struct TSparseMemory {
    const char* tag;
    std::map<uint32_t, uint8_t>& bytes;
};

// Memories kept as the bytes written so far (the rest reads erased); in the
// file as runs of consecutive addresses: address, count, bytes.
std::vector<TSparseMemory> SparseMemories(TSimIcd& icd) {
    return {
        {"TROM", icd.TargetRom()},  // the target's program memory, by byte address
        {"IROM", icd.IcdRom()},     // the ICD's own flash
    };
}

// The memories of the attached target chip, sized by the part; written only
// while a target is attached, and read back only into the same part.
struct TTargetMemory {
    const char* tag;
    Bytes bytes;                                        // the content now
    std::function<void(std::span<const uint8_t>)> put;  // takes a checked copy
};

std::vector<TTargetMemory> TargetMemories(TSimIcd& icd) {
    TSimTarget* target = icd.Target();
    if (!target) return {};
    TTargetState& s = target->State();
    auto plain = [](const char* tag, Bytes& memory) {
        return TTargetMemory{tag, memory, [&memory](std::span<const uint8_t> data) {
                                 std::copy(data.begin(), data.end(), memory.begin());
                             }};
    };
    // 14-bit (or 12-bit) words, low byte first; a load keeps them to the
    // part's width.
    const uint16_t mask = target->WordMask();
    auto words = [mask](const char* tag, std::vector<uint16_t>& memory) {
        Bytes bytes(memory.size() * 2);
        for (size_t i = 0; i < memory.size(); ++i) byteorder::PutU16(bytes, 2 * i, memory[i]);
        return TTargetMemory{tag, bytes, [&memory, mask](std::span<const uint8_t> data) {
                                 for (size_t i = 0; i < memory.size(); ++i)
                                     memory[i] = byteorder::GetU16(data, 2 * i) & mask;
                             }};
    };
    if (target->Wide())
        return {plain("PFLS", s.flash), plain("PTST", s.test), plain("PFUS", s.fuses),
                plain("PEED", s.eeprom)};
    return {words("PPGM", s.program), words("PCFG", s.config), plain("PEED", s.eeprom)};
}

bool SamePart(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

Bytes EncodeRuns(const std::map<uint32_t, uint8_t>& bytes) {
    Bytes out;
    size_t countAt = 0;
    uint32_t next = 0;
    bool open = false;
    for (const auto& [address, value] : bytes) {
        if (!open || address != next) {
            const size_t at = out.size();
            out.resize(at + 8);
            byteorder::PutU32(out, at, address);
            countAt = at + 4;
            open = true;
        }
        byteorder::PutU32(out, countAt, byteorder::GetU32(out, countAt) + 1);
        out.push_back(value);
        next = address + 1;
    }
    return out;
}

std::map<uint32_t, uint8_t> DecodeRuns(const char* tag, std::span<const uint8_t> data) {
    std::map<uint32_t, uint8_t> bytes;
    size_t pos = 0;
    uint64_t nextFree = 0;
    while (pos < data.size()) {
        if (data.size() - pos < 8)
            throw ESimStateError(std::string("section ") + tag + " ends inside a run");
        const uint32_t address = byteorder::GetU32(data, pos);
        const uint32_t count = byteorder::GetU32(data, pos + 4);
        pos += 8;
        if (count == 0 || count > data.size() - pos)
            throw ESimStateError(std::string("section ") + tag + " has a run of a wrong length");
        if (address < nextFree || uint64_t{address} + count > 0x100000000ull)
            throw ESimStateError(std::string("section ") + tag + " has overlapping runs");
        for (uint32_t i = 0; i < count; ++i) bytes.emplace(address + i, data[pos + i]);
        pos += count;
        nextFree = uint64_t{address} + count;
    }
    return bytes;
}

uint32_t Crc32(std::span<const uint8_t> bytes) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void AddSection(Bytes& out, const char* tag, std::span<const uint8_t> data) {
    const size_t at = out.size();
    out.resize(at + kSectionHead);
    std::memcpy(out.data() + at, tag, 4);
    byteorder::PutU32(out, at + 4, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

}  // namespace

Bytes SaveState(TSimIcd& icd, const TSimStateInfo& info) {
    const auto memories = Memories(icd);
    const auto sparse = SparseMemories(icd);
    const auto target = TargetMemories(icd);
    Bytes out(kHeaderSize);
    std::memcpy(out.data(), kMagic, sizeof kMagic);
    byteorder::PutU16(out, 8, kStateVersion);
    byteorder::PutU16(out, 10,
                      static_cast<uint16_t>(memories.size() + sparse.size() + target.size() + 2));
    AddSection(out, kTargetTag,
               std::span(reinterpret_cast<const uint8_t*>(info.target.data()), info.target.size()));
    AddSection(out, kDeviceTag, EncodeDevice(icd));
    for (const auto& m : memories) AddSection(out, m.tag, m.bytes);
    for (const auto& m : sparse) AddSection(out, m.tag, EncodeRuns(m.bytes));
    for (const auto& m : target) AddSection(out, m.tag, m.bytes);
    const uint32_t crc = Crc32(out);
    out.resize(out.size() + 4);
    byteorder::PutU32(out, out.size() - 4, crc);
    return out;
}

void LoadState(std::span<const uint8_t> image, TSimIcd& icd, TSimStateInfo& info) {
    if (image.size() < kHeaderSize + 4 || std::memcmp(image.data(), kMagic, sizeof kMagic) != 0)
        throw ESimStateError("not a simulated ICD state file");
    const uint16_t version = byteorder::GetU16(image, 8);
    if (version == 0 || version > kStateVersion)
        throw ESimStateError("state file version " + std::to_string(version) +
                             " is not supported (this program reads up to version " +
                             std::to_string(kStateVersion) + ")");
    const size_t body = image.size() - 4;
    if (Crc32(image.first(body)) != byteorder::GetU32(image, body))
        throw ESimStateError("the file is damaged (checksum mismatch)");
    const uint16_t sections = byteorder::GetU16(image, 10);
    std::map<std::string, std::span<const uint8_t>> found;
    size_t pos = kHeaderSize;
    for (uint16_t i = 0; i < sections; ++i) {
        if (body - pos < kSectionHead)
            throw ESimStateError("section " + std::to_string(i + 1) + " runs past the end");
        const std::string tag(reinterpret_cast<const char*>(image.data() + pos), 4);
        const uint32_t length = byteorder::GetU32(image, pos + 4);
        pos += kSectionHead;
        if (length > body - pos) throw ESimStateError("section " + tag + " runs past the end");
        if (!found.emplace(tag, image.subspan(pos, length)).second)
            throw ESimStateError("section " + tag + " appears twice");
        pos += length;
    }
    if (pos != body) throw ESimStateError("stray bytes after the last section");
    const auto memories = Memories(icd);
    for (const auto& m : memories) {
        const auto it = found.find(m.tag);
        if (it == found.end())
            throw ESimStateError(std::string("section ") + m.tag + " is missing");
        if (it->second.size() != m.bytes.size())
            throw ESimStateError(std::string("section ") + m.tag + " holds " +
                                 std::to_string(it->second.size()) + " bytes, not " +
                                 std::to_string(m.bytes.size()));
    }
    const auto sparse = SparseMemories(icd);
    std::vector<std::map<uint32_t, uint8_t>> decoded;
    for (const auto& m : sparse) {
        const auto it = found.find(m.tag);
        if (it == found.end())
            throw ESimStateError(std::string("section ") + m.tag + " is missing");
        decoded.push_back(DecodeRuns(m.tag, it->second));
    }
    const auto target = found.find(kTargetTag);
    if (target == found.end()) throw ESimStateError("section TARG is missing");
    const auto device = found.find(kDeviceTag);
    if (device != found.end()) CheckDevice(device->second);
    // The attached part's memories, when the file keeps that part's; an
    // older file without them leaves the part as it is.
    const std::string part(target->second.begin(), target->second.end());
    std::vector<TTargetMemory> targetMemories;
    if (icd.Target() && SamePart(part, icd.Target()->Info().name))
        targetMemories = TargetMemories(icd);
    for (const auto& m : targetMemories) {
        const auto it = found.find(m.tag);
        if (it != found.end() && it->second.size() != m.bytes.size())
            throw ESimStateError(std::string("section ") + m.tag + " holds " +
                                 std::to_string(it->second.size()) + " bytes, not " +
                                 std::to_string(m.bytes.size()) + " for the " + part);
    }
    // Everything checked: now the device takes the content.
    for (const auto& m : memories) {
        const auto data = found.at(m.tag);
        std::copy(data.begin(), data.end(), m.bytes.begin());
    }
    for (size_t i = 0; i < sparse.size(); ++i) sparse[i].bytes = std::move(decoded[i]);
    for (const auto& m : targetMemories) {
        const auto it = found.find(m.tag);
        if (it != found.end()) m.put(it->second);
    }
    // A file holds bytes, not a part: its configuration cells read as the
    // part's do.
    if (!targetMemories.empty()) icd.Target()->SettleConfiguration();
    info.target = part;
    if (device != found.end()) ApplyDevice(device->second, icd);
}

void SaveStateFile(const std::filesystem::path& file, TSimIcd& icd, const TSimStateInfo& info) {
    const Bytes image = SaveState(icd, info);
    platform::WriteFileAtomically(
        file, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
}

bool LoadStateFile(const std::filesystem::path& file, TSimIcd& icd, TSimStateInfo& info) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ESimStateError("simulated ICD state file " + file.string() + ": cannot be read");
    const Bytes image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        LoadState(image, icd, info);
    } catch (const ESimStateError& e) {
        throw ESimStateError("simulated ICD state file " + file.string() + ": " + e.what());
    }
    return true;
}

}  // namespace simicd
