// What "Configuration Fuses" shows of the driver's configuration read: the
// configuration words, each high byte first, and the names of the fuse
// settings they select.
#pragma once

#include <string>
#include <vector>

namespace icd {

// raw: the configuration bytes as two hexadecimal digits separated by tabs,
// the low byte of each word first. One line per word, high byte first and
// a blank after it ("0F", "22" gives "220F "); a lone last byte shows alone.
std::vector<std::string> ConfigWordLines(const std::string& raw);
// fuses: the names separated by tabs (runs of tabs count as one).
std::vector<std::string> FuseNameLines(const std::string& fuses);

}  // namespace icd
