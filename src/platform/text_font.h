// The 8 x 16 character generator the text screen is drawn with: the first 8 x 16 record of
// a font library (records of u16 0x55AA, width, height, glyphBytes, then 256 glyphs).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zev {

struct TextFont {
    static constexpr int kRows = 16;
    // 256 glyphs of 16 rows, one byte a row, most significant bit leftmost; empty when no
    // font was found (the text screen then shows every cell blank in its background colour).
    std::vector<uint8_t> glyphs;

    bool present() const { return !glyphs.empty(); }
    uint8_t row(uint8_t ch, int r) const { return glyphs[ch * kRows + r]; }
};

// The first 8 x 16 record of the library in bytes; the walk stops at anything that is not
// a whole record. Empty when there is none.
TextFont textFontFromLibrary(std::span<const uint8_t> library);

}  // namespace zev
