// DATA, READ and RESET.
#pragma once

namespace zev {

struct Player;

void execData(Player& p);
void execRead(Player& p);
void execReset(Player& p);

}  // namespace zev
