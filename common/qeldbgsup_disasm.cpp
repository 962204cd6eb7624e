#include "common/qeldbgsup_disasm.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qeldbgsup {

namespace {

// Mnemonics carry their padding: the listing columns depend on it.
constexpr std::array<const char*, 16> kPic14ByteOps = {
    "",      "",      "SUBWF", "DECF ",  "IORWF", "ANDWF", "XORWF", "ADDWF",
    "MOVF ", "COMF ", "INCF ", "DECFSZ", "RRF  ", "RLF  ", "SWAPF", "INCFSZ"};
constexpr std::array<const char*, 4> kPic14BitOps = {"BCF  ", "BSF  ", "BTFSC", "BTFSS"};

}  // namespace

const char* Pic14ByteOpMnemonic(unsigned sel) { return kPic14ByteOps[sel & 0xF]; }
const char* Pic14BitOpMnemonic(unsigned sel) { return kPic14BitOps[sel & 3]; }

const char* Pic14ControlMnemonic(uint16_t word) {
    switch (word) {
        case 0x0000:
            return "NOP";
        case 0x0008:
            return "RETURN";
        case 0x0009:
            return "RETFIE";
        case 0x0062:
            return "OPTION";
        case 0x0063:
            return "SLEEP";
        case 0x0064:
            return "CLRWDT";
        default:
            return nullptr;
    }
}

const char* Pic14LiteralOpMnemonic(unsigned sel) {
    switch (sel) {
        case 0:
            return "MOVLW";
        case 4:
            return "RETLW";
        case 8:
            return "IORLW";
        case 9:
            return "ANDLW";
        case 10:
            return "XORLW";
        case 12:
            return "SUBLW";
        case 14:
            return "ADDLW";
        default:
            return "";
    }
}

namespace {

// PIC18 byte-oriented operations, indexed by bits 15-10 (4..23).
constexpr std::array<const char*, 24> kPic18ByteOps = {
    "",       "",       "",       "",       "IORWF ", "ANDWF ", "XORWF ", "COMF  ",
    "ADDWFC", "ADDWF ", "INCF  ", "DECFSZ", "RRCF  ", "RLCF  ", "SWAPF ", "INCFSZ",
    "RRNCF ", "RLNCF ", "INFSNZ", "DCFSNZ", "MOVF  ", "SUBFWB", "SUBWFB", "SUBWF "};
// 0x6xxx, indexed by bits 15-9 less 48.
constexpr std::array<const char*, 8> kPic18FileOps = {"CPFSLT", "CPFSEQ", "CPFSGT", "TSTFSZ",
                                                      "SETF  ", "CLRF  ", "NEGF  ", "MOVWF "};
constexpr std::array<const char*, 8> kPic18LiteralOps = {"SUBLW ", "IORLW ", "XORLW ", "ANDLW ",
                                                         "RETLW ", "MULLW ", "MOVLW ", "ADDLW "};
constexpr std::array<const char*, 16> kPic18Controls = {
    "NOP   ", "",        "",        "SLEEP ",  "CLRWDT", "PUSH  ",  "POP   ",  "DAW   ",
    "TBLRD*", "TBLRD*+", "TBLRD*-", "TBLRD+*", "TBLWT*", "TBLWT*+", "TBLWT*-", "TBLWT+*"};
constexpr std::array<const char*, 8> kPic18CondBranches = {"BZ    ", "BNZ   ", "BC    ", "BNC   ",
                                                           "BOV   ", "BNOV  ", "BN    ", "BNN   "};

void AppendBitSuffix(TInstrText& t, int kind) {
    if (kind < 0 || kind > 7) return;
    t.Append('.');
    t.Append(static_cast<char>('0' + kind));
}

void AppendPic14Operand(TInstrText& t, uint32_t value, int kind) {
    if (kind == kKindProgram) {
        t.AppendHex(value, 3);
        return;
    }
    t.AppendHex(value & (kind == kKindLiteral ? 0xFF : 0x7F), 2);
    AppendBitSuffix(t, kind);
}

void AppendPic18Register(TInstrText& t, uint32_t value, int kind, std::string_view prefix) {
    if (value > 0xFF) {
        t.AppendHex(value, 3);
    } else {
        t.Append(prefix);
        t.AppendHex(value, 2);
    }
    AppendBitSuffix(t, kind);
}

void AppendPic18Operand(TInstrText& t, uint32_t value, int kind) {
    if (kind == kKindMovff) return AppendPic18Register(t, value & 0xFFF, kind, {});
    if (kind == kKindProgram) return t.AppendHex(value, value > 0xFFFF ? 5 : 4);
    const uint32_t f = value & 0xFF;
    if (value & 0x100) return AppendPic18Register(t, f, kind, "x");
    if (f < 0x80 || kind == kKindLiteral) return AppendPic18Register(t, f, kind, {});
    AppendPic18Register(t, 0xF00 + f, kind, {});
}

void AppendRelativeTarget(TInstrText& t, uint32_t offset, uint32_t address, int bits) {
    const uint32_t mask = (1u << bits) - 1;
    int64_t off = offset & mask;
    if (off & (int64_t(1) << (bits - 1))) off -= int64_t(1) << bits;
    const int64_t target = (int64_t(address) + 1 + off) * 2;
    // A branch out of the bottom of program memory shows its distance below 0.
    if (target < 0) {
        t.Append('-');
        t.AppendHex(static_cast<uint32_t>(-target), 4);
        return;
    }
    t.AppendHex(static_cast<uint32_t>(target), 4);
}

void DecodePic18Zero(uint16_t c, TInstrText& t) {
    if (c == 0x00FF) return t.Append("RESET");
    if (c == 0x00E0) return t.Append("TRAP");
    if (c == 0x00E1) return t.Append("TRET");
    if (c & 0x0800) {
        t.Append(kPic18LiteralOps[(c >> 8) & 7]);
        t.Append(' ');
        return AppendPic18Operand(t, c & 0xFF, kKindLiteral);
    }
    if ((c & 0xFFF0) == 0x0100) {
        t.Append("MOVLB  ");
        return t.AppendHex(c & 0xF, 1);
    }
    if ((c & 0xFF0) == 0x0010) {
        switch ((c >> 1) & 7) {
            case 1:
                return t.Append((c & 1) ? "RETURN 1" : "RETURN 0");
            case 0:
                return t.Append((c & 1) ? "RETFIE 1" : "RETFIE 0");
            default:
                return t.Append("???");
        }
    }
    if (((c >> 9) & 7) == 1) {
        t.Append("MULWF  ");
        return AppendPic18Operand(t, c, kKindFile);
    }
    if ((c & 0xFC00) == 0x0400) {
        t.Append("DECF   ");
        AppendPic18Operand(t, c, kKindFile);
        return t.Append((c & 0x200) ? ",F" : ",W");
    }
    if (c > 0x000F) return t.Append("???");
    t.Append(kPic18Controls[c]);
}

template <typename F>
std::string Text(F&& fill) {
    TInstrText t;
    fill(t);
    return t.Str();
}

}  // namespace

void TInstrText::Append(std::string_view text) {
    const size_t n = std::min(text.size(), sizeof buf_ - size_);
    if (n == 0) return;
    std::memcpy(buf_ + size_, text.data(), n);
    size_ += n;
}

void TInstrText::AppendHex(uint32_t value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char tmp[8];
    int n = 0;
    do {
        tmp[n++] = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    for (int pad = digits - n; pad > 0; --pad) Append('0');
    while (n > 0) Append(tmp[--n]);
}

void TInstrText::AppendDecimal(uint32_t value) {
    char tmp[10];
    int n = 0;
    do {
        tmp[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) Append(tmp[--n]);
}

std::string HexDigits(uint32_t value, int digits) {
    return Text([&](TInstrText& t) { t.AppendHex(value, digits); });
}

std::string FormatPic14Operand(uint32_t value, int kind) {
    return Text([&](TInstrText& t) { AppendPic14Operand(t, value, kind); });
}

std::string FormatPic18Register(uint32_t value, int kind, std::string_view prefix) {
    return Text([&](TInstrText& t) { AppendPic18Register(t, value, kind, prefix); });
}

std::string FormatPic18Operand(uint32_t value, int kind) {
    return Text([&](TInstrText& t) { AppendPic18Operand(t, value, kind); });
}

std::string FormatRelativeTarget(uint32_t offset, uint32_t address, int bits) {
    return Text([&](TInstrText& t) { AppendRelativeTarget(t, offset, address, bits); });
}

std::string DisassemblePic14(uint16_t c) {
    TInstrText t;
    if (c & 0xC000) return {};
    switch ((c >> 12) & 3) {
        case 1:
            t.Append(kPic14BitOps[(c >> 10) & 3]);
            t.Append("  ");
            AppendPic14Operand(t, c, (c >> 7) & 7);
            return t.Str();
        case 2:
            t.Append((c & 0x800) ? "GOTO   " : "CALL   ");
            AppendPic14Operand(t, c & 0x7FF, kKindProgram);
            return t.Str();
        case 3:
            t.Append(Pic14LiteralOpMnemonic((c >> 8) & 0xF));
            t.Append("  ");
            AppendPic14Operand(t, c, kKindLiteral);
            return t.Str();
        default:
            break;
    }
    const unsigned sel = (c >> 8) & 0xF;
    if (sel == 1) {
        if (((c >> 7) & 0x1F) != 0x03) return "CLRW";
        t.Append("CLRF   ");
        AppendPic14Operand(t, c, kKindFile);
        return t.Str();
    }
    if (sel != 0) {
        const std::string_view m = kPic14ByteOps[sel];
        t.Append(m);
        t.Append(m.size() == 6 ? " " : "  ");
        AppendPic14Operand(t, c, kKindFile);
        t.Append((c & 0x80) ? ",F" : ",W");
        return t.Str();
    }
    if ((c & 0xF80) == 0x080) {
        t.Append("MOVWF  ");
        AppendPic14Operand(t, c, kKindFile);
        return t.Str();
    }
    if ((c & 0xFF8) == 0x060 && (c & 7) >= 5) {
        t.Append("TRIS   ");
        t.AppendDecimal(c & 7);
        return t.Str();
    }
    const char* control = Pic14ControlMnemonic(c);
    return control ? control : "???";
}

bool IsPic18FirstWord(uint16_t c) { return (c & 0xF000) == 0xC000 || (c & 0xFC00) == 0xEC00; }

void DecodePic18Single(uint16_t c, uint32_t address, TInstrText& t) {
    const unsigned group = c >> 12;
    switch (group) {
        case 0x0:
            return DecodePic18Zero(c, t);
        case 0x1:
        case 0x2:
        case 0x3:
        case 0x4:
        case 0x5:
            t.Append(kPic18ByteOps[c >> 10]);
            t.Append(' ');
            AppendPic18Operand(t, c, kKindFile);
            return t.Append((c & 0x200) ? ",F" : ",W");
        case 0x6:
            t.Append(kPic18FileOps[(c >> 9) - 48]);
            t.Append(' ');
            return AppendPic18Operand(t, c, kKindFile);
        case 0x7:
        case 0x8:
        case 0x9:
        case 0xA:
        case 0xB: {
            static constexpr std::array<const char*, 5> kBitOps = {"BTG   ", "BSF   ", "BCF   ",
                                                                   "BTFSS ", "BTFSC "};
            t.Append(kBitOps[group - 7]);
            t.Append(' ');
            return AppendPic18Operand(t, c & 0x1FF, (c >> 9) & 7);
        }
        case 0xC:
            return t.Append("???");  // a MOVFF first word without its second word
        case 0xD:
            t.Append((c & 0x800) ? "RCALL  " : "BRA    ");
            return AppendRelativeTarget(t, c & 0x7FF, address, 11);
        case 0xE:
            if (!(c & 0x800)) {
                t.Append(kPic18CondBranches[(c >> 8) & 7]);
                return AppendRelativeTarget(t, c & 0xFF, address, 8);
            }
            return t.Append("???");  // 0xE8-0xEB, or a first word without its second word
        default:
            return t.Append(c == 0xFFFF ? "NOP(FFFF)" : "???");
    }
}

void DecodePic18Pair(uint16_t p, uint16_t c, TInstrText& t) {
    const uint32_t k = c & 0xFFF;
    if ((p & 0xF000) == 0xC000) {
        t.Append("MOVFF  ");
        AppendPic18Operand(t, p & 0xFFF, kKindMovff);
        t.Append(',');
        return AppendPic18Operand(t, k, kKindMovff);
    }
    const uint32_t target = ((p & 0xFF) + k * 256) * 2;
    if ((p & 0xF00) == 0xF00) {
        t.Append("GOTO   ");
        return AppendPic18Operand(t, target, kKindProgram);
    }
    if ((p & 0xE00) == 0xC00) {
        t.Append("CALL   ");
        AppendPic18Operand(t, target, kKindProgram);
        if (p & 0x100) t.Append(",1");
        return;
    }
    t.Append("LFSR  FSR");
    t.AppendDecimal((p >> 4) & 3);
    t.Append(',');
    t.AppendHex((c & 0xFF) + (p & 0xF) * 256, 3);
}

std::string DecodePic18Single(uint16_t opcode, uint32_t address) {
    return Text([&](TInstrText& t) { DecodePic18Single(opcode, address, t); });
}

std::string DecodePic18Pair(uint16_t first, uint16_t second) {
    return Text([&](TInstrText& t) { DecodePic18Pair(first, second, t); });
}

void TPic18Decoder::DisassemblePic18(uint16_t opcode, uint32_t address, TInstrText& text) {
    text.Clear();
    if (pending_ != 0) {
        const uint16_t first = pending_;
        pending_ = 0;
        if ((opcode & 0xF000) == 0xF000) return DecodePic18Pair(first, opcode, text);
        // The held word was not followed by its second word: drop it rather
        // than let it combine with some later, unrelated 0xFxxx word.
    }
    if (IsPic18FirstWord(opcode)) {
        pending_ = opcode;
        return;
    }
    DecodePic18Single(opcode, address, text);
}

std::string TPic18Decoder::DisassemblePic18(uint16_t opcode, uint32_t address) {
    TInstrText text;
    DisassemblePic18(opcode, address, text);
    return text.Str();
}

bool TDbgDisassembler::DisassembleInstruction(char family, uint32_t address, uint16_t opcode,
                                              std::string& text) {
    switch (family) {
        case 'H':
            text = pic18_.DisassemblePic18(opcode, address);
            return true;
        case 'M':
            text = DisassemblePic14(opcode);
            return true;
        default:
            return false;
    }
}

}  // namespace qeldbgsup
