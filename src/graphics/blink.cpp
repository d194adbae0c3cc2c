#include "graphics/blink.h"

#include <algorithm>
#include <cstring>

#include "core/fatal.h"
#include "core/player.h"
#include "core/tracked_memory.h"
#include "graphics/fonts.h"
#include "graphics/pointer.h"
#include "graphics/stars.h"
#include "graphics/video_modes.h"
#include "input/keyboard.h"

namespace zev {
namespace {

constexpr uint8_t kMarker = 1;  // the cell of a blinking answer field
constexpr int kSpriteRowBytes = 5;
constexpr int kFramesPerSet = 7;
constexpr uint32_t kCellRows = 8;

// 1-based index of the count-th '_' of the template.
uint32_t fieldPosition(Player& p, const char* text, int count) {
    const size_t length = std::strlen(text);
    size_t position = 0;
    for (int i = 0; i < count; ++i) {
        const char* found = position <= length ? std::strchr(text + position, '_') : nullptr;
        if (found == nullptr) fatalError(p, "Character '_' not found in pattern", 92);
        position = static_cast<size_t>(found - text) + 1;
    }
    return static_cast<uint32_t>(position);
}

// Saves every blinking cell into the off-screen memory behind the visible screen; the saved
// word of a cell is its save's offset, 0 when it does not blink. A cell blinks only while
// its save and its own rows lie inside the video window: the rest keep still.
int saveBlinkingCells(Player& p, const char* pattern, uint16_t* saved, int cells) {
    const VideoModeDriver& mode = currentDriver(p);
    uint32_t save = uint32_t{mode.bytesPerLine} * mode.lines;
    int count = 0;
    for (int n = 0; n < cells; ++n) {
        saved[n] = 0;
        const uint8_t c = p.charGrid[n];
        if (c == ' ' || c == 0 || std::strchr(pattern, c) == nullptr) continue;
        const uint32_t at = cellOffset(p, n);
        if (save + kCellSaveBytes > kVideoWindow ||
            at + (kCellRows - 1) * kPlanarLineBytes >= kVideoWindow)
            continue;
        saveCell(p, static_cast<uint16_t>(at), static_cast<uint16_t>(save));
        saved[n] = static_cast<uint16_t>(save);
        save += kCellSaveBytes;
        ++count;
    }
    return count;
}

void playBlink(Player& p, const uint16_t* saved, int cells, int blinking, uint16_t set) {
    for (size_t step = 0; step < BlinkTune.size(); ++step) {
        const int32_t deadline = clockTicks(p) + p.answer.blinkStepTicks;
        p.pc.speaker.toneOn(BlinkTune[step]);
        const int frame = kFramesPerSet * set + BlinkFrames[step];
        const uint8_t* rows = p.stars.rows + frame * kCellRows * kSpriteRowBytes;
        // The walk ends at the last blinking cell, which is mostly near the grid's start.
        for (int n = 0, drawn = 0; n < cells && drawn < blinking; ++n) {
            if (saved[n] == 0) continue;
            drawSpriteFrame(p, rows, static_cast<uint16_t>(cellOffset(p, n)), saved[n]);
            ++drawn;
        }
        while (clockTicks(p) - deadline < 0) p.pc.wait(WaitKind::NextTick);
        waitVerticalRetrace(p);
    }
}

}  // namespace

void blinkCells(Player& p, const char* pattern, uint16_t set) {
    if (p.debugMode) {
        p.pc.console.write("\r\n===Blink:");
        p.pc.console.write(pattern);
        return;
    }
    if (pattern[0] == 0) return;
    mouseHide(p);
    loadStarSprites(p);
    const int cells = std::clamp<int>(p.cellCount, 0, kGridCells);
    if (cells > 0) {
        auto* saved = static_cast<uint16_t*>(trackedAlloc(p, 2 * cells));
        const int blinking = saveBlinkingCells(p, pattern, saved, cells);
        if (blinking > 0) playBlink(p, saved, cells, blinking, set & 7);
        trackedFree(p, saved);
    }
    p.pc.speaker.toneOff();
}

// The grid keeps its characters; cells past the grid are never marked.
void blinkAnswerField(Player& p, int start, const char* text, int count, uint16_t set) {
    const int64_t cell = start + int64_t{fieldPosition(p, text, count) - 1} * p.font.cellWidth;
    const int marked = p.font.cellWidth == 2 ? 2 : 1;
    uint8_t kept[2] = {};
    for (int i = 0; i < 2; ++i) {
        if (cell + i < kGridCells) kept[i] = p.charGrid[cell + i];
        if (cell + i < kGridCells && i < marked) p.charGrid[cell + i] = kMarker;
    }
    const char pattern[] = {static_cast<char>(kMarker), 0};
    blinkCells(p, pattern, set);
    for (int i = 0; i < 2; ++i)
        if (cell + i < kGridCells) p.charGrid[cell + i] = kept[i];
}

void saveCell(Player& p, uint16_t from, uint16_t to) {
    setMapMask(p, 0x0F);
    setEnableSetReset(p, 0);
    setWriteMode(p, 1);
    for (uint32_t row = 0; row < kCellRows; ++row) {
        p.pc.vga.read(static_cast<uint16_t>(from + row * kPlanarLineBytes));
        p.pc.vga.write(static_cast<uint16_t>(to + row), 0);
    }
    setWriteMode(p, 0);
}

// Where the sprite row's mask is 0 the latches, loaded from the save, give the pixel.
void drawSpriteFrame(Player& p, const uint8_t* frame, uint16_t cell, uint16_t saved) {
    setWriteMode(p, 0);
    for (uint32_t row = 0; row < kCellRows; ++row) {
        const uint8_t* sprite = frame + row * kSpriteRowBytes;
        const auto at = static_cast<uint16_t>(cell + row * kPlanarLineBytes);
        setBitMask(p, sprite[0]);
        p.pc.vga.read(static_cast<uint16_t>(saved + row));
        for (int plane = 0; plane < 4; ++plane) {
            setMapMask(p, static_cast<uint8_t>(1 << plane));
            p.pc.vga.write(at, sprite[1 + plane]);
        }
    }
    setMapMask(p, 0x0F);
    setBitMask(p, 0xFF);
}

}  // namespace zev
