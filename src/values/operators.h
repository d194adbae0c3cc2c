// The operators of expressions, shared by the evaluator and the compiled forms: which token
// names which operator at which binding level, and what an operator does to two numbers.
#pragma once

#include <cstdint>

#include "script/token_state.h"
#include "values/expression.h"

namespace zev {

enum class Op : uint8_t { Or, Xor, And, Eq, Ne, Lt, Le, Gt, Ge, Add, Sub, Mul, Div, Pow };

inline int32_t wrap(uint32_t v) {
    return static_cast<int32_t>(v);
}

inline uint32_t power(uint32_t base, uint32_t exponent) {
    uint32_t result = 1;
    for (; exponent; exponent >>= 1) {
        if (exponent & 1) result *= base;
        base *= base;
    }
    return result;
}

// The operator on two numbers; false for a division by zero or a negative exponent, which
// are message 18.
[[gnu::always_inline]] inline bool numbersOf(Op op, int32_t a, int32_t b, int32_t& r) {
    const uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
    switch (op) {
        case Op::Add:
            r = wrap(ua + ub);
            return true;
        case Op::Sub:
            r = wrap(ua - ub);
            return true;
        case Op::Mul:
            r = wrap(ua * ub);
            return true;
        case Op::Div:
            if (b == 0) return false;
            r = b == -1 ? wrap(0u - ua) : a / b;
            return true;
        case Op::Pow:
            if (b < 0) return false;
            r = wrap(power(ua, ub));
            return true;
        case Op::And:
            r = a != 0 && b != 0;
            return true;
        case Op::Or:
            r = a != 0 || b != 0;
            return true;
        case Op::Xor:
            r = (a != 0) != (b != 0);
            return true;
        case Op::Eq:
            r = a == b;
            return true;
        case Op::Ne:
            r = a != b;
            return true;
        case Op::Lt:
            r = a < b;
            return true;
        case Op::Le:
            r = a <= b;
            return true;
        case Op::Gt:
            r = a > b;
            return true;
        case Op::Ge:
            r = a >= b;
            return true;
    }
    return false;
}

inline bool isRelationByte(const TokenState& t) {
    if (t.tokenKind != TokenKind::Delimiter || t.tokenCode != 0) return false;
    const char c = t.tokenText[0];
    return c == '=' || c == '<' || c == '>';
}

// The operator of a relation's one or two characters; false for a pair that names none.
inline bool relationOf(char first, char second, Op& op) {
    if (second == 0) {
        op = first == '=' ? Op::Eq : first == '<' ? Op::Lt : Op::Gt;
    } else if (first == second) {
        return false;
    } else if (first == '=') {
        op = second == '<' ? Op::Le : Op::Ge;
    } else if (second == '=') {
        op = first == '<' ? Op::Le : Op::Ge;
    } else {
        op = Op::Ne;
    }
    return true;
}

// The binary operator of a token and its level; 0 when it is none.
inline int operatorLevel(const TokenState& t, Op& op) {
    if (t.tokenKind == TokenKind::Keyword) {
        switch (t.tokenCode) {
            case kOr:
                op = Op::Or;
                return kOrLevel;
            case kXor:
                op = Op::Xor;
                return kOrLevel;
            case kAnd:
                op = Op::And;
                return kAndLevel;
            default:
                return 0;
        }
    }
    if (t.tokenKind != TokenKind::Delimiter || t.tokenCode != 0) return 0;
    switch (t.tokenText[0]) {
        case '=':
        case '<':
        case '>':
            return kRelationLevel;
        case '+':
            op = Op::Add;
            return kSumLevel;
        case '-':
            op = Op::Sub;
            return kSumLevel;
        case '*':
            op = Op::Mul;
            return kProductLevel;
        case '/':
            op = Op::Div;
            return kProductLevel;
        case '^':
            op = Op::Pow;
            return kPowerLevel;
        default:
            return 0;
    }
}

}  // namespace zev
