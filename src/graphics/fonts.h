// font.lib, the current font and the font statement.
#pragma once

#include <cstdint>

namespace zev {

struct Player;

void loadFontLibrary(Player& p);
void selectFont(Player& p, uint16_t n);
int drawGlyph(Player& p, uint8_t ch, int cell);
void execFont(Player& p);

}  // namespace zev
