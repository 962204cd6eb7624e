#include "common/pc_coff_def.h"

#include <algorithm>

namespace pc_coff_def {

using byteorder::GetU16;
using byteorder::GetU32;

TFileHeader DecodeFileHeader(std::span<const uint8_t> b) {
    return {GetU16(b, 0),  GetU16(b, 2),  GetU32(b, 4), GetU32(b, 8),
            GetU32(b, 12), GetU16(b, 16), GetU16(b, 18)};
}

TOptHeader DecodeOptHeader(std::span<const uint8_t> b) {
    return {GetU16(b, 0), GetU16(b, 2), GetU32(b, 4), GetU32(b, 8), GetU32(b, 12)};
}

TSectionHeader DecodeSectionHeader(std::span<const uint8_t> b) {
    TSectionHeader h;
    std::copy_n(b.begin(), 8, h.s_name.begin());
    h.s_paddr = GetU32(b, 8);
    h.s_vaddr = GetU32(b, 12);
    h.s_size = GetU32(b, 16);
    h.s_scnptr = GetU32(b, 20);
    h.s_relptr = GetU32(b, 24);
    h.s_lnnoptr = GetU32(b, 28);
    h.s_nreloc = GetU16(b, 32);
    h.s_nlnno = GetU16(b, 34);
    h.s_flags = GetU32(b, 36);
    return h;
}

TLineNumber DecodeLineNumber(std::span<const uint8_t> b) {
    return {GetU32(b, 0), GetU16(b, 4), GetU32(b, 6), GetU16(b, 10), GetU32(b, 12)};
}

TRelocation DecodeRelocation(std::span<const uint8_t> b) {
    return {GetU32(b, 0), GetU32(b, 4), static_cast<int16_t>(GetU16(b, 8)), GetU16(b, 10)};
}

TSymbolEntry DecodeSymbol(std::span<const uint8_t> b) {
    TSymbolEntry s;
    std::copy_n(b.begin(), 8, s.n_name.begin());
    s.n_value = GetU32(b, 8);
    s.n_scnum = static_cast<int16_t>(GetU16(b, 12));
    s.n_type = GetU16(b, 14);
    s.n_sclass = b[16];
    s.n_numaux = b[17];
    return s;
}

TExtHeader DecodeExtHeader(std::span<const uint8_t> b) {
    return {GetU16(b, 0),  GetU32(b, 2),  GetU32(b, 6), GetU32(b, 10),
            GetU32(b, 14), GetU32(b, 18), GetU32(b, 22)};
}

TListLine DecodeListLine(std::span<const uint8_t> b) { return {GetU32(b, 0), GetU32(b, 4)}; }

TFunctionInfo DecodeFunctionInfo(std::span<const uint8_t> b) {
    return {GetU32(b, 0), b[4], GetU32(b, 5)};
}

}  // namespace pc_coff_def
