// Questions about a device record's fuse table: how many configuration
// words the part has, which fuse keywords a configuration word selects, and
// the bits of the RESERVED and NODEBUG keywords. The fuse name table must
// have been loaded by a search of the device database first.
//
// A 24-bit part has the dsPIC30F's seven configuration registers (FOSC at
// 0xF80000 to FICD at 0xF8000C), or, when its table names an eighth, the
// dsPIC33F's eight (FBS to FICD at 0xF8000E) and after them its four user
// ID bytes FUID0-FUID3, one in the low byte of each word: twelve words.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/devicerecord.h"

namespace fuseinfo {

uint8_t ConfigWordCount(const pc_chipr::TDeviceRecord& record);
// wordNumber of FuseNamesForConfigWord: the entries of every word.
inline constexpr uint8_t kEveryConfigWord = 0;
// The keywords word selects, each preceded by one blank, in entry order:
// those of the entries of configuration word wordNumber (from 1).
std::string FuseNamesForConfigWord(const pc_chipr::TDeviceRecord& record, uint8_t wordNumber,
                                   uint16_t word);
// The same with the keywords taken from nameTable (names each ended by a
// zero) in place of the reader's table.
std::string FuseNamesForConfigWord(const pc_chipr::TDeviceRecord& record, uint8_t wordNumber,
                                   uint16_t word, std::string_view nameTable);
// 14-bit parts only: whether the part has the keyword, and its value AND mask
// (the last such entry wins); bits is left alone otherwise.
bool ReservedBits(const pc_chipr::TDeviceRecord& record, uint16_t& bits);
// The part's debug bit: whether its table has a NODEBUG entry, the word that
// entry belongs to (from 1) and its value AND mask, the bits set while the
// debugger is off (the last such entry wins); word and bits are left alone
// otherwise.
bool NoDebugBits(const pc_chipr::TDeviceRecord& record, uint8_t& word, uint16_t& bits);

// The bits of configuration word wordNumber (from 1) that the part's fuse
// entries name, their masks or-ed together: the bits the part implements as
// its table describes them. 24-bit parts number their words in the record
// (in address order) as PIC18 parts do; each user ID byte of a 24-bit part
// is the low byte of its word.
uint16_t ConfigWordBits(const pc_chipr::TDeviceRecord& record, uint8_t wordNumber);

// One fuse entry as the family rules of the reader give it.
struct TFuseEntry {
    int number;
    std::string keyword;
    uint16_t mask;
    uint16_t value;
};
// Visits entries from 1 up to and including the first whose keyword is
// empty, the keywords taken from nameTable (names each ended by a zero).
void WalkFuses(const pc_chipr::TDeviceRecord& record, std::string_view nameTable,
               const std::function<void(const TFuseEntry&)>& visit);
// The configuration word an entry belongs to: PIC18 parts keep its number in
// the record, two-word 14-bit parts mark the entries of word 2 (1-55), any
// other entry of a 12-bit or 14-bit part is in word 1; 0 for the other
// families.
uint8_t EntryConfigWord(const pc_chipr::TDeviceRecord& record, int entry);

}  // namespace fuseinfo
