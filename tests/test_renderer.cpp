/*
 * Sets up video state, renders it into a Frame and compares single pixels with colours worked out
 * by hand. The graphics tests program a Machine through its ports and video memory and call
 * renderDisplay; the text tests fill a TextConsole and hand it to renderText with a font. The last
 * tests build font libraries byte by byte to settle which record textFontFromLibrary takes. Each
 * test builds its own machine or console, so palette and memory changes do not carry over.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "hosts/headless/headless_host.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "platform/renderer.h"
#include "platform/text_font.h"
#include "player_rig.h"
#include "test_files.h"

namespace zev {
namespace {

using Rgb = std::array<uint8_t, 3>;

Rgb at(const Frame& f, int x, int y) {
    // Pixels lie row by row, three bytes each in the order red, green, blue. Nothing checks x and
    // y, so they must be inside the frame.
    const size_t i = (static_cast<size_t>(y) * f.width + x) * 3;
    return {f.rgb[i], f.rgb[i + 1], f.rgb[i + 2]};
}

// Every pixel but (x, y) shows other.
void expectOnly(const Frame& f, int x, int y, const Rgb& colour, const Rgb& other) {
    for (int py = 0; py < f.height; ++py) {
        for (int px = 0; px < f.width; ++px) {
            const Rgb want = px == x && py == y ? colour : other;
            // The first wrong pixel ends this function, which keeps a bad frame from printing
            // hundreds of thousands of failures; the calling test itself goes on.
            ASSERT_EQ(at(f, px, py), want) << "pixel " << px << "," << py;
        }
    }
}

void setDac(Machine& pc, uint8_t entry, uint8_t r, uint8_t g, uint8_t b) {
    // The entry is selected once and the three writes that follow are its red, green and blue.
    // Components have 6 bits, 0 to 0x3F, and the tests expect them widened to 8: 0x3F shows as
    // 0xFF, 0x10 as 0x41.
    pc.out(0x3C8, entry);
    for (uint8_t v : {r, g, b}) pc.out(0x3C9, v);
}

struct Fixture {
    // Declared before pc, which is constructed with it, and so also destroyed after it.
    HeadlessHost host;
    Machine pc{MachineConfig{}, host, nullptr};
    Frame frame;
};

TEST(Renderer, SizeFollowsTheModeByte) {
    struct Case {
        uint8_t mode;
        int width, height;
    };
    for (const Case c : {Case{0x03, 640, 400}, Case{0x10, 640, 350}, Case{0x12, 640, 480},
                         Case{0x13, 320, 200}, Case{0x06, 720, 348}}) {
        Fixture f;
        // Mode byte 6 is set directly instead of through setMode, and the renderer then has to
        // give the 720 x 348 Hercules size.
        if (c.mode == 0x06) {
            f.pc.video.setModeByte(6);  // the Hercules graphics mark
        } else {
            f.pc.video.setMode(c.mode);
        }
        renderDisplay(f.pc, f.frame);
        EXPECT_EQ(f.frame.width, c.width) << int{c.mode};
        EXPECT_EQ(f.frame.height, c.height) << int{c.mode};
        EXPECT_EQ(f.frame.rgb.size(), size_t(c.width) * c.height * 3);
    }
}

TEST(Renderer, PlanarPixelGoesThroughTheAttributePaletteToTheDac) {
    for (uint8_t mode : {0x10, 0x12}) {
        Fixture f;
        f.pc.video.setMode(mode);
        const int y = mode == 0x12 ? 479 : 349;
        // Pixel 13 of the last line: byte 1, bit 2; value 3 = planes 0 and 1.
        f.pc.outw(0x3C4, 0x0302);
        // A line is 80 bytes of 8 pixels with the leftmost pixel in bit 7, so bit 2 of byte 1 is
        // pixel 8 + 5 = 13. The largest offset, 479 * 80 + 1 = 38321, fits in 16 bits.
        f.pc.vga.write(static_cast<uint16_t>(y * 80 + 1), 0x04);
        // Port 0x3C0 takes index and data in turn; reading 0x3DA resets it, so that the next write
        // is surely the index.
        f.pc.in(0x3DA);
        f.pc.out(0x3C0, 3);
        f.pc.out(0x3C0, 0x20);  // palette register 3 -> DAC entry 0x20
        setDac(f.pc, 0x20, 0x3F, 0x10, 0x01);
        setDac(f.pc, 3, 0x3F, 0x3F, 0x3F);  // entry 3 itself is not what value 3 shows
        renderDisplay(f.pc, f.frame);
        expectOnly(f.frame, 13, y, {0xFF, 0x41, 0x04}, {0, 0, 0});
    }
}

TEST(Renderer, PlanarDefaultsShowTheClassicColours) {
    Fixture f;
    f.pc.video.setMode(0x12);
    // Pixels 0..15 of line 0 take the values 0..15 (write mode 2, one pixel a time).
    f.pc.outw(0x3CE, 0x0205);
    for (int x = 0; x < 16; ++x) {
        // The low byte selects the bit mask register and the high byte is the mask: for x = 3 it
        // is 0x80 >> 3 = 0x10, giving 0x1008.
        f.pc.outw(0x3CE, static_cast<uint16_t>((0x80 >> (x % 8)) << 8 | 8));
        // The read loads the latches, from which the write below takes the seven masked pixels.
        // Without it the pixels already drawn in this byte could be lost.
        f.pc.vga.read(static_cast<uint16_t>(x / 8));
        f.pc.vga.write(static_cast<uint16_t>(x / 8), static_cast<uint8_t>(x));
    }
    renderDisplay(f.pc, f.frame);
    // Value 6 is the exception among the dark colours: its green is halved to 0x55, where the
    // plain pattern would give a dark yellow.
    EXPECT_EQ(at(f.frame, 6, 0), (Rgb{0xAA, 0x55, 0x00}));   // brown
    EXPECT_EQ(at(f.frame, 7, 0), (Rgb{0xAA, 0xAA, 0xAA}));   // light grey
    EXPECT_EQ(at(f.frame, 8, 0), (Rgb{0x55, 0x55, 0x55}));   // dark grey
    EXPECT_EQ(at(f.frame, 14, 0), (Rgb{0xFF, 0xFF, 0x55}));  // yellow
    EXPECT_EQ(at(f.frame, 15, 0), (Rgb{0xFF, 0xFF, 0xFF}));
}

TEST(Renderer, LinearByteIsTheDacEntry) {
    Fixture f;
    f.pc.video.setMode(0x13);
    // One byte a pixel and 320 a line: the offset is 63997, near the end of the 64000 visible
    // bytes.
    f.pc.vga.write(199 * 320 + 317, 200);
    setDac(f.pc, 200, 0x01, 0x20, 0x3F);
    renderDisplay(f.pc, f.frame);
    expectOnly(f.frame, 317, 199, {0x04, 0x82, 0xFF}, {0, 0, 0});
}

// Row y is line y / 4 of bank y % 4. Banks are 8192 bytes apart and a line takes 720 / 8 = 90
// bytes, so row 5 starts at 8192 + 90. Only one bit is set, and every other pixel has to stay
// black.
TEST(Renderer, HerculesRowsInterleaveOverFourBanks) {
    Fixture f;
    f.pc.video.setModeByte(6);
    // Row 5: bank 1, line 1 of the bank; byte 2, bit 7 = pixel 16.
    f.pc.video.hercules.memory[1 * 8192 + 1 * 90 + 2] = 0x80;
    renderDisplay(f.pc, f.frame);
    expectOnly(f.frame, 16, 5, {0xFF, 0xFF, 0xFF}, {0, 0, 0});
}

// Colours 14 and 1 of the sixteen, the two nibbles of attribute 0x1E.
constexpr Rgb kYellow = {0xFF, 0xFF, 0x55};
constexpr Rgb kBlue = {0x00, 0x00, 0xAA};

// 'A' solid, ' ' empty, every other glyph a frame; an 8 x 8 record comes before the 8 x 16.
TextFont rigFont() {
    return textFontFromLibrary(test::testFontLibrary());
}

TEST(RendererText, CellsShowTheirCharacterInTheAttributeColours) {
    TextConsole console(nullptr, false);
    console.setAttribute(0x1E);  // yellow on blue
    console.write("AB");
    Frame f;
    renderText(console, rigFont(), f);
    // 80 columns of 8 pixels and 25 rows of 16. A wrong size must stop the test before pixels are
    // read.
    ASSERT_EQ(f.width, 640);
    ASSERT_EQ(f.height, 400);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) ASSERT_EQ(at(f, x, y), kYellow) << x << "," << y;
    }
    // 'B': a frame, so its top row is ink and its middle rows ink only at both edges.
    EXPECT_EQ(at(f, 9, 0), kYellow);
    // Row 7 of the frame glyph is 0x81: the cell starts at x = 8, so its ink is at 8 and 15 with
    // background between.
    EXPECT_EQ(at(f, 8, 7), kYellow);
    EXPECT_EQ(at(f, 9, 7), kBlue);
    EXPECT_EQ(at(f, 15, 7), kYellow);
    EXPECT_EQ(at(f, 9, 15), kYellow);
    EXPECT_EQ(at(f, 16, 0), (Rgb{0, 0, 0}));  // untouched cells: space in attribute 7
}

TEST(RendererText, HighNibbleIsOneOfSixteenBackgrounds) {
    TextConsole console(nullptr, false);
    console.setAttribute(0xF0);
    console.write(" ");
    Frame f;
    renderText(console, rigFont(), f);
    // A space has no ink, so the pixel is pure background. Bright white shows that the top bit of
    // the attribute counts as colour 15 and not as blinking.
    EXPECT_EQ(at(f, 3, 3), (Rgb{0xFF, 0xFF, 0xFF}));
}

TEST(RendererText, WithoutAFontCellsAreBlankInTheirBackground) {
    TextConsole console(nullptr, false);
    console.setAttribute(0x4F);
    console.write("A");
    Frame f;
    renderText(console, TextFont{}, f);
    // Background 4 is red. The white ink of nibble F must not appear, although the cell holds an
    // A.
    EXPECT_EQ(at(f, 0, 0), (Rgb{0xAA, 0x00, 0x00}));
    EXPECT_EQ(at(f, 7, 15), (Rgb{0xAA, 0x00, 0x00}));
}

std::vector<uint8_t> record(int width, int height, int glyphBytes, uint8_t fill) {
    // The 8-byte header is two magic bytes, then width, height and bytes per glyph, each followed
    // by a 0 byte, so the values must stay below 256. Data for 256 glyphs follows.
    std::vector<uint8_t> r = {0xAA,
                              0x55,
                              static_cast<uint8_t>(width),
                              0,
                              static_cast<uint8_t>(height),
                              0,
                              static_cast<uint8_t>(glyphBytes),
                              0};
    r.resize(8 + size_t(glyphBytes) * 256, fill);
    return r;
}

TextFont fontOf(const std::vector<uint8_t>& library) {
    return textFontFromLibrary(library);
}

TEST(TextFontLoader, TakesTheFirst8x16Record) {
    const TextFont rig = fontOf(test::testFontLibrary());
    ASSERT_TRUE(rig.present());
    EXPECT_EQ(rig.row('A', 15), 0xFF);
    EXPECT_EQ(rig.row('B', 0), 0xFF);
    EXPECT_EQ(rig.row('B', 1), 0x81);
    EXPECT_EQ(rig.row(' ', 8), 0x00);  // read from the 8 x 8 record this would be '!'

    // Bytes beyond 16 rows in a glyph are padding.
    std::vector<uint8_t> padded = record(8, 16, 20, 0x00);
    // Glyphs are 20 bytes apart here. A loader that stepped by 16 would look for glyph 7 at 8 +
    // 112 instead of 8 + 140 and miss its number.
    for (int g = 0; g < 256; ++g) padded[8 + g * 20] = static_cast<uint8_t>(g);
    const TextFont font = fontOf(padded);
    ASSERT_TRUE(font.present());
    EXPECT_EQ(font.row(7, 0), 7);
    EXPECT_EQ(font.row(7, 1), 0);
    EXPECT_EQ(font.row(255, 0), 255);

    // What follows the record is not looked at.
    std::vector<uint8_t> trailed = record(8, 16, 16, 0xFF);
    trailed.push_back(0x12);
    EXPECT_TRUE(fontOf(trailed).present());
}

TEST(TextFontLoader, NoWholeRecordMeansNoFont) {
    std::vector<uint8_t> truncated = record(8, 16, 16, 0xFF);
    // One byte less than the 8 + 4096 the record claims is enough to refuse it.
    truncated.pop_back();
    std::vector<uint8_t> badMagic = record(8, 16, 16, 0xFF);
    badMagic[0] = 0;
    std::vector<uint8_t> afterGarbage = record(8, 8, 8, 0);
    afterGarbage.push_back(0x12);  // the walk stops here, before the 8 x 16 record
    const std::vector<uint8_t> good = record(8, 16, 16, 0xFF);
    afterGarbage.insert(afterGarbage.end(), good.begin(), good.end());
    std::vector<uint8_t> shortHeader = record(8, 8, 8, 0);
    // A valid 8 x 8 record followed by only 7 of the 8 header bytes: the walk gets past the first
    // record and must then stop without reading beyond the end.
    shortHeader.insert(shortHeader.end(), good.begin(), good.begin() + 7);
    // The empty library and a complete record of 16 x 16 belong here too; the latter is well
    // formed but has the wrong width.
    for (const auto& lib : {std::vector<uint8_t>{}, truncated, badMagic, afterGarbage, shortHeader,
                            record(16, 16, 32, 0xFF)}) {
        EXPECT_FALSE(fontOf(lib).present());
    }
}

}  // namespace
}  // namespace zev
