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

// Where a data record of units hex addresses from address lands: inside
// when every byte lies in a memory (a record may run from one memory into
// the next that adjoins it: each byte is filed where it lands). A record
// of a family without memories is inside.
TPlace PlaceOf(const pc_chipr::TDeviceRecord& record, uint32_t address, uint32_t units);

// The first address of a record of units hex addresses from address that
// no memory holds (what a refusal names); address + units when memories
// hold it whole.
uint32_t FirstOutside(const pc_chipr::TDeviceRecord& record, uint32_t address, uint32_t units);

// Every address where a memory of the part begins or ends, lowest first:
// no block the driver writes in one piece runs across one, as the ICD
// writes each memory by its own rules.
std::vector<uint32_t> Boundaries(const pc_chipr::TDeviceRecord& record);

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

// Why a record's bytes at address cannot be written: a byte sets bits
// beyond the words of a memory whose words are narrower than two file
// bytes (a 12-bit part's program memory and ID locations: bits 12-15; a
// 14-bit part's: bits 14-15), which the part would drop and the verify
// then find missing. Empty when none does.
std::string WideWordRefusal(const pc_chipr::TDeviceRecord& record, uint32_t address,
                            const std::vector<uint8_t>& data);

// The memories as one text: "program memory 0x0000-0x3FFF, ID locations
// 0x4000-0x4007, ...".
std::string MemoriesText(const std::vector<TMemory>& memories);
// "0x4100": at least four hex digits, upper case.
std::string HexAddress(uint32_t address);

}  // namespace partmemory
