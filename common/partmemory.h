// The memories of a part as its Intel HEX and COFF images address them, and
// where a record of such an image lands: inside one of them, beyond the part
// where the chip models drop records, or outside the part. The driver's
// loaders refuse a file with a record outside before anything reaches the
// chip; icd says which records are dropped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/devicerecord.h"

namespace partmemory {

// One memory in hex-file addresses (bytes of the file: two a word on 12-
// and 14-bit parts, four on 24-bit parts), From inclusive, To exclusive.
struct TMemory {
    std::string Name;  // "program memory", "ID locations", "configuration", "data EEPROM"
    uint32_t From = 0;
    uint32_t To = 0;
};

// The part's memories, lowest first; none for a family the ICD does not
// program.
std::vector<TMemory> HexMemories(const pc_chipr::TDeviceRecord& record);

enum class TPlace : uint8_t {
    Inside,   // wholly within one memory
    Dropped,  // beyond the part, where the chip models leave records out
    Outside,  // anywhere else: it would be written where the part has nothing
};

// Where a data record of units hex addresses from address lands. A record
// of a family without memories is inside.
TPlace PlaceOf(const pc_chipr::TDeviceRecord& record, uint32_t address, uint32_t units);

// The first address of a record of units hex addresses from address that
// lies outside the memory the record begins in (what a refusal names: a
// record may begin inside one and run past it); address when it begins in
// none, address + units when it lies wholly inside.
uint32_t FirstOutside(const pc_chipr::TDeviceRecord& record, uint32_t address, uint32_t units);

// One data record of an image: where it begins and how many hex addresses
// it takes.
struct TRecordSpan {
    uint32_t Address = 0;
    uint32_t Units = 0;
};
// An image judged against the part it is written into.
struct TImageVerdict {
    // Why it is refused ("holds data at 0x4100, outside the memories of the
    // PIC16F877A (...)", "holds no data for ...", "holds no program for
    // ..."); empty when it may be written.
    std::string Refusal;
    // Where each record lies that the chip models drop, in file order.
    std::vector<uint32_t> Dropped;
};
// A record outside the part refuses the image, and so does one with
// nothing inside it (a 24-bit part's unused fourth bytes are nothing). A
// download to run (needProgram) also needs a record in the part's program
// memory: configuration words, IDs or EEPROM data alone would erase the
// chip's program and write none. A family without memories
// takes any image.
TImageVerdict JudgeImage(const pc_chipr::TDeviceRecord& record,
                         const std::vector<TRecordSpan>& records, bool needProgram);

// The memories as one text: "program memory 0x0000-0x3FFF, ID locations
// 0x4000-0x4007, ...".
std::string MemoriesText(const std::vector<TMemory>& memories);
// "0x4100": at least four hex digits, upper case.
std::string HexAddress(uint32_t address);

}  // namespace partmemory
