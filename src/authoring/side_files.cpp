/*
 * Builds two binary side files in memory: a font record of 256 glyphs and a star library of 80
 * sprites. The two functions share no state; each asks its callback for pixels, packs them into
 * bytes and returns the buffer.
 */
#include "authoring/side_files.h"

namespace zev {

std::vector<uint8_t> fontRecord(int width, int height, const GlyphRows& rows) {
    const int rowBytes = (width + 7) / 8;
    const int glyphBytes = rowBytes * height;
    std::vector<uint8_t> out = {0xAA, 0x55};
    for (int field : {width, height, glyphBytes}) {
        out.push_back(static_cast<uint8_t>(field));
        out.push_back(static_cast<uint8_t>(field >> 8));
    }
    for (int g = 0; g < 256; ++g) {
        const std::vector<uint32_t> glyph = rows(g);
        for (int r = 0; r < height; ++r) {
            // Left-align the row in whole bytes.
            const uint32_t v = (r < static_cast<int>(glyph.size()) ? glyph[r] : 0)
                               << (rowBytes * 8 - width);
            // At width 12 the shift is 4, so row 0x801 becomes 0x8010 and is stored as 0x10, 0x80.
            if (rowBytes == 2) {
                out.push_back(static_cast<uint8_t>(v));
                out.push_back(static_cast<uint8_t>(v >> 8));
            } else {
                for (int b = rowBytes - 1; b >= 0; --b)
                    out.push_back(static_cast<uint8_t>(v >> (8 * b)));
            }
        }
    }
    return out;
}

std::vector<uint8_t> starLibrary(const std::function<int(int sprite, int x, int y)>& colour) {
    std::vector<uint8_t> out(256 + 4 * 640, 0);
    for (int s = 0; s < 80; ++s) {
        const int column = s % 40, band = s / 40;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const int c = colour(s, x, y);
                for (int plane = 0; plane < 4; ++plane) {
                    // For sprite 79, pixel (7, 7), plane 3 sets bit 0x01 of byte 256 + 1920 + 600
                    // + 39 = 2815, the last one.
                    if (c >> plane & 1)
                        out[256 + plane * 640 + 40 * (8 * band + y) + column] |= 0x80 >> x;
                }
            }
        }
    }
    return out;
}

}  // namespace zev
