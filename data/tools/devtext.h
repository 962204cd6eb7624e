// Our text description of the device database and its translation to and
// from the records of devices.dat. One record per block of "key = value"
// lines; keys are the captions of the device editors and choices are their
// list texts, so a description reads like the editor's grid. The format is
// described in data/devices/README.md.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "common/devicerecord.h"

namespace devtext {

class EDevTextError : public std::runtime_error {
 public:
    using std::runtime_error::runtime_error;
};

// The whole database: fuse names in index order (index 1 first) and the
// records in file order.
struct TDatabase {
    std::vector<std::string> fuseNames;
    std::vector<pc_chipr::TDeviceRecord> records;
};

// Parses descriptions (in order, as if one text); where names the source in
// error messages. Names not listed under "Fuse Names" are appended in order
// of first use.
void Parse(const std::string& text, const std::string& where, TDatabase& db);

// Prints the database as a description that Parse turns back into the same
// records byte for byte.
std::string Print(const TDatabase& db);

// devices.dat bytes: the header blocks holding the fuse name table, then the
// records (two blocks where byte 1023 is set).
std::vector<uint8_t> Encode(const TDatabase& db);

// Days since 30 December 1899 of a civil date, and back.
long DaysFromCivil(int y, unsigned m, unsigned d);
void CivilFromDays(long days, int& y, unsigned& m, unsigned& d);

}  // namespace devtext
