#include "values/expression.h"

#include <algorithm>
#include <cstring>

#include "core/tracked_memory.h"
#include "script/tokenizer.h"
#include "values/builtins.h"
#include "values/cached_reading.h"
#include "values/compiled_number.h"
#include "values/operators.h"
#include "values/value_steps.h"
#include "values/values.h"

namespace zev {
namespace {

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

int32_t applyNumbers(Player& p, Op op, int32_t a, int32_t b) {
    int32_t r = 0;
    if (!numbersOf(op, a, b, r)) scriptError(p, kOutOfRange);
    return r;
}

Value concatenate(Player& p, const char* a, const char* b) {
    const size_t la = std::strlen(a), lb = std::strlen(b);
    if (la + lb > kMaxTextLength) scriptError(p, kIllegalCall);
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

// One character of "=<>", or two in a row; the current token is the first.
Op readRelationalOperator(Player& p) {
    const char first = p.tok.tokenText[0];
    nextToken(p);
    const bool pair = isRelationByte(p.tok);
    if (!pair) putBackToken(p);
    Op op{};
    if (!relationOf(first, pair ? p.tok.tokenText[0] : 0, op)) scriptError(p, kSyntaxError);
    return op;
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
        const int level = operatorLevel(p.tok, op);
        if (level < minLevel || level == 0) return left;
        if (level == kRelationLevel) op = readRelationalOperator(p);
        nextToken(p);
        left = combine(p, op, left, parseLevel(p, level));
    }
}

Value parseOr(Player& p) {
    return parseLevel(p, kOrLevel);
}

// ---------------------------------------------------------------- compiled expressions
//
// A numeric expression of numbers, variables and operators is read once by the evaluator
// above and then kept as steps of a stack machine in postfix order, which keeps the order of
// evaluation (the left operand first, then the rest of its level). Running the steps changes
// nothing until they have succeeded; whatever they cannot do as the evaluator would (a text,
// a division by zero, a key pending) leaves the work to the evaluator, which then gives the
// same result or the same message at the same token.

enum StepOp : uint8_t {
    kPushNumber = static_cast<uint8_t>(Op::Pow) + 1,
    kPushVariable,
    kNegate,
    kComplement,
};

constexpr uint32_t kMaxSteps = 64;

// Writes the steps of a numeric expression as a reading of its cached tokens finds it.
class StepWriter : public ExpressionReading<StepWriter> {
  public:
    StepWriter(const Tokenizer& t, uint32_t at, std::vector<ExpressionStep>& steps)
        : ExpressionReading(t, at), steps_(steps) {}

    bool write(CompiledExpression& out) {
        out.firstStep = static_cast<uint32_t>(steps_.size());
        next();
        level(kOrLevel);
        if (!ok_) return false;
        out.stepCount = static_cast<uint32_t>(steps_.size()) - out.firstStep;
        finish(out);
        return true;
    }

  private:
    friend class ExpressionReading<StepWriter>;

    void emit(uint8_t op, int32_t operand = 0) {
        if (steps_.size() - first_ >= kMaxSteps) ok_ = false;
        if (ok_) steps_.push_back({op, operand});
    }

    void operand() {
        const TokenState& k = token();
        if (k.tokenKind == TokenKind::Number) {
            emit(kPushNumber, k.tokenNumber);
        } else if (k.tokenKind == TokenKind::Name && current_->variableRow >= 0 &&
                   !current_->nameIsString) {
            emit(kPushVariable, current_->variableRow);
        } else if (isDelimiter('(')) {
            parenthesised();
        } else {
            ok_ = false;
        }
        next();
    }
    void negate() { emit(kNegate); }
    void complement() { emit(kComplement); }
    void binary(Op op) { emit(static_cast<uint8_t>(op)); }

    std::vector<ExpressionStep>& steps_;
    const size_t first_ = steps_.size();
};

bool isPush(const ExpressionStep& s) {
    return s.op == kPushNumber || s.op == kPushVariable;
}
StepOperand operandOf(const ExpressionStep& s) {
    return {s.op == kPushVariable, s.operand};
}
bool isBinary(const ExpressionStep& s) {
    return s.op <= static_cast<uint8_t>(Op::Pow);
}

void classifyShape(const ExpressionStep* steps, CompiledExpression& c) {
    if (c.stepCount == 1 && isPush(steps[0])) {
        c.shape = CompiledExpression::Shape::Operand;
        c.left = operandOf(steps[0]);
    } else if (c.stepCount == 3 && isPush(steps[0]) && isPush(steps[1]) && isBinary(steps[2])) {
        c.shape = CompiledExpression::Shape::Binary;
        c.left = operandOf(steps[0]);
        c.right = operandOf(steps[1]);
        c.op = steps[2].op;
    }
}

// The expression read at position at, once the evaluator has read it: its index among the
// compiled expressions, or -1.
int32_t compileExpression(Tokenizer& t, uint32_t at) {
    CompiledExpression compiled;
    if (!StepWriter(t, at, t.steps).write(compiled)) {
        t.steps.resize(compiled.firstStep);
        return -1;
    }
    classifyShape(t.steps.data() + compiled.firstStep, compiled);
    t.expressions.push_back(compiled);
    return static_cast<int32_t>(t.expressions.size() - 1);
}

}  // namespace

bool runNumberSteps(const Player& p, const CompiledExpression& c, int32_t& result) {
    int32_t stack[kMaxSteps];
    int top = -1;
    const ExpressionStep* step = p.tok.steps.data() + c.firstStep;
    for (const ExpressionStep* end = step + c.stepCount; step != end; ++step) {
        switch (step->op) {
            case kPushNumber:
                stack[++top] = step->operand;
                break;
            case kPushVariable:
                if (!loadOperand(p, {true, step->operand}, stack[++top])) return false;
                break;
            case kNegate:
                stack[top] = wrap(0u - static_cast<uint32_t>(stack[top]));
                break;
            case kComplement:
                stack[top] = ~stack[top];
                break;
            default:
                --top;
                if (!numbersOf(static_cast<Op>(step->op), stack[top], stack[top + 1], stack[top]))
                    return false;
        }
    }
    result = stack[0];
    return true;
}

namespace {

// Runs a compiled expression and leaves the tokenizer as reading it would; false, with
// nothing changed, when the evaluator must read it instead.
[[gnu::always_inline]] inline bool runCompiled(Player& p, const CompiledExpression& c,
                                               int32_t& result, uint32_t extraTokens = 0) {
    Tokenizer& t = p.tok;
    if (t.expressionDepth > c.depthBefore) return false;
    if (!runShape(p, c, result) || !keyboardQuietFor(p, c.tokens + extraTokens)) return false;
    endCompiledReading(t, c);
    return true;
}

// The evaluator's reading of the expression at position at, which is then compiled when it
// was not yet.
[[gnu::noinline]] Value readExpression(Player& p, uint32_t at) {
    Tokenizer& t = p.tok;
    nextToken(p);
    Value v = parseOr(p);
    putBackToken(p);
    if (t.cacheTable && t.cacheTable[at].expression == kExpressionUnread) {
        const int32_t compiled = compileExpression(t, at);
        t.cacheTable[at].expression = compiled >= 0 ? compiled : compileValueExpression(p, at);
    }
    return v;
}

}  // namespace

Value evaluateExpression(Player& p) {
    Tokenizer& t = p.tok;
    const uint32_t at = t.readPosition;
    if (t.cacheTable) {
        const int32_t compiled = t.cacheTable[at].expression;
        int32_t n;
        if (compiled >= 0 && runCompiled(p, t.expressions[compiled], n)) return Value::ofNumber(n);
        Value v;
        if (compiled <= kFirstValueExpression && runValueExpression(p, compiled, v)) return v;
    }
    return readExpression(p, at);
}

bool evaluateCompiled(Player& p, int32_t compiled, uint32_t tokensBefore, int32_t& result) {
    return runCompiled(p, p.tok.expressions[compiled], result, tokensBefore);
}

bool evaluateCompiledAt(Player& p, uint32_t position, uint32_t tokensBefore, int32_t& result) {
    Tokenizer& t = p.tok;
    const int32_t compiled = t.cacheTable ? t.cacheTable[position].expression : -1;
    return compiled >= 0 && runCompiled(p, t.expressions[compiled], result, tokensBefore);
}

bool evaluateCompiledThrough(Player& p, uint32_t position, uint32_t tokensBefore, int32_t& result) {
    Tokenizer& t = p.tok;
    if (!evaluateCompiledAt(p, position, tokensBefore + 1, result)) return false;
    t.previousTokenStart = t.tokenStart;  // the ending token read again
    t.tokenStart = t.current->start;
    t.readPosition = t.current->end;
    return true;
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
