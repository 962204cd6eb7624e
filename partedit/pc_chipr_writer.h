// The device database editor's writing side of pc_chipr. Every write reads
// the whole file, makes its change in memory and replaces the file in one
// step, so a failure or a kill at any moment leaves either the old file or
// the new one. Reads and writes work on the file chosen with SetDeviceDb.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/pc_chipr.h"

namespace pc_chipr {

// The 1-based index of name, upper-cased, in the fuse name table of the
// file; a new name is appended and the header blocks rewritten. The table
// in memory (FuseNameTable) becomes the file's. Throws EDeviceDbError when
// the name does not fit the header blocks or its index would not fit a
// record's 9-bit fuse name index; nothing is written then. An empty name
// gives 0.
int AddFuseName(std::string_view name);

// Writes rec as a new record: a one-block record into the first "@UNUSED"
// record's place, else at the end; a two-block record at the end. The
// place becomes the last found position.
void AppendDevice(const TDeviceRecord& rec);

// Writes rec over the record at the last found position. A record that
// grows to two blocks moves every later block one block on; one that
// shrinks to one block leaves its old second block as a "@CONT" block.
// Throws EDeviceDbError when no record begins at the position.
void UpdateDevice(const TDeviceRecord& rec);

// Writes rec over the record that was read as read, so that an editor
// never writes over a record another program put in its place: the record
// is looked for by read's name and bytes, at the last found position first,
// and written where it is now, which becomes the last found position.
// Throws EDeviceDbError naming the device, with nothing written, when no
// record of that name holds those bytes any more (another program changed
// or removed it). Gives the record as the file now holds it, the read
// record of a later save.
TDeviceRecord ReplaceDevice(const TDeviceRecord& read, const TDeviceRecord& rec);

// The record whose second block is missing: a two-block record at the end
// of a file cut short, which a reader takes for one block and zeros.
// Nullopt when every record is whole or the file is missing.
struct TCutRecord {
    uint32_t block = 0;
    std::string name;
};
std::optional<TCutRecord> RecordCutShort();

// Why the database chosen with SetDeviceDb cannot be used (missing, not a
// file, unreadable, not whole blocks, no fuse name table first), naming the
// file; empty when it can.
std::string DeviceDbProblem();

// Calls callback for every record in file order, deleted ones and ICD
// styles too, while it returns true; gives the last result, true when the
// file is missing. Throws EDeviceDbError for a file that is not whole blocks.
bool EnumerateRecords(const TDeviceCallback& callback, void* user);

// Calls callback for every ICD style record in file order while it returns
// true; gives the last result, true when the file is missing or holds no
// ICD style record.
bool EnumerateIcdRecords(const TDeviceCallback& callback, void* user);

}  // namespace pc_chipr
