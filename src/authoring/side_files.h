// Writers for the side files of the player: font.lib records and star.lib.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace zev {

// Rows of glyph g: one value per pixel row, `width` bits, the most significant of them the
// leftmost pixel.
using GlyphRows = std::function<std::vector<uint32_t>(int glyph)>;

// One font.lib record: magic 0x55AA, width, height, bytes per glyph, 256 glyphs. Rows of fonts
// 9 to 16 pixels wide are stored as little-endian words.
std::vector<uint8_t> fontRecord(int width, int height, const GlyphRows& rows);

// star.lib: 256 unread bytes, then a 320 x 16 image of 80 sprites in four bit planes.
// colour(sprite, x, y) gives the 4-bit colour of a sprite's pixel.
std::vector<uint8_t> starLibrary(const std::function<int(int sprite, int x, int y)>& colour);

}  // namespace zev
