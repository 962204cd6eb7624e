// Questions about a device record's fuse table: how many configuration
// words the part has, which fuse keywords a configuration word selects, and
// the bits of the RESERVED and NODEBUG keywords. The fuse name table must
// have been loaded by a search of the device database first.
#pragma once

#include <cstdint>
#include <string>

#include "common/devicerecord.h"

namespace fuseinfo {

uint8_t ConfigWordCount(const pc_chipr::TDeviceRecord& record);
// The keywords word selects, each preceded by one blank, in entry order.
// Only PIC18 parts look at wordNumber.
std::string FuseNamesForConfigWord(const pc_chipr::TDeviceRecord& record, uint8_t wordNumber,
                                   uint16_t word);
// 14-bit parts only: whether the part has the keyword, and its value AND mask
// (the last such entry wins); bits is left alone otherwise.
bool ReservedBits(const pc_chipr::TDeviceRecord& record, uint16_t& bits);
bool NoDebugBits(const pc_chipr::TDeviceRecord& record, uint16_t& bits);

}  // namespace fuseinfo
