#include "common/qeldbgsup_disasm.h"

#include <array>
#include <cstdio>

namespace qeldbgsup {

namespace {

std::string Hex(uint32_t value, int digits) { return HexDigits(value, digits); }

std::string BitSuffix(int kind) {
    if (kind >= 0 && kind <= 7) return "." + std::to_string(kind);
    return {};
}

// Mnemonics carry their padding: the listing columns depend on it.
constexpr std::array<const char*, 16> kPic14ByteOps = {
    "",      "",      "SUBWF", "DECF ",  "IORWF", "ANDWF", "XORWF", "ADDWF",
    "MOVF ", "COMF ", "INCF ", "DECFSZ", "RRF  ", "RLF  ", "SWAPF", "INCFSZ"};
constexpr std::array<const char*, 4> kPic14BitOps = {"BCF  ", "BSF  ", "BTFSC", "BTFSS"};

}  // namespace

std::string HexDigits(uint32_t value, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, value);
    return buf;
}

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

std::string DecodePic18Zero(uint16_t c) {
    if (c == 0x00FF) return "RESET";
    if (c == 0x00E0) return "TRAP";
    if (c == 0x00E1) return "TRET";
    if (c & 0x0800)
        return std::string(kPic18LiteralOps[(c >> 8) & 7]) + " " +
               FormatPic18Operand(c & 0xFF, kKindLiteral);
    if ((c & 0xFFF0) == 0x0100) return "MOVLB  " + Hex(c & 0xF, 1);
    if ((c & 0xFF0) == 0x0010) {
        switch ((c >> 1) & 7) {
            case 1:
                return std::string("RETURN ") + ((c & 1) ? "1" : "0");
            case 0:
                return std::string("RETFIE ") + ((c & 1) ? "1" : "0");
            default:
                return "???";
        }
    }
    if (((c >> 9) & 7) == 1) return "MULWF  " + FormatPic18Operand(c, kKindFile);
    if ((c & 0xFC00) == 0x0400)
        return "DECF   " + FormatPic18Operand(c, kKindFile) + ((c & 0x200) ? ",F" : ",W");
    if (c > 0x000F) return "???";
    return kPic18Controls[c];
}

}  // namespace

std::string FormatPic14Operand(uint32_t value, int kind) {
    if (kind == kKindProgram) return Hex(value, 3);
    const uint32_t v = value & (kind == kKindLiteral ? 0xFF : 0x7F);
    return Hex(v, 2) + BitSuffix(kind);
}

std::string FormatPic18Register(uint32_t value, int kind, std::string_view prefix) {
    std::string text = value > 0xFF ? Hex(value, 3) : std::string(prefix) + Hex(value, 2);
    return text + BitSuffix(kind);
}

std::string FormatPic18Operand(uint32_t value, int kind) {
    if (kind == kKindMovff) return FormatPic18Register(value & 0xFFF, kind);
    if (kind == kKindProgram) return Hex(value, value > 0xFFFF ? 5 : 4);
    const uint32_t f = value & 0xFF;
    if (value & 0x100) return FormatPic18Register(f, kind, "x");
    if (f < 0x80 || kind == kKindLiteral) return FormatPic18Register(f, kind);
    return FormatPic18Register(0xF00 + f, kind);
}

std::string FormatRelativeTarget(uint32_t offset, uint32_t address, int bits) {
    const uint32_t mask = (1u << bits) - 1;
    int64_t off = offset & mask;
    if (off & (int64_t(1) << (bits - 1))) off -= int64_t(1) << bits;
    const int64_t target = (int64_t(address) + 1 + off) * 2;
    // A branch out of the bottom of program memory shows its distance below 0.
    if (target < 0) return "-" + Hex(static_cast<uint32_t>(-target), 4);
    return Hex(static_cast<uint32_t>(target), 4);
}

std::string DisassemblePic14(uint16_t c) {
    if (c & 0xC000) return {};
    switch ((c >> 12) & 3) {
        case 1:
            return std::string(kPic14BitOps[(c >> 10) & 3]) + "  " +
                   FormatPic14Operand(c, (c >> 7) & 7);
        case 2:
            return std::string((c & 0x800) ? "GOTO " : "CALL ") + "  " +
                   FormatPic14Operand(c & 0x7FF, kKindProgram);
        case 3:
            return std::string(Pic14LiteralOpMnemonic((c >> 8) & 0xF)) + "  " +
                   FormatPic14Operand(c, kKindLiteral);
        default:
            break;
    }
    const unsigned sel = (c >> 8) & 0xF;
    if (sel == 1) {
        if (((c >> 7) & 0x1F) == 0x03) return "CLRF   " + FormatPic14Operand(c, kKindFile);
        return "CLRW";
    }
    if (sel != 0) {
        const std::string m = kPic14ByteOps[sel];
        return m + (m.size() == 6 ? " " : "  ") + FormatPic14Operand(c, kKindFile) +
               ((c & 0x80) ? ",F" : ",W");
    }
    if ((c & 0xF80) == 0x080) return "MOVWF  " + FormatPic14Operand(c, kKindFile);
    if ((c & 0xFF8) == 0x060 && (c & 7) >= 5) return "TRIS   " + std::to_string(c & 7);
    const char* control = Pic14ControlMnemonic(c);
    return control ? control : "???";
}

bool IsPic18FirstWord(uint16_t c) { return (c & 0xF000) == 0xC000 || (c & 0xFC00) == 0xEC00; }

std::string DecodePic18Single(uint16_t c, uint32_t address) {
    const unsigned group = c >> 12;
    switch (group) {
        case 0x0:
            return DecodePic18Zero(c);
        case 0x1:
        case 0x2:
        case 0x3:
        case 0x4:
        case 0x5:
            return std::string(kPic18ByteOps[c >> 10]) + " " + FormatPic18Operand(c, kKindFile) +
                   ((c & 0x200) ? ",F" : ",W");
        case 0x6:
            return std::string(kPic18FileOps[(c >> 9) - 48]) + " " +
                   FormatPic18Operand(c, kKindFile);
        case 0x7:
        case 0x8:
        case 0x9:
        case 0xA:
        case 0xB: {
            static constexpr std::array<const char*, 5> kBitOps = {"BTG   ", "BSF   ", "BCF   ",
                                                                   "BTFSS ", "BTFSC "};
            return std::string(kBitOps[group - 7]) + " " +
                   FormatPic18Operand(c & 0x1FF, (c >> 9) & 7);
        }
        case 0xC:
            return "???";  // a MOVFF first word without its second word
        case 0xD:
            return std::string((c & 0x800) ? "RCALL  " : "BRA    ") +
                   FormatRelativeTarget(c & 0x7FF, address, 11);
        case 0xE:
            if (!(c & 0x800))
                return std::string(kPic18CondBranches[(c >> 8) & 7]) +
                       FormatRelativeTarget(c & 0xFF, address, 8);
            return "???";  // 0xE8-0xEB, or a first word without its second word
        default:
            return c == 0xFFFF ? "NOP(FFFF)" : "???";
    }
}

std::string DecodePic18Pair(uint16_t p, uint16_t c) {
    const uint32_t k = c & 0xFFF;
    if ((p & 0xF000) == 0xC000)
        return "MOVFF  " + FormatPic18Operand(p & 0xFFF, kKindMovff) + "," +
               FormatPic18Operand(k, kKindMovff);
    const uint32_t target = ((p & 0xFF) + k * 256) * 2;
    if ((p & 0xF00) == 0xF00) return "GOTO   " + FormatPic18Operand(target, kKindProgram);
    if ((p & 0xE00) == 0xC00)
        return "CALL   " + FormatPic18Operand(target, kKindProgram) + ((p & 0x100) ? ",1" : "");
    return "LFSR  FSR" + std::to_string((p >> 4) & 3) + "," + Hex((c & 0xFF) + (p & 0xF) * 256, 3);
}

std::string TPic18Decoder::DisassemblePic18(uint16_t opcode, uint32_t address) {
    if (pending_ != 0) {
        const uint16_t first = pending_;
        pending_ = 0;
        if ((opcode & 0xF000) == 0xF000) return DecodePic18Pair(first, opcode);
        // The held word was not followed by its second word: drop it rather
        // than let it combine with some later, unrelated 0xFxxx word.
    }
    if (IsPic18FirstWord(opcode)) {
        pending_ = opcode;
        return {};
    }
    return DecodePic18Single(opcode, address);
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
