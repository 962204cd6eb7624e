// Watch-expression lexer: the name table shared with the identifier table,
// the C keywords of the target compilers, numbers, characters, strings,
// comments, #define macros, the type information of the debug file and the
// message texts that every error number refers to.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace cw_read {

// Token codes.
enum : std::uint8_t {
    tkError = 0,  // value: message number
    tkRescan = 1,
    tkAuto = 2,
    tkRegister = 4,
    tkExtern = 6,
    tkStatic = 7,
    tkConst = 8,
    tkInt = 9,
    tkLong = 10,
    tkShort = 11,
    tkInt1 = 12,
    tkInt8 = 13,
    tkInt16 = 14,
    tkInt32 = 15,
    tkChar = 16,
    tkFloat = 17,
    tkDouble = 18,
    tkStruct = 19,
    tkUnion = 20,
    tkUnsigned = 21,
    tkSigned = 22,
    tkEnum = 23,
    tkVoid = 24,
    tkTypedef = 25,
    tkGoto = 26,
    tkReturn = 27,
    tkSizeof = 28,
    tkBreak = 29,
    tkContinue = 30,
    tkIf = 31,
    tkElse = 32,
    tkFor = 33,
    tkDo = 34,
    tkWhile = 35,
    tkSwitch = 36,
    tkCase = 37,
    tkDefault = 38,
    tkEntry = 39,
    tkIdent = 40,
    tkNumber = 41,
    tkFloatConst = 42,
    tkString = 43,
    tkDivAssign = 44,
    tkMulAssign = 45,
    tkAndAssign = 46,
    tkSubAssign = 47,
    tkAddAssign = 48,
    tkXorAssign = 49,
    tkOrAssign = 50,
    tkShrAssign = 51,
    tkShlAssign = 52,
    tkModAssign = 53,
    tkAssign = 54,
    tkSlash = 55,
    tkStar = 56,
    tkAndAnd = 57,
    tkDec = 58,
    tkMinus = 59,
    tkAmp = 60,
    tkArrow = 61,
    tkInc = 62,
    tkPlus = 63,
    tkNot = 64,
    tkNotEqual = 65,
    tkPercent = 66,
    tkEqual = 67,
    tkCaret = 68,
    tkOrOr = 69,
    tkBar = 70,
    tkGreaterEqual = 71,
    tkGreater = 72,
    tkLessEqual = 73,
    tkLess = 74,
    tkTilde = 75,
    tkShr = 76,
    tkShl = 77,
    tkLParen = 78,
    tkRParen = 79,
    tkLBracket = 80,
    tkRBracket = 81,
    tkLBrace = 82,
    tkRBrace = 83,
    tkQuestion = 84,
    tkColon = 85,
    tkComma = 86,
    tkDot = 87,
    tkSemicolon = 88,
    tkInline = 90,
    tkSeparate = 91,
    tkEnd = 103,
};

inline constexpr int kMaxNames = 17000;
inline constexpr int kMaxNameLength = 32;
inline constexpr std::size_t kMaxMacros = 5000;
inline constexpr char kEndOfInput = 26;

// Name table, macro store and type information back to their state before
// any load: the 23 built-in names, no macros, pointers of 16 bits.
void Reset();

// Type information: case flag, pointer width in bits, and the codes that
// short, int and long stand for. The first two take effect at once.
void SetTypeInfo(std::span<const std::uint8_t, 5> info);
void SetPointerBits(unsigned bits);
unsigned PointerBits();
// (bits + 7) / 8
unsigned PointerBytes();

// Enters a name as the loads do: returns its number, 0 when the table is full.
int EnterName(std::string_view text);
// Number of an existing name, 0 when there is none.
int FindName(std::string_view name);
std::string NameOf(int number);
int NameCount();
// 0 plain name, 1 entered as a macro, 2 an existing name later made a macro.
std::uint8_t MacroMark(int number);

// Adds "name rest" as one #define line would.
void AddMacro(std::string_view text);
std::size_t MacroCount();
// Stored text of the macro with that name number ("" when none).
std::string MacroText(int number);
// "#define name  text" per entry, each followed by a line break, into the
// output buffer.
void ListMacros();

// Message text n (0-128); numbers without a text give the text of 0.
std::string_view MessageText(int n);

// Lexer. Start takes the text and scans the first token; Next scans the
// next one. Names the lexer adds for unknown identifiers live until
// EndInput, so evaluations never grow the table for good.
void Start(std::string_view text);
void Next();
void EndInput();
std::uint8_t Token();
// Name number, numeric value, float pattern or message number.
std::uint32_t Value();
// 8, 16 or 32 for integer constants, 0 otherwise.
std::uint8_t Width();
// The input from the start of the current token on (the characters of a
// string literal for token 43).
std::string TokenText();

}  // namespace cw_read
