/*
 * Tests the PIC24 decoder. Decode24BitText turns one 24-bit word into text, using the program
 * counter for branch targets. Decode24BitWord works on a stream of words: it returns the lines
 * ready so far and keeps the first word of a two-word instruction in pending until the next call.
 * The tests cover single words by opcode group, two-word pairs, words that give no line, and a
 * first word followed by something other than its second word.
 */
#include "ide/editor/qeldasm_pic24.h"

#include <gtest/gtest.h>

namespace {

using qeldasm::Decode24BitText;
using qeldasm::Decode24BitWord;
using qeldasm::T24BitLine;

// Each line shows the program counter as 5 hex digits and the word as 6, then the text, ended by
// '|', so a whole result can be compared as one string.
std::string Lines(const std::vector<T24BitLine>& lines) {
    std::string s;
    for (const T24BitLine& l : lines) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%05X %06X ", l.programCounter, l.word);
        s += buf + l.text + "|";
    }
    return s;
}

// The cases are grouped by the top hex digit of the word.
TEST(Decode24Bit, SingleWordTexts) {
    struct Case {
        uint32_t pc, word;
        const char* text;
    };
    // Branch targets here fit pc + 2 + 2 × the signed low 16 bits. For example, BRA Z at 0x100
    // with offset 2 gives 0x106, and offset 0xFFFF at 0x010 gives 0x010 back. Words no rule covers
    // give "Unknown:" and a bit pattern; some of these end in a period and some do not.
    const Case cases[] = {
        // group 0
        {0x000, 0x000000, "NOP  0x0000"},
        {0x000, 0x001234, "NOP  0x1234"},
        {0x000, 0x010003, "CALL  W3"},
        {0x000, 0x012003, "RCALL  W3"},
        {0x000, 0x014003, "GOTO  W3"},
        {0x000, 0x016003, "BRA  W3"},
        {0x000, 0x050123, "RETLW  #0x012, W3"},
        {0x000, 0x054123, "RETLW.B  #0x012, W3"},
        {0x000, 0x060000, "RETURN"},
        {0x000, 0x064000, "RETFIE"},
        {0x010, 0x07FFFF, "RCALL  0x000010"},
        {0x000, 0x098005, "REPEAT  W5"},
        {0x000, 0x090010, "REPEAT  #0x0010"},
        {0x000, 0x0C0000, "BRA OA,  0x000002"},
        {0x000, 0x0F0001, "BRA SB,  0x000004"},
        {0x000, 0x030000, "Unknown: 0000 ???? xxxx xxxx xxxx xxxx"},
        // groups 1-9
        {0x000, 0x108182, "SUBR  W1  W2,  W3"},
        {0x000, 0x1081E5, "SUBR  W1#0x05,  W3"},
        {0x000, 0x2FFFF1, "MOV  #0xFFFF,  W1"},
        {0x100, 0x37FFFF, "BRA  0x000100"},
        {0x100, 0x320002, "BRA Z,  0x000106"},
        {0x000, 0x3F0000, "Unknown: 0011 ???? xxxx xxxx xxxx xxxx"},
        {0x000, 0x4000E3, "ADD  W0,  #0x03,  W1"},
        {0x000, 0x488182, "ADDC  W1,  W2,  W3"},
        {0x000, 0x48C992, "ADDC.B  W1,  [W2],  [W3]"},
        {0x000, 0x508182, "SUB  W1,    W2,  W3"},
        {0x000, 0x5081E5, "SUB  W1,  #0x05,  W3"},
        {0x000, 0x608182, "AND  W1,    W2,  W3"},
        {0x000, 0x688182, "XOR  W1,    W2,  W3"},
        {0x000, 0x708182, "IOR  W1,    W2,  W3"},
        {0x000, 0x780182, "MOV  W2,  W3"},
        {0x000, 0x7881E2, "MOV  [W2]+[W1],  W3"},
        {0x000, 0x78B182, "MOV  W2,  [W3]+[W1]"},
        {0x000, 0x800105, "MOV  0x0020,  W5"},
        {0x000, 0x880105, "MOV  W5,  0x0020"},
        {0x000, 0x9001A2, "MOV  [W2 + 0x004],  W3"},
        {0x000, 0x97B9F2, "MOV  [W2 + -0x002],  W3"},
        {0x000, 0x9FF9F2, "MOV.B  W2,  [W3 + -001]"},
        {0x000, 0x9801A2, "MOV  W2,  [W3 + 0x004]"},
        {0x000, 0x9841A2, "MOV.B  W2,  [W3 + 002]"},
        // group A
        {0x000, 0xA03001, "BSET    W1,  #0x3"},
        {0x000, 0xA03411, "BSET.B    [W1],  #0x3"},
        {0x000, 0xA58801, "BTST.Z    W1,  W1"},
        {0x000, 0xAD0801, "BSW.C    W1,  W1"},
        {0x000, 0xA8A123, "BSET.B  0x0123,  #0x5"},
        {0x000, 0xAFA123, "BTSC.B  0x0123,  #0x5"},
        // group B
        {0x000, 0xB00123, "ADD  #0x012,  W3"},
        {0x000, 0xB0C123, "ADDC.B  #0x012,  W3"},
        {0x000, 0xB3C123, "MOV.B  #0x12,  W3"},
        {0x000, 0xB40123, "ADD  0x0123,  WREG"},
        {0x000, 0xB42123, "ADD  0x0123"},
        {0x000, 0xB7A123, "MOV  WREG,  0x0123"},
        {0x000, 0xB98912, "MUL.SS  W1,  [W2],  W2"},
        {0x000, 0xB809E5, "MUL.UU  W1,  #0x05,  W3"},
        {0x000, 0xBA0192, "TBLRDL  [W2],  W3"},
        {0x000, 0xBB8992, "TBLWTH  [W2],  [W3]"},
        {0x000, 0xBC0123, "MUL  0x0123"},
        {0x000, 0xBE0112, "MOV.D  [W2],  W2"},
        {0x000, 0xBE8983, "MOV.D  W2,  [W3]"},
        {0x000, 0xBF8123, "MOV  0x0123,  WREG"},
        // group C
        {0x000, 0xC30112, "CLR  A"},
        {0x000, 0xC38112, "CLR  B"},
        {0x000, 0xC00112, "MAC  W4*W5,  A"},
        {0x000, 0xC00113, "MPY  W4*W5,  A"},
        {0x000, 0xC04113, "MPY.N  W4*W5,  A"},
        {0x000, 0xC04112, "MSC  W4*W5,  A"},
        {0x000, 0xC01058, "MAC  W4*W5,  A, [W8]+=2,W5, [W10]-=4,W4,  W13"},
        {0x000, 0xC70112, "MOVSAC  A"},
        {0x000, 0xC80042, "SFTAC  A,  #0x02"},
        {0x000, 0xC8007E, "SFTAC  A,  #-0x02"},
        {0x000, 0xC80003, "SFTAC  A,  W3"},
        {0x000, 0xCB0000, "ADD  A"},
        {0x000, 0xCB9000, "NEG  B"},
        {0x000, 0xCB2000, "Unknown: 1100 1011 xx?? xxxx xxxx xxxx."},
        {0x000, 0xCA0092, "LAC  [W2],  #1,  A"},
        {0x000, 0xCC0792, "SAC  A,  #-1,  [W2]"},
        {0x000, 0xCF0192, "FF1R  [W2],  W3"},
        {0x000, 0xCE0000, "Unknown: 1100 ???? xxxx xxxx xxxx xxxx."},
        // group D
        {0x000, 0xD00182, "SL  W2,  W3"},
        {0x000, 0xD18182, "ASR  W2,  W3"},
        {0x000, 0xD50123, "LSR  0x0123,  WREG"},
        {0x000, 0xD7A123, "RRC  0x0123"},
        {0x000, 0xD80802, "DIV.S  W1,  W2"},
        {0x000, 0xD80842, "DIV.SD  W1,  W2"},
        {0x000, 0xD90802, "DIVF  W1,  W2"},
        {0x000, 0xDD0944, "SL  W1,  #0x4,  W2"},
        {0x000, 0xDE0902, "LSR  W1,  W2,  W2"},
        {0x000, 0xDF0192, "FBCL  [W2],  W3"},
        {0x000, 0xDA0000, "Unknown: 1101 ???? xxxx xxxx xxxx xxxx."},
        // group E
        {0x000, 0xE00012, "CP0  [W2]"},
        {0x000, 0xE10865, "CP  W1,  #0x05"},
        {0x000, 0xE18C02, "CPB.B  W1,  W2"},
        {0x000, 0xE20123, "CP0  0x0123"},
        {0x000, 0xE78802, "CPSEQ  W1,  W2"},
        {0x000, 0xE80101, "INC  W1,  W2"},
        {0x000, 0xEA8101, "COM  W1,  W2"},
        {0x000, 0xEB8180, "SETM  W3"},
        {0x000, 0xEC2123, "INC  0x0123"},
        {0x000, 0xEF0000, "CLR  WREG"},
        {0x000, 0xEFA123, "SETM  0x0123"},
        {0x000, 0xE40000, "Unknown: 1110 ???? xxxx xxxx xxxx xxxx."},
        // group F
        {0x000, 0xF04113, "ED  W4*W4,  A"},
        {0x000, 0xF00112, "Unknown: 1111 0000 xxxx xxxx xxxx xx??."},
        {0x000, 0xF10110, "MAC  W5*W5,  A"},
        {0x000, 0xF40000, "Unknown: 1111 ???? xxxx xxxx xxxx xxxx."},
        {0x000, 0xF80800, "PUSH  0x0800"},
        {0x000, 0xF90800, "POP  0x0800"},
        {0x000, 0xFA0004, "LNK  #0x0004"},
        {0x000, 0xFA8000, "ULNK  "},
        {0x000, 0xFB0101, "SE  W1,  W2"},
        {0x000, 0xFC0010, "DISI  #0x0010"},
        {0x000, 0xFD0101, "EXCH  W1,  W2"},
        {0x000, 0xFD4001, "DAW.B  W1"},
        {0x000, 0xFD8001, "SWAP  W1"},
        {0x000, 0xFE0000, "RESET"},
        {0x000, 0xFE4001, "PWRSAV  #1"},
        {0x000, 0xFE6000, "CLRWDT"},
        {0x000, 0xFE8000, "POP.S"},
        {0x000, 0xFEA000, "PUSH.S"},
        {0x000, 0xFE1000, "Unknown: 1111 1110 ???? xxxx xxxx xxxx."},
        {0x000, 0xFFFFFF, "NOPR"},
    };
    // The word is printed in hex when a case fails.
    for (const Case& c : cases)
        EXPECT_EQ(Decode24BitText(c.pc, c.word), c.text) << std::hex << "word 0x" << c.word;
}

// The first word gives no line and leaves pending non-zero. The second word then gives both lines,
// the first at pc 0 with the full text and the second at pc 2 as a bare NOP, and clears pending.
TEST(Decode24Bit, TwoWordInstructionsGiveTwoLines) {
    struct Case {
        uint32_t first, second;
        const char* lines;
    };
    const Case cases[] = {
        {0x020100, 0x000001, "00000 020100 CALL  0x010100|00002 000001 NOP|"},
        {0x040200, 0x000000, "00000 040200 GOTO  0x000200|00002 000000 NOP|"},
        {0x080005, 0x000003, "00000 080005 DO  #0x0005,  0x00000C|00002 000003 NOP|"},
        {0x088003, 0x00FFFF, "00000 088003 DO  W3,  0x000004|00002 00FFFF NOP|"},
    };
    for (const Case& c : cases) {
        uint32_t pending = 0;
        EXPECT_EQ(Lines(Decode24BitWord(0, c.first, pending)), "");
        EXPECT_NE(pending, 0u);
        EXPECT_EQ(Lines(Decode24BitWord(2, c.second, pending)), c.lines);
        EXPECT_EQ(pending, 0u);
    }
}

// Words whose text is empty give no line and do not disturb the decoding of the next word.
TEST(Decode24Bit, EmptyGroupZeroTextsGiveNoLine) {
    uint32_t pending = 0;
    EXPECT_TRUE(Decode24BitWord(0, 0x011000, pending).empty());
    EXPECT_TRUE(Decode24BitWord(0, 0x061000, pending).empty());
    EXPECT_EQ(Lines(Decode24BitWord(4, 0x2FFFF1, pending)), "00004 2FFFF1 MOV  #0xFFFF,  W1|");
}

// A pending first word followed by an unrelated word comes out as a line with empty text, followed
// by the word decoded normally. pending is cleared.
TEST(Decode24Bit, FirstWordWithoutItsSecondWordIsShownAndDropped) {
    uint32_t pending = 0;
    EXPECT_TRUE(Decode24BitWord(0, 0x020100, pending).empty());
    EXPECT_EQ(Lines(Decode24BitWord(2, 0x2FFFF1, pending)),
              "00000 020100 |00002 2FFFF1 MOV  #0xFFFF,  W1|");
    // A NOP later on is not taken as the CALL's second word.
    EXPECT_EQ(Lines(Decode24BitWord(4, 0x000000, pending)), "00004 000000 NOP  0x0000|");
}

// From pc 0, offset −3 gives 0 + 2 − 6 = −4, printed with the minus sign after "0x".
TEST(Decode24Bit, BranchBelowZero) { EXPECT_EQ(Decode24BitText(0, 0x37FFFD), "BRA  0x-000004"); }

}  // namespace
