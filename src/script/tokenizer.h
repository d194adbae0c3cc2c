// The tokenizer over a ScriptBlock's program text, and the interpreter's error report.
#pragma once

#include <cstdint>

#include "core/player.h"

namespace zev {

// Sets the tokenizer up for a block (block[size] must be 0) whose text starts at start.
void beginTokenizer(Player& p, uint8_t* block, uint32_t size, uint32_t start);
// From here on the program text no longer changes: decoded tokens are kept by position.
void enableTokenCache(Player& p);

TokenKind nextToken(Player& p);
void putBackToken(Player& p);
inline bool tokenIsDelimiter(const Player& p, char c) {
    return p.tok.tokenKind == TokenKind::Delimiter && p.tok.tokenText[0] == c;
}
inline bool atStatementEnd(const Player& p) {
    return p.tok.tokenKind == TokenKind::Delimiter &&
           (p.tok.tokenCode == kEndOfLine || p.tok.tokenCode == kEndOfProgram);
}
void skipLine(Player& p);

// Reports script message n at the current token and ends the player.
[[noreturn]] void scriptError(Player& p, int n);

enum ScriptMessage : int {
    kSyntaxError = 0,
    kUnbalancedParens = 1,
    kEqualsExpected = 3,
    kLabelTableFull = 5,
    kDuplicateLabel = 6,
    kUndefinedLabel = 7,
    kToExpected = 9,
    kForTooDeep = 10,
    kNextWithoutFor = 11,
    kGosubTooDeep = 12,
    kReturnWithoutGosub = 13,
    kNestedStructure = 14,
    kNextVariable = 15,
    kTypeMismatch = 16,
    kIllegalCall = 17,
    kOutOfRange = 18,
    kUndefinedVariable = 19,
    kVariableOverflow = 20,
    kElseWithoutIf = 21,
    kOpenParenExpected = 22,
    kCommaExpected = 23,
    kCloseParenExpected = 24,
    kOutOfData = 25,
    kAnswerDefTooLong = 26,
};

// The number written at the start of text, as val reads it.
int32_t parseNumber(const char* text);

}  // namespace zev
