// The character grid and the Hercules register set-ups.
#pragma once

#include <cstdint>

namespace zev {

struct Player;

// 1-based position of the first of the first count cells holding ch; 0 when none.
int findInGrid(const Player& p, uint8_t ch, int count);
// The cell of an object: the first cell holding its letter; ERR 009 when none does.
int findObjectCell(Player& p, uint8_t letter);
// Programs the Hercules/MDA mode control and the 20 CRTC registers, fills the first
// wordCount words of its memory, then enables the display.
void herculesCrtcLoad(Player& p, uint8_t modeControl, const uint8_t* table, uint16_t fillWord,
                      uint32_t wordCount);
void herculesTextReset(Player& p);
// 720 x 348 graphics with cleared memory; always true.
bool herculesGraphicsOn(Player& p);
// Marks the BIOS mode byte with the Hercules graphics mode; always true.
bool herculesMarkMode(Player& p);

}  // namespace zev
