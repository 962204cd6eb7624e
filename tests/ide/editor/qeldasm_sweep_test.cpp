// The 12-bit and 14-bit decoders (the hex disassembler's and the debugger's)
// against gputils' gpdasm, word by word over every instruction word, after
// reducing both texts to a mnemonic and operand values.
#include <gtest/gtest.h>

#include "common/qeldbgsup_disasm.h"
#include "ide/editor/qeldasm_pic14.h"
#include "tests/common/external_tools.h"
#include "tests/support/tempdir.h"

namespace {

using qeltest::TNormalised;

long ParseOperand(const std::string& op, bool hex) {
    if (op == "F") return 1;
    if (op == "W") return 0;
    return std::stol(op, nullptr, hex ? 16 : 0);
}

// Hex disassembler text in the C number format: "0x12" or a single digit;
// branch targets are four hex digits.
TNormalised NormaliseHexDasm(const std::string& text, bool is14Bit) {
    const size_t blank = text.find(' ');
    TNormalised n{qeltest::Lower(text.substr(0, blank)), {}};
    if (blank == std::string::npos) return n;
    const bool branch = n.mnemonic == "call" || n.mnemonic == "goto";
    for (const std::string& op : qeltest::SplitOperands(text.substr(blank)))
        n.operands.push_back(ParseOperand(op, branch));
    // gpdasm names the whole TRIS register address of the 14-bit core.
    if (n.mnemonic == "tris" && is14Bit) n.operands[0] += 0x60;
    return n;
}

// Debugger text: hexadecimal operands, "ff.b" for a bit of a file register.
TNormalised NormaliseDebugger(const std::string& text) {
    const size_t blank = text.find(' ');
    TNormalised n{qeltest::Lower(text.substr(0, blank)), {}};
    if (blank == std::string::npos) return n;
    for (std::string op : qeltest::SplitOperands(text.substr(blank))) {
        if (const size_t dot = op.find('.'); dot != std::string::npos) {
            n.operands.push_back(std::stol(op.substr(0, dot), nullptr, 16));
            op = op.substr(dot + 1);
        }
        n.operands.push_back(ParseOperand(op, true));
    }
    if (n.mnemonic == "tris") n.operands[0] += 0x60;
    return n;
}

// Where our 14-bit decoders and gpdasm part by design: encodings with
// don't-care bits. gpdasm names the NOP forms 0x0020/0x0040/0x0060 "nop", the
// MOVLW forms 0x31xx-0x33xx "movlw", RETLW 0x35xx-0x37xx, SUBLW 0x3Dxx and
// ADDLW 0x3Fxx by their mnemonics, which our texts leave without a
// mnemonic or show as "???"; it shows some CLRW forms as data, and names
// 0x0061 "halt".
bool KnownPic14Difference(uint16_t w, const TNormalised& ours, const TNormalised& ref) {
    if (w == 0x0020 || w == 0x0040 || w == 0x0060 || w == 0x0061) return ours.mnemonic == "???";
    if (w >= 0x0100 && w < 0x0180) return ours.mnemonic == "clrw" && ref.mnemonic == "dw";
    if (w >= 0x3000 && ours.mnemonic.empty())
        return ref.mnemonic == "dw" || ref.operands.size() == 1;
    return false;
}

// 12-bit: gpdasm names 0x001 "tris 0x1"; we show "???".
bool KnownPic12Difference(uint16_t w, const TNormalised& ours, const TNormalised&) {
    return w == 0x001 && ours.mnemonic == "???";
}

bool IsUndefined(const TNormalised& n) { return n.mnemonic == "???" || n.mnemonic.empty(); }

struct TSweep {
    const char* processor;
    uint32_t words;  // instruction words to sweep
    uint32_t chunk;  // words that fit the part's program memory
    bool is14Bit;
};

void Sweep(const TSweep& sweep) {
    qeltest::TempDir dir;
    int failures = 0;
    for (uint32_t base = 0; base < sweep.words; base += sweep.chunk) {
        std::map<uint32_t, uint8_t> bytes;
        for (uint32_t i = 0; i < sweep.chunk; ++i)
            qeltest::PutWords(bytes, 2 * i, {static_cast<uint16_t>(base + i)});
        qeltest::WriteHexFile(dir / "sweep.hex", bytes);
        const auto theirs = qeltest::ParseGpdasm(qeltest::RunGpdasm(
            {"-p", sweep.processor, (dir / "sweep.hex").string()}, dir / "out.txt"));
        for (uint32_t i = 0; i < sweep.chunk; ++i) {
            const uint16_t w = static_cast<uint16_t>(base + i);
            ASSERT_TRUE(theirs.count(i)) << "no gpdasm line for word " << w;
            const TNormalised& ref = theirs.at(i);
            // At address 0 with nothing before it no page bits are added.
            const std::string hexText = sweep.is14Bit
                                            ? qeldasm::DecodePic14Word(w, 0, {}, qeldasm::nfC, 0)
                                            : qeldasm::DecodePic12Word(w, 0, {}, qeldasm::nfC, 0);
            std::vector<std::pair<const char*, TNormalised>> ours = {
                {"hex disassembler", NormaliseHexDasm(hexText, sweep.is14Bit)}};
            if (sweep.is14Bit)
                ours.push_back({"debugger", NormaliseDebugger(qeldbgsup::DisassemblePic14(w))});
            for (const auto& [who, n] : ours) {
                if (ref.mnemonic == "dw" ? IsUndefined(n) : n == ref) continue;
                if (sweep.is14Bit ? KnownPic14Difference(w, n, ref)
                                  : KnownPic12Difference(w, n, ref))
                    continue;
                ADD_FAILURE() << std::hex << who << " word 0x" << w << ": ours \""
                              << qeltest::ToString(n) << "\" gpdasm \"" << qeltest::ToString(ref)
                              << "\"";
                if (++failures > 20) return;
            }
        }
    }
}

TEST(DasmSweep, Every14BitWordAgreesWithGpdasm) { Sweep({"p16f877a", 0x4000, 0x2000, true}); }

TEST(DasmSweep, Every12BitWordAgreesWithGpdasm) { Sweep({"p16f57", 0x1000, 0x800, false}); }

}  // namespace
