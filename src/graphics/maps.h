// Map blocks loaded into the character grid, and the map statement.
#pragma once

namespace zev {

struct Player;

void execMap(Player& p);
void loadMap(Player& p, const char* name);

}  // namespace zev
