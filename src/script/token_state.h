// The tokenizer's record: token kinds, keyword codes, the current token and the token cache.
#pragma once

#include <cstdint>
#include <vector>

namespace zev {

enum class TokenKind : uint8_t {
    None = 0,
    Delimiter = 1,
    Name = 2,
    Number = 3,
    Keyword = 4,
    String = 6,
    Function = 7,
};

// Keyword codes (tokenCode); 10 and 11 are the end-of-line and end-of-program tokens.
enum KeywordCode : uint8_t {
    kPrint = 1,
    kInput,
    kIf,
    kThen,
    kElse,
    kFor,
    kNext,
    kTo,
    kGoto,
    kEndOfLine = 10,
    kEndOfProgram = 11,
    kGosub = 12,
    kReturn,
    kEnd,
    kAnd,
    kOr,
    kXor,
    kNot,
    kStep,
    kCls,
    kData,
    kRead,
    kReset,
    kTest,
    kNctest,
    kTgroup,
    kNctgroup,
    kColor,
    kFont,
    kMap,
    kAsk,
    kShow,
    kSet,
    kChain,
    kBlink,
    kOn,
    kAt,
    kUsing,
    kEnter,
    kDelimiter,
    kDelay,
};

inline constexpr uint32_t kTokenTextSize = 10000;

// One decoded token, kept by its start position once the program text no longer changes.
// What the tokenizer tells of the current token; a decoded token keeps the same record,
// so that reading it again is one copy.
struct TokenState {
    TokenKind tokenKind = TokenKind::None;
    uint8_t tokenCode = 0;  // keyword code, kEndOfLine, kEndOfProgram or 0
    uint8_t functionIndex = 0;
    bool colonSeen = false;
    int32_t tokenNumber = 0;               // value of a Number token
    const char* currentLiteral = nullptr;  // text of a String token, in the block
    const char* tokenText = "";            // the token's text

    bool operator==(const TokenState&) const = default;
};

inline constexpr int32_t kLabelUnresolved = -2;
inline constexpr int32_t kExpressionUnread = -2;
inline constexpr int32_t kFirstValueExpression = -3;
inline constexpr int32_t kStatementUnrecorded = -2;

struct CachedToken {
    TokenState token;        // token.tokenText points at shortText, or is null for a long text
    uint32_t start = 0;      // token start, behind the blanks
    uint32_t end = 0;        // read position behind the token
    uint32_t textStart = 0;  // where its text lies in the block (names, numbers)
    uint16_t textLength = 0;
    bool decoded = false;
    bool nameIsString = false;  // Name: with variableRow, whether the row takes only strings
    int16_t variableRow = -1;   // Name: the variable's row once it exists
    int16_t branchSkip = -1;    // the keyword then: its false branch's BranchSkip, once passed
    // Name or Number: the position behind the label it names, -1 for none, or
    // kLabelUnresolved until first asked (labels do not change after the label scan).
    int32_t label = kLabelUnresolved;
    // The expression that starts at this read position, once read: its index among the
    // tokenizer's compiled expressions, -1 when it has no compiled form, or kExpressionUnread;
    // one that gives a text or calls a function is kFirstValueExpression minus its index.
    int32_t expression = kExpressionUnread;
    // The statement that starts at this read position: its index among the run's statement
    // records, -1 for one that is never recorded, or kStatementUnrecorded.
    int32_t statement = kStatementUnrecorded;
    char shortText[8] = {};  // the text and its 0 when they fit
};

// A numeric expression kept as steps of a small stack machine once it has been read, with
// what reading it does to the tokenizer (values/expression.cpp).
struct ExpressionStep {
    uint8_t op = 0;
    int32_t operand = 0;  // a number, or a variable's row
};

// A number or a variable's row.
struct StepOperand {
    bool isVariable = false;
    int32_t value = 0;
};

struct CompiledExpression {
    // An expression of one or two operands is run from here without its steps.
    enum class Shape : uint8_t { Steps, Operand, Binary } shape = Shape::Steps;
    uint8_t op = 0;  // Binary: the operator
    StepOperand left, right;
    uint32_t firstStep = 0;
    uint32_t stepCount = 0;
    uint32_t tokens = 0;      // tokens read, each after a look at the keyboard
    int32_t depthBefore = 0;  // the deepest the nesting may be for it to stay within the limit
    CachedToken* terminator = nullptr;  // the cached token that ends it
    uint32_t lastStart = 0;             // the start of the token before that one
};

struct Tokenizer : TokenState {
    uint8_t* block = nullptr;  // the ScriptBlock; block[blockSize] is 0
    uint32_t blockSize = 0;
    uint32_t readPosition = 0;
    uint32_t tokenStart = 0;
    uint32_t previousTokenStart = 0;
    char* textBuffer = nullptr;         // kTokenTextSize bytes, for texts kept nowhere else
    int expressionDepth = 0;            // nesting of the expression being evaluated
    CachedToken* current = nullptr;     // cache entry of the current token, when caching
    std::vector<CachedToken> cache;     // by read position; empty until the label scan is done
    CachedToken* cacheTable = nullptr;  // cache.data() while caching
    std::vector<ExpressionStep> steps;  // of the compiled expressions, which go with the cache
    std::vector<CompiledExpression> expressions;
};

}  // namespace zev
