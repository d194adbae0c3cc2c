// Glyphs drawn into the adapter's planes: ink, opaque and transparent backgrounds, wide fonts
// read left byte first, and the clipping at the grid's end, the video window and the end of
// the font library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/player.h"
#include "graphics/colours.h"
#include "graphics/fonts.h"
#include "platform/host.h"
#include "platform/machine.h"

#include "machine_rig.h"

namespace zev {
namespace {

using Bytes = std::vector<uint8_t>;

// A record whose glyph g has row r given by bits(g, r), leftmost pixel in the top bit;
// rows of two bytes are stored as little-endian words, as font.lib keeps them.
void addRecord(Bytes& lib, int width, int height, int glyphBytes,
               const std::function<uint32_t(int g, int r)>& bits) {
    for (int v : {0x55AA, width, height, glyphBytes}) {
        lib.push_back(v & 0xFF);
        lib.push_back(v >> 8);
    }
    const int rowBytes = (width + 7) / 8;
    for (int g = 0; g < 256; ++g) {
        Bytes glyph(glyphBytes, 0);
        for (int r = 0; r < height && (r + 1) * rowBytes <= glyphBytes; ++r) {
            const uint32_t row = bits(g, r);
            for (int k = 0; k < rowBytes; ++k) {
                const int at = rowBytes == 2 ? 1 - k : k;
                glyph[r * rowBytes + at] = row >> (8 * (rowBytes - 1 - k)) & 0xFF;
            }
        }
        lib.insert(lib.end(), glyph.begin(), glyph.end());
    }
}

// Font 0: 8 x 8, every row 0xC3. Font 1: 16 x 16, pixels 0 and 15 of every row. Font 2:
// 8 x 400 with 100 bytes a glyph, every byte 0x81: it reads on into the glyphs after it.
Bytes library() {
    Bytes lib;
    addRecord(lib, 8, 8, 8, [](int, int) { return 0xC3u; });
    addRecord(lib, 16, 16, 32, [](int, int) { return 0x8001u; });
    addRecord(lib, 8, 400, 100, [](int, int) { return 0x81u; });
    return lib;
}

struct GlyphTest : test::MachineTest {
    void SetUp() override {
        writeSideFile("font.lib", library());
        m.video.setMode(0x12);
    }
    // Every byte of the 64 KiB window in one colour.
    void paint(uint8_t colour) { MachineTest::paint(colour, 65536); }
};

struct ColourCase {
    uint16_t text;
    uint16_t background;
    int ink;    // colour of the glyph's 1 bits
    int paper;  // colour of its 0 bits
};

class GlyphColours : public GlyphTest, public ::testing::WithParamInterface<ColourCase> {};

// Under the glyph lies colour 3; the cell is 81: pixels 8 to 15 of rows 8 to 15.
TEST_P(GlyphColours, InkAndBackground) {
    const ColourCase& c = GetParam();
    paint(3);
    setTextColour(p, c.text);
    setBackgroundColour(p, c.background);
    EXPECT_EQ(drawGlyph(p, 'A', 81), 1);
    for (int y : {8, 15}) {
        EXPECT_EQ(pixel(8, y), c.ink);
        EXPECT_EQ(pixel(9, y), c.ink);
        EXPECT_EQ(pixel(10, y), c.paper);
        EXPECT_EQ(pixel(13, y), c.paper);
        EXPECT_EQ(pixel(15, y), c.ink);
    }
    EXPECT_EQ(pixel(7, 8), 3);
    EXPECT_EQ(pixel(16, 8), 3);
    EXPECT_EQ(pixel(8, 7), 3);
    EXPECT_EQ(pixel(8, 16), 3);
}

// Opaque for low bytes 0 to 15 and 128 to 255 (low four bits), transparent for 16 to 127;
// only the low four bits of the text colour count.
INSTANTIATE_TEST_SUITE_P(Backgrounds, GlyphColours,
                         ::testing::Values(ColourCase{15, 5, 15, 5}, ColourCase{14, 16, 14, 3},
                                           ColourCase{1, 200, 1, 8}, ColourCase{31, 0, 15, 0},
                                           ColourCase{2, 127, 2, 3}, ColourCase{2, 0x0107, 2, 7}));

TEST_F(GlyphTest, WideFontRowsAreDrawnLeftByteFirst) {
    selectFont(p, 1);
    setBackgroundColour(p, 0);
    EXPECT_EQ(drawGlyph(p, 0, 0), 2);
    for (int y : {0, 15}) {
        EXPECT_EQ(pixel(0, y), 15);
        EXPECT_EQ(pixel(1, y), 0);
        EXPECT_EQ(pixel(14, y), 0);
        EXPECT_EQ(pixel(15, y), 15);
    }
    EXPECT_EQ(pixel(0, 16), 0);
}

TEST_F(GlyphTest, CellsOutsideTheGridDrawNothing) {
    setBackgroundColour(p, 9);
    EXPECT_EQ(drawGlyph(p, 'A', 4800), 1);
    EXPECT_EQ(drawGlyph(p, 'A', -1), 1);
    for (int k = 0; k < 4; ++k) {
        const ZeroedBytes& plane = m.vga.plane(k);
        EXPECT_EQ(std::count(plane.begin(), plane.end(), 0), 65536) << k;
    }
}

// The last cell with a 400-row font: rows that would pass the end of the window are left
// out rather than wrapped to its start.
TEST_F(GlyphTest, RowsPastTheVideoWindowAreNotDrawn) {
    selectFont(p, 2);
    setBackgroundColour(p, 9);
    drawGlyph(p, 0, 4799);
    const uint32_t first = 79 + 59 * 640;
    EXPECT_EQ(m.vga.plane(0)[first], 0xFF);
    EXPECT_EQ(m.vga.plane(0)[first + 346 * 80], 0xFF);  // 65519
    EXPECT_EQ(m.vga.plane(0)[63], 0);                   // row 347 would wrap here
    EXPECT_EQ(m.vga.plane(1)[63], 0);
}

// Glyph 255 of the last record reads on past its 100 bytes: rows from the end of the
// library on are not drawn.
TEST_F(GlyphTest, ReadsStopAtTheEndOfTheLibrary) {
    selectFont(p, 2);
    setBackgroundColour(p, 9);
    drawGlyph(p, 255, 0);
    EXPECT_EQ(pixel(0, 0), 15);
    EXPECT_EQ(pixel(1, 99), 9);
    EXPECT_EQ(pixel(0, 100), 0);
    EXPECT_EQ(pixel(1, 100), 0);
}

// Boxes taller than their glyphs read on into the next record: its header as stored, a wide
// font's glyph data left byte first, whichever font the box belongs to.
TEST_F(GlyphTest, BoxesPastTheirFontReadTheNextRecordAsItsFontStoresIt) {
    Bytes lib;
    addRecord(lib, 8, 12, 2, [](int, int) { return 0xFFu; });
    addRecord(lib, 16, 2, 2, [](int, int) { return 0x8001u; });
    addRecord(lib, 8, 8, 1, [](int, int) { return 0u; });
    writeSideFile("font.lib", lib);
    setBackgroundColour(p, 9);
    drawGlyph(p, 255, 0);  // rows 2 to 9 are font 1's header, rows 10 and 11 its glyph 0
    const int narrowRows[][2] = {{0, 0xFF}, {2, 0xAA}, {3, 0x55}, {10, 0x80}, {11, 0x01}};
    for (const auto& [y, bits] : narrowRows)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(pixel(x, y), bits >> (7 - x) & 1 ? 15 : 9) << x << "," << y;
    selectFont(p, 1);
    drawGlyph(p, 255, 1);  // row 1 is font 2's header: 0xAA then 0x55
    const int wideRows[][2] = {{0, 0x8001}, {1, 0xAA55}};
    for (const auto& [y, bits] : wideRows)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(pixel(8 + x, y), bits >> (15 - x) & 1 ? 15 : 9) << x << "," << y;
}

}  // namespace
}  // namespace zev
