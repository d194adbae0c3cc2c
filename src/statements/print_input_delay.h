// The statements of the console: print, input and delay.
#pragma once

namespace zev {

struct Player;

void execPrint(Player& p);
void execInput(Player& p);
void execDelay(Player& p);

}  // namespace zev
