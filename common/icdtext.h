// Text helpers of the firmware and report modules: the old string rules
// (trim of control characters and blanks, upper case, integer syntax),
// text files taken as lines, and the driver's short strings.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace icd {

// Removes leading and trailing blanks and control characters.
std::string Trim(std::string_view s);
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// A name or parameter as a message shows it: in double quotes when it is
// empty or begins or ends with a blank, which would not be seen otherwise.
std::string ShownName(std::string_view name);

// Lines ended by CR LF, LF or CR; a line end at the very end adds no empty
// line.
std::vector<std::string> SplitLines(std::string_view text);

// The lines of a text file; false when it cannot be read. Throws
// platform::EFileTooLarge, before reading, for a file above maxBytes (kind:
// what the file is, as platform::FileTooLargeText says it), and
// platform::ENotAFile for a folder, a named pipe or a device.
bool ReadTextLines(const std::filesystem::path& file, std::vector<std::string>& lines,
                   uint64_t maxBytes, std::string_view kind);
// The lines joined, each ended by CR LF.
std::string JoinCrLf(const std::vector<std::string>& lines);

// A signed 32-bit integer: optional leading blanks and sign, then decimal
// digits, or hexadecimal digits after "$", "x" or "0x" (the x in either
// case; a hexadecimal text names the 32-bit pattern).
bool StrToInt(std::string_view text, int32_t& value);

// A short string of the driver (length byte first) as text; empty for none.
std::string FromShortString(const uint8_t* s);
// Text into a 256-byte short string, cut to 255 characters.
void ToShortString(std::string_view s, uint8_t* buf);

}  // namespace icd
