/*
 * Bytes and code points are matched through one table and its sorted inverse; below 0x80 both
 * sides agree and the tables are bypassed. The string converters chain these lookups with the
 * UTF-8 encoder and decoder, one character at a time. Towards CP866 there are two policies: stop
 * at the first bad character and report where it starts, or put '?' and go on.
 */
#include "platform/cp866.h"

#include <algorithm>
#include <array>
#include <utility>

namespace zev {
namespace {

// Indexed by byte minus 0x80, so the order matters: byte 0x80 is 0x0410. The inverse below is
// built from this table and follows any change to it.
constexpr char16_t kUpperHalf[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B,
    0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433,
    0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B,
    0x044C, 0x044D, 0x044E, 0x044F, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

// The upper half the other way, (code point, byte) in ascending order: the readers of the
// tools look up every character of their text.
constexpr auto kUpperHalfByCodePoint = [] {
    std::array<std::pair<char32_t, uint8_t>, 128> pairs{};
    for (size_t i = 0; i < pairs.size();
         ++i) {  // insertion: not every library has a constexpr sort
        std::pair<char32_t, uint8_t> next(kUpperHalf[i], static_cast<uint8_t>(0x80 + i));
        size_t at = i;
        // The pairs before i are already sorted; larger ones shift up until next fits. Byte 0xF0
        // (0x0401) travels all the way to the front.
        for (; at > 0 && pairs[at - 1] > next; --at) pairs[at] = pairs[at - 1];
        pairs[at] = next;
    }
    return pairs;
}();

}  // namespace

char32_t cp866ToUnicode(uint8_t byte) {
    return byte < 0x80 ? byte : kUpperHalf[byte - 0x80];
}

bool unicodeToCp866(char32_t cp, uint8_t& byte) {
    if (cp < 0x80) {
        byte = static_cast<uint8_t>(cp);
        return true;
    }
    // Byte 0 is the lowest partner, so a code point in the table is found at its own pair. A
    // missing one lands on the next higher or the end: 0x0402 lands on 0x0404 and is refused.
    const auto at = std::lower_bound(kUpperHalfByCodePoint.begin(), kUpperHalfByCodePoint.end(),
                                     std::pair<char32_t, uint8_t>(cp, 0));
    if (at == kUpperHalfByCodePoint.end() || at->first != cp) return false;
    byte = at->second;
    return true;
}

// The lead byte tells the length and each later byte carries six bits: 0x0410 becomes 0xD0 0x90.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// pos must lie inside the text. On failure pos stays where it was, but cp may already be
// overwritten.
bool decodeUtf8(std::string_view text, size_t& pos, char32_t& cp) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(pos);
    int extra;
    // The smallest code point that needs this length; a longer spelling of a smaller one is
    // refused below, as 0xC0 0x80 for 0.
    char32_t min;
    if (lead < 0x80) {
        cp = lead;
        ++pos;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, min = 0x80, cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, min = 0x800, cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, min = 0x10000, cp = lead & 0x07;
    } else {
        return false;
    }
    // The lead byte and all its followers must fit: with one byte left and one extra needed, 1 <=
    // 1 fails.
    if (text.size() - pos <= static_cast<size_t>(extra)) return false;
    for (int i = 1; i <= extra; ++i) {
        const uint8_t b = byte(pos + i);
        if ((b & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Besides overlong forms, this refuses values past the Unicode range and surrogate halves,
    // which UTF-8 does not allow.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    pos += extra + 1;
    return true;
}

std::string cp866ToUtf8(std::string_view cp866) {
    std::string out;
    // A lower bound: each byte gives at least one, and those from 0x80 up give two or three.
    out.reserve(cp866.size());
    for (char c : cp866) appendUtf8(out, cp866ToUnicode(static_cast<uint8_t>(c)));
    return out;
}

std::string utf8ToCp866Replacing(std::string_view utf8) {
    std::string out;
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp;
        uint8_t byte;
        if (!decodeUtf8(utf8, pos, cp)) {
            // The failed decode left pos in place, so one step both ends the loop and finds the
            // next good character: 0xE2 0x41 gives "?A".
            ++pos;
            cp = '?';
        }
        out += unicodeToCp866(cp, byte) ? static_cast<char>(byte) : '?';
    }
    return out;
}

bool utf8ToCp866(std::string_view utf8, std::string& out, size_t& badAt) {
    out.clear();
    size_t pos = 0;
    while (pos < utf8.size()) {
        // Kept because decoding moves pos on even when CP866 then lacks the character. On failure
        // out holds what was converted before it.
        const size_t at = pos;
        char32_t cp;
        uint8_t byte;
        if (!decodeUtf8(utf8, pos, cp) || !unicodeToCp866(cp, byte)) {
            badAt = at;
            return false;
        }
        out += static_cast<char>(byte);
    }
    return true;
}

}  // namespace zev
