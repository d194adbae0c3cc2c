// The colour settings of text.
#pragma once

#include <cstdint>

namespace zev {

struct Player;

void setTextColour(Player& p, uint16_t v);
void setBackgroundColour(Player& p, uint16_t v);

}  // namespace zev
