#include "common/qeldbgsup_disasm.h"

#include <gtest/gtest.h>

#include "tests/common/external_tools.h"
#include "tests/support/tempdir.h"

namespace {

using qeldbgsup::DecodePic18Pair;
using qeldbgsup::DecodePic18Single;
using qeldbgsup::DisassemblePic14;
using qeldbgsup::TDbgDisassembler;
using qeldbgsup::TPic18Decoder;
using qeltest::TNormalised;

TEST(DbgDisassembler, Pic14Texts) {
    struct Case {
        uint16_t word;
        const char* text;
    };
    const Case cases[] = {
        {0x0000, "NOP"},
        {0x0065, "TRIS   5"},
        {0x0062, "OPTION"},
        {0x0020, "???"},
        {0x3FFF, "  FF"},
        {0x1683, "BSF    03.5"},
        {0x2805, "GOTO   005"},
        {0x2FFF, "GOTO   7FF"},
        {0x2123, "CALL   123"},
        {0x303F, "MOVLW  3F"},
        {0x3412, "RETLW  12"},
        {0x07A0, "ADDWF  20,F"},
        {0x0B21, "DECFSZ 21,W"},
        {0x0185, "CLRF   05"},
        {0x0103, "CLRW"},
        {0x00A0, "MOVWF  20"},
        {0x0008, "RETURN"},
        {0x0009, "RETFIE"},
        {0x0063, "SLEEP"},
        {0x0064, "CLRWDT"},
        {0x0068, "???"},
        {0x0E7F, "SWAPF  7F,W"},
        {0x1FFF, "BTFSS  7F.7"},
        {0x3C10, "SUBLW  10"},
        {0x4000, ""},
        {0xFFFF, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DisassemblePic14(c.word), c.text) << std::hex << "word 0x" << c.word;
}

TEST(DbgDisassembler, Pic18SingleWordTexts) {
    struct Case {
        uint16_t word;
        uint32_t address;
        const char* text;
    };
    const Case cases[] = {
        {0x6E80, 0, "MOVWF  F80"},
        {0x6F80, 0, "MOVWF  x80"},
        {0x0E80, 0, "MOVLW  80"},
        {0x0E12, 0, "MOVLW  12"},
        {0x6EE8, 0, "MOVWF  FE8"},
        {0x6F20, 0, "MOVWF  x20"},
        {0x6E7F, 0, "MOVWF  7F"},
        {0xE0FE, 0x10, "BZ    001E"},
        {0xD7FF, 8, "BRA    0010"},
        {0xDFFF, 8, "RCALL  0010"},
        {0xFFFF, 0, "NOP(FFFF)"},
        {0xF123, 0, "???"},
        {0x5081, 0, "MOVF   F81,W"},
        {0x8A8A, 0, "BSF    F8A.5"},
        {0x8B8A, 0, "BSF    x8A.5"},
        {0x0105, 0, "MOVLB  5"},
        {0x0012, 0, "RETURN 0"},
        {0x0013, 0, "RETURN 1"},
        {0x0011, 0, "RETFIE 1"},
        {0x0014, 0, "???"},
        {0x0001, 0, ""},
        {0x0002, 0, ""},
        {0x0000, 0, "NOP   "},
        {0x0009, 0, "TBLRD*+"},
        {0x00FF, 0, "RESET"},
        {0x00E0, 0, "TRAP"},
        {0x00E1, 0, "TRET"},
        {0x0220, 0, "MULWF  20"},
        {0x0620, 0, "DECF   20,F"},
        {0x0520, 0, "DECF   x20,W"},
        {0x2A20, 0, "INCF   20,F"},
        {0xE800, 0, "???"},
        {0x0200 | 0x1FF, 0, "MULWF  xFF"},
        {0x0800, 0, "SUBLW  00"},
        {0x0FFF, 0, "ADDLW  FF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodePic18Single(c.word, c.address), c.text) << std::hex << "word 0x" << c.word;
}

TEST(DbgDisassembler, Pic18TwoWordInstructions) {
    struct Case {
        uint16_t first, second;
        const char* text;
    };
    const Case cases[] = {
        {0xEF12, 0xF000, "GOTO   0024"},   {0xEC12, 0xF000, "CALL   0024"},
        {0xED12, 0xF000, "CALL   0024,1"}, {0xEF10, 0xF001, "GOTO   0220"},
        {0xED10, 0xF000, "CALL   0020,1"}, {0xEE12, 0xF034, "LFSR  FSR1,234"},
        {0xC012, 0xF345, "MOVFF  12,345"}, {0xEFFF, 0xFFFF, "GOTO   1FFFFE"},
        {0xEF00, 0xF080, "GOTO   10000"},
    };
    for (const Case& c : cases) {
        TPic18Decoder decoder;
        EXPECT_EQ(decoder.DisassemblePic18(c.first, 0), "") << std::hex << c.first;
        EXPECT_EQ(decoder.Pending(), c.first);
        EXPECT_EQ(decoder.DisassemblePic18(c.second, 1), c.text) << std::hex << c.first;
        EXPECT_EQ(decoder.Pending(), 0);
        EXPECT_EQ(DecodePic18Pair(c.first, c.second), c.text);
    }
}

TEST(DbgDisassembler, PendingWordIsDroppedWhenTheSecondWordDoesNotFollow) {
    TPic18Decoder decoder;
    EXPECT_EQ(decoder.DisassemblePic18(0xEF12, 0), "");
    EXPECT_EQ(decoder.DisassemblePic18(0x0E12, 1), "MOVLW  12");
    // A later 0xFxxx word is a lone second word, not the GOTO's.
    EXPECT_EQ(decoder.DisassemblePic18(0xF000, 2), "???");
    // A new first word replaces a held one.
    EXPECT_EQ(decoder.DisassemblePic18(0xEF12, 3), "");
    EXPECT_EQ(decoder.DisassemblePic18(0xC001, 4), "");
    EXPECT_EQ(decoder.DisassemblePic18(0xF002, 5), "MOVFF  01,02");
}

TEST(DbgDisassembler, TwoUsersKeepTheirOwnPendingWord) {
    TDbgDisassembler debugger;
    TPic18Decoder listing;
    std::string text = "unchanged";
    EXPECT_EQ(listing.DisassemblePic18(0xEF12, 0), "");
    EXPECT_TRUE(debugger.DisassembleInstruction('H', 0, 0xC012, text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(listing.DisassemblePic18(0xF000, 1), "GOTO   0024");
    EXPECT_TRUE(debugger.DisassembleInstruction('H', 1, 0xF345, text));
    EXPECT_EQ(text, "MOVFF  12,345");
}

TEST(DbgDisassembler, FamilySelectsTheDecoder) {
    TDbgDisassembler d;
    std::string text = "unchanged";
    EXPECT_FALSE(d.DisassembleInstruction('X', 0, 0x0E12, text));
    EXPECT_EQ(text, "unchanged");
    EXPECT_TRUE(d.DisassembleInstruction('M', 0, 0x3012, text));
    EXPECT_EQ(text, "MOVLW  12");
    EXPECT_TRUE(d.DisassembleInstruction('H', 0, 0x0E12, text));
    EXPECT_EQ(text, "MOVLW  12");
}

TEST(DbgDisassembler, RelativeTargetsKeepHighAddressBits) {
    // Word address 0x10010 is byte address 0x20020, above 128 KB.
    std::string text;
    TDbgDisassembler d;
    d.DisassembleInstruction('H', 0x10010, 0xD7FF, text);
    EXPECT_EQ(text, "BRA    20020");
    EXPECT_EQ(qeldbgsup::FormatRelativeTarget(0x7FF, 0xFFFF, 11), "1FFFE");
    // A branch out of the bottom of memory shows how far below 0 it lands.
    EXPECT_EQ(qeldbgsup::FormatRelativeTarget(0x80, 0, 8), "-00FE");
}

TEST(DbgDisassembler, KnownDifferencesFromGpdasm) {
    EXPECT_EQ(DecodePic18Single(0x0001, 0), "");                   // gpdasm: halt
    EXPECT_EQ(DecodePic18Pair(0xEEC5, 0xF001), "LFSR  FSR0,501");  // gpdasm: dw
    // gpdasm folds a CALL target into the part's memory; we show it whole.
    EXPECT_EQ(DecodePic18Pair(0xEC00, 0xF123), "CALL   24600");
    // gpdasm shows a lone second word as data; so do we, as "???".
    EXPECT_EQ(DecodePic18Single(0xF123, 0), "???");
}

// Our PIC18 text reduced to gpdasm's operand order: file-register forms give
// f, then the bit number or destination, then the access bit.
TNormalised NormalisePic18(const std::string& text) {
    const size_t blank = text.find(' ');
    TNormalised n{qeltest::Lower(text.substr(0, blank)), {}};
    const std::string rest = blank == std::string::npos ? "" : text.substr(blank);
    std::vector<std::string> ops = qeltest::SplitOperands(rest);
    static const std::vector<std::string> fileForms = {
        "iorwf",  "andwf", "xorwf",  "comf",   "addwfc", "addwf",  "incf",   "decfsz", "rrcf",
        "rlcf",   "swapf", "incfsz", "rrncf",  "rlncf",  "infsnz", "dcfsnz", "movf",   "subfwb",
        "subwfb", "subwf", "cpfslt", "cpfseq", "cpfsgt", "tstfsz", "setf",   "clrf",   "negf",
        "movwf",  "btg",   "bsf",    "bcf",    "btfss",  "btfsc",  "mulwf",  "decf"};
    if (std::find(fileForms.begin(), fileForms.end(), n.mnemonic) != fileForms.end()) {
        std::string reg = ops.at(0);
        long bit = -1;
        if (const size_t dot = reg.find('.'); dot != std::string::npos) {
            bit = std::stol(reg.substr(dot + 1));
            reg = reg.substr(0, dot);
        }
        const bool banked = reg[0] == 'x';
        if (banked) reg = reg.substr(1);
        n.operands.push_back(std::stol(reg, nullptr, 16) & 0xFF);
        if (bit >= 0) n.operands.push_back(bit);
        if (ops.size() > 1) n.operands.push_back(ops[1] == "F" ? 1 : 0);
        n.operands.push_back(banked ? 1 : 0);
        return n;
    }
    for (std::string op : ops) {
        if (op.rfind("FSR", 0) == 0) op = op.substr(3);
        n.operands.push_back(std::stol(op, nullptr, 16));
    }
    if (n.mnemonic == "call" && n.operands.size() == 1) n.operands.push_back(0);
    return n;
}

bool IsUndefined(const std::string& text) {
    return text.empty() || text == "???" || text == "NOP(FFFF)";
}

// Where we and gpdasm part by design: gpdasm names 0x0001 "halt" (we leave
// it empty), and rejects LFSR first words whose bits 7-6 are set, which we
// decode by ignoring those bits. Each is pinned by KnownDifferencesFromGpdasm.
bool KnownPic18Difference(uint16_t w, const TNormalised& ref) {
    if (w == 0x0001) return ref.mnemonic == "halt";
    if ((w & 0xFF00) == 0xEE00 && (w & 0xC0) != 0) return ref.mnemonic == "dw";
    return false;
}

// Every PIC18 word, each followed by 0xF001 so that the first words of the
// two-word instructions have a second word, disassembled by gpdasm (for a
// 128 KB part, so branch targets stay inside program memory) and by us. The
// second word keeps CALL and GOTO targets low: gpdasm folds targets into the
// part's memory, which the pair table above covers for high targets.
TEST(DbgDisassembler, EveryPic18WordAgreesWithGpdasm) {
    qeltest::TempDir dir;
    size_t compared = 0;
    int failures = 0;
    for (uint32_t half = 0; half < 2; ++half) {
        std::map<uint32_t, uint8_t> bytes;
        for (uint32_t i = 0; i < 0x8000; ++i)
            qeltest::PutWords(bytes, 4 * i, {static_cast<uint16_t>(half * 0x8000 + i), 0xF001});
        qeltest::WriteHexFile(dir / "sweep.hex", bytes);
        const auto theirs = qeltest::ParseGpdasm(
            qeltest::RunGpdasm({"-p", "p18f8722", (dir / "sweep.hex").string()}, dir / "out.txt"));
        for (uint32_t i = 0; i < 0x8000; ++i) {
            const uint16_t w = static_cast<uint16_t>(half * 0x8000 + i);
            const uint32_t byteAddress = 4 * i;
            const std::string ours = qeldbgsup::IsPic18FirstWord(w)
                                         ? DecodePic18Pair(w, 0xF001)
                                         : DecodePic18Single(w, byteAddress / 2);
            ASSERT_TRUE(theirs.count(byteAddress)) << std::hex << "no gpdasm line for " << w;
            const TNormalised& ref = theirs.at(byteAddress);
            ++compared;
            if (ref.mnemonic == "dw" ? IsUndefined(ours) : NormalisePic18(ours) == ref) continue;
            if (KnownPic18Difference(w, ref)) continue;
            ADD_FAILURE() << std::hex << "word 0x" << w << ": ours \"" << ours << "\" gpdasm \""
                          << qeltest::ToString(ref) << "\"";
            if (++failures > 20) return;
        }
    }
    EXPECT_EQ(compared, 0x10000u);
}

}  // namespace
