/*
 * Keeps the identifier table read from the debug file and answers the watch parser's questions
 * about it: name lookup by scope, type chains, sizes, pointers, arrays, structure members,
 * enumerations and the type names of casts. Names arrive through NameNextIdentifier and records
 * through AppendRecord, and the two are paired by arrival order. A record's Type is either a
 * built-in code below kFirstIdent or a link to another identifier, and most queries follow those
 * links to the end of the chain. A name index is rebuilt lazily after records change, and the
 * current scope that callers set steers FindVisible.
 */
#include "watch/cw_ids.h"

#include <cstdio>
#include <unordered_map>

#include "common/byteorder.h"
#include "watch/cw_read.h"
#include "watch/cw_str.h"

namespace cw_ids {
namespace {

// Index = identifier number; entries 0-23 are the all-zero built-in codes.
std::vector<TIdent> table(kFirstIdent);
// NameId given to identifiers before their records arrive.
std::vector<std::uint16_t> pendingNames;
int lastIdent = kFirstIdent - 1;
// The nth name goes to the nth record, whichever of the two arrives first.
int lastNamed = kFirstIdent - 1;
int currentScope = 0;
// Name number to the identifiers that carry it, in table order.
std::unordered_map<std::uint16_t, std::vector<int>> byName;
// Cleared by every AppendRecord, so the next FindVisible rebuilds byName; ids are pushed in
// ascending order, so each list keeps table order.
bool byNameValid = false;

const TIdent kZero{};

// Type chains in a damaged file may loop; real ones are a few links long.
constexpr int kMaxChain = 64;

bool InTable(int id) { return id >= kFirstIdent && id <= lastIdent; }

void BuildIndex() {
    if (byNameValid) return;
    byName.clear();
    for (int id = kFirstIdent; id <= lastIdent; ++id)
        byName[table[static_cast<std::size_t>(id)].NameId].push_back(id);
    byNameValid = true;
}

// ORs Attr1 over the identifier and each type it links to, so a pointer or array bit anywhere in a
// typedef chain counts. The walk stops at a built-in code, an id outside the table, or kMaxChain
// links.
std::uint8_t ChainAttr1(int id) {
    std::uint8_t attr = 0;
    for (int i = 0; i < kMaxChain && InTable(id); ++i) {
        attr |= Ident(id).Attr1;
        int type = Ident(id).Type;
        if (type < kFirstIdent) break;
        id = type;
    }
    return attr;
}

// Right-aligns v in width columns without cutting wider values, so Right(1234, 3) gives "1234".
std::string Right(long long v, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%*lld", width, v);
    return buf;
}

}  // namespace

// Also sets cw_read's pointer width back to 16 bits.
void Reset() {
    table.assign(kFirstIdent, TIdent{});
    pendingNames.clear();
    lastIdent = kFirstIdent - 1;
    lastNamed = kFirstIdent - 1;
    currentScope = 0;
    byName.clear();
    byNameValid = false;
    cw_read::SetPointerBits(16);
}

// The name enters cw_read's table even past kMaxIdent; only its pairing with an identifier is
// dropped. A name number of 0 is stored as kNoName.
void NameNextIdentifier(std::string_view name) {
    int number = cw_read::EnterName(name);
    ++lastNamed;
    if (lastNamed > kMaxIdent) return;
    std::size_t slot = static_cast<std::size_t>(lastNamed - kFirstIdent);
    if (pendingNames.size() <= slot) pendingNames.resize(slot + 1, kNoName);
    pendingNames[slot] = number == 0 ? kNoName : static_cast<std::uint16_t>(number);
}

// Decodes bytes 2 to 17 of the record; bytes 0 and 1 are not read. A record whose name has not
// arrived yet gets kNoName, and no later name reaches it.
bool AppendRecord(std::span<const std::uint8_t, kRecordSize> r) {
    if (lastIdent >= kMaxIdent) return false;
    ++lastIdent;
    TIdent id;
    std::size_t slot = static_cast<std::size_t>(lastIdent - kFirstIdent);
    id.NameId = slot < pendingNames.size() ? pendingNames[slot] : kNoName;
    id.Scope = byteorder::GetU16(r, 2);
    id.Parent = byteorder::GetU16(r, 4);
    id.Type = byteorder::GetU16(r, 6);
    id.Entries = byteorder::GetU16(r, 8);
    id.Location = byteorder::GetU16(r, 10);
    id.Bits = byteorder::GetU16(r, 12);
    id.Kind = r[14];
    id.Attr1 = r[15];
    id.Attr2 = r[16];
    id.Attr3 = r[17];
    table.push_back(id);
    byNameValid = false;
    return true;
}

int LastIdent() { return lastIdent; }

const TIdent& Ident(int id) { return InTable(id) ? table[static_cast<std::size_t>(id)] : kZero; }

std::string IdentName(int id) {
    if (!InTable(id)) return "?0";
    return cw_read::NameOf(Ident(id).NameId);
}

void SetCurrentScope(int scope) { currentScope = scope; }
int CurrentScope() { return currentScope; }

// A candidate must have the given parent, or be a parameter when params is set. With fromScope, a
// candidate in the current scope beats any earlier one. The second pass takes the first candidate
// in table order that is in the current scope, visible everywhere, or (with fromScope) global at
// scope 0. Without fromScope, an everywhere entry earlier in the table beats a current-scope entry
// later in it.
int FindVisible(int name, bool fromScope, int parent, bool params) {
    BuildIndex();
    auto it = byName.find(static_cast<std::uint16_t>(name));
    if (it == byName.end()) return 0;
    auto matches = [&](const TIdent& r) {
        return r.Parent == parent || (params && r.Kind == kindPara);
    };
    if (fromScope) {
        for (int id : it->second) {
            const TIdent& r = Ident(id);
            if (matches(r) && r.Scope == currentScope) return id;
        }
    }
    for (int id : it->second) {
        const TIdent& r = Ident(id);
        if (!matches(r)) continue;
        if (r.Scope == currentScope || r.Scope == kScopeEverywhere || (fromScope && r.Scope == 0))
            return id;
    }
    return 0;
}

// Error 12 means no visible identifier has the name, and 54 means it names something other than a
// variable, constant or parameter. On success, error is left untouched.
int FindVariable(int name, std::uint8_t& error) {
    int id = FindVisible(name, true, 0, true);
    if (id == 0) {
        error = 12;
        return 0;
    }
    std::uint8_t kind = Ident(id).Kind;
    if (kind != kindVar && kind != kindCons && kind != kindPara) {
        error = 54;
        return 0;
    }
    return id;
}

bool IsFunction(int id) { return InTable(id) && Ident(id).Kind == kindProc; }
bool IsParameter(int id) { return InTable(id) && Ident(id).Kind == kindPara; }
bool IsTypeName(int id) { return InTable(id) && Ident(id).Kind == kindType; }
bool IsTypeOrStructName(int id) {
    std::uint8_t k = Ident(id).Kind;
    return InTable(id) && (k == kindType || k == kindStru || k == kindUnio);
}

// Follows Type links while they point into the table and returns the last identifier reached. An
// id outside the table comes back unchanged. Example: if variable 30 has Type 25 and typedef 25
// has Type 10, the result is 25.
int ChainEnd(int id) {
    for (int i = 0; i < kMaxChain && InTable(id); ++i) {
        int type = Ident(id).Type;
        if (!InTable(type)) return id;
        id = type;
    }
    return id;
}

unsigned Bits(int id) { return InTable(id) ? Ident(id).Bits : 0; }
unsigned Bytes(int id) { return Bits(ChainEnd(id)) / 8; }

std::uint16_t BaseTypeCode(int id) {
    if (!InTable(id)) return 0;
    std::uint16_t code = Ident(ChainEnd(id)).Type;
    return code >= 1 && code <= 21 ? code : 0;
}

// Built-in codes have fixed widths. A code in the identifier range takes that identifier's own
// Bits without following its chain, and other codes give 0.
unsigned BitsOfTypeCode(unsigned code) {
    switch (code) {
        case 1:
            return 1;
        case 8:
        case 9:
            return 8;
        case 10:
        case 11:
            return 16;
        case 12:
        case 13:
        case 14:
            return 32;
        case 15:
        case 17:
            return 24;
        case 16:
        case 18:
            return 40;
        case 19:
        case 20:
        case 21:
            return 64;
        default:
            break;
    }
    if (code >= static_cast<unsigned>(kFirstIdent) && code <= static_cast<unsigned>(kMaxIdent))
        return Bits(static_cast<int>(code));
    return 0;
}

unsigned BytesOfTypeCode(unsigned code) {
    switch (code) {
        case 8:
        case 9:
            return 1;
        case 10:
        case 11:
        case 22:
            return 2;
        case 12:
        case 13:
        case 14:
            return 4;
        case 15:
        case 17:
            return 3;
        case 16:
        case 18:
        case 19:
            return 5;
        case 20:
        case 21:
            return 8;
        case 23:
            return 255;
        default:
            break;
    }
    if (code >= 0x8008 && code <= 0x800F) return cw_read::PointerBytes();
    return 0;
}

// Returns the identifier's Type, not a flag, or 0 when the identifier itself has no pointer bit.
// Unlike ChainHasPointer, it ignores the chain.
std::uint16_t IsPointer(int id) {
    const TIdent& r = Ident(id);
    return InTable(id) && (r.Attr1 & atPtr) != 0 ? r.Type : 0;
}

bool ChainHasPointer(int id) { return (ChainAttr1(id) & atPtr) != 0; }
bool IsArray(int id) { return InTable(id) && (Ident(id).Attr1 & atArray) != 0; }
bool IsEnum(int id) { return InTable(id) && (Ident(ChainEnd(id)).Attr1 & atEnum) != 0; }
bool IsChar(int id) { return InTable(id) && (Ident(id).Attr2 & atChar) != 0; }

// A pointer bit anywhere in the chain makes the answer false, so a pointer to a struct is not a
// structure here.
bool IsStructure(int id) {
    if (id < kFirstIdent || id > 32767 || ChainHasPointer(id)) return false;
    std::uint8_t k = Ident(ChainEnd(id)).Kind;
    return k == kindStru || k == kindUnio;
}

// A pointer to a built-in code from 8 to 14 becomes tcPointer plus that code, and any other
// pointer becomes tcPointerAggregate. A struct or union chain with no built-in code becomes
// tcAggregate, and everything else keeps its base code.
std::uint16_t OperandTypeCode(int id) {
    std::uint16_t base = BaseTypeCode(id);
    if (ChainHasPointer(id)) {
        return base >= 8 && base <= 14 ? static_cast<std::uint16_t>(tcPointer + base)
                                       : tcPointerAggregate;
    }
    std::uint8_t k = Ident(ChainEnd(id)).Kind;
    if (base == 0 && (k == kindStru || k == kindUnio)) return tcAggregate;
    return base;
}

// The first dimension is the identifier's own Entries. Further dimensions come from the kindSubs
// identifiers that directly follow it, up to five in all. A non-array still gets its element, size
// and location facts, with dimCount 0.
TArrayFacts ArrayFacts(int id) {
    TArrayFacts f;
    if (!InTable(id)) return f;
    const TIdent& r = Ident(id);
    f.isConst = (r.Attr1 & atConst) != 0;
    f.element = ChainEnd(id);
    std::uint8_t k = Ident(f.element).Kind;
    f.baseIsStruct = k == kindStru || k == kindUnio;
    f.isPointer = ChainHasPointer(id);
    f.isFloat = Ident(f.element).Type == tcFloat;
    f.totalBits = r.Bits;
    f.location = r.Location;
    if ((r.Attr1 & atArray) != 0) {
        f.dims[f.dimCount++] = r.Entries;
        for (int n = id + 1; f.dimCount < 5 && InTable(n) && Ident(n).Kind == kindSubs; ++n) {
            f.dims[f.dimCount++] = Ident(n).Entries;
        }
    }
    return f;
}

// Error 12 means there is no start, 56 means arrow is false on a pointer, 66 means arrow is set on
// a non-pointer, and 57 means the chain does not end in a struct or union. If no member has the
// name, the error is 56 again. Members are later identifiers whose Parent is the structure, and
// the first one with the name wins.
int FindMember(int start, int member, bool arrow, std::uint8_t& error) {
    if (start == 0) {
        error = 12;
        return 0;
    }
    bool pointer = ChainHasPointer(start);
    if (pointer && !arrow) {
        error = 56;
        return 0;
    }
    if (!pointer && arrow) {
        error = 66;
        return 0;
    }
    int structure = ChainEnd(start);
    std::uint8_t k = Ident(structure).Kind;
    if (!InTable(structure) || (k != kindStru && k != kindUnio)) {
        error = 57;
        return 0;
    }
    for (int id = structure + 1; id <= lastIdent; ++id) {
        const TIdent& r = Ident(id);
        if (r.Parent == structure && r.NameId == member) return id;
    }
    error = 56;
    return 0;
}

int EnumType(int id) {
    int type = ChainEnd(id);
    return InTable(type) && (Ident(type).Attr1 & atEnum) != 0 ? type : 0;
}

std::string EnumName(int enumType, std::uint32_t value) {
    if (!InTable(enumType)) return std::string();
    for (int id = enumType + 1; id <= lastIdent; ++id) {
        const TIdent& r = Ident(id);
        if (r.Kind == kindCons && r.Location == value) return IdentName(id);
    }
    return std::string();
}

// An identifier counts only when the identifier FindVisible picks for that name is a typedef, so a
// visible variable of the same name can make this false.
bool StartsTypeName() {
    using namespace cw_read;
    switch (Token()) {
        case tkInt:
        case tkChar:
        case tkFloat:
        case tkDouble:
        case tkStruct:
        case tkUnion:
        case tkLong:
        case tkShort:
        case tkUnsigned:
        case tkSigned:
        case tkEnum:
        case tkInt32:
            return true;
        case tkIdent:
            return IsTypeName(FindVisible(static_cast<int>(Value()), true, 0, true));
        default:
            return false;
    }
}

// Reads a cast's type name from the token stream, skips any trailing const, and leaves the token
// that follows. Returns 0 on success, 38 for a bad token after signed, unsigned, long, short or
// int32, 34 for struct, union, enum, a non-type identifier or any other start, and 3 for double.
std::uint8_t ParseTypeName(TTypeName& type) {
    using namespace cw_read;
    type = TTypeName{};
    bool isSigned = false;
    bool isUnsigned = false;
    // Signed or unsigned must be followed by int, long, int32 or an identifier. Short is accepted
    // only after unsigned, and char after either is rejected.
    if (Token() == tkSigned || Token() == tkUnsigned) {
        isSigned = Token() == tkSigned;
        isUnsigned = !isSigned;
        Next();
        std::uint8_t t = Token();
        bool ok = t == tkInt || t == tkLong || t == tkInt32 || t == tkIdent ||
                  (isUnsigned && t == tkShort);
        if (!ok) return 38;
    }
    switch (Token()) {
        case tkLong:
        case tkShort:
        case tkInt32: {
            std::uint8_t t = Token();
            // Short gives code 1. Long gives 10, or 11 when signed, and int32 gives 12, or 13 when
            // signed; unsigned and unmarked both take the lower code.
            type.code = t == tkShort  ? 1
                        : t == tkLong ? (isSigned ? 11 : 10)
                                      : (isSigned ? 13 : 12);
            Next();
            std::uint8_t n = Token();
            if (n != tkInt && n != tkIdent && n != tkStar && n != tkRParen && n != tkAmp &&
                n != tkConst) {
                return 38;
            }
            if (n == tkInt) Next();
            break;
        }
        case tkStruct:
        case tkUnion:
        case tkEnum:
            return 34;
        case tkDouble:
            return 3;
        case tkFloat:
            type.code = tcFloat;
            Next();
            break;
        case tkChar:
            type.code = tcByte;
            Next();
            break;
        case tkInt:
            type.code = isSigned ? tcSByte : tcByte;
            Next();
            break;
        case tkIdent: {
            int id = FindVisible(static_cast<int>(Value()), true, 0, true);
            if (!IsTypeName(id)) return 34;
            // Follow the typedef down to its built-in code; a pointer or
            // array typedef ends the walk.
            for (int i = 0; i < kMaxChain; ++i) {
                const TIdent& r = Ident(id);
                if ((r.Attr1 & atPtr) != 0) type.pointer = true;
                if ((r.Attr1 & (atPtr | atArray)) != 0 || !InTable(r.Type) ||
                    Ident(r.Type).Kind != kindType) {
                    if (InTable(r.Type)) {
                        int end = ChainEnd(r.Type);
                        std::uint8_t k = Ident(end).Kind;
                        if (k == kindStru || k == kindUnio) {
                            type.code = tcAggregate;
                            type.ident = end;
                        } else {
                            type.code = BaseTypeCode(r.Type);
                        }
                    } else {
                        type.code = r.Type;
                    }
                    break;
                }
                id = r.Type;
            }
            // Signed or unsigned before a typedef name moves its code to its signed or unsigned
            // partner. For example, unsigned applied to a typedef of code 11 gives 10, while other
            // codes stay as they are.
            if (isSigned && (type.code == 8 || type.code == 10 || type.code == 12)) ++type.code;
            if (isUnsigned && (type.code == 9 || type.code == 11 || type.code == 13)) --type.code;
            Next();
            break;
        }
        default:
            return 34;
    }
    while (Token() == tkConst) Next();
    return 0;
}

void ListGlobals() {
    for (int id = kFirstIdent; id <= lastIdent; ++id) {
        const TIdent& r = Ident(id);
        if (r.Scope == 0 && r.Kind == kindVar) {
            cw_str::Append(IdentName(id));
            cw_str::NewLine();
        }
    }
}

// With no current scope, every local is listed with its function; otherwise only the locals of the
// current function are listed.
void ListLocals() {
    for (int id = kFirstIdent; id <= lastIdent; ++id) {
        const TIdent& r = Ident(id);
        if (r.Kind != kindVar || r.Scope == 0) continue;
        if (currentScope != 0 && r.Scope != currentScope) continue;
        cw_str::Append(IdentName(id));
        cw_str::Append(" (Local to ");
        cw_str::Append(IdentName(r.Scope));
        cw_str::Append(")");
        cw_str::NewLine();
    }
}

std::vector<std::string> Dump() {
    static constexpr const char* kKindWords[] = {"none", "Type", "Var ", "Cons", "Proc", "Elem",
                                                 "Para", "Subs", "Stru", "Unio", "Labe"};
    static constexpr const char* kTypeWords[] = {"None  ", "Bit   ", "2bits",  "3bits",  "4bits",
                                                 "5bits",  "6bits",  "7bits",  "Byte  ", "SByte ",
                                                 "Word  ", "SWord ", "DWord ", "SDWord", "Float "};
    static constexpr const char* kAttrWords[] = {
        "Static ", "Extern ",   "NoProc ",  "Ptr    ",    "Const  ", "Void   ",
        "Array  ", "Enum  ",    "Inline  ", "Separate  ", "Refs  ",  "Refi  ",
        "Bank1  ", "Iforced  ", "Char  ",   "All  ",      "Al  ",    "Intp  "};
    std::vector<std::string> lines;
    lines.emplace_back(
        " #   --ID--           Parent SCOPE KIND  TYPE  ENTRIES  LOCATION BITS ATTRIBS");
    for (int id = kFirstIdent; id <= lastIdent; ++id) {
        const TIdent& r = Ident(id);
        std::string line = Right(id, 3) + "  ";
        if (r.NameId == kNoName) {
            line += " FFFF      ";
        } else {
            // The top bit of NameId is shown as a star and masked off before the name lookup.
            // Names are cut to 10 characters and padded to 11.
            line += (r.NameId & 0x8000) != 0 ? "*" : " ";
            std::string name = cw_read::NameOf(r.NameId & 0x7FFF).substr(0, 10);
            name.resize(11, ' ');
            line += name;
        }
        line += " " + Right(r.Parent, 8) + " ";
        line += " " + Right(r.Scope, 5) + "  ";
        line += r.Kind < 11 ? kKindWords[r.Kind] : "    ";
        line += "  ";
        if (r.Type < 15) {
            line += kTypeWords[r.Type];
        } else if (r.Type >= kFirstIdent) {
            if (r.Kind == kindStru) {
                line += "Struct";
            } else if (r.Kind == kindUnio) {
                line += "Union";
            } else {
                line += Right(r.Type, 4) + "  ";
            }
        }
        line += Right(r.Entries, 4) + "  ";
        line += Right(r.Location, 8) + " " + Right(r.Bits, 6);
        // The three attribute bytes form one set, but only its low 18 bits have words: the Attr1
        // bits first, then Attr2, then the two low bits of Attr3.
        std::uint32_t attrs = r.Attr1 | (r.Attr2 << 8) | (r.Attr3 << 16);
        for (int bit = 0; bit < 18; ++bit) {
            if ((attrs & (1u << bit)) != 0) line += kAttrWords[bit];
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace cw_ids
