#include "star_art.h"

namespace zev::tools {
namespace {

// A star grows from a faint point to a bright one with rays: frames 0 to 6 side by side,
// 8 pixels and a space each. 'c' is the core colour, 'r' the rays, 't' the faint tips; the
// star is centred on pixel (3, 3).
// clang-format off
constexpr const char* kArt[8] = {
    "........ ........ ........ ...t.... ...t.... ...t.... t..r..t.",
    "........ ........ ...t.... ...r.... ...r.... .t.r.t.. .r.c.r..",
    "........ ...t.... ...r.... ...r.... ..trt... ..rcr... ..rcr...",
    "...t.... ..trt... .trcrt.. trrcrrt. trrcrrt. trcccrt. rcccccr.",
    "........ ...t.... ...r.... ...r.... ..trt... ..rcr... ..rcr...",
    "........ ........ ...t.... ...r.... ...r.... .t.r.t.. .r.c.r..",
    "........ ........ ........ ...t.... ...t.... ...t.... t..r..t.",
    "........ ........ ........ ........ ........ ........ ........",
};
// clang-format on

struct StarColours {
    int core, ray, tip;
};

// Yellow, cyan, magenta, green, red, blue, orange (the palette's brown), white.
constexpr StarColours kSetColours[kStarSets] = {
    {15, 14, 6}, {15, 11, 3}, {15, 13, 5}, {15, 10, 2},
    {15, 12, 4}, {15, 9, 1},  {14, 6, 12}, {15, 7, 8},
};

}  // namespace

int starPixel(int sprite, int x, int y) {
    if (sprite < 0 || sprite >= kStarSets * kStarFrames) return 0;
    const StarColours& c = kSetColours[sprite / kStarFrames];
    switch (kArt[y][9 * (sprite % kStarFrames) + x]) {
        case 'c':
            return c.core;
        case 'r':
            return c.ray;
        case 't':
            return c.tip;
        default:
            return 0;
    }
}

}  // namespace zev::tools
