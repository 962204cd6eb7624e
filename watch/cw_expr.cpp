/*
 * Evaluates a watch expression by recursive descent and computes the value while parsing: each
 * grammar level takes tokens from cw_read and yields a TValue that is a constant, an lvalue
 * address or an array reference. Control descends Assignment, Conditional, Binary (ten precedence
 * rows), Unary, Primary and Postfix. Assignments and ++/-- write back through Store into bytes
 * reached by cw_format::ByteAt. The first failure code is latched in the parser's error field, and
 * every step returns early once it is set. EvaluateWatch starts the input, runs the parser and
 * hands the value, the optional format suffix and the error to cw_format::WriteWatchResult.
 */
#include "watch/cw_expr.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "watch/cw_format.h"
#include "watch/cw_ids.h"
#include "watch/cw_read.h"
#include "watch/cw_str.h"

namespace cw_expr {
namespace {

using cw_format::TValue;
using namespace cw_read;

// The success marker for TParser::error; Fail only replaces this value, so the first failure code
// survives every later one.
constexpr std::uint8_t kNoError = 0x81;

// Operator codes of the binary operation.
enum : std::uint8_t {
    // No operator uses 0 or 0xFF: AssignmentOp and LevelOp return 0 for "no operator", and
    // AssignmentOp returns 0xFF for a plain '='.
    opMul = 1,
    opAdd = 2,
    opDiv = 3,
    opMod = 4,
    opSub = 5,
    opShr = 6,
    opShl = 7,
    opLess = 8,
    opGreater = 9,
    opLessEqual = 10,
    opGreaterEqual = 13,
    opEqual = 14,
    opNotEqual = 15,
    opAnd = 16,
    opXor = 17,
    opOr = 18,
    opLogicalOr = 19,
    opLogicalAnd = 20,
};

// Pairs a lexer token with the operator it yields at one level; unused slots in kLevelOps are
// zero, and LevelOp skips any slot whose op is 0.
struct TBinaryToken {
    std::uint8_t token;
    std::uint8_t op;
};

// Binary levels from loosest to tightest; each is left-associative.
constexpr int kLevels = 10;
// The row index is the level passed to Binary, so Binary(v, 0) parses a whole binary expression
// and level 9 hands over to Unary. For "a + b * c", level 8 reads a and sees '+', then parses its
// right side at level 9, which consumes b * c.
constexpr TBinaryToken kLevelOps[kLevels][4] = {
    {{tkOrOr, opLogicalOr}},
    {{tkAndAnd, opLogicalAnd}},
    {{tkBar, opOr}},
    {{tkCaret, opXor}},
    {{tkAmp, opAnd}},
    {{tkEqual, opEqual}, {tkNotEqual, opNotEqual}},
    {{tkLess, opLess},
     {tkGreater, opGreater},
     {tkLessEqual, opLessEqual},
     {tkGreaterEqual, opGreaterEqual}},
    {{tkShr, opShr}, {tkShl, opShl}},
    {{tkPlus, opAdd}, {tkMinus, opSub}},
    {{tkStar, opMul}, {tkSlash, opDiv}, {tkPercent, opMod}},
};
// Index of the +/- row, which Binary checks to keep a pointer's Ident through pointer arithmetic.
constexpr int kAdditiveLevel = 8;

// Returns 0xFF for '=', the combined operator for a compound assignment, and 0 for any other
// token, which tells Assignment there is nothing to assign.
std::uint8_t AssignmentOp(std::uint8_t token) {
    switch (token) {
        case tkAssign:
            return 0xFF;
        case tkDivAssign:
            return opDiv;
        case tkMulAssign:
            return opMul;
        case tkAndAssign:
            return opAnd;
        case tkSubAssign:
            return opSub;
        case tkAddAssign:
            return opAdd;
        case tkXorAssign:
            return opXor;
        case tkOrAssign:
            return opOr;
        case tkShrAssign:
            return opShr;
        case tkShlAssign:
            return opShl;
        case tkModAssign:
            return opMod;
        default:
            return 0;
    }
}

// Codes 0x8008 to 0x800F count as pointers for ++/-- steps and for casts that reach member access.
bool IsPointerCode(std::uint16_t code) { return code >= 0x8008 && code <= 0x800F; }

// Bit-field codes 1 to 7 count as unsigned; their code is the field width in bits, as the (1 <<
// code) - 1 masks elsewhere show.
bool IsUnsignedCode(std::uint16_t code) {
    return code == cw_ids::tcByte || code == cw_ids::tcWord || code == cw_ids::tcDWord ||
           code >= cw_ids::tcPointer || (code >= 1 && code <= 7);
}

// The value extended to 64 bits by the sign rules of its type.
std::int64_t IntValue(std::uint16_t code, std::uint32_t v) {
    // For example, v = 0xFFFFFFFF gives 4294967295 for an unsigned code and -1 for a signed one.
    if (IsUnsignedCode(code)) return static_cast<std::int64_t>(v);
    return static_cast<std::int32_t>(v);
}

// Float operands are decoded from the target's float pattern, and integers are widened by
// IntValue, so mixed arithmetic is done in double.
double NumberValue(std::uint16_t code, std::uint32_t v) {
    if (code == cw_ids::tcFloat) return cw_str::TargetToFloat(v);
    return static_cast<double>(IntValue(code, v));
}

// Cuts a result to the byte size of its type; signed codes come back
// negative when above half the mask.
std::uint32_t Cut(std::int64_t value, std::uint16_t code) {
    // Sizes outside 1..4, including 0 for a code without a size, fall back to a single byte.
    unsigned size = cw_ids::BytesOfTypeCode(code);
    if (size < 1 || size > 4) size = 1;
    std::uint64_t mask = size == 4 ? 0xFFFFFFFFull : (1ull << (8 * size)) - 1;
    std::uint64_t v = static_cast<std::uint64_t>(value) & mask;
    // For a one-byte signed code, 200 is above 0x7F, so 200 - 0xFF - 1 wraps to -56, and the
    // 32-bit cast leaves the sign-extended pattern 0xFFFFFFC8.
    if ((code == cw_ids::tcSByte || code == cw_ids::tcSWord || code == cw_ids::tcSDWord) &&
        v > mask / 2) {
        v = v - mask - 1;
    }
    return static_cast<std::uint32_t>(v);
}

std::int64_t RoundFloat(double f) {
    // NaN fails both comparisons, so it gives 0 like any value beyond about 9.2e18; this keeps the
    // int64 conversion in range. Other values round under the current rounding mode.
    if (!(f > -9.2e18 && f < 9.2e18)) return 0;
    return static_cast<std::int64_t>(std::nearbyint(f));
}

// Target addresses wrap at 16 bits, so a block that starts at 0xFFFF continues at 0.
std::uint32_t Address(std::uint32_t base, std::uint32_t i) { return (base + i) & 0xFFFF; }

// Assembles a pointer least significant byte first from PointerBytes bytes, using at most four.
std::uint32_t ReadPointer(std::uint32_t address) {
    unsigned size = cw_read::PointerBytes();
    if (size > 4) size = 4;
    std::uint32_t v = 0;
    for (unsigned i = 0; i < size; ++i) {
        v |= std::uint32_t{*cw_format::ByteAt(Address(address, i))} << (8 * i);
    }
    return v;
}

// One parser serves one evaluation; depth_ and error are its only state, and every step reads
// tokens through cw_read's Token, Value and Next.
class TParser {
 public:
    // Left public so EvaluateWatch can pass the final code to WriteWatchResult.
    std::uint8_t error = kNoError;
    // Unary fails with 50 once more than this many Unary calls are nested.
    static constexpr int kMaxDepth = 256;

    // Parses one assignment expression, then accepts only end of input, a comma that starts a
    // format suffix, or a lexer error.
    void Evaluate(TValue& v, std::string& specifier) {
        Assignment(v);
        if (!Ok()) return;
        if (Token() == tkComma) {
            // Everything after the comma token's first character becomes the specifier once
            // leading spaces, tabs and newlines are removed. If the suffix is all blanks, the
            // whole string is erased and the natural format applies.
            specifier = TokenText().substr(1);
            std::size_t b = specifier.find_first_not_of(" \t\n");
            specifier.erase(0, b == std::string::npos ? specifier.size() : b);
        } else if (Token() == tkError) {
            Fail(static_cast<std::uint8_t>(Value()));
        } else if (Token() != tkEnd) {
            // Any other token left after a complete expression fails with 22.
            Fail(22);
        }
    }

 private:
    int depth_ = 0;

    bool Ok() const { return error == kNoError; }
    void Fail(std::uint8_t n) {
        if (Ok()) error = n;
    }
    // A pending lexer error is latched instead of stepped over, so the next check of Ok() ends the
    // parse there.
    void Advance() {
        if (Token() == tkError) {
            Fail(static_cast<std::uint8_t>(Value()));
            return;
        }
        Next();
    }

    // Right-associative: the right side is parsed by recursion, so in a = b = 3 the value 3 is
    // stored into b first and then into a. A compound operator runs BinaryOp on a copy of the
    // lvalue, which reads its current memory value, and then stores the result. A left side that
    // is not an lvalue fails with 61.
    void Assignment(TValue& v) {
        Conditional(v);
        if (!Ok()) return;
        std::uint8_t op = AssignmentOp(Token());
        if (op == 0) return;
        if (v.Kind != cw_format::vkLvalue) return Fail(61);
        Advance();
        TValue right;
        Assignment(right);
        if (!Ok()) return;
        if (op != 0xFF) {
            TValue left = v;
            BinaryOp(left, right, op);
            if (!Ok()) return;
            right = left;
        }
        Store(v, right);
    }

    // Both branches are parsed and evaluated in full, including any stores or ++/-- they contain,
    // before one of them is chosen.
    void Conditional(TValue& v) {
        Binary(v, 0);
        if (!Ok() || Token() != tkQuestion) return;
        Advance();
        TValue a;
        Conditional(a);
        if (!Ok()) return;
        if (Token() != tkColon) return Fail(60);
        Advance();
        TValue b;
        Conditional(b);
        if (!Ok()) return;
        // Only the low 16 bits of the condition are tested, so a condition of 0x10000 selects b.
        std::uint32_t condition = cw_format::ReadValue(v);
        // Reading both branches means a bad address in either one throws the range error, even
        // when that branch is not chosen.
        cw_format::ReadValue(a);
        cw_format::ReadValue(b);
        v = (condition & 0xFFFF) != 0 ? a : b;
    }

    // Returns the operator of the current token if it belongs to this level's row, else 0.
    std::uint8_t LevelOp(int level) const {
        for (const TBinaryToken& t : kLevelOps[level]) {
            if (t.op != 0 && t.token == Token()) return t.op;
        }
        return 0;
    }

    // Each loop pass folds one more operand into v, which makes every level left-associative: a -
    // b - c becomes (a - b) - c.
    void Binary(TValue& v, int level) {
        if (level == kLevels) return Unary(v);
        Binary(v, level + 1);
        while (Ok()) {
            std::uint8_t op = LevelOp(level);
            if (op == 0) return;
            Advance();
            TValue right;
            Binary(right, level + 1);
            if (!Ok()) return;
            // Pointer arithmetic at the +/- level restores the left operand's Ident after
            // BinaryOp, so p + 1 still names the type it points to.
            bool leftPointer =
                level == kAdditiveLevel && v.TypeCode >= 0x8009 && v.TypeCode <= 0x800F;
            std::uint16_t leftIdent = v.Ident;
            BinaryOp(v, right, op);
            if (leftPointer) v.Ident = leftIdent;
        }
    }

    // The result type is the larger of the two codes, and code 0 yields to the other operand. For
    // example, an 8-bit literal (code 8) plus a 16-bit literal (code 10) gives code 10. The result
    // is always a constant.
    void BinaryOp(TValue& left, const TValue& right, std::uint8_t op) {
        std::uint32_t lv = cw_format::ReadValue(left);
        std::uint32_t rv = cw_format::ReadValue(right);
        std::uint16_t lc = left.TypeCode, rc = right.TypeCode;
        std::uint16_t code = lc == 0 ? rc : rc == 0 ? lc : (lc > rc ? lc : rc);
        std::uint16_t ident = 0;
        // A pointer result keeps the Ident of whichever operand carries the winning pointer code.
        if (code >= 0x8009 && code <= 0x800F) ident = lc == code ? left.Ident : right.Ident;
        std::uint32_t result = 0;
        // Any float operand moves the operation into double. Only *, +, -, / and the comparisons
        // are allowed; every other operator fails with 3.
        if (lc == cw_ids::tcFloat || rc == cw_ids::tcFloat) {
            double a = NumberValue(lc, lv), b = NumberValue(rc, rv);
            bool floatResult = true;
            double f = 0;
            switch (op) {
                case opMul:
                    f = a * b;
                    break;
                case opAdd:
                    f = a + b;
                    break;
                case opSub:
                    f = a - b;
                    break;
                case opDiv:
                    // Division by zero fails with 65 on both paths; the integer path also checks
                    // %.
                    if (b == 0) return Fail(65);
                    f = a / b;
                    break;
                case opLess:
                    f = a < b;
                    floatResult = false;
                    break;
                case opGreater:
                    f = a > b;
                    floatResult = false;
                    break;
                case opLessEqual:
                    f = a <= b;
                    floatResult = false;
                    break;
                case opGreaterEqual:
                    f = a >= b;
                    floatResult = false;
                    break;
                case opEqual:
                    f = a == b;
                    floatResult = false;
                    break;
                case opNotEqual:
                    f = a != b;
                    floatResult = false;
                    break;
                default:
                    return Fail(3);
            }
            if (floatResult) {
                result = cw_str::FloatToTarget(static_cast<float>(f));
            } else {
                // A truth value, not a float pattern.
                code = cw_ids::tcByte;
                // A comparison between floats yields 1 or 0 with tcByte, not a float pattern.
                result = f != 0 ? 1 : 0;
            }
        } else {
            // Operands are widened by their own sign rules. *, + and - run in uint64, so wrapping
            // is defined, and Cut then cuts the result to the result type's size.
            std::int64_t a = IntValue(lc, lv), b = IntValue(rc, rv);
            std::uint64_t ua = static_cast<std::uint64_t>(a), ub = static_cast<std::uint64_t>(b);
            std::int64_t r = 0;
            switch (op) {
                case opMul:
                    r = static_cast<std::int64_t>(ua * ub);
                    break;
                case opAdd:
                    r = static_cast<std::int64_t>(ua + ub);
                    break;
                case opSub:
                    r = static_cast<std::int64_t>(ua - ub);
                    break;
                case opDiv:
                    if (b == 0) return Fail(65);
                    r = a / b;
                    break;
                case opMod:
                    if (b == 0) return Fail(65);
                    r = a % b;
                    break;
                case opShr:
                    // A shift by 64 or more gives 0, since shifting that far is undefined in C++.
                    r = ub >= 64 ? 0 : static_cast<std::int64_t>(ua >> ub);
                    break;
                case opShl:
                    r = ub >= 64 ? 0 : static_cast<std::int64_t>(ua << ub);
                    break;
                case opLess:
                    r = a < b;
                    break;
                case opGreater:
                    r = a > b;
                    break;
                case opLessEqual:
                    r = a <= b;
                    break;
                case opGreaterEqual:
                    r = a >= b;
                    break;
                case opEqual:
                    r = a == b;
                    break;
                case opNotEqual:
                    r = a != b;
                    break;
                case opAnd:
                    r = a & b;
                    break;
                case opXor:
                    r = a ^ b;
                    break;
                case opOr:
                    r = a | b;
                    break;
                case opLogicalOr:
                    r = (a != 0 || b != 0);
                    break;
                case opLogicalAnd:
                    r = (a != 0 && b != 0);
                    break;
                // Codes with no case here leave r at 0.
                default:
                    break;
            }
            result = Cut(r, code);
        }
        // The result is a constant with BitOffset 0; only a pointer result keeps an Ident.
        left = TValue{cw_format::vkConstant, code, result, 0, ident};
    }

    // Writes a value into the lvalue's memory by the lvalue's type.
    void Store(const TValue& left, const TValue& right) {
        std::uint32_t address = left.Value;
        // If either side is a structure, bytes are copied instead of converted. An in-memory right
        // side copies the smaller of the two sizes, while a constant fills the left side least
        // significant byte first, with zeros past the fourth byte.
        if (cw_ids::IsStructure(left.Ident) || cw_ids::IsStructure(right.Ident)) {
            std::uint32_t leftSize = cw_ids::IsStructure(left.Ident)
                                         ? cw_ids::Bytes(left.Ident)
                                         : cw_ids::BytesOfTypeCode(left.TypeCode);
            if (right.Kind != cw_format::vkConstant) {
                std::uint32_t rightSize = cw_ids::IsStructure(right.Ident)
                                              ? cw_ids::Bytes(right.Ident)
                                              : cw_ids::BytesOfTypeCode(right.TypeCode);
                // The right side's address is masked as for array references, so the subscript
                // count in the high bits of an array value is dropped.
                std::uint32_t from = right.Value & cw_format::kArrayAddressMask;
                cw_format::CopyBlock(from, address, leftSize < rightSize ? leftSize : rightSize);
                return;
            }
            for (std::uint32_t i = 0; i < leftSize; ++i) {
                *cw_format::ByteAt(Address(address, i)) =
                    i < 4 ? static_cast<std::uint8_t>(right.Value >> (8 * i)) : 0;
            }
            return;
        }
        // Scalar path: the right value is read, converted between integer and target float if the
        // types differ, and written by the left side's type.
        std::uint32_t value = cw_format::ReadValue(right);
        bool leftFloat = left.TypeCode == cw_ids::tcFloat;
        bool rightFloat = right.TypeCode == cw_ids::tcFloat;
        // The target keeps floats in its own pattern: convert, never copy
        // the bits of an integer into a float or back.
        if (leftFloat && !rightFloat) {
            value = cw_str::FloatToTarget(static_cast<float>(IntValue(right.TypeCode, value)));
        } else if (!leftFloat && rightFloat) {
            value = static_cast<std::uint32_t>(RoundFloat(cw_str::TargetToFloat(value)));
        }
        // A bit field is a read-modify-write of one byte. A width-3 field at offset 5 uses the
        // mask 7 << 5 = 0xE0, so the other bits of the byte are kept.
        if (left.TypeCode >= 1 && left.TypeCode <= 7) {
            std::uint32_t mask = (1u << left.TypeCode) - 1;
            std::uint8_t* b = cw_format::ByteAt(address & 0xFFFF);
            std::uint32_t shift = left.BitOffset & 7;
            *b = static_cast<std::uint8_t>((*b & ~(mask << shift)) | ((value & mask) << shift));
            return;
        }
        // The byte count is clamped to 1..8, and bytes past the fourth are written as zero because
        // the value has only 32 bits.
        unsigned size = cw_ids::BytesOfTypeCode(left.TypeCode);
        if (size == 0) size = 1;
        if (size > 8) size = 8;
        for (unsigned i = 0; i < size; ++i) {
            *cw_format::ByteAt(Address(address, i)) =
                i < 4 ? static_cast<std::uint8_t>(value >> (8 * i)) : 0;
        }
    }

    // Step of ++ and --: 1, or the size of what a pointer points to.
    std::int64_t Step(const TValue& v) const {
        if (!IsPointerCode(v.TypeCode)) return 1;
        // A pointer to an aggregate steps by the size of the structure at the end of its Ident
        // chain; any other pointer steps by the size of its code minus 0x8000.
        unsigned size = v.TypeCode == cw_ids::tcPointerAggregate
                            ? cw_ids::Bytes(cw_ids::ChainEnd(v.Ident))
                            : cw_ids::BytesOfTypeCode(v.TypeCode - 0x8000u);
        return size == 0 ? 1 : size;
    }

    // Reads the current value, adds or subtracts 1 for a float or Step for any other type, cuts to
    // the type, masks bit fields to their width and stores. A pointer whose element is 2 bytes
    // moves from 0x1000 to 0x1002.
    void IncrementInPlace(const TValue& v, bool increment) {
        std::uint32_t old = cw_format::ReadValue(v);
        TValue updated{cw_format::vkConstant, v.TypeCode, 0, 0, 0};
        if (v.TypeCode == cw_ids::tcFloat) {
            float f = cw_str::TargetToFloat(old) + (increment ? 1.0f : -1.0f);
            updated.Value = cw_str::FloatToTarget(f);
        } else {
            std::int64_t step = Step(v);
            updated.Value = Cut(IntValue(v.TypeCode, old) + (increment ? step : -step), v.TypeCode);
            if (v.TypeCode >= 1 && v.TypeCode <= 7) updated.Value &= (1u << v.TypeCode) - 1;
        }
        Store(v, updated);
    }

    void Unary(TValue& v) {
        if (!Ok()) return;
        // Every nesting passes here; a pathological text must not exhaust
        // the host's stack.
        struct TDepth {
            int& depth;
            explicit TDepth(int& d) : depth(d) { ++depth; }
            ~TDepth() { --depth; }
        } nest(depth_);
        // The TDepth guard decrements on every return, so depth_ counts only the Unary calls
        // active at the moment.
        if (depth_ > kMaxDepth) return Fail(50);
        std::uint8_t t = Token();
        switch (t) {
            case tkSizeof:
                // sizeof is handled at unary level, so it binds tighter than any binary operator
                // before it.
                return Sizeof(v);
            // Prefix operators recurse before they apply, so chains such as - ~x are applied right
            // to left.
            case tkStar:
            case tkMinus:
            case tkAmp:
            case tkPlus:
            case tkNot:
            case tkTilde:
                Advance();
                Unary(v);
                if (!Ok()) return;
                return Prefix(v, t);
            case tkInc:
            case tkDec:
                Advance();
                Unary(v);
                if (!Ok()) return;
                // Prefix ++/-- needs an lvalue (else 49), and v stays that lvalue, so a later read
                // sees the updated value.
                if (v.Kind != cw_format::vkLvalue) return Fail(49);
                IncrementInPlace(v, t == tkInc);
                return;
            default:
                break;
        }
        Primary(v);
        // Postfix ++/-- stores the new value but returns a constant holding the old one, with the
        // original type and Ident.
        if (!Ok() || (Token() != tkInc && Token() != tkDec)) return;
        if (v.Kind != cw_format::vkLvalue) return Fail(49);
        bool increment = Token() == tkInc;
        Advance();
        std::uint32_t old = cw_format::ReadValue(v);
        IncrementInPlace(v, increment);
        v = TValue{cw_format::vkConstant, v.TypeCode, old, 0, v.Ident};
    }

    void Prefix(TValue& v, std::uint8_t t) {
        // Address-of: an lvalue's Value already holds its address, so only the type changes.
        // Scalar codes 8 to 14 become tcPointer plus the code, and an aggregate becomes
        // tcPointerAggregate naming the structure at the end of its chain.
        if (t == tkAmp) {
            if (v.Kind != cw_format::vkLvalue) return Fail(61);
            if (v.TypeCode >= 8 && v.TypeCode <= 14) {
                v.TypeCode = static_cast<std::uint16_t>(cw_ids::tcPointer + v.TypeCode);
            } else if (v.TypeCode == cw_ids::tcAggregate) {
                v.TypeCode = cw_ids::tcPointerAggregate;
                v.Ident = static_cast<std::uint16_t>(cw_ids::ChainEnd(v.Ident));
            }
            v.Kind = cw_format::vkConstant;
            v.BitOffset = 0;
            return;
        }
        // Every other prefix operator works on the loaded value, which turns an lvalue into a
        // constant.
        std::uint32_t value = cw_format::ReadValue(v);
        v.Kind = cw_format::vkConstant;
        v.BitOffset = 0;
        v.Value = value;
        bool isFloat = v.TypeCode == cw_ids::tcFloat;
        switch (t) {
            case tkStar: {
                // Dereference masks the value to the target's pointer width, strips the pointer
                // mark from codes 0x8008 to 0x800E, and returns an lvalue at that address.
                unsigned bits = cw_read::PointerBits();
                v.Value = bits >= 32 ? value : value & ((1u << bits) - 1);
                if (v.TypeCode >= 0x8008 && v.TypeCode <= 0x800E) {
                    v.TypeCode = static_cast<std::uint16_t>(v.TypeCode - 0x8000);
                    int end = cw_ids::ChainEnd(v.Ident);
                    v.Ident = end != v.Ident ? static_cast<std::uint16_t>(end) : 0;
                } else if (v.TypeCode == cw_ids::tcPointerAggregate) {
                    v.TypeCode = cw_ids::tcAggregate;
                    v.Ident = static_cast<std::uint16_t>(cw_ids::ChainEnd(v.Ident));
                }
                v.Kind = cw_format::vkLvalue;
                return;
            }
            // Negation always yields the signed type of the same size. A 1-byte unsigned 200
            // becomes -200, which Cut reduces to 0x38, that is 56, as a signed byte.
            case tkMinus: {
                v.Ident = 0;
                if (isFloat) {
                    v.Value = cw_str::FloatToTarget(-cw_str::TargetToFloat(value));
                    return;
                }
                std::int64_t negated = -IntValue(v.TypeCode, value);
                unsigned size = cw_ids::BytesOfTypeCode(v.TypeCode);
                if (size == 1) v.TypeCode = cw_ids::tcSByte;
                if (size == 2) v.TypeCode = cw_ids::tcSWord;
                if (size == 4) v.TypeCode = cw_ids::tcSDWord;
                v.Value = Cut(negated, v.TypeCode);
                return;
            }
            case tkPlus:
                return;
            case tkNot:
                if (isFloat) return Fail(3);
                v.Ident = 0;
                // Logical not yields 1 only for a zero value and keeps the operand's type code.
                v.Value = value == 0 ? 1 : 0;
                return;
            case tkTilde: {
                if (isFloat) return Fail(3);
                v.Ident = 0;
                unsigned size = cw_ids::BytesOfTypeCode(v.TypeCode);
                // The complement is masked to 1, 2 or 4 bytes before Cut, so a 1-byte 0x0F gives
                // 0xF0.
                std::uint32_t mask = size == 1 ? 0xFF : size == 2 ? 0xFFFF : 0xFFFFFFFF;
                v.Value = Cut(static_cast<std::int64_t>(~value & mask), v.TypeCode);
                return;
            }
            default:
                return;
        }
    }

    // Accepts sizeof(type or structure name), sizeof(type name), sizeof(expression), each
    // optionally with a trailing '*' that gives the pointer size, and sizeof followed by an
    // unparenthesised binary expression. An operand expression is evaluated, so memory it names is
    // read and any ++ or -- in it runs. The result is a tcByte constant.
    void Sizeof(TValue& v) {
        Advance();
        std::uint32_t bytes = 0;
        if (Token() == tkLParen) {
            Advance();
            int id = Token() == tkIdent
                         ? cw_ids::FindVisible(static_cast<int>(Value()), true, 0, true)
                         : 0;
            if (id != 0 && cw_ids::IsTypeOrStructName(id)) {
                // Bit counts round up to whole bytes, so 12 bits give 2.
                bytes = (cw_ids::Bits(id) + 7) / 8;
                Advance();
            } else if (cw_ids::StartsTypeName()) {
                cw_ids::TTypeName type;
                if (std::uint8_t e = cw_ids::ParseTypeName(type); e != 0) return Fail(e);
                bytes = (cw_ids::BitsOfTypeCode(type.ident != 0 ? type.ident : type.code) + 7) / 8;
            } else {
                TValue x;
                Binary(x, 0);
                if (!Ok()) return;
                bytes = SizeOf(x);
            }
            if (Token() == tkStar) {
                bytes = cw_read::PointerBytes();
                Advance();
            }
            if (Token() != tkRParen) return Fail(58);
            Advance();
        } else {
            TValue x;
            Binary(x, 0);
            if (!Ok()) return;
            bytes = SizeOf(x);
        }
        v = TValue{cw_format::vkConstant, cw_ids::tcByte, bytes, 0, 0};
    }

    // Constants and values without an identifier are measured by their type code; named values by
    // their identifier's bit count, rounded up to bytes.
    static std::uint32_t SizeOf(const TValue& x) {
        if (x.Kind == cw_format::vkConstant || x.Ident == 0)
            return cw_ids::BytesOfTypeCode(x.TypeCode);
        return (cw_ids::Bits(x.Ident) + 7) / 8;
    }

    void Primary(TValue& v) {
        switch (Token()) {
            case tkIdent: {
                int name = static_cast<int>(Value());
                Advance();
                // A name followed by '(' is a call and fails with 117, as does a name that
                // resolves to a procedure.
                if (Token() == tkLParen) return Fail(117);
                int id = cw_ids::FindVisible(name, true, 0, true);
                if (id == 0) return Fail(12);
                std::uint8_t kind = cw_ids::Ident(id).Kind;
                if (kind == cw_ids::kindProc) return Fail(117);
                if (kind != cw_ids::kindVar && kind != cw_ids::kindCons && kind != cw_ids::kindPara)
                    return Fail(54);
                // The lvalue starts with type code 0 and the identifier's Location as its address;
                // Postfix sets the final type and address.
                v = TValue{cw_format::vkLvalue, 0, cw_ids::Ident(id).Location, 0,
                           static_cast<std::uint16_t>(id)};
                return Postfix(v, true);
            }
            case tkNumber:
                // Literal type codes follow the lexer's width: up to 8 bits gives code 8, up to 16
                // gives 10, and anything wider gives 12.
                v = TValue{cw_format::vkConstant,
                           static_cast<std::uint16_t>(Width() <= 8    ? 8
                                                      : Width() <= 16 ? 10
                                                                      : 12),
                           Value(), 0, 0};
                Advance();
                return;
            case tkFloatConst:
                v = TValue{cw_format::vkConstant, cw_ids::tcFloat, Value(), 0, 0};
                Advance();
                return;
            case tkString:
                return Fail(6);
            case tkLParen:
                return Parenthesis(v);
            case tkError:
                return Fail(static_cast<std::uint8_t>(Value()));
            default:
                return Fail(51);
        }
    }

    // Handles either a parenthesised expression or, when a type name follows '(', a cast applied
    // to the unary expression after ')'.
    void Parenthesis(TValue& v) {
        Advance();
        if (!cw_ids::StartsTypeName()) {
            Assignment(v);
            if (!Ok()) return;
            if (Token() != tkRParen) return Fail(58);
            Advance();
            // Only [, . and -> may follow a closing parenthesis; Postfix is told that no
            // identifier started the value.
            if (Token() == tkLBracket || Token() == tkDot || Token() == tkArrow) Postfix(v, false);
            return;
        }
        cw_ids::TTypeName type;
        if (std::uint8_t e = cw_ids::ParseTypeName(type); e != 0) return Fail(e);
        bool pointer = type.pointer;
        while (Token() == tkStar) {
            pointer = true;
            Advance();
        }
        if (Token() != tkRParen) return Fail(58);
        Advance();
        Unary(v);
        if (!Ok()) return;
        std::uint32_t value = cw_format::ReadValue(v);
        std::uint16_t from = v.TypeCode;
        v = TValue{cw_format::vkConstant, 0, value, 0, 0};
        // A pointer cast keeps the raw value as the address. Its code is a scalar pointer for type
        // codes 8 to 14 and tcPointerAggregate for anything else, with the type's Ident.
        if (pointer) {
            v.TypeCode = type.code >= 8 && type.code <= 14
                             ? static_cast<std::uint16_t>(cw_ids::tcPointer + type.code)
                             : cw_ids::tcPointerAggregate;
            v.Ident = static_cast<std::uint16_t>(type.ident);
            return;
        }
        // A float source is rounded to an integer first, and any other source is widened by its
        // own sign rules.
        std::int64_t x = from == cw_ids::tcFloat ? RoundFloat(cw_str::TargetToFloat(value))
                                                 : IntValue(from, value);
        std::uint16_t code = type.code;
        if (code >= 1 && code <= 7) {
            x &= (1 << code) - 1;
        } else if (code == cw_ids::tcByte) {
            x &= 0xFF;
        } else if (code == cw_ids::tcSByte) {
            if (x > 255) x &= 0xFF;
            if (x < -255) x = -((-x) & 0xFF);
        } else if (code == cw_ids::tcWord) {
            x &= 0xFFFF;
        } else if (code == cw_ids::tcSWord) {
            if (x > 65535) x &= 0xFFFF;
            if (x < -65535) x = -((-x) & 0xFFFF);
        } else if (code == cw_ids::tcFloat) {
            // A cast to float converts the number; the bits of an integer
            // are no float pattern.
            if (from != cw_ids::tcFloat)
                x = cw_str::FloatToTarget(static_cast<float>(x));
            else
                x = value;
        }
        // Codes without a case keep x as it is, cut to 32 bits.
        v.Value = static_cast<std::uint32_t>(x);
        v.TypeCode = code;
    }

    // Applies [ ], . and -> in turn to a running byte address, tracking how many subscripts the
    // current array has received and which member is current.
    void Postfix(TValue& v, bool fromIdentifier) {
        int name = v.Ident;
        cw_ids::TArrayFacts facts = cw_ids::ArrayFacts(name);
        std::uint32_t address =
            v.Kind == cw_format::vkArray ? (v.Value & cw_format::kArrayAddressMask) : v.Value;
        int subscripts = 0;
        bool memberAccess = false;
        std::uint8_t bitOffset = v.BitOffset;
        while (Ok()) {
            if (Token() == tkLBracket) {
                Advance();
                TValue index;
                Assignment(index);
                if (!Ok()) return;
                std::uint32_t i = cw_format::ReadValue(index);
                // A name that is not an array accepts one subscript, with an element size of 1.
                int allowed = facts.dimCount > 0 ? facts.dimCount : 1;
                if (subscripts >= allowed) return Fail(64);
                ++subscripts;
                std::uint32_t elementSize = 1;
                if (facts.dimCount > 0) {
                    // Each subscript is bounds-checked against its own dimension and fails with 45
                    // when out of range.
                    if (i >= facts.dims[subscripts - 1]) return Fail(45);
                    std::uint64_t product = 1;
                    // The element size is the total bits divided by the product of the dimensions
                    // used so far. For a [3][4] array of 16-bit values (192 bits), the first
                    // subscript steps 192/3/8 = 8 bytes and the second steps 192/12/8 = 2 bytes.
                    for (int d = 0; d < subscripts; ++d) product *= facts.dims[d];
                    elementSize = product == 0
                                      ? 0
                                      : static_cast<std::uint32_t>(facts.totalBits / product / 8);
                }
                address += i * elementSize;
                // Indexing past the declared dimensions switches the Ident to the end of the
                // name's chain.
                if (subscripts > facts.dimCount)
                    v.Ident = static_cast<std::uint16_t>(cw_ids::ChainEnd(name));
                if (Token() != tkRBracket) return Fail(30);
                Advance();
            } else if (Token() == tkDot || Token() == tkArrow) {
                bool arrow = Token() == tkArrow;
                Advance();
                if (!Ok()) return;
                if (Token() != tkIdent) return Fail(56);
                int memberName = static_cast<int>(Value());
                // Member access is allowed only after every dimension of the current array has
                // been subscripted.
                if (subscripts != facts.dimCount) return Fail(56);
                // A pointer that a cast made holds the address itself and
                // names the structure type, which carries no pointer mark.
                bool castPointer = !memberAccess && !fromIdentifier &&
                                   v.Kind == cw_format::vkConstant && IsPointerCode(v.TypeCode);
                if (castPointer && !arrow) return Fail(56);
                std::uint8_t e = 0;
                int member = cw_ids::FindMember(name, memberName, castPointer ? false : arrow, e);
                if (member == 0) return Fail(e);
                // An identifier with the atRefs attribute holds an address, so its first member
                // access reads that pointer, just as -> does.
                bool reference = !memberAccess && fromIdentifier &&
                                 (cw_ids::Ident(name).Attr2 & cw_ids::atRefs) != 0;
                if ((arrow && !castPointer) || reference) address = ReadPointer(address);
                Advance();
                std::uint16_t location = cw_ids::Ident(member).Location;
                // A member's Location is in bits: 19 adds 2 bytes and leaves a bit offset of 3.
                address += location / 8;
                bitOffset = static_cast<std::uint8_t>(location % 8);
                name = member;
                v.Ident = static_cast<std::uint16_t>(member);
                facts = cw_ids::ArrayFacts(member);
                subscripts = 0;
                memberAccess = true;
            } else {
                break;
            }
        }
        if (!Ok()) return;
        v.Kind = cw_format::vkLvalue;
        v.Value = address;
        v.BitOffset = memberAccess ? bitOffset : 0;
        v.TypeCode = cw_ids::OperandTypeCode(v.Ident);
        // A partly subscripted array becomes vkArray with the subscript count in bits 29 and up,
        // which FormatArray reads back to drop the leading dimensions.
        if (facts.dimCount > 0 && subscripts < facts.dimCount) {
            v.Kind = cw_format::vkArray;
            v.Value = (address & cw_format::kArrayAddressMask) |
                      static_cast<std::uint32_t>(subscripts) << 29;
        } else if (!memberAccess && v.TypeCode == 1) {
            v.BitOffset = static_cast<std::uint8_t>(address % 8);
            v.Value = address / 8;
        }
    }
};

// The lexer's input and the names it added live only for one evaluation.
struct TInputGuard {
    // Runs on every exit from EvaluateWatch, including the early return after a range error.
    ~TInputGuard() { cw_read::EndInput(); }
};

}  // namespace

// A range error thrown by memory access stops the parse and prints its message in place of any
// result. Every other outcome, parse errors included, goes to WriteWatchResult, which prints the
// error when one is set.
void EvaluateWatch(std::string_view text) {
    TInputGuard guard;
    TParser parser;
    TValue value;
    std::string specifier;
    try {
        cw_read::Start(text);
        parser.Evaluate(value, specifier);
    } catch (const cw_format::ERangeError& e) {
        cw_str::Append("ERROR : ");
        cw_str::Append(e.what());
        return;
    }
    cw_format::WriteWatchResult(value, specifier, parser.error);
}

}  // namespace cw_expr
