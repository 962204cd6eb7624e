#include "ide/editor/qeldasm_pic24.h"

#include <array>

#include "common/qeldbgsup_disasm.h"

namespace qeldasm {

namespace {

std::string Dec(uint32_t value) { return std::to_string(value); }

// Fields of an instruction word.
struct TFields {
    uint32_t w;
    unsigned group() const { return (w >> 20) & 0xF; }
    unsigned sub() const { return (w >> 16) & 0xF; }
    unsigned wb() const { return (w >> 15) & 0xF; }
    // Forms whose bit 15 selects the operation carry Wb in bits 14-11.
    unsigned wbLow() const { return (w >> 11) & 0xF; }
    bool byteOp() const { return (w >> 14) & 1; }
    unsigned q() const { return (w >> 11) & 7; }
    unsigned d() const { return (w >> 7) & 0xF; }
    unsigned p() const { return (w >> 4) & 7; }
    unsigned s() const { return w & 0xF; }
    bool bit(int n) const { return (w >> n) & 1; }
    bool literalSource() const { return (w & 0x60) == 0x60; }
    unsigned literal5() const { return w & 0x1F; }
};

std::string B(const TFields& f) { return f.byteOp() ? ".B" : ""; }

// Register operand by addressing mode; modes 6 and 7 give nothing here.
std::string Operand(unsigned mode, unsigned reg) {
    const std::string n = Dec(reg);
    switch (mode) {
        case 0:
            return "W" + n;
        case 1:
            return "[W" + n + "]";
        case 2:
            return "[W" + n + "--]";
        case 3:
            return "[W" + n + "++]";
        case 4:
            return "[--W" + n + "]";
        case 5:
            return "[++W" + n + "]";
        default:
            return {};
    }
}

std::string NoComma(unsigned mode, unsigned reg) {
    const std::string op = Operand(mode, reg);
    return op.empty() ? op : "  " + op;
}
std::string WithComma(unsigned mode, unsigned reg) {
    const std::string op = Operand(mode, reg);
    return op.empty() ? op : ",  " + op;
}

std::string Source(const TFields& f) { return NoComma(f.p(), f.s()); }
std::string SourceComma(const TFields& f) { return WithComma(f.p(), f.s()); }
std::string Dest(const TFields& f) { return WithComma(f.q(), f.d()); }

std::string Lit5(const TFields& f) { return "#0x" + qeldbgsup::HexDigits(f.literal5(), 2); }

std::string FileAddr(uint32_t a) { return "0x" + qeldbgsup::HexDigits(a, 4); }
std::string ProgAddr(uint32_t a) { return "0x" + qeldbgsup::HexDigits(a, 6); }

// The byte address of a relative branch: `base` plus twice the signed offset.
std::string RelativeTarget(uint32_t base, uint32_t offset) {
    const int64_t off = static_cast<int16_t>(offset & 0xFFFF);
    const int64_t target = int64_t(base) + 2 * off;
    // A branch out of the bottom of program memory shows its distance below 0.
    if (target < 0) return "-" + qeldbgsup::HexDigits(static_cast<uint32_t>(-target), 6);
    return qeldbgsup::HexDigits(static_cast<uint32_t>(target), 6);
}

// ",  WREG" unless the result goes back to the file register (bit 13).
std::string WregDest(const TFields& f) { return f.bit(13) ? "" : ",  WREG"; }

std::string FileOp(const std::string& mnemonic, const TFields& f) {
    return mnemonic + B(f) + "  " + FileAddr(f.w & 0x1FFF) + WregDest(f);
}

std::string Group0(uint32_t pc, const TFields& f, uint32_t& pending) {
    const uint32_t w = f.w;
    switch (f.sub()) {
        case 0: {
            if (pending == 0) return "NOP  0x" + qeldbgsup::HexDigits(w & 0xFFFF, 4);
            const uint32_t first = pending;
            const uint32_t target = (first & 0xFFFE) + (w & 0x7F) * 65536;
            switch ((first >> 16) & 0xF) {
                case 2:
                    return "CALL  " + ProgAddr(target);
                case 4:
                    return "GOTO  " + ProgAddr(target);
                default: {
                    const std::string count =
                        (first & 0x8000) ? "DO  W" + Dec(first & 0xF)
                                         : "DO  #0x" + qeldbgsup::HexDigits(first & 0x3FFF, 4);
                    return count + ",  0x" + RelativeTarget(pc + 4, w & 0xFFFF);
                }
            }
        }
        case 1:
            switch ((w >> 12) & 0xF) {
                case 0:
                    return "CALL  W" + Dec(f.s());
                case 2:
                    return "RCALL  W" + Dec(f.s());
                case 4:
                    return "GOTO  W" + Dec(f.s());
                case 6:
                    return "BRA  W" + Dec(f.s());
                default:
                    return {};
            }
        case 2:
        case 4:
        case 8:
            pending = w & 0xFFFFF;
            return {};
        case 5:
            return "RETLW" + B(f) + "  #0x" + qeldbgsup::HexDigits((w >> 4) & 0x3FF, 3) + ", W" +
                   Dec(f.s());
        case 6:
            switch ((w >> 12) & 0xF) {
                case 0:
                    return "RETURN";
                case 4:
                    return "RETFIE";
                default:
                    return {};
            }
        case 7:
            return "RCALL  0x" + RelativeTarget(pc + 2, w & 0xFFFF);
        case 9:
            if (f.bit(15)) return "REPEAT  W" + Dec(f.s());
            return "REPEAT  #0x" + qeldbgsup::HexDigits(w & 0x3FFF, 4);
        case 12:
            return "BRA OA,  0x" + RelativeTarget(pc + 2, w & 0xFFFF);
        case 13:
            return "BRA OB,  0x" + RelativeTarget(pc + 2, w & 0xFFFF);
        case 14:
            return "BRA SA,  0x" + RelativeTarget(pc + 2, w & 0xFFFF);
        case 15:
            return "BRA SB,  0x" + RelativeTarget(pc + 2, w & 0xFFFF);
        default:
            return "Unknown: 0000 ???? xxxx xxxx xxxx xxxx";
    }
}

std::string Group9(const TFields& f) {
    // Signed 10-bit offset from bits 18-15, 13-11 and 6-4.
    const uint32_t k = (((f.w >> 15) & 0xF) << 6) | (((f.w >> 11) & 7) << 3) | ((f.w >> 4) & 7);
    const bool byteOp = f.byteOp();
    const bool store = f.bit(19);
    const bool negative = k & 0x200;
    const uint32_t magnitude = negative ? 0x400 - k : k;
    const std::string digits = qeldbgsup::HexDigits(byteOp ? magnitude : 2 * magnitude, 3);
    std::string offset;
    if (byteOp && store)
        offset = negative ? " + -" + digits : " + " + digits;
    else
        offset = negative ? " + -0x" + digits : " + 0x" + digits;
    if (store)
        return std::string("MOV") + (byteOp ? ".B  W" : "  W") + Dec(f.s()) + ",  [W" + Dec(f.d()) +
               offset + "]";
    return std::string("MOV") + (byteOp ? ".B  [W" : "  [W") + Dec(f.s()) + offset + "],  W" +
           Dec(f.d());
}

std::string GroupA(const TFields& f) {
    const uint32_t w = f.w;
    const std::string bit4 = ",  #0x" + qeldbgsup::HexDigits((w >> 12) & 0xF, 1);
    switch (f.sub()) {
        case 0:
            return std::string(f.bit(10) ? "BSET.B  " : "BSET  ") + Source(f) + bit4;
        case 1:
            return std::string(f.bit(10) ? "BCLR.B  " : "BCLR  ") + Source(f) + bit4;
        case 2:
            return std::string(f.bit(10) ? "BTG.B  " : "BTG  ") + Source(f) + bit4;
        case 3:
            return std::string(f.bit(11) ? "BTST.Z  " : "BTST.C  ") + Source(f) + bit4;
        case 4:
            return std::string(f.bit(11) ? "BTSTS.Z  " : "BTSTS.C  ") + Source(f) + bit4;
        case 6:
            return "BTSS  " + Source(f) + bit4;
        case 7:
            return "BTSC  " + Source(f) + bit4;
        case 5:
            return std::string(f.bit(15) ? "BTST.Z  " : "BTST.C  ") + Source(f) + ",  W" +
                   Dec(f.wbLow());
        case 13:
            return std::string(f.bit(15) ? "BSW.Z  " : "BSW.C  ") + Source(f) + ",  W" +
                   Dec(f.wbLow());
        default: {
            static constexpr std::array<const char*, 8> kFileBitOps = {
                "BSET.B  0x",  "BCLR.B  0x", "BTG.B  0x",  "BTST.B  0x",
                "BTSTS.B  0x", "",           "BTSS.B  0x", "BTSC.B  0x"};
            return std::string(kFileBitOps[f.sub() - 8]) + qeldbgsup::HexDigits(w & 0x1FFF, 4) +
                   ",  #0x" + qeldbgsup::HexDigits((w >> 13) & 7, 1);
        }
    }
}

std::string MulSource(const TFields& f, bool literalAllowed) {
    if (f.literalSource()) return literalAllowed ? Lit5(f) : std::string();
    return Operand(f.p(), f.s());
}

std::string GroupB(const TFields& f) {
    const uint32_t w = f.w;
    const bool second = f.bit(15);
    const std::string lit10 = "#0x" + qeldbgsup::HexDigits((w >> 4) & 0x3FF, 3);
    const std::string ws = ",  W" + Dec(f.s());
    static constexpr std::array<const char*, 6> kPairs = {"ADD",  "ADDC", "SUB",
                                                          "SUBB", "AND",  "XOR"};
    switch (f.sub()) {
        case 0:
        case 1:
        case 2:
            return std::string(kPairs[f.sub() * 2 + second]) + B(f) + "  " + lit10 + ws;
        case 3:
            if (!second) return "IOR" + B(f) + "  " + lit10 + ws;
            return "MOV.B  #0x" + qeldbgsup::HexDigits((w >> 4) & 0xFF, 2) + ws;
        case 4:
        case 5:
        case 6:
            return FileOp(kPairs[(f.sub() - 4) * 2 + second], f);
        case 7:
            if (!second) return FileOp("IOR", f);
            return "MOV" + B(f) + "  WREG,  " + FileAddr(w & 0x1FFF);
        case 8:
        case 9: {
            static constexpr std::array<const char*, 4> kMul = {"MUL.UU  W", "MUL.US  W",
                                                                "MUL.SU  W", "MUL.SS  W"};
            const unsigned kind = (f.sub() - 8) * 2 + second;
            const bool literalAllowed = kind == 0 || kind == 2;
            return std::string(kMul[kind]) + Dec(f.wbLow()) + ",  " + MulSource(f, literalAllowed) +
                   ",  W" + Dec(f.d());
        }
        case 10:
            return std::string(second ? "TBLRDH" : "TBLRDL") + B(f) + Source(f) + Dest(f);
        case 11:
            return std::string(second ? "TBLWTH" : "TBLWTL") + B(f) + Source(f) + Dest(f);
        case 12:
            return "MUL" + B(f) + "  " + FileAddr(w & 0x1FFF);
        case 13:
            return FileOp(second ? "SUBBR" : "SUBR", f);
        case 14:
            if (!second) {
                const std::string op = Operand(f.p(), f.s());
                return "MOV.D  " + (op.empty() ? "W" + Dec(f.s()) : op) + ",  W" + Dec(f.d());
            }
            return "MOV.D  W" + Dec(f.s() & 0xE) + Dest(f);
        default:
            return FileOp("MOV", f);
    }
}

// DSP operands: product, prefetches and accumulator write-back.
const char* Product(unsigned mmm) {
    static constexpr std::array<const char*, 8> kProducts = {
        "W4*W5,  ", "W4*W6,  ", "W4*W7,  ", "", "W5*W6,  ", "W5*W7,  ", "W6*W7,  ", ""};
    return kProducts[mmm & 7];
}

std::string XPrefetch(const TFields& f) {
    static constexpr std::array<const char*, 16> kX = {
        ", [W8]",       ", [W8]+=2", ", [W8]+=4", ", [W8]+=6", "",          ", [W8]-=6",
        ", [W8]-=4",    ", [W8]-=2", ", [W9]",    ", [W9]+=2", ", [W9]+=4", ", [W9]+=6",
        ", [W9]+[W12]", ", [W9]-=6", ", [W9]-=4", ", [W9]-=2"};
    const std::string op = kX[(f.w >> 6) & 0xF];
    return op.empty() ? op : op + ",W" + Dec(4 + ((f.w >> 12) & 3));
}

std::string YPrefetch(const TFields& f) {
    static constexpr std::array<const char*, 16> kY = {
        ", [W10]",       ", [W10]+=2", ", [W10]+=4", ", [W10]+=6", "",           ", [W10]-=6",
        ", [W10]-=4",    ", [W10]-=2", ", [W11]",    ", [W11]+=2", ", [W11]+=4", ", [W11]+=6",
        ", [W11]+[W12]", ", [W11]-=6", ", [W11]-=4", ", [W11]-=2"};
    const std::string op = kY[(f.w >> 2) & 0xF];
    return op.empty() ? op : op + ",W" + Dec(4 + ((f.w >> 10) & 3));
}

std::string WriteBack(const TFields& f) {
    switch (f.w & 3) {
        case 0:
            return ",  W13";
        case 1:
            return ",  [W13]+=2";
        default:
            return {};
    }
}

std::string Acc(const TFields& f) { return f.bit(15) ? "B" : "A"; }

// Signed 4-bit shift of the accumulator forms, from bits 10-7.
std::string Shift4(const TFields& f) {
    const int v = static_cast<int>((f.w >> 7) & 0xF);
    return v >= 8 ? ",  #-" + Dec(16 - v) : ",  #" + Dec(v);
}

std::string GroupC(const TFields& f) {
    const uint32_t w = f.w;
    const unsigned sub = f.sub();
    if (sub < 8) {
        const std::string prefetch = XPrefetch(f) + YPrefetch(f);
        if (sub == 3) return "CLR  " + Acc(f) + prefetch + WriteBack(f);
        if (sub == 7) return "MOVSAC  " + Acc(f) + prefetch + WriteBack(f);
        const bool noWriteBack = (w & 3) == 3;
        const char* m =
            f.bit(14) ? (noWriteBack ? "MPY.N  " : "MSC  ") : (noWriteBack ? "MPY  " : "MAC  ");
        return std::string(m) + Product(sub) + Acc(f) + prefetch + WriteBack(f);
    }
    switch (sub) {
        case 8:
            if (f.bit(6)) {
                const unsigned v = w & 0x3F;
                return "SFTAC  " + Acc(f) +
                       (v & 0x20 ? ",  #-0x" + qeldbgsup::HexDigits(0x40 - v, 2)
                                 : ",  #0x" + qeldbgsup::HexDigits(v, 2));
            }
            return "SFTAC  " + Acc(f) + ",  W" + Dec(f.s());
        case 9:
            return "ADD" + Source(f) + Shift4(f) + ",  " + Acc(f);
        case 10:
            return "LAC" + Source(f) + Shift4(f) + ",  " + Acc(f);
        case 11:
            switch ((w >> 12) & 3) {
                case 0:
                    return "ADD  " + Acc(f);
                case 1:
                    return "NEG  " + Acc(f);
                case 3:
                    return "SUB  " + Acc(f);
                default:
                    return "Unknown: 1100 1011 xx?? xxxx xxxx xxxx.";
            }
        case 12:
            return "SAC  " + Acc(f) + Shift4(f) + SourceComma(f);
        case 13:
            return "SAC.R  " + Acc(f) + Shift4(f) + SourceComma(f);
        case 15:
            return std::string(f.bit(15) ? "FF1L" : "FF1R") + Source(f) + Dest(f);
        default:
            return "Unknown: 1100 ???? xxxx xxxx xxxx xxxx.";
    }
}

std::string GroupD(const TFields& f) {
    const uint32_t w = f.w;
    const bool second = f.bit(15);
    static constexpr std::array<const char*, 8> kShifts = {"SL",   "",    "LSR",  "ASR",
                                                           "RLNC", "RLC", "RRNC", "RRC"};
    const unsigned sub = f.sub();
    const char* unknown = "Unknown: 1101 ???? xxxx xxxx xxxx xxxx.";
    if (sub < 8) {
        const std::string m = kShifts[(sub & 3) * 2 + second];
        if (m.empty()) return unknown;
        if (sub < 4) return m + B(f) + Source(f) + Dest(f);
        return FileOp(m, f);
    }
    const std::string wb = Dec(f.wbLow());
    const std::string byRegOrLit =
        (f.bit(6) ? ",  #0x" + qeldbgsup::HexDigits(w & 0xF, 1) : ",  W" + Dec(f.s())) + ",  W" +
        Dec(f.d());
    switch (sub) {
        case 8:
            return std::string(second ? "DIV.U" : "DIV.S") + (f.bit(6) ? "D  W" : "  W") + wb +
                   ",  W" + Dec(f.s());
        case 9:
            if (second) return unknown;
            return "DIVF  W" + wb + ",  W" + Dec(f.s());
        case 13:
            if (second) return unknown;
            return "SL  W" + wb + byRegOrLit;
        case 14:
            return std::string(second ? "ASR" : "LSR") + "  W" + wb + byRegOrLit;
        case 15:
            if (second) return unknown;
            return "FBCL" + Source(f) + Dest(f);
        default:
            return unknown;
    }
}

std::string GroupE(const TFields& f) {
    const uint32_t w = f.w;
    const bool second = f.bit(15);
    const std::string b10 = f.bit(10) ? ".B" : "";
    switch (f.sub()) {
        case 0:
            return "CP0" + b10 + "  " + Operand(f.p(), f.s());
        case 1: {
            const std::string m = second ? "CPB" : "CP";
            return m + b10 + "  W" + Dec(f.wbLow()) +
                   (f.literalSource() ? ",  " + Lit5(f) : SourceComma(f));
        }
        case 2:
            return "CP0" + B(f) + "  " + FileAddr(w & 0x1FFF);
        case 3:
            return std::string(second ? "CPB" : "CP") + B(f) + "  " + FileAddr(w & 0x1FFF);
        case 6:
        case 7: {
            static constexpr std::array<const char*, 4> kSkips = {"CPSGT", "CPSLT", "CPSNE",
                                                                  "CPSEQ"};
            return kSkips[(f.sub() - 6) * 2 + second] + b10 + "  W" + Dec(f.wbLow()) + ",  W" +
                   Dec(f.s());
        }
        case 8:
            return std::string(second ? "INC2" : "INC") + B(f) + Source(f) + Dest(f);
        case 9:
            return std::string(second ? "DEC2" : "DEC") + B(f) + Source(f) + Dest(f);
        case 10:
            return std::string(second ? "COM" : "NEG") + B(f) + Source(f) + Dest(f);
        case 11:
            return std::string(second ? "SETM" : "CLR") + B(f) + NoComma(f.q(), f.d());
        case 12:
            return FileOp(second ? "INC2" : "INC", f);
        case 13:
            return FileOp(second ? "DEC2" : "DEC", f);
        case 14:
            return FileOp(second ? "COM" : "NEG", f);
        case 15: {
            const std::string m = std::string(second ? "SETM" : "CLR") + B(f);
            return f.bit(13) ? m + "  " + FileAddr(w & 0x1FFF) : m + "  WREG";
        }
        default:
            return "Unknown: 1110 ???? xxxx xxxx xxxx xxxx.";
    }
}

std::string GroupF(const TFields& f) {
    const uint32_t w = f.w;
    const unsigned sub = f.sub();
    if (sub < 4) {
        static constexpr std::array<const char*, 4> kSquares = {"W4*W4,  ", "W5*W5,  ", "W6*W6,  ",
                                                                "W7*W7,  "};
        const char* m = nullptr;
        switch ((f.bit(14) ? 4 : 0) + (w & 3)) {
            case 0:
                m = "MAC  ";
                break;
            case 1:
                m = "MPY  ";
                break;
            case 6:
                m = "EDAC  ";
                break;
            case 7:
                m = "ED  ";
                break;
            default:
                return "Unknown: 1111 0000 xxxx xxxx xxxx xx??.";
        }
        return std::string(m) + kSquares[sub] + Acc(f) + XPrefetch(f) + YPrefetch(f);
    }
    switch (sub) {
        case 8:
            return "PUSH  " + FileAddr(w & 0xFFFF);
        case 9:
            return "POP  " + FileAddr(w & 0xFFFF);
        case 10:
            if (f.bit(15)) return "ULNK  ";
            return "LNK  #0x" + qeldbgsup::HexDigits(w & 0x3FFF, 4);
        case 11:
            return std::string(f.bit(15) ? "ZE  " : "SE  ") + Operand(f.p(), f.s()) + ",  W" +
                   Dec(f.d());
        case 12:
            return "DISI  #0x" + qeldbgsup::HexDigits(w & 0x3FFF, 4);
        case 13:
            if (f.bit(15)) return "SWAP" + B(f) + "  W" + Dec(f.s());
            if (f.bit(14)) return "DAW.B  W" + Dec(f.s());
            return "EXCH  W" + Dec(f.s()) + ",  W" + Dec(f.d());
        case 14:
            switch ((w >> 12) & 0xF) {
                case 0x0:
                    return "RESET";
                case 0x4:
                    return "PWRSAV  #" + Dec(w & 1);
                case 0x6:
                    return "CLRWDT";
                case 0x8:
                    return "POP.S";
                case 0xA:
                    return "PUSH.S";
                default:
                    return "Unknown: 1111 1110 ???? xxxx xxxx xxxx.";
            }
        case 15:
            return "NOPR";
        default:
            return "Unknown: 1111 ???? xxxx xxxx xxxx xxxx.";
    }
}

std::string Groups1To9(uint32_t pc, const TFields& f) {
    const uint32_t w = f.w;
    const bool hi = f.bit(19);
    const auto src = [&f] { return f.literalSource() ? Lit5(f) : Source(f); };
    switch (f.group()) {
        case 1:
            return std::string(hi ? "SUBBR" : "SUBR") + B(f) + "  W" + Dec(f.wb()) + src() +
                   Dest(f);
        case 2:
            return "MOV  #0x" + qeldbgsup::HexDigits((w >> 4) & 0xFFFF, 4) + ",  W" + Dec(f.s());
        case 3: {
            static constexpr std::array<const char*, 15> kBranches = {
                "BRA OV,  0x",  "BRA C or BRA GEU,  0x",
                "BRA Z,  0x",   "BRA N,  0x",
                "BRA LE,  0x",  "BRA LT,  0x",
                "BRA LEU,  0x", "BRA  0x",
                "BRA NOV,  0x", "BRA LTU or BRA NC,  0x",
                "BRA NZ,  0x",  "BRA NN,  0x",
                "BRA GT,  0x",  "BRA GE,  0x",
                "BRA GTU,  0x"};
            if (f.sub() == 15) return "Unknown: 0011 ???? xxxx xxxx xxxx xxxx";
            return kBranches[f.sub()] + RelativeTarget(pc + 2, w & 0xFFFF);
        }
        case 4:
            return std::string(hi ? "ADDC" : "ADD") + B(f) + "  W" + Dec(f.wb()) +
                   (f.literalSource() ? ",  " + Lit5(f) : SourceComma(f)) + Dest(f);
        case 5:
        case 6:
        case 7: {
            if (f.group() == 7 && hi) {
                const std::string s =
                    f.p() >= 6 ? "  [W" + Dec(f.s()) + "]+[W" + Dec(f.wb()) + "]" : Source(f);
                const std::string d =
                    f.q() >= 6 ? ",  [W" + Dec(f.d()) + "]+[W" + Dec(f.wb()) + "]" : Dest(f);
                return "MOV" + B(f) + s + d;
            }
            const char* m = f.group() == 5   ? (hi ? "SUBB" : "SUB")
                            : f.group() == 6 ? (hi ? "XOR" : "AND")
                                             : "IOR";
            return std::string(m) + B(f) + "  W" + Dec(f.wb()) + ",  " + src() + Dest(f);
        }
        case 8: {
            const std::string addr = FileAddr(2 * ((w >> 4) & 0x7FFF));
            if (hi) return "MOV  W" + Dec(f.s()) + ",  " + addr;
            return "MOV  " + addr + ",  W" + Dec(f.s());
        }
        default:
            return Group9(f);
    }
}

}  // namespace

std::string Decode24BitText(uint32_t pc, uint32_t word) {
    const TFields f{word & 0xFFFFFF};
    uint32_t none = 0;
    switch (f.group()) {
        case 0x0:
            return Group0(pc, f, none);
        case 0xA:
            return GroupA(f);
        case 0xB:
            return GroupB(f);
        case 0xC:
            return GroupC(f);
        case 0xD:
            return GroupD(f);
        case 0xE:
            return GroupE(f);
        case 0xF:
            return GroupF(f);
        default:
            return Groups1To9(pc, f);
    }
}

std::vector<T24BitLine> Decode24BitWord(uint32_t pc, uint32_t word, uint32_t& pending) {
    word &= 0xFFFFFF;
    const TFields f{word};
    std::vector<T24BitLine> lines;
    const bool isSecondWord = f.group() == 0 && f.sub() == 0;
    if (pending != 0 && !isSecondWord) {
        // The held first word is not followed by its second word: show it
        // as it stands rather than join it to some later word.
        lines.push_back({pc - 2, pending, {}});
        pending = 0;
    }
    if (f.group() != 0) {
        lines.push_back({pc, word, Decode24BitText(pc, word)});
        return lines;
    }
    const uint32_t first = pending;
    const std::string text = Group0(pc, f, pending);
    if (text.empty()) return lines;
    if (first != 0 && isSecondWord) {
        pending = 0;
        lines.push_back({pc - 2, first, text});
        lines.push_back({pc, word, "NOP"});
        return lines;
    }
    lines.push_back({pc, word, text});
    return lines;
}

}  // namespace qeldasm
