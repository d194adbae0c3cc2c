#include "values/expression.h"

#include <cstring>

#include "core/tracked_memory.h"
#include "script/tokenizer.h"
#include "values/builtins.h"
#include "values/values.h"

namespace zev {
namespace {

enum class Op : uint8_t { Or, Xor, And, Eq, Ne, Lt, Le, Gt, Ge, Add, Sub, Mul, Div, Pow };

struct NestingGuard {
    explicit NestingGuard(Player& p) : depth(p.tok.expressionDepth) {
        if (++depth > kMaxExpressionNesting) scriptError(p, kSyntaxError);
    }
    ~NestingGuard() { --depth; }
    int& depth;
};

Value parseOr(Player& p);

bool isKeyword(const Player& p, uint8_t code) {
    return p.tok.tokenKind == TokenKind::Keyword && p.tok.tokenCode == code;
}

int32_t wrap(uint32_t v) {
    return static_cast<int32_t>(v);
}

int32_t power(Player& p, int32_t base, int32_t exponent) {
    if (exponent < 0) scriptError(p, kOutOfRange);
    uint32_t result = 1, factor = static_cast<uint32_t>(base);
    for (uint32_t e = static_cast<uint32_t>(exponent); e; e >>= 1) {
        if (e & 1) result *= factor;
        factor *= factor;
    }
    return wrap(result);
}

int32_t applyNumbers(Player& p, Op op, int32_t a, int32_t b) {
    const uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
    switch (op) {
        case Op::Add:
            return wrap(ua + ub);
        case Op::Sub:
            return wrap(ua - ub);
        case Op::Mul:
            return wrap(ua * ub);
        case Op::Div:
            if (b == 0) scriptError(p, kOutOfRange);
            if (b == -1) return wrap(0u - ua);
            return a / b;
        case Op::Pow:
            return power(p, a, b);
        case Op::And:
            return a != 0 && b != 0;
        case Op::Or:
            return a != 0 || b != 0;
        case Op::Xor:
            return (a != 0) != (b != 0);
        case Op::Eq:
            return a == b;
        case Op::Ne:
            return a != b;
        case Op::Lt:
            return a < b;
        case Op::Le:
            return a <= b;
        case Op::Gt:
            return a > b;
        case Op::Ge:
            return a >= b;
    }
    return 0;
}

Value concatenate(Player& p, const char* a, const char* b) {
    const size_t la = std::strlen(a), lb = std::strlen(b);
    if (la + lb > 65534) scriptError(p, kIllegalCall);
    auto* text = static_cast<char*>(trackedAlloc(p, static_cast<uint32_t>(la + lb + 1)));
    std::memcpy(text, a, la);
    std::memcpy(text + la, b, lb + 1);
    return Value::ofText(text);
}

Value applyStrings(Player& p, Op op, const char* a, const char* b) {
    if (op == Op::Add) return concatenate(p, a, b);
    const int c = std::strcmp(a, b);  // compares bytes as unsigned
    bool holds;
    switch (op) {
        case Op::Eq:
            holds = c == 0;
            break;
        case Op::Ne:
            holds = c != 0;
            break;
        case Op::Lt:
            holds = c < 0;
            break;
        case Op::Le:
            holds = c <= 0;
            break;
        case Op::Gt:
            holds = c > 0;
            break;
        case Op::Ge:
            holds = c >= 0;
            break;
        default:
            scriptError(p, kSyntaxError);
    }
    return Value::ofNumber(holds ? -1 : 0);
}

Value applyOperator(Player& p, Op op, const Value& left, const Value& right) {
    if (left.kind != right.kind) scriptError(p, kTypeMismatch);
    if (left.isNumber()) return Value::ofNumber(applyNumbers(p, op, left.number, right.number));
    return applyStrings(p, op, left.text, right.text);
}

Value combine(Player& p, Op op, Value left, Value right) {
    if (left.isNumber() && right.isNumber())  // nothing to release
        return Value::ofNumber(applyNumbers(p, op, left.number, right.number));
    Value result = applyOperator(p, op, left, right);
    releaseValue(p, right);
    releaseValue(p, left);
    return result;
}

Value parseOperand(Player& p) {
    Tokenizer& t = p.tok;
    switch (t.tokenKind) {
        case TokenKind::Delimiter: {
            if (!tokenIsDelimiter(p, '(') || t.tokenCode != 0) scriptError(p, kSyntaxError);
            NestingGuard guard(p);
            nextToken(p);
            Value v = parseOr(p);
            if (!tokenIsDelimiter(p, ')')) scriptError(p, kUnbalancedParens);
            nextToken(p);
            return v;
        }
        case TokenKind::Function:
            return callBuiltin(p, t.functionIndex);
        case TokenKind::Name: {
            CachedToken* cached = t.current;
            int row = cached ? cached->variableRow : -1;
            if (row < 0) {
                const NormalisedName name = normaliseName(t.tokenText);
                row = findRow(p, name);
                if (row < 0) scriptError(p, kUndefinedVariable);
                if (cached) {
                    cached->variableRow = static_cast<int16_t>(row);
                    cached->nameIsString = name.isString;
                }
            }
            Value v = p.variables.rows[row].value;
            if (v.isString()) v.text = duplicateString(p, v.text);
            nextToken(p);
            return v;
        }
        case TokenKind::Number: {
            const Value v = Value::ofNumber(t.tokenNumber);
            nextToken(p);
            return v;
        }
        case TokenKind::String: {
            const Value v = Value::ofText(const_cast<char*>(t.currentLiteral));
            nextToken(p);
            return v;
        }
        default:
            scriptError(p, kSyntaxError);
    }
}

Value parseNegation(Player& p) {
    const bool minus = tokenIsDelimiter(p, '-') && p.tok.tokenCode == 0;
    if (minus) nextToken(p);
    Value v = parseOperand(p);
    if (!minus) return v;
    if (!v.isNumber()) scriptError(p, kTypeMismatch);
    v.number = wrap(0u - static_cast<uint32_t>(v.number));
    return v;
}

// Binding levels, loosest first: or and xor, and, the prefix not, comparisons, + and -,
// * and /, ^.
enum Level : int {
    kOrLevel = 1,
    kAndLevel,
    kNotLevel,
    kRelationLevel,
    kSumLevel,
    kProductLevel,
    kPowerLevel
};

bool isRelationByte(const Player& p) {
    return p.tok.tokenKind == TokenKind::Delimiter && p.tok.tokenCode == 0 &&
           std::strchr("=<>", p.tok.tokenText[0]) != nullptr;
}

// One character of "=<>", or two in a row; the current token is the first.
Op readRelationalOperator(Player& p) {
    const char first = p.tok.tokenText[0];
    nextToken(p);
    if (!isRelationByte(p)) {
        putBackToken(p);
        return first == '=' ? Op::Eq : first == '<' ? Op::Lt : Op::Gt;
    }
    const char second = p.tok.tokenText[0];
    if (first == second) scriptError(p, kSyntaxError);
    if (first == '=') return second == '<' ? Op::Le : Op::Ge;
    if (second == '=') return first == '<' ? Op::Le : Op::Ge;
    return Op::Ne;
}

// The binary operator at the current token and its level; 0 when there is none.
int operatorLevel(const Player& p, Op& op) {
    const Tokenizer& t = p.tok;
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

// Every binary level groups to the right: the right operand of an operator is the rest of
// its own level, and the operators of looser levels follow. The prefix not applies to a
// whole comparison, once, where a level no tighter than its own is wanted.
Value parseLevel(Player& p, int minLevel) {
    NestingGuard guard(p);
    Value left;
    if (minLevel <= kNotLevel && isKeyword(p, kNot)) {
        nextToken(p);
        left = parseLevel(p, kRelationLevel);
        if (!left.isNumber()) scriptError(p, kTypeMismatch);
        left.number = ~left.number;
    } else {
        left = parseNegation(p);
    }
    for (;;) {
        Op op{};
        const int level = operatorLevel(p, op);
        if (level < minLevel || level == 0) return left;
        if (level == kRelationLevel) op = readRelationalOperator(p);
        nextToken(p);
        left = combine(p, op, left, parseLevel(p, level));
    }
}

Value parseOr(Player& p) {
    return parseLevel(p, kOrLevel);
}

}  // namespace

Value evaluateExpression(Player& p) {
    nextToken(p);
    Value v = parseOr(p);
    putBackToken(p);
    return v;
}

int32_t evaluateNumber(Player& p) {
    Value v = evaluateExpression(p);
    if (!v.isNumber()) scriptError(p, kTypeMismatch);
    return v.number;
}

char* evaluateString(Player& p) {
    Value v = evaluateExpression(p);
    if (!v.isString()) scriptError(p, kTypeMismatch);
    return v.text;
}

}  // namespace zev
