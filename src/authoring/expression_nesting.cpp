#include "authoring/expression_nesting.h"

#include <cstring>

#include "core/player.h"
#include "script/tokenizer.h"
#include "values/builtins.h"
#include "values/expression.h"

namespace zev::authoring {
namespace {

// The evaluator's binding levels, loosest first, as its frames take them.
constexpr int kOrLevel = 1, kAndLevel = 2, kNotLevel = 3, kRelationLevel = 4, kSumLevel = 5,
              kProductLevel = 6, kPowerLevel = 7;

bool isDelimiter(const CachedToken& t, const uint8_t* text, const char* chars) {
    return t.token.tokenKind == TokenKind::Delimiter && t.token.tokenCode == 0 &&
           std::strchr(chars, text[t.textStart]) != nullptr;
}

bool isKeyword(const CachedToken& t, uint8_t code) {
    return t.token.tokenKind == TokenKind::Keyword && t.token.tokenCode == code;
}

// The level of the binary operator a token is, 0 for none.
int operatorLevel(const CachedToken& t, const uint8_t* text) {
    if (isKeyword(t, kOr) || isKeyword(t, kXor)) return kOrLevel;
    if (isKeyword(t, kAnd)) return kAndLevel;
    if (isDelimiter(t, text, "=<>")) return kRelationLevel;
    if (isDelimiter(t, text, "+-")) return kSumLevel;
    if (isDelimiter(t, text, "*/")) return kProductLevel;
    if (isDelimiter(t, text, "^")) return kPowerLevel;
    return 0;
}

// The evaluator's recursion as a stack: one entry per expression being read (the whole
// one, one in parentheses, a function's argument), each with the binding levels of the
// frames open in it. A parenthesis costs a level of its own besides its expression's.
class NestingMeter {
  public:
    NestingMeter(const uint8_t* block, uint32_t size) : text_(block), size_(size) {}

    std::vector<uint32_t> run(uint32_t start) {
        for (uint32_t pos = start;;) {
            const CachedToken t = scanToken(text_, size_, pos);
            pos = t.token.tokenKind == TokenKind::None ? t.end + 1 : t.end;  // a stray byte
            if (t.token.tokenKind == TokenKind::Delimiter && t.token.tokenCode == kEndOfProgram)
                return std::move(found_);
            if (t.token.tokenKind == TokenKind::Delimiter && t.token.tokenCode == kEndOfLine) {
                endStatement();
                continue;
            }
            if (isKeyword(t, kData)) {
                endStatement();
                pos = positionAfterLine(text_, size_, pos);
                continue;
            }
            pos = take(t, pos);
        }
    }

  private:
    struct Expression {
        int ownLevels;  // 1 for parentheses, 0 otherwise
        bool arguments;
        std::vector<int> frames;
    };

    uint32_t take(const CachedToken& t, uint32_t pos) {
        const bool startsStatement = statementStart_;
        statementStart_ = isKeyword(t, kThen) || isKeyword(t, kElse) || isKeyword(t, kFor);
        if (startsStatement && t.token.tokenKind == TokenKind::Name) {
            const CachedToken next = scanToken(text_, size_, pos);
            if (isDelimiter(next, text_, "=")) return next.end;  // an assignment's target
        }
        if (awaitingOperand_ ? operand(t) : afterOperand(t, pos)) return pos;
        open_.clear();  // the expression ends here; the token may begin the next one
        awaitingOperand_ = true;
        operand(t);
        return pos;
    }

    // A token where an operand is wanted; false when it begins none.
    bool operand(const CachedToken& t) {
        const TokenKind kind = t.token.tokenKind;
        if (kind != TokenKind::Name && kind != TokenKind::Number && kind != TokenKind::String &&
            kind != TokenKind::Function && !isKeyword(t, kNot) && !isDelimiter(t, text_, "(-"))
            return false;
        if (open_.empty()) enter(t, {0, false, {kOrLevel}});
        if (isDelimiter(t, text_, "-")) return true;  // the prefix minus
        if (isKeyword(t, kNot)) {
            if (open_.back().frames.back() > kNotLevel) return false;
            push(t, kRelationLevel);
        } else if (isDelimiter(t, text_, "(")) {
            enter(t, {1, false, {kOrLevel}});
        } else if (kind == TokenKind::Function &&
                   kBuiltins[t.token.functionIndex].argumentCount != 0) {
            awaitingArguments_ = true;
            awaitingOperand_ = false;
        } else {
            awaitingOperand_ = false;
        }
        return true;
    }

    // A token behind an operand; false when it continues no expression.
    bool afterOperand(const CachedToken& t, uint32_t& pos) {
        if (awaitingArguments_) {
            awaitingArguments_ = false;
            if (!isDelimiter(t, text_, "(")) return false;
            enter(t, {0, true, {kOrLevel}});
            awaitingOperand_ = true;
            return true;
        }
        if (const int level = operatorLevel(t, text_)) {
            if (level == kRelationLevel) {  // two of "=<>" in a row are one operator
                const CachedToken next = scanToken(text_, size_, pos);
                if (isDelimiter(next, text_, "=<>")) pos = next.end;
            }
            std::vector<int>& frames = open_.back().frames;
            while (frames.back() > level) frames.pop_back();
            push(t, level);
            awaitingOperand_ = true;
            return true;
        }
        if (isDelimiter(t, text_, ")") && open_.size() > 1) {
            open_.pop_back();
            return true;
        }
        if (isDelimiter(t, text_, ",") && open_.back().arguments) {
            open_.back().frames = {kOrLevel};
            awaitingOperand_ = true;
            return true;
        }
        return false;
    }

    void enter(const CachedToken& t, Expression e) {
        open_.push_back(std::move(e));
        check(t);
    }
    void push(const CachedToken& t, int level) {
        open_.back().frames.push_back(level);
        check(t);
    }
    void check(const CachedToken& t) {
        int depth = 0;
        for (const Expression& e : open_) depth += e.ownLevels + static_cast<int>(e.frames.size());
        if (depth <= kMaxExpressionNesting || reported_) return;
        found_.push_back(t.start);
        reported_ = true;
    }

    void endStatement() {
        open_.clear();
        awaitingOperand_ = true;
        awaitingArguments_ = false;
        statementStart_ = true;
        reported_ = false;
    }

    const uint8_t* text_;
    uint32_t size_;
    std::vector<Expression> open_;
    bool awaitingOperand_ = true;
    bool awaitingArguments_ = false;
    bool statementStart_ = true;
    bool reported_ = false;
    std::vector<uint32_t> found_;
};

}  // namespace

std::vector<uint32_t> overDeepExpressions(const uint8_t* block, uint32_t size, uint32_t start) {
    return NestingMeter(block, size).run(start);
}

}  // namespace zev::authoring
