// The answer fields of a template: each keeps its own font and cell size, bound when the
// field is set up and made current while the field is edited.
#pragma once

namespace zev {

struct Player;

// Binds the 128 answer fields to font 0 (which loads font.lib) at program start.
void initAnswerFields(Player& p);

}  // namespace zev
