// The one reader of the device database. Every search opens the file, reads
// it block by block and closes it again; nothing stays open between calls.
// Module state: the database path, the fuse name table of the last search
// and the block at which the record read last by a search begins.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/devicerecord.h"

namespace pc_chipr {

// An input/output failure on the database: a missing file where one is
// required, a read past the end, a file that is not whole blocks.
class EDeviceDbError : public std::runtime_error {
 public:
    using std::runtime_error::runtime_error;
};

// A "@#" key whose block number is not a decimal number.
class EConvertError : public std::runtime_error {
 public:
    using std::runtime_error::runtime_error;
};

// The database opened read-only as a file of 1024-byte blocks; the position
// is a block number.
class TDeviceDbFile {
 public:
    // A "@#" key names a record's block in at most five decimal digits: a
    // database has no more blocks than that.
    static constexpr uint64_t kMaxBlocks = 100000;

    // Throws EDeviceDbError when the file cannot be opened, is not a whole
    // number of blocks or has more than kMaxBlocks.
    explicit TDeviceDbFile(const std::string& path);
    // Nullptr when the file is missing or cannot be opened; a damaged file
    // still throws.
    static std::unique_ptr<TDeviceDbFile> TryOpen(const std::string& path);

    uint32_t BlockCount() const { return blocks_; }
    uint32_t Position() const { return pos_; }
    bool AtEnd() const { return pos_ >= blocks_; }
    void Seek(uint32_t block);
    // Reads the block at the position and moves past it; throws at the end.
    void ReadBlock(std::span<uint8_t, kBlockSize> out);

 private:
    std::string path_;
    std::ifstream in_;
    uint32_t blocks_ = 0;
    uint32_t pos_ = 0;
};

// The first record block: after "@3", "@A" and, when block 2 is one, "@B".
// Moves the position.
uint32_t FirstRecordBlock(TDeviceDbFile& file);

void SetDeviceDb(const std::string& path);
const std::string& DeviceDb();

// Reads the record at the file's position (one block, or two when byte 1023
// is set and another block follows) and moves past it. "@CONT" is written at
// 1536 in every case.
void ReadDeviceRecord(TDeviceDbFile& file, TDeviceRecord& rec);
// Reads the fuse name table of the header blocks into names (names each
// ended by one zero byte) and leaves the position at the first record block.
// A file whose block 0 is no "@3" header leaves names as they were.
void ReadFuseNames(TDeviceDbFile& file, std::string& names);
// False, names untouched, when the database is missing or cannot be opened.
bool LoadFuseNames(std::string& names);

// The index-th name (from 1) of the module's table; empty for 0 or past the
// end.
std::string FuseName(uint16_t index);
// The same from a table of that form held elsewhere.
std::string FuseNameIn(std::string_view table, uint16_t index);
// Fuse entry accessors with the family rules: entries 1-50 for every family,
// 51-80 for families 3 and 6, 81-130 for those in a two-block record; any
// other entry reads 0.
uint16_t FuseMask(const TDeviceRecord& rec, uint8_t entry);
uint16_t FuseValue(const TDeviceRecord& rec, uint8_t entry);
uint16_t FuseNameIndex(const TDeviceRecord& rec, uint8_t entry);

// A device or ICD style record by its whole name (case matters), or by
// "@#n", the record at block n. False when the database is missing.
bool FindDevice(std::string_view name, TDeviceRecord& rec);
// The ICD style record "@ICD" + letter of style 1-52.
bool FindIcdRecord(uint8_t style, TDeviceRecord& rec);

// Called for each device; false stops the walk.
using TDeviceCallback = std::function<bool(TDeviceRecord& rec, void* user)>;
// Walks the devices of the families in the set, in file order. True when
// the walk ran to the end (also when the database is missing).
bool EnumerateChips(const TDeviceCallback& callback, TDeviceFamilies families, void* user);
// Clears list and fills it with the names of the devices of the families,
// in file order; returns the number of names listed when the (last) record
// with that MPLAB ID was read, else 0. Throws EDeviceDbError when the
// database is missing.
int ListDevices(std::vector<std::string>& list, TDeviceFamilies families, uint16_t mplabId);

// Module state the device database editor works with.
const std::string& FuseNameTable();
void SetFuseNameTable(std::string names);
uint32_t LastPosition();
void SetLastPosition(uint32_t block);

}  // namespace pc_chipr
