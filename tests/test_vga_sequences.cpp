// The register sequences the player draws with, run against the adapter, give the pixels
// the drawing operations promise.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "hosts/headless/headless_host.h"
#include "platform/machine.h"

namespace zev {
namespace {

constexpr uint16_t kSequencer = 0x3C4;
constexpr uint16_t kGraphics = 0x3CE;
constexpr int kGlyphRows = 16;

int pixel(const VgaAdapter& vga, int x, int y) {
    const int at = y * 80 + x / 8;
    const int bit = 7 - x % 8;
    int colour = 0;
    for (int k = 0; k < 4; ++k) colour |= ((vga.plane(k)[at] >> bit) & 1) << k;
    return colour;
}

// Colour c into the 8 pixels at offset with the map mask alone (write mode 0, replace).
void paintByte(Machine& pc, uint16_t offset, int colour) {
    for (int k = 0; k < 4; ++k) {
        pc.outw(kSequencer, static_cast<uint16_t>(0x0100 << k | 2));
        pc.vga.write(offset, (colour >> k) & 1 ? 0xFF : 0x00);
    }
    pc.outw(kSequencer, 0x0F02);
}

// One glyph of 8 x 16 at the byte offset, as the glyph writer does it.
void drawGlyphSequence(Machine& pc, const std::array<uint8_t, kGlyphRows>& glyph, uint16_t dest,
                       uint8_t t, uint8_t b) {
    pc.outw(kSequencer, 0x0F02);
    pc.outw(kGraphics, 0x0205);
    for (uint8_t row : glyph) {
        pc.outw(kGraphics, 0xFF08);
        if (static_cast<int8_t>(b) < 16) pc.vga.write(dest, b);
        pc.vga.read(dest);
        pc.outw(kGraphics, static_cast<uint16_t>(row << 8 | 8));
        pc.vga.write(dest, t);
        dest += 80;
    }
    pc.outw(kGraphics, 0x0005);
}

struct GlyphCase {
    std::string name;
    uint8_t text;
    uint8_t background;
    int expectedInk;
    int expectedPaper;  // -1: the pixels that were there
    // By name: printed byte by byte, the padding behind the small fields would be read.
    friend void PrintTo(const GlyphCase& c, std::ostream* os) { *os << c.name; }
};

class VgaGlyph : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(VgaGlyph, InkAndBackgroundOverThePicture) {
    const GlyphCase& c = GetParam();
    HeadlessHost host;
    Machine pc(MachineConfig{}, host, nullptr);
    pc.video.setMode(0x12);
    constexpr int kPicture = 3;
    // Cell 83: byte column 3, pixel rows 8 to 23; the picture covers its neighbours too.
    for (int y = 0; y < 32; ++y) {
        for (int x = 2; x < 5; ++x) paintByte(pc, static_cast<uint16_t>(y * 80 + x), kPicture);
    }
    std::array<uint8_t, kGlyphRows> glyph;
    for (int r = 0; r < kGlyphRows; ++r) glyph[r] = static_cast<uint8_t>(0x80 >> (r % 8) | 0x01);
    const uint16_t cell = 83;
    drawGlyphSequence(pc, glyph, static_cast<uint16_t>(cell % 80 + cell / 80 * 640), c.text,
                      c.background);

    for (int y = 0; y < 32; ++y) {
        for (int x = 16; x < 40; ++x) {
            int expected = kPicture;
            const bool inBox = x >= 24 && x < 32 && y >= 8 && y < 24;
            if (inBox) {
                const bool ink = (glyph[y - 8] >> (7 - (x - 24))) & 1;
                if (ink) {
                    expected = c.expectedInk;
                } else if (c.expectedPaper >= 0) {
                    expected = c.expectedPaper;
                }
            }
            ASSERT_EQ(pixel(pc.vga, x, y), expected) << "pixel " << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Colours, VgaGlyph,
                         ::testing::Values(GlyphCase{"OpaqueBackground", 15, 5, 15, 5},
                                           GlyphCase{"BlackOnBlack", 0, 0, 0, 0},
                                           GlyphCase{"TransparentKeepsThePicture", 14, 16, 14, -1},
                                           GlyphCase{"NegativeBackgroundIsOpaque", 1, 0x85, 1, 5},
                                           GlyphCase{"OnlyTheLowFourBitsCount", 31, 0x0C, 15, 12}),
                         [](const ::testing::TestParamInfo<GlyphCase>& info) {
                             return info.param.name;
                         });

// Pixel colours of a cell as four plane bytes per row.
using CellRows = std::array<std::array<uint8_t, 4>, 8>;

CellRows planesOf(int (*colourAt)(int x, int y)) {
    CellRows rows{};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            for (int k = 0; k < 4; ++k) {
                if ((colourAt(x, y) >> k) & 1) rows[y][k] |= static_cast<uint8_t>(0x80 >> x);
            }
        }
    }
    return rows;
}

int pictureColour(int x, int y) {
    return (x + 2 * y) % 16;
}

int spriteColour(int x, int y) {
    return (x * y) % 3 == 0 ? 0 : (x + y) % 15 + 1;  // colour 0 is transparent
}

void saveCellSequence(Machine& pc, uint16_t from, uint16_t to) {
    pc.outw(kSequencer, 0x0F02);
    pc.outw(kGraphics, 0x0001);
    pc.outw(kGraphics, 0x0105);
    for (int r = 0; r < 8; ++r, from += 80, ++to) {
        pc.vga.read(from);
        pc.vga.write(to, 0);
    }
    pc.outw(kGraphics, 0x0005);
}

void drawSpriteFrameSequence(Machine& pc, const CellRows& sprite, uint16_t cell, uint16_t saved) {
    pc.outw(kGraphics, 0x0005);
    for (const auto& row : sprite) {
        const uint8_t mask = row[0] | row[1] | row[2] | row[3];
        pc.outw(kGraphics, static_cast<uint16_t>(mask << 8 | 8));
        pc.vga.read(saved++);
        for (int k = 0; k < 4; ++k) {
            pc.outw(kSequencer, static_cast<uint16_t>(0x0100 << k | 2));
            pc.vga.write(cell, row[k]);
        }
        cell += 80;
    }
    pc.outw(kSequencer, 0x0F02);
    pc.outw(kGraphics, 0xFF08);
}

TEST(VgaBlinkSequences, SpriteFramesComposeOverTheSavedCell) {
    HeadlessHost host;
    Machine pc(MachineConfig{}, host, nullptr);
    pc.video.setMode(0x12);
    const uint16_t cell = 1 + 640;  // cell 81
    const uint16_t save = 38400;    // beyond the displayed 480 lines
    const CellRows picture = planesOf(pictureColour);
    for (int y = 0; y < 8; ++y) {
        for (int k = 0; k < 4; ++k) {
            pc.outw(kSequencer, static_cast<uint16_t>(0x0100 << k | 2));
            pc.vga.write(static_cast<uint16_t>(cell + y * 80), picture[y][k]);
        }
    }
    pc.outw(kSequencer, 0x0F02);

    saveCellSequence(pc, cell, save);
    for (int y = 0; y < 8; ++y) {
        for (int k = 0; k < 4; ++k) EXPECT_EQ(pc.vga.plane(k)[save + y], picture[y][k]);
    }
    // An earlier frame covered the cell; the next one is composed over the saved copy.
    for (int y = 0; y < 8; ++y) paintByte(pc, static_cast<uint16_t>(cell + y * 80), 9);
    drawSpriteFrameSequence(pc, planesOf(spriteColour), cell, save);

    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const int s = spriteColour(x, y);
            EXPECT_EQ(pixel(pc.vga, 8 + x, 8 + y), s != 0 ? s : pictureColour(x, y))
                << "pixel " << x << "," << y;
        }
    }
    // Left as a plain write expects: every plane, every bit.
    pc.vga.write(0, 0xA5);
    EXPECT_EQ(pc.vga.plane(0)[0], 0xA5);
    EXPECT_EQ(pc.vga.plane(3)[0], 0xA5);
}

TEST(VgaDrawRows, FourPlaneCopyGivesFourBitPixels) {
    HeadlessHost host;
    Machine pc(MachineConfig{}, host, nullptr);
    pc.video.setMode(0x10);
    pc.outw(kGraphics, 0x0005);
    pc.outw(kGraphics, 0xFF08);
    // One screen byte of picture data: planes 0..3 = 0x80, 0x40, 0xC0, 0xFF.
    const uint8_t data[4] = {0x80, 0x40, 0xC0, 0xFF};
    const uint16_t dest = 10 * 80 + 5;
    for (int k = 0; k < 4; ++k) {
        pc.outw(kSequencer, static_cast<uint16_t>(0x0100 << k | 2));
        pc.vga.write(dest, data[k]);
    }
    EXPECT_EQ(pixel(pc.vga, 40, 10), 1 + 4 + 8);
    EXPECT_EQ(pixel(pc.vga, 41, 10), 2 + 4 + 8);
    EXPECT_EQ(pixel(pc.vga, 42, 10), 8);
}

}  // namespace
}  // namespace zev
