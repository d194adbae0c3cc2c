// The print statement and the layout of text at an object of the character grid.
#pragma once

#include <cstdint>

namespace zev {

struct Player;

void execPrint(Player& p);
void layoutText(Player& p, const char* text, uint8_t objectLetter);
int findObjectCell(Player& p, uint8_t letter);  // ERR 009 when no cell holds it

}  // namespace zev
