// The colour settings of text and answers, and the color statement.
#pragma once

#include <cstdint>

namespace zev {

struct Player;

void setTextColour(Player& p, uint16_t v);
void setBackgroundColour(Player& p, uint16_t v);
void execColor(Player& p);

}  // namespace zev
