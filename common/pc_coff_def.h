// Record layouts of the compilers' COFF debug files: Microchip's COFF (magic
// 0x1234, or 0x1236 for our own variant) and the extension our compilers
// append. Records are decoded from explicit little-endian offsets.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/byteorder.h"

namespace pc_coff_def {

constexpr uint16_t kMagicMicrochip = 0x1234;
constexpr uint16_t kMagicZuv = 0x1236;
constexpr uint16_t kExtMagic = 0x9179;
// f_flags: the linker's output, its addresses fixed (an assembler's object
// file lacks it).
constexpr uint16_t F_EXEC = 0x0002;

constexpr size_t kFileHeaderSize = 20;
constexpr size_t kOptHeaderSize = 16;
constexpr size_t kSectionHeaderSize = 40;
constexpr size_t kLineNumberSize = 16;
constexpr size_t kRelocationSize = 12;
constexpr size_t kSymbolSize = 18;
constexpr size_t kExtHeaderSize = 26;
constexpr size_t kListLineSize = 8;
constexpr size_t kFunctionInfoSize = 9;

constexpr uint32_t STYP_TEXT = 0x20;  // s_flags: a code section
// s_flags: data the linker places in program memory (a PIC18's CONFIG
// directive makes its configuration bytes such sections).
constexpr uint32_t STYP_DATA_ROM = 0x100;

// Storage classes and base types the reader tells aux entries apart by.
constexpr uint8_t C_FIELD = 18;
constexpr uint8_t C_STRTAG = 10;
constexpr uint8_t C_UNTAG = 12;
constexpr uint8_t C_ENTAG = 15;
constexpr uint8_t C_EOS = 102;
constexpr uint8_t C_FILE = 103;
constexpr uint8_t C_SECTION = 109;

// Kinds the reader tags symbol-table entries with.
enum TAuxKind : uint8_t {
    akSymbol = 0,
    akFile = 1,
    akScn = 2,
    akTag = 3,
    akEos = 4,
    akFcn = 5,
    akArr = 6,
    akEobf = 7,
    akBobf = 8,
    akVar = 9,
    akField = 10,
    akFixedPt = 11,
    akError = 255,
};

// f_type of a function-information entry.
constexpr uint8_t F_INLINEDIN = 1;
constexpr uint8_t F_GOTOFROM = 2;
constexpr uint8_t F_ISR = 3;

struct TFileHeader {
    uint16_t f_magic = 0;
    uint16_t f_nscns = 0;
    uint32_t f_timdat = 0;
    uint32_t f_symptr = 0;
    uint32_t f_nsyms = 0;
    uint16_t f_opthdr = 0;
    uint16_t f_flags = 0;
};

struct TOptHeader {
    uint16_t magic = 0;
    uint16_t vstamp = 0;
    uint32_t proc_type = 0;
    uint32_t rom_width_bits = 0;
    uint32_t ram_width_bits = 0;
};

struct TSectionHeader {
    std::array<uint8_t, 8> s_name{};  // inline name, or 0 and a string-table offset
    uint32_t s_paddr = 0;
    uint32_t s_vaddr = 0;
    uint32_t s_size = 0;
    uint32_t s_scnptr = 0;
    uint32_t s_relptr = 0;
    uint32_t s_lnnoptr = 0;
    uint16_t s_nreloc = 0;
    uint16_t s_nlnno = 0;
    uint32_t s_flags = 0;
};

struct TLineNumber {
    uint32_t l_srcndx = 0;
    uint16_t l_lnno = 0;
    uint32_t l_paddr = 0;
    uint16_t l_flags = 0;
    uint32_t l_fcnndx = 0;
};

struct TRelocation {
    uint32_t r_vaddr = 0;
    uint32_t r_symndx = 0;
    int16_t r_offset = 0;
    uint16_t r_type = 0;
};

using TSymbolBytes = std::array<uint8_t, kSymbolSize>;

struct TSymbolEntry {
    std::array<uint8_t, 8> n_name{};
    uint32_t n_value = 0;
    int16_t n_scnum = 0;
    uint16_t n_type = 0;
    uint8_t n_sclass = 0;
    uint8_t n_numaux = 0;
};

struct TExtHeader {
    uint16_t f_magic = 0;
    uint32_t f_offslstfile = 0;
    uint32_t f_lstlnnoptr = 0;
    uint32_t f_nlstlnno = 0;
    uint32_t f_fninfoptr = 0;
    uint32_t f_nfninfo = 0;
    uint32_t f_flags = 0;  // bit 0: no list-line table, bit 1: no function information
};

struct TListLine {
    uint32_t l_lstlnno = 0;
    uint32_t l_paddr = 0;
};

struct TFunctionInfo {
    uint32_t f_symndx = 0;
    uint8_t f_type = 0;
    uint32_t f_parentfn = 0;
};

// Each decoder reads its record from the start of b, which the caller has
// checked to hold the whole record.
TFileHeader DecodeFileHeader(std::span<const uint8_t> b);
TOptHeader DecodeOptHeader(std::span<const uint8_t> b);
TSectionHeader DecodeSectionHeader(std::span<const uint8_t> b);
TLineNumber DecodeLineNumber(std::span<const uint8_t> b);
TRelocation DecodeRelocation(std::span<const uint8_t> b);
TSymbolEntry DecodeSymbol(std::span<const uint8_t> b);
TExtHeader DecodeExtHeader(std::span<const uint8_t> b);
TListLine DecodeListLine(std::span<const uint8_t> b);
TFunctionInfo DecodeFunctionInfo(std::span<const uint8_t> b);

// n_type: base type in the low 4 bits, then six 2-bit derived-type fields.
inline unsigned BaseType(uint16_t nType) { return nType & 0xF; }
inline unsigned DerivedType(uint16_t nType, int field) { return (nType >> (4 + 2 * field)) & 3; }
constexpr unsigned DT_PTR = 1, DT_FCN = 2, DT_ARY = 3;

}  // namespace pc_coff_def
