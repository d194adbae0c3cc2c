// font.lib, the current font and drawing its glyphs.
#pragma once

#include <cstdint>

namespace zev {

struct FontLibrary;
struct Player;

inline constexpr uint32_t kMaxFontFileSize = 64000;

// Grid columns and rows one glyph of a font occupies.
struct CellSize {
    uint16_t width;
    uint16_t height;
};

void loadFontLibrary(Player& p);
// The byte at `at` of a loaded library as glyphs are drawn from it: each row's left byte first.
uint8_t fontLibraryByte(const FontLibrary& lib, uint32_t at);
// The cell size of a loaded font: its pixel size rounded up to whole cells.
CellSize fontCellSize(const Player& p, uint16_t font);
void selectFont(Player& p, uint16_t n);
int drawGlyph(Player& p, uint8_t ch, int cell);

}  // namespace zev
