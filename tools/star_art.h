// The twinkling stars of star.lib: 8 sets of 7 frames, each set in its own colours.
#pragma once

namespace zev::tools {

inline constexpr int kStarSets = 8;
inline constexpr int kStarFrames = 7;

// The 16-colour index of pixel (x, y) of sprite s (0 to 79); 0 is transparent. Sprite
// 7 x set + frame is a frame of a set; sprites 56 and up are blank.
int starPixel(int sprite, int x, int y);

}  // namespace zev::tools
