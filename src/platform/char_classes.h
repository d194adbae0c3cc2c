// Character classes: ASCII digits and letters, and the CP866 Cyrillic letters (upper case
// 0x80-0x9F, lower case 0xA0-0xAF and 0xE0-0xEF). Ё, ё and box drawing are not letters.
#pragma once

#include <cstdint>

namespace zev {

inline bool isDigit(uint8_t c) {
    return c >= '0' && c <= '9';
}

inline bool isLetter(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x80 && c <= 0xAF) ||
           (c >= 0xE0 && c <= 0xEF);
}

inline bool isBlank(uint8_t c) {
    return c == ' ' || c == '\t';
}

// Folds a-z to A-Z only: keywords, labels and variable names.
inline uint8_t foldAscii(uint8_t c) {
    return (c >= 'a' && c <= 'z') ? c - 32 : c;
}

}  // namespace zev
