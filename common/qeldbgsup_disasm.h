// The debugger's disassembler: one program word of a 14-bit or PIC18 core
// turned into the assembler text the ROM window and the COFF listing dump
// show. The texts, blanks included, are part of what users see.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qeldbgsup {

// Operand kinds: 0-7 a bit number, 8 a file register, 9 a literal,
// 10 a program address, 11 the 12-bit file address of MOVFF.
constexpr int kKindFile = 8;
constexpr int kKindLiteral = 9;
constexpr int kKindProgram = 10;
constexpr int kKindMovff = 11;

// A short text built in place. The decoders write into it, so a listing of
// many words makes no string per word. Text beyond its room is dropped.
class TInstrText {
 public:
    void Append(std::string_view text);
    void Append(char c) {
        if (size_ < sizeof buf_) buf_[size_++] = c;
    }
    // Upper-case hexadecimal with at least `digits` digits.
    void AppendHex(uint32_t value, int digits);
    void AppendDecimal(uint32_t value);
    void Clear() { size_ = 0; }
    std::string_view View() const { return {buf_, size_}; }
    std::string Str() const { return std::string(View()); }

 private:
    char buf_[64];
    size_t size_ = 0;
};

// Upper-case hexadecimal with at least `digits` digits.
std::string HexDigits(uint32_t value, int digits);

// 14-bit core mnemonics as both disassemblers print them, padded to five
// characters: byte-oriented by bits 11-8 (2..15), bit-oriented by bits 11-10,
// literal by bits 11-8 (empty where the encoding has no name).
const char* Pic14ByteOpMnemonic(unsigned sel);
const char* Pic14BitOpMnemonic(unsigned sel);
const char* Pic14LiteralOpMnemonic(unsigned sel);
// The 14-bit core's operand-free words (NOP, RETURN, ...); nullptr for others.
const char* Pic14ControlMnemonic(uint16_t word);

std::string FormatPic14Operand(uint32_t value, int kind);
std::string FormatPic18Register(uint32_t value, int kind, std::string_view prefix = {});
std::string FormatPic18Operand(uint32_t value, int kind);
// The byte address of a relative branch at word address `address` whose
// offset is a `bits`-wide two's-complement number.
std::string FormatRelativeTarget(uint32_t offset, uint32_t address, int bits);

std::string DisassemblePic14(uint16_t opcode);

// The first words of MOVFF, CALL, LFSR and GOTO, which need a second word.
bool IsPic18FirstWord(uint16_t opcode);

// Stateless PIC18 decode. A single word that is not a first word decodes on
// its own (a lone second word gives "???" or "NOP(FFFF)"); a first word
// combines with `second` when that is a second word (0xFxxx). `address` is
// the word address of `first`, used for relative branches.
std::string DecodePic18Single(uint16_t opcode, uint32_t address);
std::string DecodePic18Pair(uint16_t first, uint16_t second);
// The same, appended to text.
void DecodePic18Single(uint16_t opcode, uint32_t address, TInstrText& text);
void DecodePic18Pair(uint16_t first, uint16_t second, TInstrText& text);

// Word-by-word PIC18 decoding in address order: the first word of a two-word
// instruction gives an empty text and is held until its second word comes.
// Each user keeps its own decoder, so two users never disturb each other.
class TPic18Decoder {
 public:
    std::string DisassemblePic18(uint16_t opcode, uint32_t address);
    // The same into text, which is cleared first.
    void DisassemblePic18(uint16_t opcode, uint32_t address, TInstrText& text);
    uint16_t Pending() const { return pending_; }
    void Reset() { pending_ = 0; }

 private:
    uint16_t pending_ = 0;
};

// The debugger's entry point: family "H" is PIC18, "M" the 14-bit core; any
// other letter leaves `text` as it was and returns false.
class TDbgDisassembler {
 public:
    bool DisassembleInstruction(char family, uint32_t address, uint16_t opcode, std::string& text);
    TPic18Decoder& Pic18() { return pic18_; }

 private:
    TPic18Decoder pic18_;
};

}  // namespace qeldbgsup
