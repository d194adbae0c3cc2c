// Compiled expressions that give a text or call a built-in function.
//
// Once the evaluator has read such an expression it is kept as steps in postfix order, which
// is the evaluator's order of work. A run computes the texts in a scratch area of its own and
// counts the tracked texts the evaluator would make, bounding what it would hold at once, so
// that it knows that each would have found room in the heap and in the tracked table.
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
    kCall,                // operand: the function and, above, its text's place
    kNumberOperator,      // operand: the Op
    kJoin,                // operand: the text's place
    kTextRelation,        // operand: the Op
    kNegate,
    kComplement,
};

constexpr uint32_t kMaxSteps = 64;
constexpr uint32_t kScratchBytes = 16384;

// Where a text made from operands goes in the scratch area: 0, above every text there; n,
// where operand n (from 1) begins, the first of them that lies there.
constexpr int kPlaceShift = 8;
constexpr int32_t kFunctionMask = (1 << kPlaceShift) - 1;
int32_t withPlace(int32_t operand, int place) {
    return operand | place << kPlaceShift;
}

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

    // The step, which takes count operands of the given kinds and leaves one of kind result;
    // a call that gives a text and a join make it in the scratch area.
    void emit(uint8_t op, int32_t operand, ValueKind result, int count = 0,
              const ValueKind* taken = nullptr) {
        if (!ok_ || steps_.size() - first_ >= kMaxSteps || kinds_ < count) {
            ok_ = false;
            return;
        }
        int place = 0;
        for (int i = count; i > 0; --i) {
            const Slot& s = slots_[kinds_ - i];
            if (s.kind != taken[count - i]) ok_ = false;
            if (s.inScratch && place == 0) place = count - i + 1;
        }
        kinds_ -= count;
        const bool inScratch = result == ValueKind::String && (op == kCall || op == kJoin);
        slots_[kinds_++] = {result, inScratch};
        steps_.push_back({op, inScratch ? withPlace(operand, place) : operand});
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
        const ValueKind kind = kinds_ >= 2 ? slots_[kinds_ - 2].kind : ValueKind::None;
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
    struct Slot {
        ValueKind kind;
        bool inScratch;  // made there by an earlier step
    };
    Slot slots_[kMaxSteps] = {};
    int kinds_ = 0;
};

// An operand on the run's stack, whose kind the writer has checked; left uninitialised
// there until pushed, as a run's stack is made anew for every run.
using Operand = Argument;

Operand numberOperand(int32_t n) {
    return {nullptr, 0, n};
}
Operand textOperand(const char* text, uint32_t length) {
    return {text, length, 0};
}

// What the run knows of the tracked texts the evaluator would make: each must find room in
// the heap and a row of the tracked table, as trackedAlloc asks. Rather than follow each text,
// it bounds what the evaluator holds at once: no more rows than texts made, and no more bytes
// than the copies of variables read plus twice the scratch area's highest use (the texts
// below a new one and the new one itself, which the area holds with their terminators).
struct Ledger {
    uint64_t made = 0;
    uint64_t variableBytes = 0;

    bool fits(uint64_t freeBytes, int freeRows, uint32_t scratchHeight) const {
        return made <= static_cast<uint64_t>(freeRows) &&
               variableBytes + 2 * uint64_t{scratchHeight} <= freeBytes;
    }
};

// The texts the run makes, in the order of its stack: an operand's bytes lie above those of
// the operands below it.
class Scratch {
  public:
    void clear() { top_ = height_ = 0; }
    // Where a text of length bytes made from the operands from first goes, at place (as
    // withPlace has it); null when it does not fit.
    char* placeFor(const Operand* first, int place, uint32_t length) {
        char* base = place ? const_cast<char*>(first[place - 1].text) : bytes_ + top_;
        return static_cast<uint32_t>(base - bytes_) + length < kScratchBytes ? base : nullptr;
    }
    // The text of length bytes written at base (of placeFor); what lay above it is free.
    Operand keep(char* base, uint32_t length) {
        base[length] = 0;
        top_ = static_cast<uint32_t>(base - bytes_) + length + 1;
        height_ = std::max(height_, top_);
        return textOperand(base, length);
    }
    // The most bytes the area has held at once since it was cleared.
    uint32_t height() const { return height_; }

  private:
    char bytes_[kScratchBytes] = {};  // zeros, which the program's image gives for free
    uint32_t top_ = 0;
    uint32_t height_ = 0;
};

// Copies length bytes from to at, which lies below them or apart from them.
void copyDown(char* at, const char* from, uint32_t length) {
    if (length > 16) {
        std::memmove(at, from, length);
        return;
    }
    for (uint32_t i = 0; i < length; ++i) at[i] = from[i];
}

// A run never calls back into the evaluator, so one scratch area serves every run. Not
// thread-local: the process's thread-local block is written out whole at start, and the
// player runs on one thread.
constinit Scratch scratch;

class ValueRun {
  public:
    explicit ValueRun(Player& p) : p_(p), scratch_(scratch) { scratch_.clear(); }

    // The steps' value; false at anything the evaluator must do itself.
    bool run(const CompiledExpression& c) {
        const ExpressionStep* step = p_.tok.steps.data() + c.firstStep;
        for (const ExpressionStep* end = step + c.stepCount; step != end; ++step) {
            if (!apply(*step)) return false;
        }
        return ledger_.fits(p_.pc.memory.freeBytes(), kAllocationSlots - p_.allocations.count,
                            scratch_.height());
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
                pushText(reinterpret_cast<const char*>(p_.tok.block) + s.operand);
                return true;
            case kCall:
                return call(s.operand & kFunctionMask, s.operand >> kPlaceShift);
            case kJoin:
                return join(s.operand >> kPlaceShift);
            case kTextRelation:
                return compareTexts(static_cast<Op>(s.operand));
            case kNegate: {
                int32_t& n = stack_[top_].number;
                n = wrap(0u - static_cast<uint32_t>(n));
                return true;
            }
            case kComplement:
                stack_[top_].number = ~stack_[top_].number;
                return true;
            default: {
                int32_t& a = stack_[--top_].number;
                return numbersOf(static_cast<Op>(s.operand), a, stack_[top_ + 1].number, a);
            }
        }
    }

    void pushText(const char* text) {
        stack_[++top_] = textOperand(text, static_cast<uint32_t>(std::strlen(text)));
    }

    // The evaluator reads a variable's text as a tracked copy.
    bool pushVariable(const Value& v) {
        if (!v.isString()) return false;
        pushText(v.text);
        ++ledger_.made;
        ledger_.variableBytes += stack_[top_].length + 1;
        return true;
    }

    // The text of length bytes at at, made from the count operands from first, which it
    // replaces.
    void replace(Operand* first, int count, char* at, uint32_t length) {
        ++ledger_.made;
        *first = scratch_.keep(at, length);
        top_ -= count - 1;
    }

    bool call(int f, int place) {
        const int count = kBuiltins[f].argumentCount;
        Operand* first = &stack_[top_ - count + 1];
        BuiltinRoom room;
        const BuiltinResult r = builtinResult(p_, f, first, room);
        if (r.message != kNoMessage) return false;
        if (r.kind == ValueKind::String) {
            // The bytes of an argument lie at or above where the result goes.
            char* at = scratch_.placeFor(first, place, r.length);
            if (!at) return false;
            if (r.bytes) {
                copyDown(at, r.bytes, r.length);
            } else {
                std::memset(at, r.fill, r.length);
            }
            replace(first, count, at, r.length);
            return true;
        }
        top_ -= count;
        stack_[++top_] = numberOperand(r.number);
        return true;
    }

    bool join(int place) {
        const Operand &a = stack_[top_ - 1], &b = stack_[top_];
        const uint32_t length = a.length + b.length;
        if (length > kMaxTextLength) return false;
        char* at = scratch_.placeFor(&a, place, length);
        if (!at) return false;
        if (at == b.text) {  // b lies here and a does not
            std::memmove(at + a.length, b.text, b.length);
            std::memcpy(at, a.text, a.length);
        } else {  // at is where a begins, or above both
            if (at != a.text) std::memcpy(at, a.text, a.length);
            std::memmove(at + a.length, b.text, b.length);
        }
        replace(&stack_[top_ - 1], 2, at, length);
        return true;
    }

    bool compareTexts(Op op) {
        const Operand &a = stack_[top_ - 1], &b = stack_[top_];
        int32_t holds = 0;
        numbersOf(op, std::strcmp(a.text, b.text), 0, holds);  // compares bytes as unsigned
        stack_[--top_] = numberOperand(holds ? -1 : 0);
        return true;
    }

    Player& p_;
    Ledger ledger_;
    Scratch& scratch_;
    Operand stack_[kMaxSteps];
    int top_ = -1;
};

enum class ResultForm { Number, Literal, TrackedText };

// What the steps ending with last leave, as the evaluator holds it.
ResultForm resultForm(const ExpressionStep& last) {
    switch (last.op) {
        case kPushLiteral:
            return ResultForm::Literal;
        case kPushTextVariable:
        case kJoin:
            return ResultForm::TrackedText;
        case kCall:
            return kBuiltins[last.operand & kFunctionMask].result == ValueKind::String
                       ? ResultForm::TrackedText
                       : ResultForm::Number;
        default:
            return ResultForm::Number;
    }
}

// The run's result as the evaluator returns it: the last allocation the evaluator makes is
// the result's own, when it is a tracked text.
Value storedResult(Player& p, ResultForm form, const Operand& r, uint64_t made) {
    const bool tracked = form == ResultForm::TrackedText;
    p.pc.memory.countAllocations(made - (tracked ? 1 : 0));
    if (form == ResultForm::Number) return Value::ofNumber(r.number);
    if (!tracked) return Value::ofText(const_cast<char*>(r.text));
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

namespace {

// Runs c, read after tokensBefore tokens; false, with nothing changed, when the evaluator must
// read it instead.
bool runAsRead(Player& p, const CompiledExpression& c, uint32_t tokensBefore, ValueRun& run) {
    if (p.tok.expressionDepth > c.depthBefore) return false;
    const uint32_t randomState = p.randomState;
    if (!run.run(c) || p.pc.memory.failsWithin(run.made()) ||
        !keyboardQuietFor(p, c.tokens + tokensBefore)) {
        p.randomState = randomState;
        return false;
    }
    return true;
}

// The assignment's result stored over the tracked text of a variable: the evaluator's last
// allocation is the result's own, and then the variable's old text is released.
void storeOverText(Player& p, const Operand& r, uint64_t made, Value& stored) {
    p.pc.memory.countAllocations(made - 1);
    if (!isLiteralText(p, stored.text) && trackedRenew(p, stored.text, r.length + 1)) {
        std::memmove(stored.text, r.text, r.length + 1);  // the result may be the old text itself
        return;
    }
    char* copy = duplicateBytes(p, r.text, r.length);
    releaseString(p, stored.text);
    stored.text = copy;
}

}  // namespace

bool runValueExpression(Player& p, int32_t compiled, Value& result) {
    Tokenizer& t = p.tok;
    const CompiledExpression& c = t.expressions[kFirstValueExpression - compiled];
    ValueRun run(p);
    if (!runAsRead(p, c, 0, run)) return false;
    const ResultForm form = resultForm(t.steps[c.firstStep + c.stepCount - 1]);
    result = storedResult(p, form, run.result(), run.made());
    endCompiledReading(t, c);
    return true;
}

bool storeValueExpression(Player& p, int32_t compiled, uint32_t tokensBefore, bool isText,
                          Value& stored) {
    Tokenizer& t = p.tok;
    const CompiledExpression& c = t.expressions[kFirstValueExpression - compiled];
    const ResultForm form = resultForm(t.steps[c.firstStep + c.stepCount - 1]);
    const bool text = isText && form == ResultForm::TrackedText && stored.isString();
    const bool number = !isText && form == ResultForm::Number && stored.isNumber();
    if (!text && !number) return false;
    ValueRun run(p);
    if (!runAsRead(p, c, tokensBefore, run)) return false;
    if (text) {
        storeOverText(p, run.result(), run.made(), stored);
    } else {
        p.pc.memory.countAllocations(run.made());
        stored.number = run.result().number;
    }
    endCompiledReading(t, c);
    return true;
}

}  // namespace zev
