// What the compiled forms of expressions share: a reading of cached tokens as the evaluator's
// nextToken and putBackToken calls make it, without the keyboard, and the tokenizer's state
// once such a reading is over.
#pragma once

#include <algorithm>
#include <cstdint>

#include "script/tokenizer.h"
#include "values/expression.h"
#include "values/operators.h"

namespace zev {

// ok turns false at a token that is not decoded or at anything the writer cannot express.
class CachedReading {
  public:
    CachedReading(const Tokenizer& t, uint32_t at) : t_(t), position_(at) {}

  protected:
    void next() {
        CachedToken& e = t_.cacheTable[position_];
        if (!e.decoded) ok_ = false;
        if (!ok_) return;
        ++tokens_;
        previousStart_ = tokenStart_;
        tokenStart_ = e.start;
        position_ = e.end;
        current_ = &e;
    }
    void putBack() {
        position_ = tokenStart_;
        tokenStart_ = previousStart_;
    }
    const TokenState& token() const { return current_->token; }
    bool isDelimiter(char c) const {
        return token().tokenKind == TokenKind::Delimiter && token().tokenCode == 0 &&
               token().tokenText[0] == c;
    }
    bool isNot() const {
        return token().tokenKind == TokenKind::Keyword && token().tokenCode == kNot;
    }
    void enter() { deepest_ = std::max(deepest_, ++depth_); }
    void leave() { --depth_; }

    // The binary operator at the current token when its level is at least minLevel, read
    // through as the evaluator reads it: its level, or 0 with nothing read.
    int readOperator(int minLevel, Op& op) {
        const int found = operatorLevel(token(), op);
        if (found < minLevel || found == 0) return 0;
        if (found == kRelationLevel) {
            const char first = token().tokenText[0];
            next();
            const bool pair = ok_ && isRelationByte(token());
            if (ok_ && !pair) putBack();
            if (!relationOf(first, pair ? token().tokenText[0] : 0, op)) ok_ = false;
        }
        next();
        return found;
    }

    // What the reading did to the tokenizer, kept with the compiled form.
    void finish(CompiledExpression& out) const {
        out.tokens = tokens_;
        out.depthBefore = kMaxExpressionNesting - deepest_;
        out.terminator = current_;
        out.lastStart = previousStart_;
    }

    const Tokenizer& t_;
    CachedToken* current_ = nullptr;
    bool ok_ = true;

  private:
    uint32_t position_;
    uint32_t tokenStart_ = 0;
    uint32_t previousStart_ = 0;
    uint32_t tokens_ = 0;
    int32_t depth_ = 0;
    int32_t deepest_ = 0;
};

// A writer's reading of an expression as parseLevel and parseOperand read it: the Writer's
// operand, negate, complement and binary write the steps of what is read.
template <class Writer>
class ExpressionReading : public CachedReading {
  protected:
    using CachedReading::CachedReading;

    void level(int minLevel) {
        Writer& writer = static_cast<Writer&>(*this);
        enter();
        if (minLevel <= kNotLevel && isNot()) {
            next();
            level(kRelationLevel);
            writer.complement();
        } else {
            const bool minus = isDelimiter('-');
            if (minus) next();
            if (ok_) writer.operand();
            if (minus) writer.negate();
        }
        while (ok_) {
            Op op{};
            const int found = readOperator(minLevel, op);
            if (found == 0) break;
            if (ok_) level(found);
            writer.binary(op);
        }
        leave();
    }

    // From an opening parenthesis to its closing one.
    void parenthesised() {
        enter();
        next();
        level(kOrLevel);
        if (ok_ && !isDelimiter(')')) ok_ = false;
        leave();
    }
};

// Leaves the tokenizer as reading the compiled expression c did: its ending token current
// and put back.
[[gnu::always_inline]] inline void endCompiledReading(Tokenizer& t, const CompiledExpression& c) {
    CachedToken& end = *c.terminator;
    applyToken(t, end);
    t.current = &end;
    t.readPosition = end.start;
    t.tokenStart = t.previousTokenStart = c.lastStart;
}

}  // namespace zev
