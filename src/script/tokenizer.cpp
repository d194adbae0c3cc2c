/*
 * Cuts program text into tokens and reports script errors. scanToken decodes one token without
 * touching the player; decodeToken stores its result in the cache entry of the read position and
 * makes it current through applyToken, so that later reads of that position skip the scan.
 * beginTokenizer must run first, since it sets the block and sizes the cache. putBackToken undoes
 * a read by the remembered token starts, and scriptError uses it to name the offending token's
 * position.
 */
#include "script/tokenizer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "core/fatal.h"
#include "input/keyboard.h"
#include "platform/char_classes.h"
#include "script/functions.h"

namespace zev {
namespace {

struct KeywordRow {
    KeywordCode code;
    const char* text;
};

constexpr KeywordRow kKeywordRows[] = {
    {kPrint, "print"},
    {kInput, "input"},
    {kIf, "if"},
    {kThen, "then"},
    {kElse, "else"},
    {kFor, "for"},
    {kNext, "next"},
    {kTo, "to"},
    {kGoto, "goto"},
    {kGosub, "gosub"},
    {kReturn, "return"},
    {kEnd, "end"},
    {kAnd, "and"},
    {kOr, "or"},
    {kXor, "xor"},
    {kNot, "not"},
    {kStep, "step"},
    {kCls, "cls"},
    {kData, "data"},
    {kRead, "read"},
    {kReset, "reset"},
    {kTest, "test"},
    {kNctest, "nctest"},
    {kTgroup, "tgroup"},
    {kNctgroup, "nctgroup"},
    {kColor, "color"},
    {kFont, "font"},
    {kMap, "map"},
    {kAsk, "ask"},
    {kShow, "show"},
    {kSet, "set"},
    {kChain, "chain"},
    {kBlink, "blink"},
    {kOn, "on"},
    {kAt, "@"},
    {kUsing, "using"},
    {kEnter, "enter"},
    {kDelimiter, "delimiter"},
    {kDelay, "delay"},
};

// The text of each code, by code; the codes without a word (0, end of line, end of program)
// stay null.
constexpr int kKeywordSlots = kDelay + 1;
constexpr std::array<const char*, kKeywordSlots> kKeywords = [] {
    std::array<const char*, kKeywordSlots> texts{};
    for (const KeywordRow& row : kKeywordRows) texts[row.code] = row.text;
    return texts;
}();

// Every code of the enum but the two delimiters has exactly one row.
constexpr bool keywordRowsCoverTheCodes() {
    for (int code = kPrint; code < kKeywordSlots; ++code) {
        int rows = 0;
        for (const KeywordRow& row : kKeywordRows) rows += row.code == code;
        const bool delimiter = code == kEndOfLine || code == kEndOfProgram;
        if (rows != (delimiter ? 0 : 1)) return false;
    }
    return true;
}
static_assert(keywordRowsCoverTheCodes(), "each keyword code needs one row of kKeywordRows");

// The text has no 0 of its own, so both ends are checked: "form" fails against "for" where the
// word runs out, "fo" fails at the last test because the word goes on.
bool equalsIgnoringAsciiCase(const uint8_t* text, uint32_t length, const char* word) {
    for (uint32_t i = 0; i < length; ++i) {
        if (word[i] == 0 || foldAscii(text[i]) != foldAscii(static_cast<uint8_t>(word[i])))
            return false;
    }
    return word[length] == 0;
}

bool isOperatorByte(uint8_t c) {
    // strchr also finds the string's final 0, so a 0 byte has to be ruled out first.
    return c != 0 && std::strchr("+-*^/%;(),=<>", c) != nullptr;
}
bool isNumberStop(uint8_t c) {
    return c == 0 || std::strchr(" \r\t+-*^/%;:(),=<>", c) != nullptr;
}
bool isNameByte(uint8_t c) {
    // Digits continue a name, and so does '@': "@" alone is a keyword, but "@5" is one longer word
    // that no longer matches it.
    return isLetter(c) || isDigit(c) || c == '_' || c == '$' || c == '@';
}

void classifyWord(const uint8_t* text, CachedToken& e) {
    for (int code = 1; code < kKeywordSlots; ++code) {
        if (kKeywords[code] && equalsIgnoringAsciiCase(text, e.textLength, kKeywords[code])) {
            e.token.tokenKind = TokenKind::Keyword;
            e.token.tokenCode = static_cast<uint8_t>(code);
            return;
        }
    }
    // Keywords are tried before functions, and functions from the last row back, so of two equal
    // names the later row wins.
    for (int f = kFunctionCount - 1; f >= 0; --f) {
        if (equalsIgnoringAsciiCase(text, e.textLength, kBuiltins[f].name)) {
            e.token.tokenKind = TokenKind::Function;
            e.token.functionIndex = static_cast<uint8_t>(f);
            return;
        }
    }
    e.token.tokenKind = TokenKind::Name;
}

CachedToken endOfProgram(uint32_t at) {
    CachedToken e;
    // Start and end are equal, so reading on from here gives the end token again.
    e.start = e.end = at;
    e.token.tokenKind = TokenKind::Delimiter;
    e.token.tokenCode = kEndOfProgram;
    e.token.tokenText = nullptr;
    e.decoded = true;
    return e;
}

}  // namespace

const char* keywordName(uint8_t code) {
    return code < kKeywordSlots ? kKeywords[code] : nullptr;
}

CachedToken scanToken(const uint8_t* b, uint32_t size, uint32_t pos) {
    while (isBlank(b[pos])) ++pos;
    if (b[pos] == 0) return endOfProgram(pos);
    CachedToken e;
    e.token.tokenText = nullptr;
    // The start stays at a comment's mark while the token is what lies behind the comment; putting
    // the token back therefore returns to the mark.
    e.start = pos;
    if (b[pos] == '\'') {
        if (size - pos <= 2) return endOfProgram(size);
        pos += 3;
        if (b[pos] == 0) return endOfProgram(pos);  // the comment's operand ended the block
    }
    const uint8_t c = b[pos];
    if (c == '\r') {
        e.token.tokenKind = TokenKind::Delimiter;
        e.token.tokenCode = kEndOfLine;
        // A CR takes the byte behind it along as its LF, unless that is the final 0, which must
        // stay unread.
        e.end = b[pos + 1] == 0 ? pos + 1 : pos + 2;
    } else if (c == ':') {
        e.token.tokenKind = TokenKind::Delimiter;
        e.token.tokenCode = kEndOfLine;
        // The code is that of a line end, so a statement stops here too; only this flag tells the
        // two apart.
        e.token.colonSeen = true;
        e.end = pos + 1;
    } else if (isOperatorByte(c)) {
        e.token.tokenKind = TokenKind::Delimiter;
        e.textStart = pos;
        e.textLength = 1;
        e.end = pos + 1;
    } else if (c == '"') {
        if (size - pos <= 2) return endOfProgram(size);
        e.token.tokenKind = TokenKind::String;
        // The operand is a little-endian offset from the block's start: bytes 10 02 (hex) give
        // 528.
        uint32_t offset = b[pos + 1] | (b[pos + 2] << 8);
        if (offset > size) offset = size;  // past the block: the empty text at its end
        e.token.currentLiteral = reinterpret_cast<const char*>(b + offset);
        e.end = pos + 3;
    } else if (isDigit(c) || isLetter(c) || c == '_' || c == '$' || c == '@') {
        const bool number = isDigit(c);
        uint32_t end = pos;
        while (number ? !isNumberStop(b[end]) : isNameByte(b[end])) ++end;
        e.textStart = pos;
        // The text is cut to leave room for its 0 in textBuffer, but end still covers the whole
        // word, so its rest is not read as another token.
        e.textLength = static_cast<uint16_t>(std::min<uint32_t>(end - pos, kTokenTextSize - 1));
        e.end = end;
        if (number) {
            e.token.tokenKind = TokenKind::Number;
            uint32_t v = 0;
            // Only the leading digits count, though the token runs to the next stop byte: 12ab is
            // one token of value 12. Larger values wrap modulo 2^32, so 4294967297 gives 1.
            for (uint32_t i = pos; i < end && isDigit(b[i]); ++i) v = v * 10 + (b[i] - '0');
            e.token.tokenNumber = static_cast<int32_t>(v);
        } else {
            classifyWord(b + pos, e);
        }
    } else {
        e.token.tokenKind = TokenKind::None;
        // The read position does not move past the unknown byte; passOverToken steps over it
        // itself.
        e.end = pos;
    }
    if (e.token.tokenCode == kEndOfLine) {
        std::memcpy(e.shortText, "\r\n", 3);
        e.textLength = 2;
    } else if (e.textLength < sizeof e.shortText) {
        // At most 7 bytes are copied, so the zeroed array still ends the text. A longer text is
        // left to applyToken to copy from textStart.
        std::memcpy(e.shortText, b + e.textStart, e.textLength);
    }
    e.decoded = true;
    return e;
}

uint32_t positionAfterLine(const uint8_t* block, uint32_t size, uint32_t pos) {
    while (block[pos] != '\n' && block[pos] != 0) {
        // An operand's offset bytes may equal LF or 0 (offset 522 is 0A 02 in hex), so they are
        // stepped over unread, but never beyond size.
        const bool operand = block[pos] == '"' || block[pos] == '\'';
        pos = operand ? std::min(pos + 3, size) : pos + 1;
    }
    return block[pos] == '\n' ? pos + 1 : pos;
}

void beginTokenizer(Player& p, uint8_t* block, uint32_t size, uint32_t start) {
    Tokenizer& t = p.tok;
    t.block = block;
    t.blockSize = size;
    t.readPosition = t.tokenStart = t.previousTokenStart = start;
    t.tokenKind = TokenKind::None;
    t.tokenCode = 0;
    t.textBuffer[0] = 0;
    t.tokenText = t.textBuffer;
    t.current = nullptr;
    // This sizes the cache by blockSize, so it has to come after the block is set.
    enableTokenCache(p);
}

void enableTokenCache(Player& p) {
    // One entry more than the block has bytes, because the final 0 is read as a token too.
    // CachedToken pointers taken earlier must not be used afterwards.
    p.tok.cache.assign(p.tok.blockSize + 1, CachedToken{});
    p.tok.cacheTable = p.tok.cache.data();
    // Compiled expressions are found by indexes in the cache entries and point back at them, so
    // both go together.
    p.tok.steps.clear();
    p.tok.expressions.clear();
}

void takeKeyBeforeToken(Player& p) {
    const uint16_t key = readKey(p);
    if (key == 27) terminateByUser(p);
    // The key goes back for whoever reads next, with its low byte only.
    unreadKey(p, key & 0xFF);
}

TokenKind decodeToken(Player& p) {
    Tokenizer& t = p.tok;
    // Entries go by read position, blanks included, not by token start; the entry is taken before
    // applyToken moves that position.
    CachedToken& e = t.cacheTable[t.readPosition];
    e = scanToken(t.block, t.blockSize, t.readPosition);
    // Set only now that the token lies in the cache: a pointer made in scanToken would point into
    // its local copy.
    if (e.textLength < sizeof e.shortText) e.token.tokenText = e.shortText;
    applyToken(t, e);
    t.current = &e;
    return t.tokenKind;
}

// With tokens at 10, 14 and 20 just read, one call sets the read position to 20 and a second to
// 14; a third gets no further back. The kind and text of the current token stay as they were.
void putBackToken(Player& p) {
    Tokenizer& t = p.tok;
    t.readPosition = t.tokenStart;
    t.tokenStart = t.previousTokenStart;
}

void skipLine(Player& p) {
    // After a CR token the read position is already on the next line, and that line would be
    // skipped.
    p.tok.readPosition = positionAfterLine(p.tok.block, p.tok.blockSize, p.tok.readPosition);
}

namespace {

// The interpreter's messages by number, with the English of the Russian ones for the
// report on stderr.
struct ScriptMessageText {
    int number;
    const char* text;     // CP866, as the console shows it
    const char* english;  // null where text is English already
};
// Row 0 has to stay first, as scriptMessage falls back to it for numbers without a row, such as 2,
// 4 and 8.
constexpr ScriptMessageText kMessages[] = {
    {0, "\x91\xA8\xAD\xE2\xA0\xAA\xE1\xA8\xE7\xA5\xE1\xAA\xA0\xEF \xAE\xE8\xA8\xA1\xAA\xA0",
     "Syntax error"},
    {1, "\x8D\xA5\xAF\xA0\xE0\xAD\xEB\xA5 \xAA\xE0\xE3\xA3\xAB\xEB\xA5 \xE1\xAA\xAE\xA1\xAA\xA8",
     "Unbalanced parentheses"},
    {3,
     "\x8F\xE0\xA5\xA4\xAF\xAE\xAB\xA0\xA3\xA0\xA5\xE2\xE1\xEF \xE1\xA8\xAC\xA2\xAE\xAB "
     "\xE0\xA0\xA2\xA5\xAD\xE1\xE2\xA2\xA0",
     "An equals sign was expected"},
    {5,
     "\x92\xA0\xA1\xAB\xA8\xE6\xA0 \xAC\xA5\xE2\xAE\xAA \xAF\xA5\xE0\xA5\xAF\xAE\xAB\xAD"
     "\xA5\xAD\xA0",
     "The label table is full"},
    {6, "\x84\xE3\xA1\xAB\xA8\xE0\xAE\xA2\xA0\xAD\xA8\xA5 \xAC\xA5\xE2\xAE\xAA",
     "A label is defined twice"},
    {7, "\x8D\xA5\xAE\xAF\xE0\xA5\xA4\xA5\xAB\xA5\xAD\xAD\xA0\xEF \xAC\xA5\xE2\xAA\xA0",
     "Undefined label"},
    {9, "\x8D\xA5\xAE\xA1\xE5\xAE\xA4\xA8\xAC \xAE\xAF\xA5\xE0\xA0\xE2\xAE\xE0 TO", "TO expected"},
    {10,
     "\x93\xE0\xAE\xA2\xA5\xAD\xEC \xA2\xAB\xAE\xA6\xA5\xAD\xAD\xAE\xE1\xE2\xA8 \xE6\xA8"
     "\xAA\xAB\xA0 FOR \xE1\xAB\xA8\xE8\xAA\xAE\xAC \xA2\xA5\xAB\xA8\xAA",
     "FOR loops are nested too deep"},
    {11, "NEXT \xAD\xA5 \xE1\xAE\xAE\xE2\xA2\xA5\xE2\xE1\xE2\xA2\xE3\xA5\xE2 FOR",
     "NEXT without FOR"},
    {12,
     "\x93\xE0\xAE\xA2\xA5\xAD\xEC \xA2\xAB\xAE\xA6\xA5\xAD\xAD\xAE\xE1\xE2\xA8 GOSUB "
     "\xE1\xAB\xA8\xE8\xAA\xAE\xAC \xA2\xA5\xAB\xA8\xAA",
     "GOSUB calls are nested too deep"},
    {13, "RETURN \xAD\xA5 \xE1\xAE\xAE\xE2\xA2\xA5\xE2\xE1\xE2\xA2\xE3\xA5\xE2 GOSUB",
     "RETURN without GOSUB"},
    {14, "Nested structure error", nullptr},
    {15, "NEXT and FOR variables are not the same", nullptr},
    {16, "Type mismatch", nullptr},
    {17, "Illegal function call", nullptr},
    {18, "Value out of range", nullptr},
    {19, "Undefined variable", nullptr},
    {20, "Variable table overflow", nullptr},
    {21, "ELSE without IF", nullptr},
    {22, "\"(\" expected", nullptr},
    {23, "\",\" expected", nullptr},
    {24, "\")\" expected", nullptr},
    {25, "Out of DATA", nullptr},
    {26, "Too long answer def.", nullptr},
};

const ScriptMessageText& scriptMessage(int n) {
    for (const ScriptMessageText& m : kMessages) {
        if (m.number == n) return m;
    }
    return kMessages[0];
}

}  // namespace

void scriptError(Player& p, int n) {
    // Moves the read position back to the token's start, which is then printed in hex as an offset
    // into the block.
    putBackToken(p);
    char line[64];
    std::snprintf(line, sizeof line, "BASIC interpreter error at %x - \r\n", p.tok.readPosition);
    fatalError(p, line, 91, scriptMessage(n).text);
}

const char* scriptMessageInEnglish(const char* text) {
    for (const ScriptMessageText& m : kMessages) {
        // Compared by content, so a copy of the text is found as well.
        if (std::strcmp(m.text, text) == 0) return m.english;
    }
    return nullptr;
}

int32_t parseNumber(const char* text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text);
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    // One sign is taken, with digits directly behind it: "-12ab" gives -12, while "- 5" and an
    // empty text give 0.
    const bool negative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    uint32_t v = 0;
    while (isDigit(*s)) v = v * 10 + (*s++ - '0');
    // Negating unsigned keeps "-2147483648" exact without signed overflow.
    return static_cast<int32_t>(negative ? 0u - v : v);
}

}  // namespace zev
