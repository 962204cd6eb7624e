#include "common/fuseinfo.h"

#include <algorithm>
#include <functional>

#include "common/pc_chipr.h"

namespace fuseinfo {

using pc_chipr::TDeviceFamily;
using pc_chipr::TDeviceRecord;

namespace {

void WalkFuses(const TDeviceRecord& rec, const std::function<void(const TFuseEntry&)>& visit) {
    WalkFuses(rec, pc_chipr::FuseNameTable(), visit);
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
        uint8_t highest = 1;
        WalkFuses(record, [&](const TFuseEntry& e) {
            highest = std::max(highest, EntryConfigWord(record, e.number));
        });
        return highest;
    }
    bool second = false;
    WalkFuses(record, [&](const TFuseEntry& e) {
        if (e.number <= 55 && !e.keyword.empty() && record.FuseConfigWord2(e.number)) second = true;
    });
    return second ? 2 : 1;
}

std::string FuseNamesForConfigWord(const TDeviceRecord& record, uint8_t wordNumber, uint16_t word) {
    return FuseNamesForConfigWord(record, wordNumber, word, pc_chipr::FuseNameTable());
}

std::string FuseNamesForConfigWord(const TDeviceRecord& record, uint8_t wordNumber, uint16_t word,
                                   std::string_view nameTable) {
    const bool pic18 = record.Family() == TDeviceFamily::Pic18;
    std::string names;
    WalkFuses(record, nameTable, [&](const TFuseEntry& e) {
        if (pic18 && EntryConfigWord(record, e.number) != wordNumber) return;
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

uint16_t ConfigWordBits(const TDeviceRecord& record, uint8_t wordNumber) {
    const bool wide = record.Family() == TDeviceFamily::Pic24Bit;
    uint16_t bits = 0;
    WalkFuses(record, [&](const TFuseEntry& e) {
        if (e.keyword.empty()) return;
        const uint8_t word =
            wide ? record.RawFuseConfigWord(e.number) : EntryConfigWord(record, e.number);
        if (word == wordNumber) bits |= e.mask;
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
