/*
 * Keeps one bounded output buffer as file state: Open resets it to the caller's memory, and each
 * Append copies characters while room remains, then drops the rest and sets the overflow flag.
 * Before a text that would pass the wrap column, Append writes a line break first. The same file
 * holds the case flag that Compare obeys and converts floats between the target's byte order and
 * IEEE single precision.
 */
#include "watch/cw_str.h"

#include <bit>
#include <cctype>

namespace cw_str {
namespace {

// Capacity is the caller's length minus the terminating zero; column counts the characters written
// since the last line break.
struct TOutput {
    char* buffer = nullptr;
    std::size_t capacity = 0;
    std::size_t count = 0;
    unsigned column = 0;
    bool lineBreaks = false;
    unsigned wrapColumn = 0;
    bool overflow = false;
};

TOutput out;
// Until a load selects one, names compare without case: the compilers'
// default.
bool caseSensitive = false;

}  // namespace

void Open(char* buffer, std::size_t length, bool lineBreaks, unsigned wrapColumn) {
    out = TOutput{};
    out.buffer = length > 0 ? buffer : nullptr;
    // No room even for the terminating zero: the buffer stays untouched.
    out.capacity = (out.buffer != nullptr) ? length - 1 : 0;
    out.lineBreaks = lineBreaks;
    out.wrapColumn = wrapColumn;
    if (out.buffer != nullptr) out.buffer[0] = '\0';
}

void Append(std::string_view text) {
    // Wraps before the text, never inside it: with wrap column 40, column 38 and "abc", 38 + 3 >
    // 40, so a break comes first. The recursive call cannot recurse again, because a line break is
    // never tested.
    if (text != kLineBreak && out.wrapColumn != 0 && out.column + text.size() > out.wrapColumn) {
        Append(kLineBreak);
    }
    if (text == kLineBreak) out.column = 0;
    for (char c : text) {
        if (out.count < out.capacity) {
            out.buffer[out.count++] = c;
            ++out.column;
        } else {
            // Once the buffer is full, every later character is dropped too, so the stored text is
            // a clean prefix of the output.
            out.overflow = true;
        }
    }
    // The zero goes at count, which is at most capacity = length - 1, so it stays inside the
    // caller's buffer.
    if (out.buffer != nullptr) out.buffer[out.count] = '\0';
}

void NewLine() {
    if (out.lineBreaks) Append(kLineBreak);
}

bool Overflowed() { return out.overflow; }
std::size_t Count() { return out.count; }
unsigned Column() { return out.column; }

void SelectCompare(bool sensitive) { caseSensitive = sensitive; }
bool CaseSensitive() { return caseSensitive; }

// Compares byte by byte over the shorter length, upper-casing unless case-sensitive; a prefix
// sorts first, so "abc" against "ABCD" without case gives -1.
int Compare(std::string_view a, std::string_view b) {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        int x = static_cast<unsigned char>(a[i]);
        int y = static_cast<unsigned char>(b[i]);
        if (!caseSensitive) {
            x = std::toupper(x);
            y = std::toupper(y);
        }
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

float TargetToFloat(std::uint32_t pattern) {
    std::uint32_t exponent = pattern & 0xFF;
    std::uint32_t sign = (pattern >> 15) & 1;
    std::uint32_t mantissa =
        ((pattern >> 8) & 0x7F) << 16 | ((pattern >> 16) & 0xFF) << 8 | ((pattern >> 24) & 0xFF);
    return std::bit_cast<float>(sign << 31 | exponent << 23 | mantissa);
}

// Example: 1.0f is 0x3F800000, exponent 0x7F and mantissa 0, so the target pattern is 0x0000007F;
// TargetToFloat(0x7F) puts 0x7F back at bit 23 and returns 1.0f.
std::uint32_t FloatToTarget(float value) {
    std::uint32_t ieee = std::bit_cast<std::uint32_t>(value);
    std::uint32_t exponent = (ieee >> 23) & 0xFF;
    std::uint32_t mantissa = ieee & 0x7FFFFF;
    // Only numbers below zero carry the sign: -0 is stored as 0.
    std::uint32_t sign = value < 0 ? 1 : 0;
    return exponent | (sign << 15) | ((mantissa >> 16) & 0x7F) << 8 |
           ((mantissa >> 8) & 0xFF) << 16 | (mantissa & 0xFF) << 24;
}

}  // namespace cw_str
