// The statements of the screen: show, map, font, color and blink.
#pragma once

namespace zev {

struct Player;

void execShow(Player& p);
void execMap(Player& p);
void execFont(Player& p);
void execColor(Player& p);
void execBlink(Player& p);

}  // namespace zev
