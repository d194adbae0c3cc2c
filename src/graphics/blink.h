// Blinking: star sprites played over chosen cells while the speaker plays a tune.
#pragma once

#include <array>
#include <cstdint>

namespace zev {

struct Player;

// One note per animation step, in Hz.
inline constexpr std::array<uint16_t, 16> BlinkTune = {523, 587, 659, 699, 784, 880, 988, 988,
                                                       988, 880, 784, 699, 659, 587, 523, 523};
// The frame of the sprite set each step shows: forward, held, and back.
inline constexpr std::array<uint8_t, 16> BlinkFrames = {0, 1, 2, 3, 4, 5, 6, 6,
                                                        6, 6, 5, 4, 3, 2, 1, 0};
// A cell's save: one byte per pixel row, the latches carrying all four planes.
inline constexpr uint32_t kCellSaveBytes = 8;

// Animates every non-empty cell whose character occurs in pattern; the low three bits of
// set choose the sprite set.
void blinkCells(Player& p, const char* pattern, uint16_t set);
// Copies the cell whose top row is at video offset from into the 8 bytes at to.
// The count-th field of a template laid out from the cell start blinks: its first cell,
// both for a font two cells wide, carries a mark for the while.
void blinkAnswerField(Player& p, int start, const char* text, int count, uint16_t set);
void saveCell(Player& p, uint16_t from, uint16_t to);
// Draws the 8 sprite rows of a frame (mask and four plane bytes each) into the cell at
// offset cell, over its saved copy at offset saved.
void drawSpriteFrame(Player& p, const uint8_t* frame, uint16_t cell, uint16_t saved);

}  // namespace zev
