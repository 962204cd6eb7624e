// Hand-built identifier tables and a RAM image for the watch tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/byteorder.h"
#include "watch/cw_expr.h"
#include "watch/cw_format.h"
#include "watch/cw_ids.h"
#include "watch/cw_read.h"
#include "watch/cw_str.h"

namespace watchtest {

// Field values for one identifier record, in the order Add writes them; each defaults to 0, so a
// test names only the fields that matter.
struct TRec {
    const char* name = nullptr;  // nullptr: an unnamed identifier
    std::uint16_t scope = 0;
    std::uint16_t parent = 0;
    std::uint16_t type = 0;
    std::uint16_t entries = 0;
    // For variables this is a byte address, for members a bit offset inside the parent, for 1-bit
    // variables a bit address, and for enum constants their value.
    std::uint16_t location = 0;
    // For arrays this is the whole array, e.g. m, 2 by 3 words, has 96.
    std::uint16_t bits = 0;
    std::uint8_t kind = 0;
    std::uint8_t attr1 = 0;
    std::uint8_t attr2 = 0;
    std::uint8_t attr3 = 0;
};

// Names and appends one record as a load would; returns its number.
inline int Add(const TRec& r) {
    cw_ids::NameNextIdentifier(r.name != nullptr ? r.name : "??32767");
    std::array<std::uint8_t, cw_ids::kRecordSize> b{};
    byteorder::PutU16(b, 0, 0x1234);  // ignored: the name given above counts
    // 16-bit fields sit at even offsets 2 to 12, followed by four single bytes at 14 to 17.
    byteorder::PutU16(b, 2, r.scope);
    byteorder::PutU16(b, 4, r.parent);
    byteorder::PutU16(b, 6, r.type);
    byteorder::PutU16(b, 8, r.entries);
    byteorder::PutU16(b, 10, r.location);
    byteorder::PutU16(b, 12, r.bits);
    b[14] = r.kind;
    b[15] = r.attr1;
    b[16] = r.attr2;
    b[17] = r.attr3;
    // The result of AppendRecord is dropped, so once the table is full, LastIdent returns the last
    // stored number again.
    cw_ids::AppendRecord(b);
    return cw_ids::LastIdent();
}

inline void ResetAll(bool caseSensitive = false) {
    // The comparison is selected before the name table is reset; then identifiers and the memory
    // source are cleared, so no record or RAM image outlives a test.
    cw_str::SelectCompare(caseSensitive);
    cw_read::Reset();
    cw_ids::Reset();
    cw_format::ClearMemorySource();
}

// Evaluates a watch into a fresh buffer and returns the text written.
inline std::string Eval(std::string_view expr, std::size_t length = 1024, bool lineBreaks = false,
                        unsigned wrap = 0) {
    // Every byte starts as 0x7F, so the returned text stops at the zero cw_str writes and would
    // show filler if none were written.
    std::string buffer(length + 1, '\x7F');
    // Only length bytes are given to cw_str; the extra byte lies outside its capacity.
    cw_str::Open(buffer.data(), length, lineBreaks, wrap);
    cw_expr::EvaluateWatch(expr);
    return std::string(buffer.c_str());
}

}  // namespace watchtest

namespace watchtest {

using namespace cw_ids;

// A small program's identifiers and a RAM image with their values.
struct TSample {
    // Identifier numbers of the records the tests look up, assigned by the constructor.
    int main = 0, g = 0, localG = 0, prm = 0, colors = 0, pt = 0, outer = 0, byteType = 0,
        pptType = 0, col = 0, arr = 0, m = 0;
    // RAM image for the formatter; the addresses set below match the location fields.
    std::array<std::uint8_t, 256> ram{};

    void Put16(std::uint16_t at, std::uint16_t v) { byteorder::PutU16(ram, at, v); }
    void Put32(std::uint16_t at, std::uint32_t v) { byteorder::PutU32(ram, at, v); }

    TSample() {
        ResetAll();
        main = Add({.name = "main", .kind = kindProc});
        Add({.name = "c8", .type = tcByte, .location = 0x10, .bits = 8, .kind = kindVar});
        Add({.name = "s8", .type = tcSByte, .location = 0x11, .bits = 8, .kind = kindVar});
        Add({.name = "w", .type = tcWord, .location = 0x12, .bits = 16, .kind = kindVar});
        Add({.name = "sw", .type = tcSWord, .location = 0x14, .bits = 16, .kind = kindVar});
        Add({.name = "dw", .type = tcDWord, .location = 0x16, .bits = 32, .kind = kindVar});
        Add({.name = "sdw", .type = tcSDWord, .location = 0x1A, .bits = 32, .kind = kindVar});
        Add({.name = "f", .type = tcFloat, .location = 0x1E, .bits = 32, .kind = kindVar});
        // A 1-bit variable is located by its bit address: byte 0x24, bit 3.
        Add({.name = "flag", .type = 1, .location = 0x24 * 8 + 3, .bits = 1, .kind = kindVar});
        Add({.name = "ch",
             .type = tcByte,
             .location = 0x22,
             .bits = 8,
             .kind = kindVar,
             .attr2 = atChar});
        // colors is a type record marked atEnum, and the constants after it have scope
        // kScopeEverywhere and hold their values 0 to 2 in location.
        colors =
            Add({.name = "colors", .type = tcByte, .bits = 8, .kind = kindType, .attr1 = atEnum});
        Add({.name = "RED", .scope = kScopeEverywhere, .location = 0, .kind = kindCons});
        Add({.name = "GREEN", .scope = kScopeEverywhere, .location = 1, .kind = kindCons});
        Add({.name = "BLUE", .scope = kScopeEverywhere, .location = 2, .kind = kindCons});
        col = Add({.name = "col",
                   .type = static_cast<std::uint16_t>(colors),
                   .location = 0x23,
                   .bits = 8,
                   .kind = kindVar});
        // pt is a 32-bit structure whose members name it as parent: x fills bits 0 to 15, y bits
        // 16 to 23, and z three bits from bit 28.
        pt = Add({.name = "pt", .bits = 32, .kind = kindStru});
        std::uint16_t p = static_cast<std::uint16_t>(pt);
        Add({.name = "x", .parent = p, .type = tcWord, .location = 0, .bits = 16, .kind = kindVar});
        Add({.name = "y",
             .parent = p,
             .type = tcSByte,
             .location = 16,
             .bits = 8,
             .kind = kindVar});
        Add({.name = "z", .parent = p, .type = 3, .location = 28, .bits = 3, .kind = kindVar});
        // p1 holds a whole pt, while pp, marked atPtr, is a 16-bit pointer to one.
        Add({.name = "p1", .type = p, .location = 0x30, .bits = 32, .kind = kindVar});
        Add({.name = "pp",
             .type = p,
             .location = 0x38,
             .bits = 16,
             .kind = kindVar,
             .attr1 = atPtr});
        Add({.name = "str",
             .type = tcByte,
             .location = 0x3A,
             .bits = 16,
             .kind = kindVar,
             .attr1 = atPtr,
             .attr2 = atChar});
        Add({.name = "wp",
             .type = tcWord,
             .location = 0x3C,
             .bits = 16,
             .kind = kindVar,
             .attr1 = atPtr});
        arr = Add({.name = "arr",
                   .type = tcByte,
                   .entries = 3,
                   .location = 0x40,
                   .bits = 24,
                   .kind = kindVar,
                   .attr1 = atArray});
        m = Add({.name = "m",
                 .type = tcWord,
                 .entries = 2,
                 .location = 0x44,
                 .bits = 96,
                 .kind = kindVar,
                 .attr1 = atArray});
        // This kindSubs record must follow m directly; it adds m's second dimension, 3.
        Add({.entries = 3, .kind = kindSubs});
        Add({.name = "name",
             .type = tcByte,
             .entries = 4,
             .location = 0x50,
             .bits = 32,
             .kind = kindVar,
             .attr1 = atArray,
             .attr2 = atChar});
        Add({.name = "pts",
             .type = p,
             .entries = 2,
             .location = 0x70,
             .bits = 64,
             .kind = kindVar,
             .attr1 = atArray});
        // outer nests a pt at bit 0 and a word k at bit 32, 48 bits in all.
        outer = Add({.name = "outer", .bits = 48, .kind = kindStru});
        std::uint16_t o = static_cast<std::uint16_t>(outer);
        Add({.name = "inner", .parent = o, .type = p, .location = 0, .bits = 32, .kind = kindVar});
        Add({.name = "k",
             .parent = o,
             .type = tcWord,
             .location = 32,
             .bits = 16,
             .kind = kindVar});
        Add({.name = "o", .type = o, .location = 0x80, .bits = 48, .kind = kindVar});
        // The local g is added before the global one, and the current scope decides which one
        // FindVisible returns.
        localG = Add({.name = "g",
                      .scope = static_cast<std::uint16_t>(main),
                      .type = tcByte,
                      .location = 0x90,
                      .bits = 8,
                      .kind = kindVar});
        g = Add({.name = "g", .type = tcByte, .location = 0x91, .bits = 8, .kind = kindVar});
        prm = Add({.name = "prm",
                   .scope = static_cast<std::uint16_t>(main),
                   .parent = static_cast<std::uint16_t>(main),
                   .type = tcByte,
                   .location = 0xA0,
                   .bits = 8,
                   .kind = kindPara});
        // A reference parameter holds the address of the structure.
        Add({.name = "ref",
             .scope = static_cast<std::uint16_t>(main),
             .parent = static_cast<std::uint16_t>(main),
             .type = p,
             .location = 0xA2,
             .bits = 16,
             .kind = kindPara,
             .attr2 = atRefs});
        // BYTE names the byte type and PPT a pointer to pt; cast and lookup tests use both.
        byteType = Add({.name = "BYTE", .type = tcByte, .bits = 8, .kind = kindType});
        pptType = Add({.name = "PPT", .type = p, .bits = 16, .kind = kindType, .attr1 = atPtr});

        ram[0x10] = 200;
        ram[0x11] = 0xFE;
        Put16(0x12, 0x1234);
        Put16(0x14, 0xFFFE);
        Put32(0x16, 0x12345678);
        // sdw holds -100000 as its 32-bit two's complement.
        Put32(0x1A, static_cast<std::uint32_t>(-100000));
        // f holds 1.5 in the target float layout.
        Put32(0x1E, cw_str::FloatToTarget(1.5f));
        // Bit 3 of byte 0x24 is set, the bit that flag's location 0x24 * 8 + 3 = 291 selects, so
        // flag reads 1.
        ram[0x24] = 0x08;
        ram[0x22] = 'A';
        ram[0x23] = 1;
        // p1 at 0x30 holds x = 0x0102 and y = 0xFD, which is -3 as a signed byte, while z = 5 sits
        // in bits 4 to 6 of byte 0x33, bit 28 of the structure.
        Put16(0x30, 0x0102);
        ram[0x32] = 0xFD;
        ram[0x33] = 5 << 4;
        // pp holds p1's address 0x30, str holds 0x60 where hi is stored, and wp holds 0x12, the
        // address of w.
        Put16(0x38, 0x30);
        Put16(0x3A, 0x60);
        Put16(0x3C, 0x12);
        ram[0x40] = 1;
        ram[0x41] = 2;
        ram[0x42] = 3;
        const std::uint16_t mv[] = {10, 11, 12, 20, 21, 22};
        // m's six words lie 2 bytes apart from 0x44: 10, 11, 12, then 20, 21, 22.
        for (int i = 0; i < 6; ++i) Put16(static_cast<std::uint16_t>(0x44 + 2 * i), mv[i]);
        // name starts with ab, and its other two bytes stay 0 in the zero-filled image.
        ram[0x50] = 'a';
        ram[0x51] = 'b';
        ram[0x60] = 'h';
        ram[0x61] = 'i';
        // pts holds two pt values 4 bytes apart: x 1 and y 2 at 0x70, then x 3 and y 4 at 0x74.
        Put16(0x70, 1);
        ram[0x72] = 2;
        Put16(0x74, 3);
        ram[0x76] = 4;
        // o at 0x80 holds inner.x 7 and inner.y 8, and k is 9 at byte 0x84, bit 32 of outer.
        Put16(0x80, 7);
        ram[0x82] = 8;
        Put16(0x84, 9);
        // The local g reads 5 and the global g 6, so a test can tell which one a lookup chose.
        ram[0x90] = 5;
        ram[0x91] = 6;
        ram[0xA0] = 0x33;
        // ref holds 0x30, the address of p1, as a reference parameter to pt.
        Put16(0xA2, 0x30);
        // TWICE is a function macro and LOOP expands to itself, for the expression tests.
        cw_read::AddMacro("TWICE (v) ((v)*2)");
        cw_read::AddMacro("LOOP LOOP");
        cw_format::SetRamImage(ram.data(), ram.size());
    }
};

}  // namespace watchtest
