// The character grid's size, font.lib and the current font, the colours and the star
// sprites.
#pragma once

#include <array>
#include <cstdint>

#include "platform/files.h"

namespace zev {

inline constexpr int kGridCells = 4800;
inline constexpr uint32_t kGridBytes = 4805;

inline constexpr int kMaxFonts = 16;

// The file as it is, mapped; data is where its bytes start.
struct FontLibrary {
    FileMapping file;
    const uint8_t* data = nullptr;
    int fontCount = 0;
    std::array<uint16_t, kMaxFonts> fontOffsets{};
    bool loaded = false;
};

struct FontState {
    uint16_t currentFont = 0;
    uint16_t cellWidth = 1;
    uint16_t cellHeight = 1;
};

struct ColourState {
    uint16_t textColour = 15;
    uint16_t backgroundColour = 5;
};

inline constexpr uint32_t kStarSpriteBytes = 3200;

struct StarSprites {
    uint8_t* rows = nullptr;  // 640 rows of mask and four plane bytes
    bool loaded = false;
};

}  // namespace zev
