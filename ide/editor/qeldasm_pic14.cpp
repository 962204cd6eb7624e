#include "ide/editor/qeldasm_pic14.h"

#include <array>
#include <cstdio>

#include "common/qeldbgsup_disasm.h"
#include "ide/editor/qeldasm_input.h"

namespace qeldasm {

namespace {

using qeldbgsup::HexDigits;

uint16_t WordAt(std::span<const uint16_t> image, uint32_t address) {
    return address < image.size() ? image[address] : kErasedWord;
}

// Byte- and bit-oriented mnemonics are padded to five characters; the
// separator is two blanks, one after a six-letter mnemonic.
std::string WithSeparator(const std::string& mnemonic) {
    return mnemonic + (mnemonic.size() >= 6 ? " " : "  ");
}

std::string ByteOp(unsigned sel, unsigned f, bool toFile, int nf) {
    return WithSeparator(qeldbgsup::Pic14ByteOpMnemonic(sel)) + FormatByteOperand(f, nf) +
           (toFile ? ",F" : ",W");
}

std::string BitOp(unsigned sel, unsigned f, unsigned bit, int nf) {
    return WithSeparator(qeldbgsup::Pic14BitOpMnemonic(sel)) + FormatByteOperand(f, nf) + "," +
           std::to_string(bit);
}

std::string Branch(const char* mnemonic, uint32_t target, int labelFormat) {
    return std::string(mnemonic) + "  " + (labelFormat != lfAddresses ? "L" : "") +
           HexDigits(target, 4);
}

}  // namespace

std::string FormatByteOperand(unsigned value, int numberFormat) {
    value &= 0xFF;
    const std::string digits = HexDigits(value, 1);  // two digits less a leading "0"
    if (value < 10) return digits;
    switch (numberFormat) {
        case nfAsm:
            return (digits[0] >= 'A' ? "0" : "") + digits + "h";
        case nfC:
            return "0x" + digits;
        default:
            return digits;
    }
}

void TrackCodePage(uint32_t a, uint32_t& t, std::span<const uint16_t> image, bool is14Bit) {
    if (is14Bit) {
        t += a & 0x1800;
        if (a == 0) return;
        const uint16_t before = WordAt(image, a - 1);
        const auto applyPclath = [&t](uint16_t w) {
            if (w == 0x118A) t &= 0x17FF;  // BCF PCLATH,3
            if (w == 0x158A) t |= 0x0800;  // BSF PCLATH,3
            if (w == 0x120A) t &= 0x0FFF;  // BCF PCLATH,4
            if (w == 0x160A) t |= 0x1000;  // BSF PCLATH,4
        };
        applyPclath(before);
        const bool hasTwoBefore = a >= 2;
        const uint16_t twoBefore = hasTwoBefore ? WordAt(image, a - 2) : kErasedWord;
        if (hasTwoBefore) applyPclath(twoBefore);
        if (before == 0x008A && hasTwoBefore && (twoBefore & 0x3C00) == 0x3000)
            t = ((twoBefore & 0x18u) << 8) | (t & 0x7FF);  // MOVLW k / MOVWF PCLATH
        else if (before == 0x018A)
            t &= 0x7FF;  // CLRF PCLATH
        return;
    }
    t |= a & 0x600;
    if (a <= 1) return;
    const uint16_t before = WordAt(image, a - 1);
    const uint16_t twoBefore = WordAt(image, a - 2);
    // STATUS bits 5 and 6 select the page; the first match decides.
    if (before == 0x4A3)
        t &= 0xDFF;
    else if (before == 0x4C3)
        t &= 0xBFF;
    else if (twoBefore == 0x4A3)
        t &= 0xDFF;
    else if (twoBefore == 0x4C3)
        t &= 0xBFF;
    else if (before == 0x5A3)
        t |= 0x200;
    else if (before == 0x5C3)
        t |= 0x400;
    else if (twoBefore == 0x5A3)
        t |= 0x200;
    else if (twoBefore == 0x5C3)
        t |= 0x400;
}

std::string DecodePic12Word(uint16_t w, uint32_t address, std::span<const uint16_t> image, int nf,
                            int labelFormat) {
    if (w >= 0x1000) return {};
    if (w < 0x080) {
        switch (w) {
            case 0x000:
                return "NOP";
            case 0x002:
                return "OPTION";
            case 0x003:
                return "SLEEP";
            case 0x004:
                return "CLRWDT";
            case 0x040:
                return "CLRW";
            default:
                break;
        }
        if (w >= 0x005 && w <= 0x007) return "TRIS   " + std::to_string(w);
        if (w >= 0x020 && w <= 0x03F) return "MOVWF  " + FormatByteOperand(w & 0x1F, nf);
        if (w >= 0x060 && w <= 0x07F) return "CLRF   " + FormatByteOperand(w & 0x1F, nf);
        return "???";
    }
    if (w < 0x400) return ByteOp(w >> 6, w & 0x1F, w & 0x20, nf);
    if (w < 0x800) return BitOp((w >> 8) - 4, w & 0x1F, (w >> 5) & 7, nf);
    if (w < 0x900) return "RETLW  " + FormatByteOperand(w & 0xFF, nf);
    if (w < 0xC00) {
        const bool isCall = w < 0xA00;
        uint32_t target = isCall ? (w & 0xFF) : (w & 0x1FF);
        TrackCodePage(address, target, image, false);
        return Branch(isCall ? "CALL " : "GOTO ", target, labelFormat);
    }
    static constexpr std::array<const char*, 4> kLiteralOps = {"MOVLW", "IORLW", "ANDLW", "XORLW"};
    return std::string(kLiteralOps[(w >> 8) - 0xC]) + "  " + FormatByteOperand(w & 0xFF, nf);
}

std::string DecodePic14Word(uint16_t w, uint32_t address, std::span<const uint16_t> image, int nf,
                            int labelFormat) {
    if (w >= 0x4000) return {};
    if (w < 0x0100) {
        if (const char* control = qeldbgsup::Pic14ControlMnemonic(w)) return control;
        if (w >= 0x0065 && w <= 0x0067) return "TRIS   " + std::to_string(w & 7);
        if (w >= 0x0080) return "MOVWF  " + FormatByteOperand(w & 0x7F, nf);
        return "???";
    }
    if (w < 0x0180) return "CLRW";
    if (w < 0x0200) return "CLRF   " + FormatByteOperand(w & 0x7F, nf);
    if (w < 0x1000) return ByteOp(w >> 8, w & 0x7F, w & 0x80, nf);
    if (w < 0x2000) return BitOp((w >> 10) & 3, w & 0x7F, (w >> 7) & 7, nf);
    if (w < 0x3000) {
        uint32_t target = w & 0x7FF;
        TrackCodePage(address, target, image, true);
        return Branch(w < 0x2800 ? "CALL " : "GOTO ", target, labelFormat);
    }
    const char* mnemonic = qeldbgsup::Pic14LiteralOpMnemonic((w >> 8) & 0xF);
    return std::string(mnemonic) + "  " + FormatByteOperand(w & 0xFF, nf);
}

}  // namespace qeldasm
