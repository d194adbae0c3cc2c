// Map blocks loaded into the character grid.
#pragma once

namespace zev {

struct Player;

void loadMap(Player& p, const char* name);

}  // namespace zev
