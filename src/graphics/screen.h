// The character grid, the video mode table and the Hercules register set-ups.
#pragma once

#include <cstdint>

namespace zev {

struct Player;

// 1-based position of the first of the first count cells holding ch; 0 when none.
int findInGrid(const Player& p, uint8_t ch, int count);
void herculesTextReset(Player& p);

}  // namespace zev
