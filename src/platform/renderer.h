// The displayed picture of the machine as 8-bit RGB, in the current mode's size, for
// screenshots and for any host that shows the display. The mouse pointer is not part of it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/zero_pages.h"

namespace zev {

class Machine;
class TextConsole;
class VgaAdapter;
struct TextFont;

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // height rows of width pixels, three bytes each, top row first

    void resize(int w, int h);  // keeps the buffer when the size stays
};

// By the BIOS mode byte: 0x10 (640 x 350) and 0x12 (640 x 480) planar, 0x13 (320 x 200)
// linear, 6 the Hercules graphics page (720 x 348), anything else the text screen
// (640 x 400).
void renderDisplay(const Machine& machine, Frame& frame);

// 640 x lines from the four planes through the attribute palette and the DAC.
void renderPlanar(const VgaAdapter& vga, int lines, Frame& frame);
// 320 x 200, one byte a pixel through the DAC.
void renderLinear(const VgaAdapter& vga, Frame& frame);
// 720 x 348 from the Hercules memory at B000: four interleaved banks of 8 KiB, a set bit
// is a white pixel.
void renderHercules(const ZeroedBytes& memory, Frame& frame);
// 80 x 25 cells of 8 x 16 pixels: the character in the attribute's low nibble colour on
// its high nibble colour (the 16 CGA colours; no blinking in a still picture).
void renderText(const TextConsole& console, const TextFont& font, Frame& frame);

}  // namespace zev
