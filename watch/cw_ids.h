// Identifier table: the 19-byte identifier records of the debug file, the
// built-in type codes, scopes, type chains, members, the type names of casts,
// the symbol lists and the table dump.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cw_ids {

enum TKind : std::uint8_t {
    kindNone = 0,
    kindType = 1,
    kindVar = 2,
    kindCons = 3,
    kindProc = 4,
    kindElem = 5,
    kindPara = 6,
    kindSubs = 7,
    kindStru = 8,
    kindUnio = 9,
    kindLabe = 10,
};

// Attr1
inline constexpr std::uint8_t atStatic = 0x01, atExtern = 0x02, atNoProc = 0x04, atPtr = 0x08,
                              atConst = 0x10, atVoid = 0x20, atArray = 0x40, atEnum = 0x80;
// Attr2
inline constexpr std::uint8_t atInline = 0x01, atSeparate = 0x02, atRefs = 0x04, atRefi = 0x08,
                              atBank1 = 0x10, atIforced = 0x20, atChar = 0x40, atAll = 0x80;
// Attr3
inline constexpr std::uint8_t atAl = 0x01, atIntp = 0x02;

// Built-in type codes.
inline constexpr std::uint16_t tcByte = 8, tcSByte = 9, tcWord = 10, tcSWord = 11, tcDWord = 12,
                               tcSDWord = 13, tcFloat = 14, tcAggregate = 23;
// Pointer codes: 0x8000 plus the pointed-to code 8-14; 0x800F for an aggregate.
inline constexpr std::uint16_t tcPointer = 0x8000, tcPointerAggregate = 0x800F;

inline constexpr int kFirstIdent = 24;
inline constexpr int kMaxIdent = 32000;
inline constexpr std::size_t kRecordSize = 19;
inline constexpr std::uint16_t kNoName = 0xFFFF;
inline constexpr std::uint16_t kScopeEverywhere = 0xFFFF;

struct TIdent {
    std::uint16_t NameId = 0;
    std::uint16_t Scope = 0;
    std::uint16_t Parent = 0;
    std::uint16_t Type = 0;
    std::uint16_t Entries = 0;
    std::uint16_t Location = 0;
    std::uint16_t Bits = 0;
    std::uint8_t Kind = 0;
    std::uint8_t Attr1 = 0;
    std::uint8_t Attr2 = 0;
    std::uint8_t Attr3 = 0;
};

// Last identifier 23, last named identifier 23, pointers of 16 bits.
void Reset();
// Enters the name and gives its number to the next identifier to be named.
void NameNextIdentifier(std::string_view name);
// Appends a record as identifier last + 1 (its own NameId is ignored); a
// record past identifier 32000 is dropped. False when dropped.
bool AppendRecord(std::span<const std::uint8_t, kRecordSize> record);
int LastIdent();
// The record of an identifier; an all-zero record outside 24..last.
const TIdent& Ident(int id);
// Name text for numbers from 24, "?0" otherwise.
std::string IdentName(int id);

void SetCurrentScope(int scope);
int CurrentScope();

int FindVisible(int name, bool fromScope, int parent, bool params);
// A visible Var, Cons or Para; 0 with error 12 (none) or 54 (another kind).
int FindVariable(int name, std::uint8_t& error);

bool IsFunction(int id);
bool IsParameter(int id);
bool IsTypeName(int id);
bool IsTypeOrStructName(int id);

// Last identifier of the type chain (the identifier itself when its Type is
// a built-in code).
int ChainEnd(int id);
unsigned Bits(int id);
// Bits / 8 of the last identifier of the type chain.
unsigned Bytes(int id);
// Built-in code 1-21 at the end of the type chain, else 0.
std::uint16_t BaseTypeCode(int id);
unsigned BitsOfTypeCode(unsigned code);
unsigned BytesOfTypeCode(unsigned code);

// Pointed-to Type when the identifier has Attr1 Ptr, else 0.
std::uint16_t IsPointer(int id);
// Ptr anywhere on the type chain, the identifier included.
bool ChainHasPointer(int id);
bool IsArray(int id);
bool IsEnum(int id);
bool IsChar(int id);
bool IsStructure(int id);
// The identifier's TypeCode as an operand: its base code, 23 for a
// structure or union, pointer codes for pointers.
std::uint16_t OperandTypeCode(int id);

struct TArrayFacts {
    bool isConst = false;
    bool baseIsStruct = false;
    bool isPointer = false;
    bool isFloat = false;
    std::uint32_t totalBits = 0;
    int dimCount = 0;  // 0 for an identifier that is no array
    std::uint16_t dims[5] = {};
    int element = 0;
    std::uint16_t location = 0;
};
TArrayFacts ArrayFacts(int id);

// Member of the structure reached from start; 0 with error 12, 56, 57 or 66.
int FindMember(int start, int member, bool arrow, std::uint8_t& error);

// Name of the first Cons after the enumeration type whose Location is value.
std::string EnumName(int enumType, std::uint32_t value);
// The enumeration type (the last identifier of the chain) or 0.
int EnumType(int id);

struct TTypeName {
    std::uint16_t code = 0;
    bool pointer = false;
    int ident = 0;  // the structure type of an aggregate, else 0
};
// Parses the type name at the lexer's current token, leaving the token after
// it current. Returns 0 or an error number (3, 34, 38).
std::uint8_t ParseTypeName(TTypeName& type);
// The current token begins a type name.
bool StartsTypeName();

// Symbol lists into the output buffer, each entry followed by a line break.
void ListGlobals();
void ListLocals();
// The table dump, one line per entry after the header.
std::vector<std::string> Dump();

}  // namespace cw_ids
