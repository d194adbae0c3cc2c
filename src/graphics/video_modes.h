// The video modes a picture can select, the registers the drawing code programs, cell
// addresses in video memory and the wait for the vertical retrace.
#pragma once

#include <array>
#include <cstdint>

#include "core/player.h"

namespace zev {

struct VideoModeDriver;

using ModeOperation = bool (*)(Player& p, const VideoModeDriver& mode);
using RowOperation = void (*)(Player& p, const VideoModeDriver& mode, uint16_t x, uint16_t y,
                              uint16_t width, uint16_t rows);

// The seven operations of a family of modes, in slot order; those the player never calls
// stay null.
struct VideoModeOperations {
    ModeOperation setModeKeep;
    ModeOperation isModeCurrent;
    ModeOperation setMode;
    RowOperation drawRows;  // from p.pictureCursor, which is left behind the bytes used
    RowOperation readRows;
    ModeOperation loadPalette;  // from p.pictureCursor, advanced by paletteBytes
    ModeOperation savePalette;
};

// One entry of the table.
struct VideoModeDriver {
    uint8_t modeNumber;
    uint8_t planes;         // picture bytes per screen byte
    uint8_t pixelsPerByte;  // pixels in one screen byte
    uint16_t bytesPerLine;
    uint16_t lines;
    uint16_t paletteBytes;  // of the palette block behind a picture header
    VideoModeOperations ops;
};

inline constexpr int kVideoModeCount = 5;
extern const std::array<VideoModeDriver, kVideoModeCount> VideoModeTable;

inline const VideoModeDriver& currentDriver(const Player& p) {
    return VideoModeTable[p.currentMode];
}

// The 64 KiB window at A000.
inline constexpr uint32_t kVideoWindow = 65536;
// Planar modes: bytes from one pixel row to the next.
inline constexpr uint32_t kPlanarLineBytes = 80;

// The sequencer's map mask and the graphics controller's registers, each written as one
// 16-bit index-and-value word.
void setMapMask(Player& p, uint8_t planes);
void setEnableSetReset(Player& p, uint8_t value);
void setWriteMode(Player& p, uint8_t mode);
void setBitMask(Player& p, uint8_t mask);

// Video offset of the top pixel row of a cell in the current mode.
uint32_t cellOffset(const Player& p, int cell);
// Returns at the start of the next vertical retrace.
void waitVerticalRetrace(Player& p);

}  // namespace zev
