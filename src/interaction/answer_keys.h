// The answer's input: keys and pointer presses as one stream of characters.
#pragma once

#include <cstdint>

namespace zev {

struct Player;

// Polls once; 0 when nothing happened.
uint8_t waitInput(Player& p);

}  // namespace zev
