// Text laid out on the character grid from an object's cell: line breaks, font switches
// and the answer fields its '_' characters register.
#pragma once

#include <cstdint>

namespace zev {

struct Player;

void layoutText(Player& p, const char* text, uint8_t objectLetter);

}  // namespace zev
