/*
 * Walks a part's fuse table entry by entry, each entry giving a keyword, a mask and a value from
 * the device record. It uses the table to count the configuration words, to list the keywords a
 * word selects, and to find the RESERVED and NODEBUG bits, which it gives only for 14-bit parts.
 */
#include "icddriver/chips/fuseinfo.h"

#include <algorithm>
#include <functional>

#include "common/pc_chipr.h"

namespace fuseinfo {

using pc_chipr::TDeviceFamily;
using pc_chipr::TDeviceRecord;

namespace {

struct TFuseEntry {
    int number;
    std::string keyword;
    uint16_t mask;
    uint16_t value;
};

// Visits entries from 1 up to and including the first whose keyword is
// empty; entries past 130 read as empty, so the walk always ends.
void WalkFuses(const TDeviceRecord& rec, const std::function<void(const TFuseEntry&)>& visit) {
    for (int n = 1; n <= 255; ++n) {
        const auto entry = static_cast<uint8_t>(n);
        TFuseEntry e{n, pc_chipr::FuseName(pc_chipr::FuseNameIndex(rec, entry)),
                     pc_chipr::FuseMask(rec, entry), pc_chipr::FuseValue(rec, entry)};
        // The terminating entry with an empty keyword is still passed to visit, so every visitor
        // must cope with it.
        visit(e);
        if (e.keyword.empty()) return;
    }
}

// The configuration word an entry belongs to on a PIC18 part.
uint8_t EntryConfigWord(const TDeviceRecord& rec, int entry) {
    // Entries 1 to 80 and 81 to 130 are read through different record accessors; any other number
    // belongs to no word.
    if (entry >= 1 && entry <= 80) return rec.FuseConfigWord(entry);
    if (entry <= 130) return rec.RawFuseConfigWord(entry);
    return 0;
}

bool KeywordBits(const TDeviceRecord& rec, const char* keyword, uint16_t& bits) {
    if (rec.Family() != TDeviceFamily::Pic14Bit) return false;
    bool found = false;
    WalkFuses(rec, [&](const TFuseEntry& e) {
        if (e.keyword == keyword) {
            bits = e.value & e.mask;
            found = true;
        }
    });
    return found;
}

}  // namespace

uint8_t ConfigWordCount(const TDeviceRecord& record) {
    if (record.Family() == TDeviceFamily::Pic24Bit) return 7;
    if (record.Family() == TDeviceFamily::Pic18) {
        // Starting at 1 means a table whose entries all report word 0 still counts one
        // configuration word.
        uint8_t highest = 1;
        WalkFuses(record, [&](const TFuseEntry& e) {
            highest = std::max(highest, EntryConfigWord(record, e.number));
        });
        return highest;
    }
    bool second = false;
    // Parts that are neither PIC18 nor 24-bit have two words when any named entry among the first
    // 55 is flagged for the second word, otherwise one.
    WalkFuses(record, [&](const TFuseEntry& e) {
        if (e.number <= 55 && !e.keyword.empty() && record.FuseConfigWord2(e.number)) second = true;
    });
    return second ? 2 : 1;
}

std::string FuseNamesForConfigWord(const TDeviceRecord& record, uint8_t wordNumber, uint16_t word) {
    const bool pic18 = record.Family() == TDeviceFamily::Pic18;
    std::string names;
    WalkFuses(record, [&](const TFuseEntry& e) {
        if (pic18 && EntryConfigWord(record, e.number) != wordNumber) return;
        // A zero mask would match every word whenever its value is 0, so such entries never name
        // anything. Example: mask 0x0003, value 0x0001 and word 0x3FF5 give 0x0001, so the keyword
        // is added.
        if (e.keyword.empty() || e.mask == 0) return;
        if ((word & e.mask) == e.value) names += " " + e.keyword;
    });
    return names;
}

bool ReservedBits(const TDeviceRecord& record, uint16_t& bits) {
    return KeywordBits(record, "RESERVED", bits);
}

bool NoDebugBits(const TDeviceRecord& record, uint16_t& bits) {
    return KeywordBits(record, "NODEBUG", bits);
}

}  // namespace fuseinfo
