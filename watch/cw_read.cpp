/*
 * Keeps a numbered name table and a table of macro definitions, and turns one input string at a
 * time into C tokens, expanding macros in place. Names are numbered from 1 in the order they are
 * entered, and a hash index finds them using the case rule of cw_str; Reset fills numbers 1 to 23
 * before any other name. Start loads text and scans the first token, Next moves to the following
 * one, and Token, Value, Width and TokenText read the current token. EndInput drops every name
 * entered since Start. Expanding a macro replaces the input buffer with the expansion followed by
 * the unread rest, so scanning continues through the expanded text.
 */
#include "watch/cw_read.h"

#include <cctype>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "watch/cw_str.h"

namespace cw_read {
namespace {

// One name-table entry. macroMark is 0 for an ordinary name, 1 when AddMacro created the name, and
// 2 when AddMacro marked a name that already existed; ScanIdentifier expands any nonzero mark.
struct TName {
    std::string text;
    std::uint8_t macroMark = 0;
};

// A macro body filed under its name number. Its text starts with '(' only when the macro takes
// parameters, because AddMacro puts a blank in front of any other body that begins with '('.
struct TMacro {
    int name = 0;
    std::string text;
};

// Entry 0 is unused so that a name's number is its index.
std::vector<TName> names;
// Lookup key (upper-cased when names compare without case) to the first
// number with that name.
std::unordered_map<std::string, int> nameIndex;
// The case rule nameIndex was built with; RebuildIndexIfNeeded compares it with
// cw_str::CaseSensitive before each lookup or append.
bool indexCaseSensitive = false;

// Macros in definition order; ListMacros prints them in this order.
std::vector<TMacro> macros;
// Name number to position in macros, kept in step by AddMacro.
std::unordered_map<int, std::size_t> macroIndex;

// The five bytes last given to SetTypeInfo. Byte 0 equal to 1 selects case-sensitive comparison,
// and byte 1 is the pointer width in bits.
std::uint8_t typeInfo[5] = {0, 16, tkShort, tkInt, tkLong};
unsigned pointerBits = 16;

// Input and lexer state.
std::string input;
// Set to 0 by Start and by Expand, so the next ReadChar takes the first character of the new
// buffer.
std::size_t next = 0;    // index of the character after the current one
// Equals input.size() once the input is exhausted; Expand and TokenText depend on this.
std::size_t curPos = 0;  // index of the current character
char cur = kEndOfInput;
// tkError when scanning failed, with the message number in value.
std::uint8_t token = tkEnd;
// The name number for an identifier, the integer for a number or character constant, target float
// bits for tkFloatConst, or the message number for tkError.
std::uint32_t value = 0;
// 8, 16 or 32 for an integer constant and 0 for every other token.
std::uint8_t width = 0;
// Where the current token began, for TokenText.
std::size_t tokenStart = 0;
std::string stringText;
// NameCount when Start ran; EndInput pops names back to this count.
int namesAtStart = 0;
bool started = false;
// Counts Expand calls since Start and is checked against kMaxExpansions.
int expansionsThisInput = 0;

// A macro that expands to itself (directly or through others) would rescan
// forever without the input ever growing; these bound the work of one token
// and of one evaluation.
constexpr int kMaxRescans = 256;
// Limits Expand calls for each Start; the next limit caps the length of the rewritten input.
constexpr int kMaxExpansions = 4096;
constexpr std::size_t kMaxExpansionLength = 32767;

// Built on the first call. Numbers missing from the table, such as 120, are answered by
// MessageText with entry 0.
const std::unordered_map<int, std::string_view>& Messages() {
    static const std::unordered_map<int, std::string_view> table = {
        {0, R"T(Error text not in file)T"},
        {1, R"T(Illegal C character in input file)T"},
        {2, R"T(Too many identifiers in program)T"},
        {3, R"T(Floating point numbers not supported)T"},
        {4, R"T(Constant too large, must be < 65536)T"},
        {5, R"T(Character constant constructed incorrectly)T"},
        {6, R"T(String too long)T"},
        {7, R"T(Invalid Pre-Processor directive)T"},
        {8, R"T(Define syntax error)T"},
        {9, R"T(Macro identifier requires parameters)T"},
        {10, R"T(End of file while within define definition)T"},
        {11, R"T(Define expansion is too large)T"},
        {12, R"T(Undefined identifier)T"},
        {13, R"T(ELSE with no corresponding IF)T"},
        {14, R"T(Missing #ENDIF)T"},
        {15, R"T(Error in define syntax)T"},
        {16, R"T(Too many #DEFINE statements)T"},
        {17, R"T(Too many nested #INCLUDEs)T"},
        {18, R"T(File in #INCLUDE can not be opened)T"},
        {19, R"T(Filename must terminate with " or ')T"},
        {20, R"T(Filename must start with " or <)T"},
        {21, R"T(#ENDIF with no corresponding #IF)T"},
        {22, R"T(Bad expression syntax)T"},
        {23, R"T(Can't change device type this far into the code)T"},
        {24, R"T(Unknown device type)T"},
        {25, R"T(End of source file reached without closing comment */ symbol)T"},
        {26, R"T(Too many identifiers have been defined)T"},
        {27, R"T(Expression must evaluate to a constant)T"},
        {28, R"T(Expecting an identifier)T"},
        {29, R"T(Function definition different from previous definition)T"},
        {30, R"T(Expecting a ])T"},
        {31, R"T(Identifier is already used in this scope)T"},
        {32, R"T(Expecting a , or ))T"},
        {33, R"T(Expecting a {)T"},
        {34, R"T(Unknown type)T"},
        {35, R"T(Number of bits is out of range)T"},
        {36, R"T(Expecting a ; or ,)T"},
        {37, R"T(Signed types are not supported)T"},
        {38, R"T(This type can not be qualified with this qualifier)T"},
        {39, R"T(Type is not defined)T"},
        {40, R"T(Type specification not valid for a function)T"},
        {41, R"T(Pointers to functions are not valid)T"},
        {42, R"T(Expecting a ; or {)T"},
        {43, R"T(Expecting a declaration)T"},
        {44, R"T(Internal Error - Contact Zuv)T"},
        {45, R"T(Subscript out of range)T"},
        {46, R"T(Expecting an =)T"},
        {47, R"T(Expecting a , or })T"},
        {48, R"T(Expecting a ()T"},
        {49, R"T(Expecting LVALUE such as a variable name  or  * expression)T"},
        {50, R"T(Expression too complex)T"},
        {51, R"T(A numeric expression must appear here)T"},
        {52, R"T(Unused)T"},
        {53, R"T(Expecting function name)T"},
        {54, R"T(Expecting a variable)T"},
        {55, R"T(Too many parameters)T"},
        {56, R"T(Element is not a member)T"},
        {57, R"T(Expecting a structure/union)T"},
        {58, R"T(Expecting a close paren)T"},
        {59, R"T(This expression can not evaluate to a number)T"},
        {60, R"T(Expecting :)T"},
        {61, R"T(LVALUE required)T"},
        {62, R"T(BIT variable not permitted here)T"},
        {63, R"T(Expecting an array)T"},
        {64, R"T(Too many subscripts)T"},
        {65, R"T(Divide by zero)T"},
        {66, R"T(Previous identifier must be a pointer)T"},
        {67, R"T(Attributes used may only be applied to a function  (INLINE or SEPARATE))T"},
        {68, R"T(Duplicate function)T"},
        {69, R"T(Recursion not permitted)T"},
        {70, R"T(No MAIN() function found)T"},
        {71, R"T(Out of ROM, A segment or the program is too large.)T"},
        {72, R"T(Incorrectly constructed label)T"},
        {73, R"T(Internal error (L))T"},
        {74, R"T(Not enough RAM for all variables)T"},
        {75, R"T(Expect WHILE)T"},
        {76, R"T(Expect ;)T"},
        {77, R"T(Duplicate DEFAULT statements)T"},
        {78, R"T(Too many constant structures to fit into available space)T"},
        {79, R"T(Expect })T"},
        {80, R"T(Initialization of unions is not permitted)T"},
        {81, R"T(Expecting a basic type)T"},
        {82, R"T(This version does not support LONG INTs)T"},
        {83, R"T(Arrays of bits are not permitted)T"},
        {84, R"T(Pointers to bits are not permitted)T"},
        {85, R"T(Recursively defined structures not permitted)T"},
        {86, R"T(Expecting =)T"},
        {87, R"T(Too many array subscripts)T"},
        {88, R"T(Undefined label that was used in a GOTO)T"},
        {89, R"T(Expecting an expression)T"},
        {90, R"T(Attempt to create a pointer to a constant)T"},
        {91, R"T(Expression must be a constant or simple variable)T"},
        {92, R"T(Duplicate Interrupt function)T"},
        {93, R"T(Parameters not permitted)T"},
        {94, R"T(An interrupt function is attempting to make a SEPARATE call)T"},
        {95, R"T(Expecting an opcode mnemonic)T"},
        {96, R"T(Baud rate out of range)T"},
        {97, R"T(Must have a #USE DELAY before a #USE RS232)T"},
        {98, R"T(Duplicate USE)T"},
        {99, R"T(USE parameter invalid)T"},
        {100, R"T(USE parameter value is out of range)T"},
        {101, R"T(Library in USE not found)T"},
        {102, R"T(Expect comma)T"},
        {103, R"T(Constant out of the valid range)T"},
        {104, R"T(Extra characters on preprocessor command line)T"},
        {105, R"T(Different levels of indirection)T"},
        {106, R"T(Reference arrays are not permitted)T"},
        {107, R"T(Structures and Unions can not be parameters (use * or &))T"},
        {108, R"T(Invalid parameters to built in function)T"},
        {109, R"T(Array dimensions must be specified)T"},
        {110, R"T(Expecting a .)T"},
        {111, R"T(Unknown keyword in #FUSES)T"},
        {112, R"T(Function used but not defined:)T"},
        {113, R"T(Internal compiler limit reached)T"},
        {114, R"T(Printf format type is invalid)T"},
        {115, R"T(Printf format (%) invalid)T"},
        {116, R"T(Printf variable count (%) does not match actual count)T"},
        {117, R"T(Improper use of a function identifier)T"},
        {118, R"T(Invalid conversion from LONG INT to INT)T"},
        {119, R"T(#ERROR)T"},
        {122, R"T(Unused)T"},
        {123, R"T(Duplicate case value)T"},
        {124, R"T(Structure field name required)T"},
        {125, R"T(Duplicate #define)T"},
        {126, R"T(Invalid ORG range)T"},
        {127, R"T(Return not allowed in void function)T"},
        {128, R"T(A #DEVICE required before this line)T"},
    };
    return table;
}

// Makes the index key for a name: an upper-cased copy when comparison ignores case, so "Count" and
// "COUNT" share the key "COUNT".
std::string Key(std::string_view name) {
    std::string key(name);
    if (!cw_str::CaseSensitive()) {
        for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return key;
}

// Rebuilds the index from scratch after the case rule has changed. emplace keeps the first number
// for each key, so with "a" as number 30 and "A" as number 31, switching to case-insensitive maps
// "A" to 30.
void RebuildIndexIfNeeded() {
    if (indexCaseSensitive == cw_str::CaseSensitive()) return;
    indexCaseSensitive = cw_str::CaseSensitive();
    nameIndex.clear();
    for (std::size_t i = 1; i < names.size(); ++i) {
        nameIndex.emplace(Key(names[i].text), static_cast<int>(i));
    }
}

// Returns 0 for an unknown name, which cannot clash with a real number because numbers start at 1.
int Lookup(std::string_view name) {
    RebuildIndexIfNeeded();
    auto it = nameIndex.find(Key(name));
    return it == nameIndex.end() ? 0 : it->second;
}

// Does not check for duplicates; callers look the name up first. The name is cut to kMaxNameLength
// before it is stored, and its number is its index in names.
int Append(std::string_view name) {
    names.push_back(TName{std::string(name.substr(0, kMaxNameLength)), 0});
    int number = static_cast<int>(names.size()) - 1;
    RebuildIndexIfNeeded();
    nameIndex.emplace(Key(names.back().text), number);
    return number;
}

// Only space, tab and newline count as blanks. A carriage return matches no operator, so Scan
// reports it as error 1.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Returns -1 for anything that is not a hex digit; the scanning loops stop on that value.
int HexDigit(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Strips spaces and tabs only, so newlines inside a macro argument or parameter name stay in
// place.
std::string Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

// The input ends when it runs out or when a kEndOfInput character appears inside it. In both cases
// cur becomes kEndOfInput and curPos becomes input.size().
void ReadChar() {
    if (next < input.size() && input[next] != kEndOfInput) {
        curPos = next;
        cur = input[next++];
    } else {
        curPos = input.size();
        cur = kEndOfInput;
    }
}

// One character of lookahead that does not move the position.
char Peek() { return next < input.size() ? input[next] : kEndOfInput; }

// Reports failure through the token itself, for example token tkError with value 25 for an
// unclosed comment.
void SetError(int message) {
    token = tkError;
    value = static_cast<std::uint32_t>(message);
}

struct TKeyword {
    std::string_view text;
    std::uint8_t code;
};

// In the order they are tried; int1, int8 and int16 are the target's short,
// int and long.
constexpr TKeyword kKeywords[] = {
    {"int", tkInt},           {"char", tkChar},         {"float", tkFloat},
    {"double", tkDouble},     {"struct", tkStruct},     {"union", tkUnion},
    {"long", tkLong},         {"short", tkShort},       {"unsigned", tkUnsigned},
    {"signed", tkSigned},     {"auto", tkAuto},         {"extern", tkExtern},
    {"const", tkConst},       {"enum", tkEnum},         {"void", tkVoid},
    {"register", tkRegister}, {"typedef", tkTypedef},   {"static", tkStatic},
    {"goto", tkGoto},         {"return", tkReturn},     {"sizeof", tkSizeof},
    {"break", tkBreak},       {"continue", tkContinue}, {"if", tkIf},
    {"else", tkElse},         {"for", tkFor},           {"do", tkDo},
    {"while", tkWhile},       {"switch", tkSwitch},     {"case", tkCase},
    {"default", tkDefault},   {"entry", tkEntry},       {"inline", tkInline},
    {"separate", tkSeparate}, {"int1", tkShort},        {"int8", tkInt},
    {"int16", tkLong},        {"int32", tkInt32},
};

struct TOperator {
    std::string_view text;
    std::uint8_t code;
};

// Longest spelling first within each leading character.
constexpr TOperator kOperators[] = {
    {"<<=", tkShlAssign}, {"<<", tkShl},       {"<=", tkLessEqual},    {"<", tkLess},
    {">>=", tkShrAssign}, {">>", tkShr},       {">=", tkGreaterEqual}, {">", tkGreater},
    {"->", tkArrow},      {"--", tkDec},       {"-=", tkSubAssign},    {"-", tkMinus},
    {"++", tkInc},        {"+=", tkAddAssign}, {"+", tkPlus},          {"&&", tkAndAnd},
    {"&=", tkAndAssign},  {"&", tkAmp},        {"||", tkOrOr},         {"|=", tkOrAssign},
    {"|", tkBar},         {"==", tkEqual},     {"=", tkAssign},        {"!=", tkNotEqual},
    {"!", tkNot},         {"*=", tkMulAssign}, {"*", tkStar},          {"%=", tkModAssign},
    {"%", tkPercent},     {"^=", tkXorAssign}, {"^", tkCaret},         {"(", tkLParen},
    {")", tkRParen},      {"[", tkLBracket},   {"]", tkRBracket},      {"{", tkLBrace},
    {"}", tkRBrace},      {"?", tkQuestion},   {":", tkColon},         {",", tkComma},
    {";", tkSemicolon},   {"~", tkTilde},
};

// After a backslash; cur is the character after it. Leaves cur on the
// character after the sequence.
std::uint8_t ReadEscape() {
    // A backslash followed by a newline skips that newline, and one more if present, then returns
    // the next character as it stands, so backslash, newline, 'A' yields 'A'.
    if (cur == '\n') {
        ReadChar();
        if (cur == '\n') ReadChar();
        char c = cur;
        ReadChar();
        return static_cast<std::uint8_t>(c);
    }
    char c = cur;
    switch (c) {
        case '"':
            ReadChar();
            return 34;
        case '\'':
            ReadChar();
            return 39;
        case '?':
            ReadChar();
            return 63;
        case '\\':
            ReadChar();
            return 92;
        case 'a':
            ReadChar();
            return 7;
        case 'b':
            ReadChar();
            return 8;
        case 'f':
            ReadChar();
            return 12;
        case 'n':
            ReadChar();
            return 10;
        case 'r':
            ReadChar();
            return 13;
        case 't':
            ReadChar();
            return 9;
        case 'v':
            ReadChar();
            return 11;
        default:
            break;
    }
    // Reads up to three octal digits and keeps the low 8 bits: \101 gives 65, and \777 (511) gives
    // 255.
    if (c >= '0' && c <= '7') {
        unsigned v = 0;
        for (int i = 0; i < 3 && cur >= '0' && cur <= '7'; ++i) {
            v = v * 8 + static_cast<unsigned>(cur - '0');
            ReadChar();
        }
        return static_cast<std::uint8_t>(v);
    }
    // Reads up to two hex digits; "\x" with no digits gives 0.
    if (c == 'x' || c == 'X') {
        ReadChar();
        unsigned v = 0;
        for (int i = 0; i < 2 && HexDigit(cur) >= 0; ++i) {
            v = v * 16 + static_cast<unsigned>(HexDigit(cur));
            ReadChar();
        }
        return static_cast<std::uint8_t>(v);
    }
    // An unknown escape yields the character itself, so \q gives 'q'.
    ReadChar();
    return static_cast<std::uint8_t>(c);
}

// Keeps the low 32 bits and picks the smallest width that holds the value. An L suffix widens only
// 8 bits to 16: 5L gets width 16, and 70000L stays at 32.
void SetInteger(std::uint64_t full) {
    token = tkNumber;
    value = static_cast<std::uint32_t>(full);
    width = full < 256 ? 8 : full < 65536 ? 16 : 32;
    if (cur == 'L' || cur == 'l') {
        ReadChar();
        if (width == 8) width = 16;
    }
}

void ScanNumber() {
    // Hex digits stop being read once the value reaches 2^32, so any further digits start the next
    // token. "0x" with no digits is error 51.
    if (cur == '0' && (Peek() == 'x' || Peek() == 'X')) {
        ReadChar();
        ReadChar();
        std::uint64_t v = 0;
        int digits = 0;
        while (HexDigit(cur) >= 0 && v < (std::uint64_t{1} << 32)) {
            v = v * 16 + static_cast<unsigned>(HexDigit(cur));
            ++digits;
            ReadChar();
        }
        if (digits == 0) return SetError(51);
        return SetInteger(v);
    }
    // Binary digits stop being read once the value reaches 65536.
    if (cur == '0' && (Peek() == 'b' || Peek() == 'B')) {
        ReadChar();
        ReadChar();
        std::uint64_t v = 0;
        int digits = 0;
        while ((cur == '0' || cur == '1') && v < 65536) {
            v = v * 2 + static_cast<unsigned>(cur - '0');
            ++digits;
            ReadChar();
        }
        if (digits == 0) return SetError(51);
        return SetInteger(v);
    }
    // A leading 0 not followed by '.' is octal: "0" alone gives 0 with width 8, "09" is error 51,
    // and "0.5" falls through to the decimal path.
    if (cur == '0' && Peek() != '.') {
        ReadChar();
        std::uint64_t v = 0;
        while (cur >= '0' && cur <= '7' && v < 65536) {
            v = v * 8 + static_cast<unsigned>(cur - '0');
            ReadChar();
        }
        if (cur == '8' || cur == '9') return SetError(51);
        return SetInteger(v);
    }
    // Decimal digits build the value in 64 bits, and the text is copied for strtod in case a '.'
    // or exponent follows.
    std::string text;
    std::uint64_t v = 0;
    bool floating = false;
    while (IsDigit(cur)) {
        v = v * 10 + static_cast<unsigned>(cur - '0');
        text += cur;
        ReadChar();
    }
    if (cur == '.') {
        floating = true;
        text += cur;
        ReadChar();
        while (IsDigit(cur)) {
            text += cur;
            ReadChar();
        }
    }
    if (cur == 'E' || cur == 'e') {
        floating = true;
        text += 'e';
        ReadChar();
        if (cur == '+' || cur == '-') {
            text += cur;
            ReadChar();
        }
        while (IsDigit(cur)) {
            text += cur;
            ReadChar();
        }
    }
    if (!floating) return SetInteger(v);
    // A number written as ".5" gets a leading zero and becomes "0.5".
    if (text[0] == '.') text.insert(0, "0");
    // Removes a dangling exponent such as "1e" or "2e+", leaving "1" and "2"; "2.e" becomes "2.".
    if (text.back() == 'e' || text.back() == '+' || text.back() == '-') {
        while (!text.empty() && !IsDigit(text.back()) && text.back() != '.') text.pop_back();
    }
    token = tkFloatConst;
    width = 0;
    // value holds the target's float bits from cw_str::FloatToTarget, and width 0 marks the token
    // as not an integer.
    value = cw_str::FloatToTarget(static_cast<float>(std::strtod(text.c_str(), nullptr)));
}

// Collects the decoded characters into stringText; a string cut off by the end of input is still
// accepted as tkString.
void ScanString() {
    ReadChar();
    stringText.clear();
    while (cur != '"' && cur != kEndOfInput) {
        std::uint8_t c;
        if (cur == '\\') {
            ReadChar();
            c = ReadEscape();
        } else {
            c = static_cast<std::uint8_t>(cur);
            ReadChar();
        }
        // Checked before appending, so at most 254 characters are kept and the 255th gives error
        // 6.
        if (stringText.size() >= 254) return SetError(6);
        stringText += static_cast<char>(c);
    }
    if (cur == '"') ReadChar();
    token = tkString;
}

// Exactly one character or escape sequence is allowed between the quotes, so 'ab' gives error 5.
// The result is an 8-bit number token.
void ScanCharacter() {
    ReadChar();
    std::uint8_t c;
    if (cur == '\\') {
        ReadChar();
        c = ReadEscape();
    } else {
        c = static_cast<std::uint8_t>(cur);
        ReadChar();
    }
    if (cur != '\'') return SetError(5);
    ReadChar();
    token = tkNumber;
    value = c;
    width = 8;
}

// Replaces the whole-word occurrences of one parameter (outside quotes) by
// its argument; "#param" becomes the argument in double quotes.
void ReplaceParameter(std::string& text, const std::string& param, const std::string& arg) {
    // An empty parameter name, as produced by "()", replaces nothing.
    if (param.empty()) return;
    int replaced = 0;
    std::size_t i = 0;
    char quote = 0;
    // Stops after 29 replacements or once the text reaches 32768 characters.
    while (i < text.size() && replaced < 29 && text.size() < 32768) {
        char c = text[i];
        // Text inside quotes, including backslash-escaped quote characters, is skipped so that
        // parameter names inside string literals are left alone.
        if (quote != 0) {
            if (c == '\\' && i + 1 < text.size()) {
                i += 2;
                continue;
            }
            if (c == quote) quote = 0;
            ++i;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            ++i;
            continue;
        }
        if (!IsIdentChar(c)) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && IsIdentChar(text[end])) ++end;
        std::string_view word(text.data() + i, end - i);
        if (cw_str::Compare(word, param) != 0) {
            i = end;
            continue;
        }
        // Stringizes only after a single '#', because "##" is a paste that RemovePastes handles.
        // With argument a"b, #x becomes "a\"b".
        bool stringize = i >= 1 && text[i - 1] == '#' && !(i >= 2 && text[i - 2] == '#');
        std::string replacement;
        std::size_t from = i;
        if (stringize) {
            from = i - 1;
            replacement = "\"";
            for (char a : arg) {
                if (a == '"' || a == '\\') replacement += '\\';
                replacement += a;
            }
            replacement += '"';
        } else {
            replacement = arg;
        }
        text.replace(from, end - from, replacement);
        // Resumes after the inserted text, so an argument that contains the parameter's own name
        // is not replaced again.
        i = from + replacement.size();
        ++replaced;
    }
}

// Removes each "##" together with the spaces and tabs around it, so "a ## b" becomes "ab". It runs
// after parameter replacement, so it joins substituted arguments.
void RemovePastes(std::string& text) {
    std::size_t at;
    while ((at = text.find("##")) != std::string::npos) {
        std::size_t b = at, e = at + 2;
        while (b > 0 && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
        while (e < text.size() && (text[e] == ' ' || text[e] == '\t')) ++e;
        text.erase(b, e - b);
    }
}

// Expands the macro of name number n into the input; false with an error
// token when it cannot.
bool Expand(int n) {
    // Counted before any work, so even failing expansions use up the limit; going past it gives
    // error 11.
    if (++expansionsThisInput > kMaxExpansions) {
        SetError(11);
        return false;
    }
    std::string text = MacroText(n);
    std::string expansion;
    // A body that does not start with '(' is inserted verbatim, and the same applies to a name
    // marked as a macro that has no body, which then expands to nothing.
    if (text.empty() || text[0] != '(') {
        expansion = text;
    } else {
        // The first ')' ends the parameter list, and everything after it is the replacement text.
        std::size_t close = text.find(')');
        if (close == std::string::npos) {
            SetError(8);
            return false;
        }
        std::vector<std::string> params;
        std::string_view list(text.data() + 1, close - 1);
        std::size_t start = 0;
        while (true) {
            std::size_t comma = list.find(',', start);
            std::string p = Trim(
                list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            // Keeps at most 20 parameter names; when a list is longer, each extra name overwrites
            // the 20th, so the first 19 and the last name remain.
            if (params.size() < 20) {
                params.push_back(p);
            } else {
                params[19] = p;
            }
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        expansion = text.substr(close + 1);

        while (IsBlank(cur)) ReadChar();
        if (cur != '(') {
            SetError(9);
            return false;
        }
        ReadChar();
        std::vector<std::string> args;
        bool closed = false;
        // Commas and ')' inside nested parentheses or double quotes stay in the argument. Once the
        // closing ')' has been read, any remaining parameters get empty arguments.
        for (std::size_t p = 0; p < params.size(); ++p) {
            if (closed) {
                args.emplace_back();
                continue;
            }
            std::string arg;
            int depth = 0;
            bool inString = false;
            while (true) {
                if (cur == kEndOfInput) {
                    SetError(10);
                    return false;
                }
                if (inString) {
                    if (cur == '\\') {
                        arg += cur;
                        ReadChar();
                        if (cur == kEndOfInput) continue;
                    } else if (cur == '"') {
                        inString = false;
                    }
                } else if (cur == '"') {
                    inString = true;
                } else if (cur == '(') {
                    ++depth;
                } else if (cur == ')' && depth > 0) {
                    --depth;
                } else if ((cur == ',' || cur == ')') && depth == 0) {
                    break;
                }
                arg += cur;
                ReadChar();
            }
            args.push_back(Trim(arg));
            closed = cur == ')';
            ReadChar();
        }
        // Too many arguments leave a ',' unread where ')' was expected, so "f(1,2)" for a
        // one-parameter macro is error 8.
        if (!closed) {
            SetError(8);
            return false;
        }
        for (std::size_t p = 0; p < params.size(); ++p)
            ReplaceParameter(expansion, params[p], args[p]);
        RemovePastes(expansion);
    }
    // curPos still points at cur, the first character after the macro call that has not been read,
    // so it starts the kept rest.
    std::string rest = cur == kEndOfInput ? std::string() : input.substr(curPos);
    if (expansion.size() > kMaxExpansionLength ||
        expansion.size() + rest.size() > kMaxExpansionLength) {
        SetError(11);
        return false;
    }
    // The expansion is placed ahead of the rest and scanned again, so macros inside it expand in
    // turn.
    input = expansion + rest;
    next = 0;
    ReadChar();
    return true;
}

// Scans one identifier or keyword; true when a macro was expanded and
// scanning must start again.
bool ScanIdentifier() {
    // '@' is accepted only as the first character. Characters past kMaxNameLength are read but not
    // kept.
    std::string name;
    while (IsIdentChar(cur) || (name.empty() && cur == '@')) {
        if (name.size() < static_cast<std::size_t>(kMaxNameLength)) name += cur;
        ReadChar();
    }
    // Keywords are checked before the name table, so a name spelled as a keyword is never entered
    // or expanded.
    for (const TKeyword& k : kKeywords) {
        if (cw_str::Compare(name, k.text) == 0) {
            token = k.code;
            return false;
        }
    }
    int number = Lookup(name);
    // An unknown name is entered so it gets a number; EndInput removes it again. A full table
    // gives error 12.
    if (number == 0) {
        if (static_cast<int>(names.size()) >= kMaxNames) {
            SetError(12);
            return false;
        }
        number = Append(name);
    }
    // Name numbers above 16999 give error 2.
    if (number > 16999) {
        SetError(2);
        return false;
    }
    // On success Scan starts over on the expanded text; on failure the token is already tkError.
    if (names[static_cast<std::size_t>(number)].macroMark != 0) {
        return Expand(number);
    }
    token = tkIdent;
    value = static_cast<std::uint32_t>(number);
    return false;
}

// Loops past blanks, comments, line continuations and macro expansions until a token or an error
// is set; each pass resets value, width and tokenStart.
void Scan() {
    int rescans = 0;
    while (true) {
        value = 0;
        width = 0;
        tokenStart = curPos;
        char c = cur;
        if (IsBlank(c)) {
            while (IsBlank(cur)) ReadChar();
            continue;
        }
        if (c == kEndOfInput) {
            token = tkEnd;
            return;
        }
        if (c == '/') {
            char n = Peek();
            if (n == '*') {
                ReadChar();
                ReadChar();
                // A block comment still open at the end of input gives error 25.
                while (!(cur == '*' && Peek() == '/')) {
                    if (cur == kEndOfInput) return SetError(25);
                    ReadChar();
                }
                ReadChar();
                ReadChar();
                continue;
            }
            // A line comment stops before the newline, which the next pass skips as a blank.
            if (n == '/') {
                while (cur != '\n' && cur != kEndOfInput) ReadChar();
                continue;
            }
            ReadChar();
            if (cur == '=') {
                ReadChar();
                token = tkDivAssign;
            } else {
                token = tkSlash;
            }
            return;
        }
        // A backslash followed only by spaces or tabs and then a newline joins the lines; any
        // other character after it gives error 1.
        if (c == '\\') {
            ReadChar();
            while (cur == ' ' || cur == '\t') ReadChar();
            if (cur == '\n') {
                ReadChar();
                continue;
            }
            return SetError(1);
        }
        // A '.' directly followed by a digit starts a number such as ".5"; otherwise it is tkDot.
        if (c == '.') {
            if (IsDigit(Peek())) return ScanNumber();
            ReadChar();
            token = tkDot;
            return;
        }
        if (IsDigit(c)) return ScanNumber();
        if (c == '\'') return ScanCharacter();
        if (c == '"') return ScanString();
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '@') {
            if (!ScanIdentifier()) return;
            // Bounds the number of back-to-back macro expansions for one token at kMaxRescans,
            // reporting error 11 when exceeded.
            if (++rescans > kMaxRescans) return SetError(11);
            continue;
        }
        // The first spelling that matches wins, and because longer spellings come first, "<<=" is
        // read as one token rather than "<<" followed by "=".
        for (const TOperator& op : kOperators) {
            if (input.compare(curPos, op.text.size(), op.text) == 0) {
                for (std::size_t i = 0; i < op.text.size(); ++i) ReadChar();
                token = op.code;
                return;
            }
        }
        return SetError(1);
    }
}

}  // namespace

// Empties both tables and sets pointerBits back to 16. typeInfo and the comparison mode chosen
// through SetTypeInfo are left unchanged.
void Reset() {
    names.assign(1, TName{});
    nameIndex.clear();
    indexCaseSensitive = cw_str::CaseSensitive();
    // Enters 23 built-in names, for the letters B through X, so they take numbers 1 to 23 and the
    // first name entered later gets 24.
    for (char letter = 'B'; letter <= 'X'; ++letter) Append(std::string("@#$%") + letter);
    macros.clear();
    macroIndex.clear();
    pointerBits = 16;
    started = false;
}

namespace {
// The built-in names exist from library load on, before the first load.
[[maybe_unused]] const bool namesReady = (Reset(), true);
}  // namespace

// Copies the five bytes, chooses case-sensitive comparison when byte 0 is 1, and takes the pointer
// width from byte 1.
void SetTypeInfo(std::span<const std::uint8_t, 5> info) {
    for (std::size_t i = 0; i < 5; ++i) typeInfo[i] = info[i];
    cw_str::SelectCompare(info[0] == 1);
    SetPointerBits(info[1]);
}

void SetPointerBits(unsigned bits) { pointerBits = bits; }
unsigned PointerBits() { return pointerBits; }
// Rounds up to whole bytes, so 12 bits gives 2 and 16 bits gives 2.
unsigned PointerBytes() { return (pointerBits + 7) / 8; }

int EnterName(std::string_view text) {
    if (text == "??32767") return 0;
    std::size_t dot = text.find('.');
    if (dot != std::string_view::npos) text.remove_prefix(dot + 1);
    text = text.substr(0, kMaxNameLength);
    if (int number = Lookup(text); number != 0) return number;
    if (NameCount() >= kMaxNames) return 0;
    return Append(text);
}

// Looks a name up without entering it; returns 0 when absent.
int FindName(std::string_view name) { return Lookup(name.substr(0, kMaxNameLength)); }

std::string NameOf(int number) {
    if (number < 1 || number > kMaxNames || number > NameCount() ||
        names[static_cast<std::size_t>(number)].text.size() > kMaxNameLength) {
        return "??" + std::to_string(number);
    }
    return names[static_cast<std::size_t>(number)].text;
}

int NameCount() { return static_cast<int>(names.size()) - 1; }

std::uint8_t MacroMark(int number) {
    if (number < 1 || number > NameCount()) return 0;
    return names[static_cast<std::size_t>(number)].macroMark;
}

// text is a name, one blank, then an optional body. "SQR (x) ((x)*(x))" gives a macro SQR with
// parameter x, while "ONE  (1)" gets body " (1)", which Expand treats as having no parameters.
void AddMacro(std::string_view text) {
    std::size_t blank = text.find(' ');
    std::string_view name = text.substr(0, blank);
    std::string_view rest =
        blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    // Checked before EnterName so the mark can tell whether the name is new (1) or already existed
    // (2). An existing mark is left unchanged.
    bool existed = FindName(name) != 0;
    int number = EnterName(name);
    if (number == 0) return;
    TName& entry = names[static_cast<std::size_t>(number)];
    if (!existed) {
        entry.macroMark = 1;
    } else if (entry.macroMark == 0) {
        entry.macroMark = 2;
    }
    // A definition without a body only marks the name, and any earlier body is kept.
    if (rest.empty()) return;
    std::string body;
    if (rest[0] == '(') {
        body = std::string(rest);
    } else {
        while (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.remove_prefix(1);
        body = std::string(rest);
        if (!body.empty() && body[0] == '(') body.insert(0, " ");
    }
    // Redefining a macro replaces its body in place, so it keeps its position in the list.
    if (auto it = macroIndex.find(number); it != macroIndex.end()) {
        macros[it->second].text = body;
        return;
    }
    // When the list is full, the last entry is overwritten and its former name loses its body, but
    // that name keeps its mark.
    if (macros.size() >= kMaxMacros) {
        macroIndex.erase(macros.back().name);
        macros.back() = TMacro{number, body};
    } else {
        macros.push_back(TMacro{number, body});
    }
    macroIndex[number] = macros.size() - 1;
}

std::size_t MacroCount() { return macros.size(); }

std::string MacroText(int number) {
    auto it = macroIndex.find(number);
    return it == macroIndex.end() ? std::string() : macros[it->second].text;
}

// Writes one line per macro in definition order: "#define", the name, two blanks, then the body.
void ListMacros() {
    for (const TMacro& m : macros) {
        cw_str::Append("#define ");
        cw_str::Append(NameOf(m.name));
        cw_str::Append("  ");
        cw_str::Append(m.text);
        cw_str::NewLine();
    }
}

// Numbers without a text get the text of entry 0.
std::string_view MessageText(int n) {
    const auto& table = Messages();
    auto it = table.find(n);
    return it == table.end() ? table.at(0) : it->second;
}

// Replaces the input, records NameCount for EndInput, resets the expansion count and scans the
// first token.
void Start(std::string_view text) {
    input = std::string(text);
    next = 0;
    namesAtStart = NameCount();
    started = true;
    expansionsThisInput = 0;
    token = tkEnd;
    ReadChar();
    Scan();
}

void Next() { Scan(); }

// Pops every name entered since Start and removes each one's index entry only when that entry
// holds the popped number. Afterwards the input is empty and cur is kEndOfInput. Does nothing
// unless Start ran since the last call.
void EndInput() {
    if (!started) return;
    started = false;
    while (NameCount() > namesAtStart) {
        auto it = nameIndex.find(Key(names.back().text));
        if (it != nameIndex.end() && it->second == NameCount()) nameIndex.erase(it);
        names.pop_back();
    }
    input.clear();
    next = 0;
    ReadChar();
}

std::uint8_t Token() { return token; }
std::uint32_t Value() { return value; }
std::uint8_t Width() { return width; }

// For strings, returns the decoded text. Otherwise returns the input from the token's start up to
// the end or the first kEndOfInput character, so after Start("a+b") the first token's text is
// "a+b". At tkEnd it is empty.
std::string TokenText() {
    if (token == tkString) return stringText;
    if (tokenStart >= input.size()) return std::string();
    std::string text = input.substr(tokenStart);
    std::size_t end = text.find(kEndOfInput);
    if (end != std::string::npos) text.resize(end);
    return text;
}

}  // namespace cw_read
