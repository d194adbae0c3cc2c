// The mouse pointer over the screen, its position a cell of the grid.
#pragma once

namespace zev {

struct Player;

void mouseReset(Player& p);  // ERR 006 without a driver
void mouseShow(Player& p);
void mouseHide(Player& p);
int mouseSetCell(Player& p, int cell);
int mouseCell(Player& p);
int mousePressCell(Player& p);  // -2 right press, -1 none, else the cell of the left press

}  // namespace zev
