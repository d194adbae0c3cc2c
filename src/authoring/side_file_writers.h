// Writers for the side files of the player: font.lib records and star.lib.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace zev {

// Rows of glyph g: one value per pixel row, `width` bits, the most significant of them the
// leftmost pixel.
using GlyphRows = std::function<std::vector<uint32_t>(int glyph)>;

// One font.lib record: magic 0x55AA, width, height, bytes per glyph, 256 glyphs. Rows of fonts
// 9 to 16 pixels wide are stored as little-endian words.
std::vector<uint8_t> fontRecord(int width, int height, const GlyphRows& rows);

// Which glyph of a Unicode font each CP866 byte of a record shows. Control positions 0x01 to
// 0x1F and 0x7F show the symbols of the classic PC character set (☺☻♥ ... ▲▼, ⌂), with ▶ and ◀
// standing in for ► and ◄, and stay blank (kBlankGlyph) when the font has none of them; 0x00
// is always blank. Every other byte must find its own character: a font that lacks one throws
// MissingGlyphError naming the byte and the code point.
inline constexpr int kBlankGlyph = -1;

class MissingGlyphError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::array<int, 256> cp866Glyphs(const std::unordered_map<char32_t, int>& unicodeToGlyph);

// star.lib: 256 unread bytes, then a 320 x 16 image of 80 sprites in four bit planes.
// colour(sprite, x, y) gives the 4-bit colour of a sprite's pixel.
std::vector<uint8_t> starLibrary(const std::function<int(int sprite, int x, int y)>& colour);

}  // namespace zev
