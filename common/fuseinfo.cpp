/*
 * Answers questions about a device record's fuse table by walking its entries with WalkFuses,
 * which visits each entry up to and including the first one with no keyword. WordOf gives each
 * entry's configuration word: 24-bit parts store it in the record, and other families take it from
 * EntryConfigWord. Whether a 24-bit part has the dsPIC33F layout depends on the highest word its
 * keyword entries name, and both ConfigWordCount and ConfigWordBits rely on that scan.
 */
#include "common/fuseinfo.h"

#include <algorithm>
#include <functional>

#include "common/pc_chipr.h"

namespace fuseinfo {

using pc_chipr::TDeviceFamily;
using pc_chipr::TDeviceRecord;

namespace {

// 24-bit parts: the dsPIC30F's registers, the dsPIC33F's and its user IDs.
constexpr uint8_t kDsPic30Words = 7;
constexpr uint8_t kDsPic33Registers = 8;
constexpr uint8_t kDsPic33UserIds = 4;

void WalkFuses(const TDeviceRecord& rec, const std::function<void(const TFuseEntry&)>& visit) {
    WalkFuses(rec, pc_chipr::FuseNameTable(), visit);
}

// The word of an entry in every family that numbers its words.
uint8_t WordOf(const TDeviceRecord& record, int entry) {
    // EntryConfigWord gives 0 for 24-bit parts, so their word number is read raw from the record
    // instead.
    if (record.Family() == TDeviceFamily::Pic24Bit) return record.RawFuseConfigWord(entry);
    return EntryConfigWord(record, entry);
}

// The highest word an entry with a keyword names.
uint8_t HighestWord(const TDeviceRecord& record) {
    uint8_t highest = 0;
    WalkFuses(record, [&](const TFuseEntry& e) {
        // The entry that ends the walk has no keyword and is skipped here, so it never raises the
        // result.
        if (!e.keyword.empty()) highest = std::max(highest, WordOf(record, e.number));
    });
    return highest;
}

bool IsDsPic33Layout(const TDeviceRecord& record) {
    // Keywords that reach word 8 or beyond mean the dsPIC33F layout; keywords that stop at word 7
    // mean the dsPIC30F one.
    return record.Family() == TDeviceFamily::Pic24Bit && HighestWord(record) >= kDsPic33Registers;
}

bool KeywordBits(const TDeviceRecord& rec, const char* keyword, uint16_t& bits) {
    if (rec.Family() != TDeviceFamily::Pic14Bit) return false;
    bool found = false;
    WalkFuses(rec, [&](const TFuseEntry& e) {
        if (e.keyword == keyword) {
            // This is assigned on each match, so when a keyword appears twice the last entry's
            // bits are kept.
            bits = e.value & e.mask;
            found = true;
        }
    });
    return found;
}

}  // namespace

uint8_t ConfigWordCount(const TDeviceRecord& record) {
    if (record.Family() == TDeviceFamily::Pic24Bit)
        return IsDsPic33Layout(record) ? kDsPic33Registers + kDsPic33UserIds : kDsPic30Words;
    if (record.Family() == TDeviceFamily::Pic18) {
        uint8_t highest = 1;
        // The count starts at 1, so a PIC18 table whose entries name no higher word still counts
        // one word; the result is the highest word number any visited entry gives.
        WalkFuses(record, [&](const TFuseEntry& e) {
            highest = std::max(highest, EntryConfigWord(record, e.number));
        });
        return highest;
    }
    bool second = false;
    WalkFuses(record, [&](const TFuseEntry& e) {
        // Only entries 1 to 55 can carry the word-2 mark, and an entry without a keyword is
        // ignored.
        if (e.number <= 55 && !e.keyword.empty() && record.FuseConfigWord2(e.number)) second = true;
    });
    return second ? 2 : 1;
}

std::string FuseNamesForConfigWord(const TDeviceRecord& record, uint8_t wordNumber, uint16_t word) {
    return FuseNamesForConfigWord(record, wordNumber, word, pc_chipr::FuseNameTable());
}

std::string FuseNamesForConfigWord(const TDeviceRecord& record, uint8_t wordNumber, uint16_t word,
                                   std::string_view nameTable) {
    std::string names;
    WalkFuses(record, nameTable, [&](const TFuseEntry& e) {
        if (wordNumber != kEveryConfigWord && WordOf(record, e.number) != wordNumber) return;
        if (e.keyword.empty() || e.mask == 0) return;
        // A keyword is named when the masked bits equal its value. For example, with mask 0x0003,
        // value 0x0001 and word 0x3FF9, the masked result 0x3FF9 AND 0x0003 is 0x0001, which is a
        // match.
        if ((word & e.mask) == e.value) names += " " + e.keyword;
    });
    return names;
}

bool ReservedBits(const TDeviceRecord& record, uint16_t& bits) {
    return KeywordBits(record, "RESERVED", bits);
}

bool NoDebugBits(const TDeviceRecord& record, uint8_t& word, uint16_t& bits) {
    bool found = false;
    WalkFuses(record, [&](const TFuseEntry& e) {
        const uint8_t at = WordOf(record, e.number);
        // An entry whose family gives no word number (0) is not taken as the debug bit.
        if (e.keyword != "NODEBUG" || at == 0) return;
        word = at;
        bits = e.value & e.mask;
        found = true;
    });
    return found;
}

uint16_t ConfigWordBits(const TDeviceRecord& record, uint8_t wordNumber) {
    // The four dsPIC33F user ID words, 9 to 12, implement only their low byte, whatever the table
    // says.
    if (IsDsPic33Layout(record) && wordNumber > kDsPic33Registers &&
        wordNumber <= kDsPic33Registers + kDsPic33UserIds)
        return 0x00FF;
    uint16_t bits = 0;
    WalkFuses(record, [&](const TFuseEntry& e) {
        if (!e.keyword.empty() && WordOf(record, e.number) == wordNumber) bits |= e.mask;
    });
    return bits;
}

// Entries past 130 read as empty, so the walk always ends.
void WalkFuses(const TDeviceRecord& record, std::string_view nameTable,
               const std::function<void(const TFuseEntry&)>& visit) {
    for (int n = 1; n <= 255; ++n) {
        const auto entry = static_cast<uint8_t>(n);
        TFuseEntry e{n, pc_chipr::FuseNameIn(nameTable, pc_chipr::FuseNameIndex(record, entry)),
                     pc_chipr::FuseMask(record, entry), pc_chipr::FuseValue(record, entry)};
        visit(e);
        // The entry with the empty keyword has already been passed to visit, so callers filter it
        // themselves.
        if (e.keyword.empty()) return;
    }
}

uint8_t EntryConfigWord(const TDeviceRecord& record, int entry) {
    switch (record.Family()) {
        case TDeviceFamily::Pic18:
            return record.RawFuseConfigWord(entry);
        case TDeviceFamily::Pic14Bit:
            return record.FuseConfigWord2(entry) ? 2 : 1;
        case TDeviceFamily::Pic12Bit:
            return 1;
        default:
            return 0;
    }
}

}  // namespace fuseinfo
