#include "values/builtins.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/tracked_memory.h"
#include "script/tokenizer.h"
#include "values/expression.h"
#include "values/values.h"

namespace zev {

namespace {

constexpr uint32_t kMaxText = 65534;
constexpr uint32_t kMaxWord = 126;

Value text(Player& p, const char* bytes, size_t length) {
    return Value::ofText(duplicateBytes(p, bytes, static_cast<uint32_t>(length)));
}
Value text(Player& p, const std::string& s) {
    return text(p, s.data(), s.size());
}

int16_t low16(int32_t n) {
    return static_cast<int16_t>(n & 0xFFFF);
}

// Truncation of a double that the argument checks keep inside 32 bits; the logarithm of
// zero gives what the FPU stores for an infinity, the integer indefinite.
int32_t truncated(double v) {
    if (!std::isfinite(v) || v <= -2147483648.0 || v >= 2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t logarithm(Player& p, int32_t n, double (*fn)(double)) {
    if (n < 0) scriptError(p, kIllegalCall);
    return truncated(fn(static_cast<double>(n)));
}

int32_t find(const char* s, const char* t, size_t from) {
    const char* hit = std::strstr(s + from, t);
    return hit ? static_cast<int32_t>(hit - s) + 1 : 0;
}

int32_t instrn(const char* s, const char* t, int32_t n) {
    const uint32_t start = static_cast<uint16_t>(n & 0xFFFF);
    if (start > std::strlen(s)) return 0;
    return find(s, t, start == 0 ? 0 : start - 1);
}

// The classic 15-bit linear congruential generator: the same sequence in every run.
int32_t nextRandom(Player& p) {
    p.randomState = p.randomState * 0x015A4E35u + 1;
    return static_cast<int32_t>((p.randomState >> 16) & 0x7FFF);
}

Value mid(Player& p, const char* s, int32_t n, int32_t m) {
    int start = low16(n), count = low16(m);
    if (start < 1) start = 1;
    if (count < 0) count = 0;
    const size_t length = std::strlen(s);
    if (static_cast<size_t>(start - 1) >= length) return text(p, "", 0);
    return text(p, s + start - 1, std::min<size_t>(count, length - (start - 1)));
}

std::string digitsOf(uint32_t v, unsigned base) {
    std::string out;
    do {
        out.insert(out.begin(), "0123456789ABCDEF"[v % base]);
        v /= base;
    } while (v);
    return out;
}

Value repeated(Player& p, char c, int32_t n) {
    if (n < 0) n = 0;
    if (static_cast<uint32_t>(n) > kMaxText) scriptError(p, kIllegalCall);
    return text(p, std::string(static_cast<size_t>(n), c));
}

Value edge(Player& p, const char* s, int32_t n, bool fromLeft) {
    const size_t length = std::strlen(s);
    const size_t count = n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), length);
    return text(p, fromLeft ? s : s + length - count, count);
}

Value runHandler(Player& p, int f, const Value* a) {
    char digits[12];
    switch (f) {
        case 0:
            return Value::ofNumber(parseNumber(a[0].text));
        case 1:
            return text(p, digits, formatNumber(a[0].number, digits));
        case 2:
            return Value::ofNumber(find(a[0].text, a[1].text, 0));
        case 3:
            if (a[0].number < 0) scriptError(p, kIllegalCall);
            return Value::ofNumber(truncated(std::sqrt(static_cast<double>(a[0].number))));
        case 4:
            return Value::ofNumber(logarithm(p, a[0].number, std::log));
        case 5:
            return Value::ofNumber(logarithm(p, a[0].number, std::log10));
        case 6:
            if (a[0].number > 21) scriptError(p, kIllegalCall);
            return Value::ofNumber(truncated(std::exp(static_cast<double>(a[0].number))));
        case 7:
            return Value::ofNumber(instrn(a[0].text, a[1].text, a[2].number));
        case 8: {
            const char c = static_cast<char>(a[0].number & 0xFF);
            return text(p, &c, c ? 1 : 0);
        }
        case 9:
            return Value::ofNumber(static_cast<int32_t>(std::strlen(a[0].text)));
        case 10: {
            const int32_t n = a[0].number;
            return Value::ofNumber(n > 0 ? n : static_cast<int32_t>(0u - static_cast<uint32_t>(n)));
        }
        case 11:
            return Value::ofNumber(low16(a[0].number) * nextRandom(p) / 32768);
        case 12:
            return Value::ofNumber((a[0].number > 0) - (a[0].number < 0));
        case 13:
            if (a[0].text[0] == 0) scriptError(p, kIllegalCall);
            return Value::ofNumber(static_cast<uint8_t>(a[0].text[0]));
        case 14:
            return Value::ofNumber(p.answer.exitKey);
        case 15:
            return mid(p, a[0].text, a[1].number, a[2].number);
        case 16:
            return Value::ofNumber(p.answer.definitionNumber);
        case 17:
            if (low16(a[1].number) < 1) scriptError(p, kTypeMismatch);
            return Value::ofText(cutWord(p, a[0].text, low16(a[1].number)));
        case 18:
            return text(p, digitsOf(static_cast<uint32_t>(a[0].number), 2));
        case 19:
            return text(p, digitsOf(static_cast<uint32_t>(a[0].number), 16));
        case 20:
            return edge(p, a[0].text, a[1].number, true);
        case 21:
            return text(p, digitsOf(static_cast<uint32_t>(a[0].number), 8));
        case 22:
            return edge(p, a[0].text, a[1].number, false);
        case 23:
            return repeated(p, ' ', a[0].number);
        default:
            return repeated(p, a[0].text[0], a[0].text[0] ? a[1].number : 0);
    }
}

}  // namespace

char* cutWord(Player& p, const char* s, int n) {
    const char* delimiters = p.answer.delimiterSet ? p.answer.delimiterSet : " ";
    const auto isDelimiter = [&](char c) { return c && std::strchr(delimiters, c); };
    for (int word = 1;; ++word) {
        while (isDelimiter(*s)) ++s;
        if (*s == 0) return duplicateBytes(p, "", 0);
        const char* end = s;
        while (*end && !isDelimiter(*end)) ++end;
        if (word == n) {
            return duplicateBytes(p, s, static_cast<uint32_t>(std::min<size_t>(end - s, kMaxWord)));
        }
        s = end;
    }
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
            nextToken(p);
            const bool last = i == sig.argumentCount - 1;
            if (!tokenIsDelimiter(p, last ? ')' : ','))
                scriptError(p, last ? kCloseParenExpected : kCommaExpected);
        }
    }
    nextToken(p);
    Value result = runHandler(p, f, args);
    for (int i = 0; i < sig.argumentCount; ++i) releaseValue(p, args[i]);
    return result;
}

}  // namespace zev
