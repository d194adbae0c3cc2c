// star.lib: the sprite frames of the blink animation.
#pragma once

namespace zev {

struct Player;

void loadStarSprites(Player& p);

}  // namespace zev
