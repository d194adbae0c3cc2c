/*
 * Carries out calls of the script's built-in functions. The caller's tokens are read into checked
 * values, these are packed as arguments with their lengths, and a table indexed by the function's
 * number picks the handler. Handlers store no text themselves: their result points into an
 * argument or into a scratch buffer on the stack, so it must be copied before either goes away. A
 * handler that cannot answer returns a message number, which is raised only after the whole call
 * has been read.
 */
#include "values/builtins.h"

#include <cstring>

#include "core/tracked_memory.h"
#include "script/tokenizer.h"
#include "values/expression.h"
#include "values/values.h"
#include "values/whole_math.h"

namespace zev {

namespace {

constexpr uint32_t kMaxWord = 126;

// Keeps the low 16 bits as a signed number: 65535 becomes -1, and 65536 becomes 0.
int16_t low16(int32_t n) {
    return static_cast<int16_t>(n & 0xFFFF);
}

// The result counts from 1 at the start of s, not at from, and 0 means not found. The caller keeps
// from within the length of s. An empty t matches at once, giving from + 1.
int32_t find(const char* s, const char* t, size_t from) {
    const char* hit = std::strstr(s + from, t);
    return hit ? static_cast<int32_t>(hit - s) + 1 : 0;
}

int32_t instrn(const Argument& s, const char* t, int32_t n) {
    // Taken as unsigned, unlike low16, so -1 becomes 65535 and lies beyond any shorter text.
    // Starts 0 and 1 both search from the first character.
    const uint32_t start = static_cast<uint16_t>(n & 0xFFFF);
    if (start > s.length) return 0;
    return find(s.text, t, start == 0 ? 0 : start - 1);
}

// The classic 15-bit linear congruential generator: the same sequence in every run.
int32_t nextRandom(Player& p) {
    p.randomState = p.randomState * 0x015A4E35u + 1;
    // Bits 16 to 30 of the state, so 0 to 32767.
    return static_cast<int32_t>((p.randomState >> 16) & 0x7FFF);
}

BuiltinResult number(int32_t n) {
    BuiltinResult r;
    r.kind = ValueKind::Number;
    r.number = n;
    return r;
}
BuiltinResult text(const char* bytes, size_t length) {
    BuiltinResult r;
    r.kind = ValueKind::String;
    r.bytes = bytes;
    r.length = static_cast<uint32_t>(length);
    return r;
}

// From "ABCDE", start 2 and count 3 give "BCD"; start 4 and count 9 give "DE". Both numbers are
// cut to 16 bits before they are clamped.
BuiltinResult mid(const Argument& s, int32_t n, int32_t m) {
    int start = low16(n), count = low16(m);
    if (start < 1) start = 1;
    if (count < 0) count = 0;
    const uint32_t from = static_cast<uint32_t>(start - 1);
    // Must come before the subtraction below, which is unsigned and would wrap for a start past
    // the end.
    if (from >= s.length) return text(s.text, 0);
    return text(s.text + from, std::min<uint32_t>(count, s.length - from));
}

// Fills the room from its end backwards, lowest digit first: 10 in base 2 writes 0, 1, 0, 1 and
// reads "1010". The loop runs at least once, so zero gives "0". Negative numbers arrive as their
// 32-bit pattern, so -1 in base 16 is "FFFFFFFF".
BuiltinResult digitsOf(uint32_t v, unsigned base, BuiltinRoom& room) {
    char* at = room + sizeof room;
    do {
        *--at = "0123456789ABCDEF"[v % base];
        v /= base;
    } while (v);
    return text(at, room + sizeof room - at);
}

BuiltinResult refused(int message) {
    BuiltinResult r;
    r.message = message;
    return r;
}

BuiltinResult repeated(char c, int32_t n) {
    // Clamped before the unsigned comparison, where -1 would count as a huge length and be refused
    // instead of giving an empty text.
    if (n < 0) n = 0;
    if (static_cast<uint32_t>(n) > kMaxTextLength) return refused(kIllegalCall);
    // Null bytes tell storedText to build the text from fill.
    BuiltinResult r = text(nullptr, static_cast<size_t>(n));
    r.fill = c;
    return r;
}

// The right edge of "ABCDE" with n = 2 starts at offset 5 - 2 = 3, giving "DE"; n beyond the
// length gives the whole text.
BuiltinResult edge(const Argument& s, int32_t n, bool fromLeft) {
    const uint32_t count = n < 0 ? 0 : std::min(static_cast<uint32_t>(n), s.length);
    return text(fromLeft ? s.text : s.text + s.length - count, count);
}

// Word n (from 1) of s split by the delimiter set, at most 126 bytes of it.
BuiltinResult word(const Player& p, const char* s, int n) {
    const char* delimiters = p.answer.delimiterSet ? p.answer.delimiterSet : " ";
    // strchr also finds the terminating zero, so without the test of c the skipping loop would run
    // past the end of s.
    const auto isDelimiter = [&](char c) { return c && std::strchr(delimiters, c); };
    for (int word = 1;; ++word) {
        while (isDelimiter(*s)) ++s;
        // Fewer than n words: an empty text, with bytes still not null.
        if (*s == 0) return text(s, 0);
        const char* end = s;
        while (*end && !isDelimiter(*end)) ++end;
        if (word == n) return text(s, std::min<size_t>(end - s, kMaxWord));
        s = end;
    }
}

// Makes the terminated, tracked copy that the resulting Value holds.
char* storedText(Player& p, const BuiltinResult& r) {
    if (r.bytes) return duplicateBytes(p, r.bytes, r.length);
    auto* copy = static_cast<char*>(trackedAlloc(p, r.length + 1));
    std::memset(copy, r.fill, r.length);
    copy[r.length] = 0;
    return copy;
}

using Handler = BuiltinResult (*)(Player& p, const Argument* a, BuiltinRoom& room);

BuiltinResult val(Player&, const Argument* a, BuiltinRoom&) {
    return number(parseNumber(a[0].text));
}
BuiltinResult str(Player&, const Argument* a, BuiltinRoom& room) {
    return text(room, formatNumber(a[0].number, room));
}
BuiltinResult instr(Player&, const Argument* a, BuiltinRoom&) {
    return number(find(a[0].text, a[1].text, 0));
}
BuiltinResult sqr(Player&, const Argument* a, BuiltinRoom&) {
    if (a[0].number < 0) return refused(kIllegalCall);
    return number(wholeSqrt(a[0].number));
}
BuiltinResult ln(Player&, const Argument* a, BuiltinRoom&) {
    if (a[0].number < 0) return refused(kIllegalCall);
    return number(wholeLog(a[0].number));
}
BuiltinResult log(Player&, const Argument* a, BuiltinRoom&) {
    if (a[0].number < 0) return refused(kIllegalCall);
    return number(wholeLog10(a[0].number));
}
BuiltinResult exp(Player&, const Argument* a, BuiltinRoom&) {
    // e^21 is about 1.32 billion and fits in 32 signed bits; e^22, about 3.58 billion, does not.
    if (a[0].number > 21) return refused(kIllegalCall);
    return number(wholeExp(a[0].number));
}
BuiltinResult instrnOf(Player&, const Argument* a, BuiltinRoom&) {
    return number(instrn(a[0], a[1].text, a[2].number));
}
BuiltinResult chr(Player&, const Argument* a, BuiltinRoom& room) {
    room[0] = static_cast<char>(a[0].number & 0xFF);
    // A zero byte would end the text, so codes such as 0 and 256 give an empty one.
    return text(room, room[0] ? 1 : 0);
}
BuiltinResult len(Player&, const Argument* a, BuiltinRoom&) {
    return number(static_cast<int32_t>(a[0].length));
}
BuiltinResult abs(Player&, const Argument* a, BuiltinRoom&) {
    const int32_t n = a[0].number;
    // Negated as unsigned to avoid signed overflow; the lowest 32-bit number comes back unchanged.
    return number(n > 0 ? n : static_cast<int32_t>(0u - static_cast<uint32_t>(n)));
}
BuiltinResult rnd(Player& p, const Argument* a, BuiltinRoom&) {
    // The 16-bit cut keeps the product within 32 bits. An argument of 10 and a draw of 16384 give
    // 163840 / 32768 = 5; a positive argument n gives 0 to n - 1.
    return number(low16(a[0].number) * nextRandom(p) / 32768);
}
BuiltinResult sgn(Player&, const Argument* a, BuiltinRoom&) {
    return number((a[0].number > 0) - (a[0].number < 0));
}
BuiltinResult asc(Player&, const Argument* a, BuiltinRoom&) {
    if (a[0].text[0] == 0) return refused(kIllegalCall);
    // Bytes from 128 up stay positive through the unsigned cast.
    return number(static_cast<uint8_t>(a[0].text[0]));
}
BuiltinResult ent(Player& p, const Argument*, BuiltinRoom&) {
    return number(p.answer.exitKey);
}
BuiltinResult midOf(Player&, const Argument* a, BuiltinRoom&) {
    return mid(a[0], a[1].number, a[2].number);
}
BuiltinResult lan(Player& p, const Argument*, BuiltinRoom&) {
    return number(p.answer.definitionNumber);
}
BuiltinResult cut(Player& p, const Argument* a, BuiltinRoom&) {
    if (low16(a[1].number) < 1) return refused(kTypeMismatch);
    return word(p, a[0].text, low16(a[1].number));
}
BuiltinResult bin(Player&, const Argument* a, BuiltinRoom& room) {
    return digitsOf(static_cast<uint32_t>(a[0].number), 2, room);
}
BuiltinResult hex(Player&, const Argument* a, BuiltinRoom& room) {
    return digitsOf(static_cast<uint32_t>(a[0].number), 16, room);
}
BuiltinResult left(Player&, const Argument* a, BuiltinRoom&) {
    return edge(a[0], a[1].number, true);
}
BuiltinResult oct(Player&, const Argument* a, BuiltinRoom& room) {
    return digitsOf(static_cast<uint32_t>(a[0].number), 8, room);
}
BuiltinResult right(Player&, const Argument* a, BuiltinRoom&) {
    return edge(a[0], a[1].number, false);
}
BuiltinResult space(Player&, const Argument* a, BuiltinRoom&) {
    return repeated(' ', a[0].number);
}
BuiltinResult string(Player&, const Argument* a, BuiltinRoom&) {
    // Only the first character is repeated; an empty text forces the count to 0, so no zero bytes
    // are produced.
    return repeated(a[0].text[0], a[0].text[0] ? a[1].number : 0);
}

// In the order of the functions' numbers.
constexpr Handler kHandlers[kFunctionCount] = {
    val, str, instr, sqr, ln,  log, exp, instrnOf, chr, len,   abs,   rnd,    sgn,
    asc, ent, midOf, lan, cut, bin, hex, left,     oct, right, space, string,
};

}  // namespace

// f must be below kFunctionCount and the arguments must match its signature: handlers read their
// fields without testing kinds.
BuiltinResult builtinResult(Player& p, int f, const Argument* a, BuiltinRoom& room) {
    return kHandlers[f](p, a, room);
}

Value callBuiltin(Player& p, int f) {
    const BuiltinSignature& sig = kBuiltins[f];
    Value args[3];
    if (sig.argumentCount > 0) {
        nextToken(p);
        if (!tokenIsDelimiter(p, '(')) scriptError(p, kOpenParenExpected);
        for (int i = 0; i < sig.argumentCount; ++i) {
            args[i] = evaluateExpression(p);
            if (args[i].kind != sig.arguments[i]) scriptError(p, kTypeMismatch);
            // evaluateExpression puts back the token that ended the argument, so it is read again
            // here.
            nextToken(p);
            const bool last = i == sig.argumentCount - 1;
            if (!tokenIsDelimiter(p, last ? ')' : ','))
                scriptError(p, last ? kCloseParenExpected : kCommaExpected);
        }
    }
    // Moves past the closing parenthesis, or past the name of a function without arguments.
    nextToken(p);
    Argument arguments[3];
    for (int i = 0; i < sig.argumentCount; ++i) {
        const bool isText = args[i].isString();
        const char* text = isText ? args[i].text : nullptr;
        arguments[i] = {text, isText ? static_cast<uint32_t>(std::strlen(text)) : 0,
                        isText ? 0 : args[i].number};
    }
    // Declared here because r may point into it until storedText has copied the bytes.
    BuiltinRoom room;
    const BuiltinResult r = builtinResult(p, f, arguments, room);
    if (r.message != kNoMessage) scriptError(p, r.message);
    const Value result =
        r.kind == ValueKind::Number ? Value::ofNumber(r.number) : Value::ofText(storedText(p, r));
    // Released only after the copy, since results such as those of left and cut lie inside an
    // argument's text.
    for (int i = 0; i < sig.argumentCount; ++i) releaseValue(p, args[i]);
    return result;
}

}  // namespace zev
