/*
 * Reads target memory for the evaluator and turns watch values into text. Memory comes either from
 * a RAM image or from a read callback; each setter clears the other source. ByteAt and CopyBlock
 * are the only access paths, and they throw ERangeError for addresses they cannot reach.
 * WriteWatchResult parses the format suffix and calls FormatValue, which sends arrays to
 * FormatArray and structures to FormatStructure; both recurse back into FormatValue, and a nesting
 * counter caps the depth. All output is appended through cw_str.
 */
#include "watch/cw_format.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "watch/cw_ids.h"
#include "watch/cw_read.h"
#include "watch/cw_str.h"

namespace cw_format {
namespace {

// Module-wide memory source: the setters leave at most one of ram and reader set.
std::uint8_t* ram = nullptr;
std::size_t ramSize = 0;
TWatchReadMemory reader = nullptr;
void* readerContext = nullptr;

// Structures nested this deep come only from a damaged table.
constexpr int kMaxNesting = 32;
// Number of FormatValue calls now in progress, checked against kMaxNesting.
int nesting = 0;

// Zero-padded uppercase hex with at least the given number of digits; a digit count of 0 or 1
// gives the shortest form.
std::string Hex(std::uint32_t v, unsigned digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", static_cast<int>(digits), v);
    return buf;
}

// Control bytes and quotes get C-style escapes, and other bytes pass through as raw characters.
std::string Escaped(std::uint8_t c) {
    switch (c) {
        case 0:
            return "\\0";
        case 7:
            return "\\a";
        case 8:
            return "\\b";
        case 9:
            return "\\t";
        case 10:
            return "\\n";
        case 11:
            return "\\v";
        case 12:
            return "\\f";
        case 13:
            return "\\r";
        case 34:
            return "\\\"";
        case 39:
            return "\\'";
        default:
            return std::string(1, static_cast<char>(c));
    }
}

// Wraps at 16 bits, as the evaluator's Address does.
std::uint32_t Address(std::uint32_t base, std::uint32_t i) { return (base + i) & 0xFFFF; }

// Least significant byte first; wider types give their low 4 bytes.
std::uint32_t ReadBytes(std::uint32_t address, unsigned size) {
    // A size of 0, as for a code without a byte size, reads one byte.
    if (size == 0) size = 1;
    if (size > 4) size = 4;
    std::uint32_t v = 0;
    for (unsigned i = 0; i < size; ++i) v |= std::uint32_t{*ByteAt(Address(address, i))} << (8 * i);
    return v;
}

// Only one- and two-byte signed codes need widening, so 0x80 as tcSByte becomes 0xFFFFFF80.
std::uint32_t SignExtend(std::uint16_t code, std::uint32_t v) {
    if (code == cw_ids::tcSByte && (v & 0x80) != 0) v |= 0xFFFFFF00u;
    if (code == cw_ids::tcSWord && (v & 0x8000) != 0) v |= 0xFFFF0000u;
    return v;
}

// std::to_chars with no precision writes the shortest text that reads back as the same float.
std::string FloatText(float f) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, f);
    return std::string(buf, res.ptr);
}

void FormatStructure(const TValue& v, std::uint16_t format);

void FormatArray(const TValue& v, std::uint16_t format) {
    cw_ids::TArrayFacts facts = cw_ids::ArrayFacts(v.Ident);
    // Bits 29 and up of the value give the number of dimensions already subscripted; the remaining
    // bits hold the address.
    int first = static_cast<int>(v.Value >> 29);
    std::uint32_t address = v.Value & kArrayAddressMask;
    unsigned elementSize = cw_ids::BytesOfTypeCode(v.TypeCode);
    bool stringMode = (format & 0xFF) == fmString && elementSize == 1;
    bool inString = false;

    auto element = [&]() {
        // Codes above 22 are formatted element by element through FormatValue, stepping by the
        // pointer size for pointers and by the identifier's byte count otherwise.
        if (v.TypeCode > 22) {
            FormatValue(TValue{vkLvalue, v.TypeCode, address, 0, v.Ident}, format);
            unsigned step =
                v.TypeCode >= cw_ids::tcPointer ? cw_read::PointerBytes() : cw_ids::Bytes(v.Ident);
            address += step == 0 ? 1 : step;
            return;
        }
        unsigned size = elementSize == 0 ? 1 : elementSize;
        std::uint32_t value = SignExtend(v.TypeCode, ReadBytes(address, size));
        cw_str::Append(NumberText(v.TypeCode, value, format, size));
        address += size;
    };

    auto dimension = [&](auto&& self, int level) -> void {
        cw_str::Append("(");
        std::uint16_t count = facts.dims[level];
        if (level + 1 == facts.dimCount && stringMode) {
            // One string per innermost dimension, cut at its first zero byte;
            // the bytes after it are skipped unread, as they may lie where
            // the target's memory cannot be read.
            cw_str::Append("\"");
            inString = true;
            for (std::uint16_t i = 0; i < count && !cw_str::Overflowed(); ++i) {
                std::uint8_t c = *ByteAt(Address(address, 0));
                if (c == 0) {
                    // Skipping the rest of the row keeps the next row aligned: with count 8 and a
                    // zero at i = 3, address moves 5 more, for 8 in total.
                    address += count - i;
                    break;
                }
                cw_str::Append(Escaped(c));
                ++address;
            }
        } else {
            for (std::uint16_t i = 0; i < count && !cw_str::Overflowed(); ++i) {
                // No commas are written between elements while a string is open.
                if (i > 0 && !inString) cw_str::Append(",");
                if (level + 1 < facts.dimCount) {
                    self(self, level + 1);
                } else {
                    element();
                }
            }
        }
        if (inString) {
            cw_str::Append("\"");
            inString = false;
        }
        cw_str::Append(")");
    };

    // Once every dimension has been subscripted, the value is one element.
    if (first >= facts.dimCount) {
        element();
        return;
    }
    // Leading dimensions already subscripted are dropped.
    for (int i = first; i < facts.dimCount; ++i) facts.dims[i - first] = facts.dims[i];
    facts.dimCount -= first;
    dimension(dimension, 0);
}

// Members are found by scanning the identifiers after the structure for those whose Parent is it,
// each printed as "name: value" and separated by a comma and a new line.
void FormatStructure(const TValue& v, std::uint16_t format) {
    cw_str::Append("(");
    int structure = cw_ids::ChainEnd(v.Ident);
    std::uint32_t base = v.Value & kArrayAddressMask;
    bool firstMember = true;
    for (int id = structure + 1; id <= cw_ids::LastIdent() && !cw_str::Overflowed(); ++id) {
        const cw_ids::TIdent& r = cw_ids::Ident(id);
        if (r.Parent != structure) continue;
        if (!firstMember) {
            cw_str::Append(", ");
            cw_str::NewLine();
        }
        firstMember = false;
        cw_str::Append(cw_ids::IdentName(id));
        cw_str::Append(": ");
        TValue m;
        m.Kind = cw_ids::IsArray(id) ? std::uint8_t{vkArray} : v.Kind;
        // A member's address is the base plus its Location in whole bytes; array members are
        // masked so that their subscript bits start at 0.
        m.Value = (base + r.Location / 8) & (m.Kind == vkArray ? kArrayAddressMask : 0xFFFFFFFFu);
        m.BitOffset = static_cast<std::uint8_t>(r.Location % 8);
        m.Ident = static_cast<std::uint16_t>(id);
        m.TypeCode = cw_ids::OperandTypeCode(id);
        FormatValue(m, format);
    }
    cw_str::Append(")");
}

}  // namespace

void SetRamImage(std::uint8_t* image, std::size_t size) {
    ram = image;
    // A null image leaves size 0, and with no callback every ByteAt call then throws.
    ramSize = image != nullptr ? size : 0;
    reader = nullptr;
    readerContext = nullptr;
}

void SetReadCallback(TWatchReadMemory read, void* context) {
    reader = read;
    readerContext = context;
    ram = nullptr;
    ramSize = 0;
}

void ClearMemorySource() {
    ram = nullptr;
    ramSize = 0;
    reader = nullptr;
    readerContext = nullptr;
}

// Returns a pointer into the image or into the callback's buffer; the evaluator writes through it
// when it stores.
std::uint8_t* ByteAt(std::uint32_t address) {
    if (ram != nullptr) {
        if (address < ramSize) return ram + address;
        throw ERangeError("The address 0x" + Hex(address, 1) + " is not within the valid range");
    }
    if (reader != nullptr) {
        std::uint8_t* data = nullptr;
        // The callback is asked for one byte at a time and must return true with a non-null
        // pointer.
        if (reader(readerContext, address, 1, &data) && data != nullptr) return data;
        throw ERangeError("Error reading RAM from the Target Device.");
    }
    throw ERangeError("AccessRAM Internal Error.");
}

void CopyBlock(std::uint32_t source, std::uint32_t destination, std::uint32_t count) {
    if (ram != nullptr) {
        // Both ranges are checked in 64 bits, so source plus count cannot wrap, and memmove
        // handles overlapping blocks.
        if (std::uint64_t{source} + count > ramSize) {
            throw ERangeError("The address 0x" + Hex(source, 1) + " is not within the valid range");
        }
        if (std::uint64_t{destination} + count > ramSize) {
            throw ERangeError("The address 0x" + Hex(destination, 1) +
                              " is not within the valid range");
        }
        std::memmove(ram + destination, ram + source, count);
        return;
    }
    // On the callback path bytes are copied one at a time, moving forward, with each address
    // wrapping at 16 bits.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t b = *ByteAt(Address(source, i));
        *ByteAt(Address(destination, i)) = b;
    }
}

std::uint32_t ReadValue(const TValue& v) {
    if (v.Kind == vkConstant) return v.Value;
    std::uint32_t address = v.Kind == vkArray ? (v.Value & kArrayAddressMask) : v.Value;
    std::uint32_t value = ReadBytes(address, cw_ids::BytesOfTypeCode(v.TypeCode));
    if (v.TypeCode >= 1 && v.TypeCode <= 7) {
        // A bit field shifts down by its offset and masks to its width: a width-3 field at offset
        // 5 in byte 0xA0 reads (0xA0 >> 5) & 7 = 5.
        value = (value >> (v.BitOffset & 31)) & ((1u << v.TypeCode) - 1);
    }
    return SignExtend(v.TypeCode, value);
}

std::string NumberText(std::uint16_t code, std::uint32_t value, std::uint16_t format,
                       unsigned size) {
    switch (format & 0xFF) {
        case fmBinary: {
            // Five or more bytes cannot come from the 32-bit value, so a message is returned
            // instead.
            if (size >= 5) return "Binary number is too long.";
            // Bit fields have no byte size; they show as one byte.
            unsigned digits = (size == 0 ? 1 : size) * 8;
            std::string text;
            for (unsigned i = digits; i-- > 0;) text += ((value >> i) & 1) != 0 ? '1' : '0';
            return text;
        }
        case fmHex:
            // The digit count is twice the byte size; a size of 0 prints the shortest form.
            return "0x" + Hex(value, size * 2);
        case fmChar:
            if (code == cw_ids::tcByte || code == cw_ids::tcSByte) {
                return "'" + Escaped(static_cast<std::uint8_t>(value)) + "'";
            }
            break;
        case fmString: {
            std::string text = "\"";
            // In string format the value is an address, and at most 255 bytes are read up to the
            // first zero.
            for (std::uint32_t i = 0; i < 255; ++i) {
                std::uint8_t c = *ByteAt(Address(value, i));
                if (c == 0) break;
                text += Escaped(c);
            }
            return text + "\"";
        }
        case fmDecimals:
            if (code == cw_ids::tcFloat) {
                // The number of decimals travels in the high byte of format.
                int decimals = format >> 8;
                double f = cw_str::TargetToFloat(value);
                // A float has at most 39 integer digits; 255 decimals follow.
                char text[320];
                std::snprintf(text, sizeof text, "%.*f", decimals, f);
                return text;
            }
            break;
        default:
            break;
    }
    // Unless a format case returned, unsigned integer codes print as unsigned, floats as their
    // shortest text, and all others as signed 32-bit numbers.
    if (code == cw_ids::tcByte || code == cw_ids::tcWord || code == cw_ids::tcDWord) {
        return std::to_string(value);
    }
    if (code == cw_ids::tcFloat) return FloatText(cw_str::TargetToFloat(value));
    return std::to_string(static_cast<std::int32_t>(value));
}

void FormatValue(const TValue& v, std::uint16_t format) {
    // Beyond the nesting cap nothing is printed for this value.
    if (nesting >= kMaxNesting) return;
    struct TNest {
        TNest() { ++nesting; }
        ~TNest() { --nesting; }
    } nest;
    std::uint8_t code = format & 0xFF;
    if (v.Kind == vkArray) {
        // In natural format, char arrays print as strings, char pointers as strings and single
        // chars as character literals.
        if (code == fmNatural && cw_ids::IsChar(v.Ident)) format = fmString;
        FormatArray(v, format);
        return;
    }
    if (v.Kind != vkConstant && cw_ids::IsStructure(v.Ident)) {
        FormatStructure(v, format);
        return;
    }
    if (code == fmNatural && cw_ids::IsChar(v.Ident)) {
        format = cw_ids::ChainHasPointer(v.Ident) ? fmString : fmChar;
    }
    std::uint32_t value = ReadValue(v);
    int enumType = cw_ids::EnumType(v.Ident);
    if (enumType != 0) {
        std::string name = cw_ids::EnumName(enumType, value);
        cw_str::Append(name.empty() ? "???" : name);
        cw_str::Append(" (");
    }
    cw_str::Append(NumberText(v.TypeCode, value, format, cw_ids::BytesOfTypeCode(v.TypeCode)));
    if (enumType != 0) cw_str::Append(")");
}

void WriteWatchResult(const TValue& v, std::string_view specifier, std::uint8_t error) {
    // Any code other than the success marker prints the error number and its message text in place
    // of a value.
    if (error != 0x81) {
        cw_str::Append("ERROR #" + std::to_string(error) + " : ");
        cw_str::Append(cw_read::MessageText(error));
        return;
    }
    std::string upper(specifier);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::uint16_t format;
    if (upper.empty()) {
        format = fmNatural;
    } else if (upper[0] == '.') {
        // ".N" asks for N decimals, 0 to 255, so ".3" gives fmDecimals | 3 << 8; trailing
        // characters or an empty number are rejected.
        int decimals = -1;
        auto res = std::from_chars(upper.data() + 1, upper.data() + upper.size(), decimals);
        if (upper.size() < 2 || res.ec != std::errc() || res.ptr != upper.data() + upper.size() ||
            decimals < 0 || decimals > 255) {
            cw_str::Append("Wrong preceision value : .");
            cw_str::Append(specifier);
            return;
        }
        format = static_cast<std::uint16_t>(fmDecimals | decimals << 8);
    } else if (upper == "B") {
        format = fmBinary;
    } else if (upper == "H") {
        format = fmHex;
    } else if (upper == "C") {
        format = fmChar;
    } else if (upper == "S") {
        format = fmString;
    } else {
        cw_str::Append("Unknown format specifier : ");
        cw_str::Append(specifier);
        return;
    }
    // Formatting can read memory as well, for strings and values at an address, so range errors
    // are caught here too.
    try {
        FormatValue(v, format);
    } catch (const ERangeError& e) {
        cw_str::Append("ERROR : ");
        cw_str::Append(e.what());
    }
}

}  // namespace cw_format
