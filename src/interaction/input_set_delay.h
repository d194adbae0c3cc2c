// The input, set and delay statements.
#pragma once

#include <cstdint>

namespace zev {

struct Player;

void execInput(Player& p);
void execSet(Player& p);
void execDelay(Player& p);
int waitDelay(Player& p, int16_t tenths);  // 1 when the time passed, 2 when a key ended it

}  // namespace zev
