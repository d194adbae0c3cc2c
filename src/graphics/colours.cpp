/*
 * Stores the two text colours; drawGlyph takes its ink and background from their low bytes.
 */
#include "graphics/colours.h"

#include "core/player.h"

namespace zev {
void setTextColour(Player& p, uint16_t v) {
    p.colour.textColour = v;
}

void setBackgroundColour(Player& p, uint16_t v) {
    p.colour.backgroundColour = v;
}

}  // namespace zev
