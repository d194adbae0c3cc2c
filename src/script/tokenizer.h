// The tokenizer over a ScriptBlock's program text, and the interpreter's error report.
#pragma once

#include <cstdint>

#include "core/player.h"
#include "input/keyboard.h"

namespace zev {

// The token at pos of a block whose block[size] is 0, read as nextToken reads it, with no
// player state. The read never passes the final 0: an operand of a literal or comment
// mark that would run past it ends the program there.
CachedToken scanToken(const uint8_t* block, uint32_t size, uint32_t pos);
// The keyword of a keyword code; null for the line-end codes and codes beyond the table.
const char* keywordName(uint8_t code);
// The position behind the next LF (or the final 0), stepping over literal and comment
// operands as a whole: what skipLine does.
uint32_t positionAfterLine(const uint8_t* block, uint32_t size, uint32_t pos);

// Sets the tokenizer up for a block (block[size] must be 0) whose text starts at start.
void beginTokenizer(Player& p, uint8_t* block, uint32_t size, uint32_t start);
// From here on the program text no longer changes: tokens decoded before are forgotten
// and every token is decoded once.
void enableTokenCache(Player& p);

// The parts of nextToken off its fast path.
void takeKeyBeforeToken(Player& p);
TokenKind decodeToken(Player& p);

// A cached token's short text is read where it lies; any other text is copied out.
[[gnu::always_inline]] inline void applyToken(Tokenizer& t, const CachedToken& e) {
    // The end token has a start too (the final 0), so putting it back never returns to the
    // token before it: a text without a last line end does not run its last token twice.
    t.previousTokenStart = t.tokenStart;
    t.tokenStart = e.start;
    t.readPosition = e.end;
    static_cast<TokenState&>(t) = e.token;
    if (!e.token.tokenText) {
        const char* from = e.textLength < sizeof e.shortText
                               ? e.shortText
                               : reinterpret_cast<const char*>(t.block + e.textStart);
        __builtin_memcpy(t.textBuffer, from, e.textLength);
        t.textBuffer[e.textLength] = 0;
        t.tokenText = t.textBuffer;
    }
}

// Reads the next token; before every token the keyboard is looked at, so that Esc ends
// the player even inside a loop that prints nothing.
[[gnu::always_inline]] inline TokenKind nextToken(Player& p) {
    if (keyPending(p)) takeKeyBeforeToken(p);
    Tokenizer& t = p.tok;
    CachedToken& e = t.cacheTable[t.readPosition];
    if (!e.decoded) return decodeToken(p);
    applyToken(t, e);
    t.current = &e;
    return t.tokenKind;
}

// n looks at the keyboard before n tokens at once, when none of them would find a key
// pending or ask the host; false, with nothing done, when one might. Inlined into every
// quick way: as a call it cost a tenth of the statement loop.
[[gnu::always_inline]] inline bool keyboardQuietFor(Player& p, uint32_t n) {
    return p.input.keyDepth == 0 && p.pc.keyboard.quiet() && p.pc.pollMany(n);
}

// Reads the next token only to pass over it. A byte that begins no token is stepped over,
// so that a scan for a keyword always moves on through the text.
inline TokenKind passOverToken(Player& p) {
    const TokenKind kind = nextToken(p);
    if (kind == TokenKind::None) ++p.tok.readPosition;
    return kind;
}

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

// The English of a Russian interpreter message as scriptError passes it on; null for one
// that is English already, or a text that is no interpreter message.
const char* scriptMessageInEnglish(const char* text);

// The number written at the start of text, as val reads it.
int32_t parseNumber(const char* text);

}  // namespace zev
