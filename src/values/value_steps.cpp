// Compiled expressions that give a text or call a built-in function.
//
// Once the evaluator has read such an expression it is kept as steps in postfix order, which
// is the evaluator's order of work. A run computes the texts in a scratch area of its own and
// keeps a ledger of the tracked texts the evaluator would make and release, in its order, so
// that it knows whether each would have found room in the heap and in the tracked table.
// Nothing outside changes until the run has succeeded; then the allocations are counted as
// made, and only the result is stored as a tracked text. Whatever the run cannot do as the
// evaluator would (a message, a text that would not fit, the injected allocation failure, a
// key pending, a variable of another kind) leaves the work to the evaluator.
#include "values/value_steps.h"

#include <algorithm>
#include <cstring>

#include "core/tracked_memory.h"
#include "script/functions.h"
#include "script/tokenizer.h"
#include "values/builtins.h"
#include "values/cached_reading.h"
#include "values/operators.h"
#include "values/values.h"

namespace zev {
namespace {

enum ValueOp : uint8_t {
    kPushNumber,
    kPushNumberVariable,  // operand: the row
    kPushTextVariable,    // operand: the row
    kPushLiteral,         // operand: the literal's offset in the block
    kCall,                // operand: the function
    kNumberOperator,      // operand: the Op
    kJoin,
    kTextRelation,  // operand: the Op
    kNegate,
    kComplement,
};

constexpr uint32_t kMaxSteps = 64;
constexpr uint32_t kScratchBytes = 16384;

// Writes the steps of an expression as a reading of its cached tokens finds it, with the
// kind of every operand.
class ValueStepWriter : public ExpressionReading<ValueStepWriter> {
  public:
    ValueStepWriter(const Player& p, uint32_t at, std::vector<ExpressionStep>& steps)
        : ExpressionReading(p.tok, at), p_(p), steps_(steps) {}

    bool write(CompiledExpression& out) {
        out.firstStep = static_cast<uint32_t>(steps_.size());
        next();
        level(kOrLevel);
        if (!ok_ || kinds_ != 1) return false;
        out.stepCount = static_cast<uint32_t>(steps_.size()) - out.firstStep;
        finish(out);
        return true;
    }

  private:
    friend class ExpressionReading<ValueStepWriter>;

    // The step, which takes count operands of the given kinds and leaves one of kind result.
    void emit(uint8_t op, int32_t operand, ValueKind result, int count = 0,
              const ValueKind* taken = nullptr) {
        if (!ok_ || steps_.size() - first_ >= kMaxSteps || kinds_ < count) {
            ok_ = false;
            return;
        }
        for (int i = 0; i < count; ++i) {
            if (kind_[kinds_ - count + i] != taken[i]) ok_ = false;
        }
        kinds_ -= count;
        kind_[kinds_++] = result;
        steps_.push_back({op, operand});
    }

    void name() {
        const int row = current_->variableRow;
        const ValueKind kind = row >= 0 ? p_.variables.rows[row].value.kind : ValueKind::None;
        if (kind == ValueKind::None) ok_ = false;
        emit(kind == ValueKind::Number ? kPushNumberVariable : kPushTextVariable, row, kind);
    }

    void literal() {
        const auto* block = reinterpret_cast<const char*>(p_.tok.block);
        const char* text = token().currentLiteral;
        if (!text || text < block || text > block + p_.tok.blockSize) {
            ok_ = false;
            return;
        }
        emit(kPushLiteral, static_cast<int32_t>(text - block), ValueKind::String);
    }

    // As callBuiltin reads a call, up to the token after it.
    void call() {
        const int f = token().functionIndex;
        const BuiltinSignature& sig = kBuiltins[f];
        if (sig.argumentCount > 0) {
            next();
            if (ok_ && !isDelimiter('(')) ok_ = false;
            for (int i = 0; ok_ && i < sig.argumentCount; ++i) {
                next();
                level(kOrLevel);
                putBack();
                next();
                const bool last = i == sig.argumentCount - 1;
                if (ok_ && !isDelimiter(last ? ')' : ',')) ok_ = false;
            }
        }
        next();
        emit(kCall, f, sig.result, sig.argumentCount, sig.arguments);
    }

    void operand() {
        const TokenState& k = token();
        if (k.tokenKind == TokenKind::Function) return call();
        if (k.tokenKind == TokenKind::Number) {
            emit(kPushNumber, k.tokenNumber, ValueKind::Number);
        } else if (k.tokenKind == TokenKind::Name) {
            name();
        } else if (k.tokenKind == TokenKind::String) {
            literal();
        } else if (isDelimiter('(')) {
            parenthesised();
        } else {
            ok_ = false;
        }
        next();
    }

    void negate() { emit(kNegate, 0, ValueKind::Number, 1, &kNumberKind); }
    void complement() { emit(kComplement, 0, ValueKind::Number, 1, &kNumberKind); }
    void binary(Op op) {
        const ValueKind kind = kinds_ >= 2 ? kind_[kinds_ - 2] : ValueKind::None;
        const ValueKind both[2] = {kind, kind};
        if (kind == ValueKind::Number) {
            emit(kNumberOperator, static_cast<int32_t>(op), kind, 2, both);
        } else if (op == Op::Add) {
            emit(kJoin, 0, kind, 2, both);
        } else if (op >= Op::Eq && op <= Op::Ge) {
            emit(kTextRelation, static_cast<int32_t>(op), ValueKind::Number, 2, both);
        } else {
            ok_ = false;
        }
    }

    static constexpr ValueKind kNumberKind = ValueKind::Number;

    const Player& p_;
    std::vector<ExpressionStep>& steps_;
    const size_t first_ = steps_.size();
    ValueKind kind_[kMaxSteps] = {};
    int kinds_ = 0;
};

// An operand on the run's stack; left uninitialised there until pushed, as a run's stack
// is made anew for every run.
struct Operand {
    ValueKind kind;
    bool tracked;    // the evaluator holds it as a tracked text of length + 1 bytes
    bool inScratch;  // its bytes lie in the scratch area
    int32_t number;
    const char* text;  // terminated
    uint32_t length;
};

Operand numberOperand(int32_t n) {
    return {ValueKind::Number, false, false, n, nullptr, 0};
}
Operand textOperand(const char* text, uint32_t length, bool tracked, bool inScratch) {
    return {ValueKind::String, tracked, inScratch, 0, text, length};
}

// The tracked texts the evaluator would hold at once: each must find room in the heap and a
// row of the tracked table, as trackedAlloc asks.
struct Ledger {
    uint64_t freeBytes;
    int freeRows;
    uint64_t liveBytes = 0;
    int liveRows = 0;
    uint64_t made = 0;

    bool make(uint32_t size) {
        if (liveBytes + size > freeBytes || liveRows >= freeRows) return false;
        liveBytes += size;
        ++liveRows;
        ++made;
        return true;
    }
    void release(const Operand& o) {
        if (!o.tracked) return;
        liveBytes -= o.length + 1;
        --liveRows;
    }
};

// The texts the run makes, in the order of its stack: an operand's bytes lie above those of
// the operands below it.
class Scratch {
  public:
    void clear() { top_ = 0; }
    // Where a text made from the count operands from first goes: where the first of them
    // that lies here begins, or above every live text; null when it does not fit.
    char* placeFor(const Operand* first, int count, uint32_t length) {
        char* base = bytes_ + top_;
        for (int i = 0; i < count; ++i) {
            if (first[i].inScratch) {
                base = const_cast<char*>(first[i].text);
                break;
            }
        }
        return static_cast<uint32_t>(base - bytes_) + length < kScratchBytes ? base : nullptr;
    }
    // The text of length bytes written at base (of placeFor); what lay above it is free.
    Operand keep(char* base, uint32_t length) {
        base[length] = 0;
        top_ = static_cast<uint32_t>(base - bytes_) + length + 1;
        return textOperand(base, length, true, true);
    }

  private:
    char bytes_[kScratchBytes] = {};  // zeros, which the program's image gives for free
    uint32_t top_ = 0;
};

// A run never calls back into the evaluator, so one scratch area serves every run. Not
// thread-local: the process's thread-local block is written out whole at start, and the
// player runs on one thread.
constinit Scratch scratch;

class ValueRun {
  public:
    explicit ValueRun(Player& p)
        : p_(p),
          ledger_{p.pc.memory.freeBytes(), kAllocationSlots - p.allocations.count},
          scratch_(scratch) {
        scratch_.clear();
    }

    // The steps' value; false at anything the evaluator must do itself.
    bool run(const CompiledExpression& c) {
        const ExpressionStep* step = p_.tok.steps.data() + c.firstStep;
        for (const ExpressionStep* end = step + c.stepCount; step != end; ++step) {
            if (!apply(*step)) return false;
        }
        return true;
    }
    const Operand& result() const { return stack_[0]; }
    uint64_t made() const { return ledger_.made; }

  private:
    bool apply(const ExpressionStep& s) {
        switch (s.op) {
            case kPushNumber:
                stack_[++top_] = numberOperand(s.operand);
                return true;
            case kPushNumberVariable: {
                const Value& v = p_.variables.rows[s.operand].value;
                stack_[++top_] = numberOperand(v.number);
                return v.isNumber();
            }
            case kPushTextVariable:
                return pushVariable(p_.variables.rows[s.operand].value);
            case kPushLiteral:
                pushText(reinterpret_cast<const char*>(p_.tok.block) + s.operand, false);
                return true;
            case kCall:
                return call(s.operand);
            case kJoin:
                return join();
            case kTextRelation:
                return compareTexts(static_cast<Op>(s.operand));
            case kNegate:
                stack_[top_].number = wrap(0u - static_cast<uint32_t>(stack_[top_].number));
                return true;
            case kComplement:
                stack_[top_].number = ~stack_[top_].number;
                return true;
            default: {
                Operand& a = stack_[--top_];
                return numbersOf(static_cast<Op>(s.operand), a.number, stack_[top_ + 1].number,
                                 a.number);
            }
        }
    }

    void pushText(const char* text, bool tracked) {
        stack_[++top_] =
            textOperand(text, static_cast<uint32_t>(std::strlen(text)), tracked, false);
    }

    // The evaluator reads a variable's text as a tracked copy.
    bool pushVariable(const Value& v) {
        if (!v.isString()) return false;
        pushText(v.text, true);
        return ledger_.make(stack_[top_].length + 1);
    }

    // The text of length bytes at at, made while the count operands from first were still
    // held, which are now released and replaced by it.
    void replace(Operand* first, int count, char* at, uint32_t length) {
        for (int i = count - 1; i >= 0; --i) ledger_.release(first[i]);
        *first = scratch_.keep(at, length);
        top_ -= count - 1;
    }

    bool call(int f) {
        const int count = kBuiltins[f].argumentCount;
        Operand* first = &stack_[top_ - count + 1];
        Value arguments[3];
        for (int i = 0; i < count; ++i) {
            if (first[i].kind == ValueKind::Number) {
                arguments[i] = Value::ofNumber(first[i].number);
            } else {
                arguments[i] = Value::ofText(const_cast<char*>(first[i].text));
            }
        }
        BuiltinRoom room;
        const BuiltinResult r = builtinResult(p_, f, arguments, room);
        if (r.message != kNoMessage) return false;
        if (r.kind == ValueKind::String) {
            // The bytes of an argument lie at or above where the result goes.
            char* at = scratch_.placeFor(first, count, r.length);
            if (!at || !ledger_.make(r.length + 1)) return false;
            if (r.bytes) {
                std::memmove(at, r.bytes, r.length);
            } else {
                std::memset(at, r.fill, r.length);
            }
            replace(first, count, at, r.length);
            return true;
        }
        for (int i = count - 1; i >= 0; --i) ledger_.release(first[i]);
        top_ -= count;
        stack_[++top_] = numberOperand(r.number);
        return true;
    }

    bool join() {
        Operand &a = stack_[top_ - 1], &b = stack_[top_];
        const uint32_t length = a.length + b.length;
        if (length > kMaxTextLength) return false;
        char* at = scratch_.placeFor(&a, 2, length);
        if (!at || !ledger_.make(length + 1)) return false;
        if (b.inScratch && !a.inScratch) {  // at is where b begins
            std::memmove(at + a.length, b.text, b.length);
            std::memcpy(at, a.text, a.length);
        } else {  // at is where a begins, or above both
            if (at != a.text) std::memcpy(at, a.text, a.length);
            std::memmove(at + a.length, b.text, b.length);
        }
        replace(&a, 2, at, length);
        return true;
    }

    bool compareTexts(Op op) {
        const Operand &a = stack_[top_ - 1], &b = stack_[top_];
        int32_t holds = 0;
        numbersOf(op, std::strcmp(a.text, b.text), 0, holds);  // compares bytes as unsigned
        ledger_.release(b);
        ledger_.release(a);
        stack_[--top_] = numberOperand(holds ? -1 : 0);
        return true;
    }

    Player& p_;
    Ledger ledger_;
    Scratch& scratch_;
    Operand stack_[kMaxSteps];
    int top_ = -1;
};

// The run's result as the evaluator returns it: the last allocation the evaluator makes is
// the result's own, when it is a tracked text.
Value storedResult(Player& p, const Operand& r, uint64_t made) {
    p.pc.memory.countAllocations(made - (r.tracked ? 1 : 0));
    if (r.kind == ValueKind::Number) return Value::ofNumber(r.number);
    if (!r.tracked) return Value::ofText(const_cast<char*>(r.text));
    return Value::ofText(duplicateBytes(p, r.text, r.length));
}

}  // namespace

int32_t compileValueExpression(Player& p, uint32_t at) {
    Tokenizer& t = p.tok;
    CompiledExpression compiled;
    if (!ValueStepWriter(p, at, t.steps).write(compiled)) {
        t.steps.resize(compiled.firstStep);
        return -1;
    }
    t.expressions.push_back(compiled);
    return kFirstValueExpression - static_cast<int32_t>(t.expressions.size() - 1);
}

bool runValueExpression(Player& p, int32_t compiled, Value& result) {
    Tokenizer& t = p.tok;
    const CompiledExpression& c = t.expressions[kFirstValueExpression - compiled];
    if (t.expressionDepth > c.depthBefore) return false;
    const uint32_t randomState = p.randomState;
    ValueRun run(p);
    if (!run.run(c) || p.pc.memory.failsWithin(run.made()) || !keyboardQuietFor(p, c.tokens)) {
        p.randomState = randomState;
        return false;
    }
    result = storedResult(p, run.result(), run.made());
    endCompiledReading(t, c);
    return true;
}

}  // namespace zev
