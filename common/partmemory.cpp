#include "common/partmemory.h"

#include <algorithm>
#include <cstdio>

#include "common/fuseinfo.h"

namespace partmemory {

using pc_chipr::TDeviceFamily;

namespace {

// Where the 14-bit parts' hex files hold the configuration word and the
// data EEPROM (two file bytes an EEPROM byte).
constexpr uint32_t kPic14Config = 0x400E;
constexpr uint32_t kPic14Eeprom = 0x4200;
// The 12-bit parts' configuration word in the file, wherever the part has it.
constexpr uint32_t kPic12Config = 0x1FFE;
// The 12-bit chip model files records below this; others it drops.
constexpr uint32_t kPic12Filed = 0x1000;
constexpr uint32_t kPic18Id = 0x200000;
constexpr uint32_t kPic18Config = 0x300000;
constexpr uint32_t kPic18Eeprom = 0xF00000;
// 24-bit parts: the data EEPROM ends where the device area the read-back
// takes (2944 file bytes) begins; the configuration in file bytes.
constexpr uint32_t kDsPicEepromEnd = 0x1000000;
constexpr uint32_t kDsPicDeviceArea = 2944;
constexpr uint32_t kDsPicConfig = 0x1F00000;

void Add(std::vector<TMemory>& out, const char* name, uint32_t from, uint32_t size) {
    if (size > 0) out.push_back({name, from, from + size});
}

// The first file address that the chip model drops rather than files.
uint32_t DroppedFrom(const pc_chipr::TDeviceRecord& record) {
    switch (record.Family()) {
        case TDeviceFamily::Pic12Bit:
            return kPic12Filed;
        case TDeviceFamily::Pic14Bit:
        case TDeviceFamily::Memory:
            return kPic14Eeprom + 2 * record.DataEeBytes();
        case TDeviceFamily::Pic18:
            return kPic18Eeprom + record.DataEeBytes();
        default:
            return UINT32_MAX;
    }
}

}  // namespace

std::vector<TMemory> HexMemories(const pc_chipr::TDeviceRecord& record) {
    std::vector<TMemory> out;
    const uint32_t words = record.ProgramSize();
    const uint32_t config = fuseinfo::ConfigWordCount(record);
    switch (record.Family()) {
        case TDeviceFamily::Pic12Bit:
            Add(out, "program memory", 0, 2 * words);
            if (record.IdLocation() != 0) Add(out, "ID locations", 2u * record.IdLocation(), 8);
            Add(out, "configuration", kPic12Config, 2);
            break;
        case TDeviceFamily::Pic14Bit:
        case TDeviceFamily::Memory: {
            // "MCP250XX" files its program 32 file bytes up.
            const uint32_t shift = record.Name() == "MCP250XX" ? 32 : 0;
            Add(out, "program memory", 0, 2 * words + shift);
            const uint32_t id = record.IdLocation() != 0 ? record.IdLocation() : 0x2000;
            Add(out, "ID locations", 2 * id, 8);
            Add(out, "configuration", kPic14Config, 2 * config);
            Add(out, "data EEPROM", kPic14Eeprom, 2 * record.DataEeBytes());
            break;
        }
        case TDeviceFamily::Pic18:
            Add(out, "program memory", 0, 2 * words);
            Add(out, "ID locations", kPic18Id, 8);
            Add(out, "configuration", kPic18Config, 2 * config);
            Add(out, "data EEPROM", kPic18Eeprom, record.DataEeBytes());
            break;
        case TDeviceFamily::Pic24Bit: {
            // As the read-back counts them: a word address is doubled below
            // 0x18000, and a word takes two such addresses.
            const uint32_t units = 2 * (words < 0x18000 ? 2 * words : words);
            Add(out, "program memory", 0, units);
            const uint32_t eeprom = 2 * record.DataEeBytes();
            Add(out, "data EEPROM", kDsPicEepromEnd - eeprom, eeprom);
            Add(out, "ID locations", kDsPicEepromEnd, kDsPicDeviceArea);
            Add(out, "configuration", kDsPicConfig, 4 * config);
            break;
        }
        default:
            break;
    }
    return out;
}

namespace {

// The memory that holds address, or null.
const TMemory* MemoryAt(const std::vector<TMemory>& memories, uint64_t address) {
    for (const auto& m : memories)
        if (address >= m.From && address < m.To) return &m;
    return nullptr;
}

// The first address from address on, before end, that no memory holds;
// end when memories hold them all. A record's bytes are filed by where
// each lands, so one may run from a memory into the next that adjoins it.
uint64_t FirstUnheld(const std::vector<TMemory>& memories, uint64_t address, uint64_t end) {
    while (address < end) {
        const TMemory* m = MemoryAt(memories, address);
        if (!m) return address;
        address = m->To;
    }
    return end;
}

}  // namespace

TPlace PlaceOf(const pc_chipr::TDeviceRecord& record, uint32_t address, uint32_t units) {
    const auto memories = HexMemories(record);
    if (memories.empty()) return TPlace::Inside;
    const uint64_t end = uint64_t{address} + units;
    if (FirstUnheld(memories, address, end) == end) return TPlace::Inside;
    // A record that begins inside a memory and runs past the memories would
    // be filed in part; only one that begins where the model drops records
    // is dropped.
    if (!MemoryAt(memories, address) && address >= DroppedFrom(record)) return TPlace::Dropped;
    return TPlace::Outside;
}

uint32_t FirstOutside(const pc_chipr::TDeviceRecord& record, uint32_t address, uint32_t units) {
    return static_cast<uint32_t>(std::min<uint64_t>(
        FirstUnheld(HexMemories(record), address, uint64_t{address} + units), UINT32_MAX));
}

std::vector<uint32_t> Boundaries(const pc_chipr::TDeviceRecord& record) {
    std::vector<uint32_t> out;
    for (const auto& m : HexMemories(record)) {
        out.push_back(m.From);
        out.push_back(m.To);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

TImageVerdict JudgeImage(const pc_chipr::TDeviceRecord& record,
                         const std::vector<TRecordSpan>& records, bool needProgram) {
    TImageVerdict verdict;
    const auto memories = HexMemories(record);
    if (memories.empty()) return verdict;
    const std::string part = record.Name();
    const std::string where = " (" + MemoriesText(memories) + ")";
    const auto code = std::find_if(memories.begin(), memories.end(),
                                   [](const TMemory& m) { return m.Name == "program memory"; });
    // A part without program memory takes what it has.
    bool any = false, program = !needProgram || code == memories.end();
    const bool words24 = record.Family() == TDeviceFamily::Pic24Bit;
    for (const auto& r : records) {
        switch (PlaceOf(record, r.Address, r.Units)) {
            case TPlace::Inside:
                // The unused fourth byte of a 24-bit word alone is no data:
                // it reaches no memory of the part.
                if (words24 && r.Units <= 1 && r.Address % 4 == 3) break;
                any = true;
                program = program || (r.Address >= code->From && r.Address < code->To);
                break;
            case TPlace::Dropped:
                verdict.Dropped.push_back(r.Address);
                break;
            case TPlace::Outside:
                verdict.Refusal = "holds data at " +
                                  HexAddress(FirstOutside(record, r.Address, r.Units)) +
                                  ", outside the memories of the " + part + where;
                return verdict;
        }
    }
    if (!any)
        verdict.Refusal = "holds no data for the " + part + where;
    else if (!program)
        verdict.Refusal =
            "holds no program for the " + part + ": nothing in its " + MemoriesText({*code});
    return verdict;
}

std::string WideWordRefusal(const pc_chipr::TDeviceRecord& record, uint32_t address,
                            const std::vector<uint8_t>& data) {
    unsigned bits = 0;
    switch (record.Family()) {
        case TDeviceFamily::Pic12Bit:
            bits = 12;
            break;
        case TDeviceFamily::Pic14Bit:
        case TDeviceFamily::Memory:
            bits = 14;
            break;
        default:
            return {};
    }
    const auto high = static_cast<uint8_t>(0xFF << (bits - 8));
    const auto memories = HexMemories(record);
    // The upper byte of each word sits at an odd file address.
    for (size_t i = (address + 1) % 2; i < data.size(); i += 2) {
        if ((data[i] & high) == 0) continue;
        const TMemory* m = MemoryAt(memories, uint64_t{address} + i);
        if (!m || (m->Name != "program memory" && m->Name != "ID locations")) continue;
        const uint32_t at = address + static_cast<uint32_t>(i);
        char upper[8];
        std::snprintf(upper, sizeof upper, "0x%02X", data[i]);
        return "holds " + std::string(upper) + " at " + HexAddress(at) +
               ", the upper byte of the " + m->Name + " word " + HexAddress(at / 2) +
               ": bits beyond the " + std::to_string(bits) + " of the " + record.Name() +
               "'s words";
    }
    return {};
}

std::string HexAddress(uint32_t address) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", address);
    return buf;
}

std::string MemoriesText(const std::vector<TMemory>& memories) {
    std::string text;
    for (const auto& m : memories)
        text += (text.empty() ? "" : ", ") + m.Name + " " + HexAddress(m.From) + "-" +
                HexAddress(m.To - 1);
    return text;
}

}  // namespace partmemory
