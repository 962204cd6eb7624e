// Bounded output buffer through which every text of the watch library goes,
// and the name comparison chosen by the loaded debug file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cw_str {

// Line break written between list entries and structure members.
inline constexpr std::string_view kLineBreak = "\r\n";

// Opens the caller's buffer. Length counts the terminating zero, so at most
// length - 1 characters are stored; a length of 0 stores nothing at all.
// WrapColumn 0 means no wrapping.
void Open(char* buffer, std::size_t length, bool lineBreaks, unsigned wrapColumn);
void Append(std::string_view text);
// Appends a line break when the buffer was opened with line breaks.
void NewLine();
bool Overflowed();
std::size_t Count();
unsigned Column();

// Case flag 1 of the type information: names compare case-sensitively.
void SelectCompare(bool caseSensitive);
bool CaseSensitive();
// 0 when the names are equal under the selected comparison.
int Compare(std::string_view a, std::string_view b);

// Target float format: byte 0 the biased exponent, byte 1 the sign in bit 7
// and mantissa bits 22-16, bytes 2 and 3 mantissa bits 15-0; a pattern holds
// the four memory bytes assembled least significant first.
float TargetToFloat(std::uint32_t pattern);
std::uint32_t FloatToTarget(float value);

}  // namespace cw_str
