/*
 * Turns the machine's video memory or text cells into rows of RGB bytes. renderDisplay picks a
 * renderer by the mode byte; each renderer first sizes the frame and then fills it from the top
 * left with put, which moves the output pointer on. The colour modes look their palette up once
 * before the pixel loop, so a picture shows a single state of the DAC.
 */
#include "platform/renderer.h"

#include <array>
#include <cstring>

#include "platform/machine.h"

namespace zev {
namespace {

using Rgb = std::array<uint8_t, 3>;

constexpr int kPlanarWidth = 640;
constexpr int kPlanarBytesPerLine = 80;
constexpr int kLinearWidth = 320;
constexpr int kLinearHeight = 200;
constexpr int kHerculesWidth = 720;
constexpr int kHerculesHeight = 348;
constexpr int kHerculesBytesPerLine = 90;
constexpr int kHerculesBank = 8192;
constexpr int kCellWidth = 8;
constexpr uint8_t kHerculesGraphicsModeByte = 6;

// A DAC value of 6 bits as 8 bits, full scale to full scale.
uint8_t widen(uint8_t v) {
    // The top two bits are repeated at the bottom: 63 gives 252 + 3 = 255, 32 gives 128 + 2 = 130.
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

Rgb dacColour(const VgaAdapter& vga, int entry) {
    const auto& dac = vga.dac();
    return {widen(dac[entry * 3]), widen(dac[entry * 3 + 1]), widen(dac[entry * 3 + 2])};
}

// Spreads the 8 bits of a plane byte over the low bits of 8 nibbles, leftmost pixel in the
// lowest nibble.
constexpr std::array<uint32_t, 256> makeSpread() {
    std::array<uint32_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
        for (int i = 0; i < 8; ++i) {
            // Bit 7 is the leftmost pixel: 0x80 becomes 0x00000001 and 0x01 becomes 0x10000000.
            if ((b >> (7 - i)) & 1) t[b] |= uint32_t{1} << (4 * i);
        }
    }
    return t;
}
constexpr std::array<uint32_t, 256> kSpread = makeSpread();

// The 16 text colours (the CGA palette).
constexpr std::array<Rgb, 16> kTextColours = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// Advances the caller's pointer without a bounds check, so the frame must be resized before the
// first pixel.
void put(uint8_t*& out, const Rgb& c) {
    std::memcpy(out, c.data(), 3);
    out += 3;
}

}  // namespace

void Frame::resize(int w, int h) {
    width = w;
    height = h;
    // The cast comes first so that the product is computed as size_t, not int.
    rgb.resize(static_cast<size_t>(w) * h * 3);
}

void renderPlanar(const VgaAdapter& vga, int lines, Frame& frame) {
    frame.resize(kPlanarWidth, lines);
    std::array<Rgb, 16> colours;
    // Each of the 16 pixel values goes through an attribute register to one of the first 64 DAC
    // entries; the mask keeps the index in that range.
    for (int k = 0; k < 16; ++k) colours[k] = dacColour(vga, vga.attributePalette()[k] & 0x3F);
    const uint8_t* p0 = vga.plane(0).data();
    const uint8_t* p1 = vga.plane(1).data();
    const uint8_t* p2 = vga.plane(2).data();
    const uint8_t* p3 = vga.plane(3).data();
    uint8_t* out = frame.rgb.data();
    const int bytes = lines * kPlanarBytesPerLine;
    for (int at = 0; at < bytes; ++at) {
        // Plane n supplies bit n of each pixel: if only planes 0 and 2 have bit 7 set, the lowest
        // nibble is 1 + 4 = 5, and the leftmost pixel gets colour 5.
        uint32_t pixels =
            kSpread[p0[at]] | kSpread[p1[at]] << 1 | kSpread[p2[at]] << 2 | kSpread[p3[at]] << 3;
        for (int i = 0; i < 8; ++i, pixels >>= 4) put(out, colours[pixels & 15]);
    }
}

void renderLinear(const VgaAdapter& vga, Frame& frame) {
    frame.resize(kLinearWidth, kLinearHeight);
    std::array<Rgb, 256> colours;
    for (int k = 0; k < 256; ++k) colours[k] = dacColour(vga, k);
    const uint8_t* in = vga.linearMemory().data();
    uint8_t* out = frame.rgb.data();
    for (int at = 0; at < kLinearWidth * kLinearHeight; ++at) put(out, colours[in[at]]);
}

void renderHercules(const ZeroedBytes& memory, Frame& frame) {
    frame.resize(kHerculesWidth, kHerculesHeight);
    constexpr Rgb kBlack = {0, 0, 0};
    constexpr Rgb kWhite = {0xFF, 0xFF, 0xFF};
    uint8_t* out = frame.rgb.data();
    for (int r = 0; r < kHerculesHeight; ++r) {
        const uint8_t* row =
            memory.data() + (r % 4) * kHerculesBank + (r / 4) * kHerculesBytesPerLine;
        for (int x = 0; x < kHerculesBytesPerLine; ++x) {
            for (int bit = 7; bit >= 0; --bit) put(out, (row[x] >> bit) & 1 ? kWhite : kBlack);
        }
    }
}

void renderText(const TextConsole& console, const TextFont& font, Frame& frame) {
    frame.resize(TextConsole::kColumns * kCellWidth, TextConsole::kRows * TextFont::kRows);
    uint8_t* out = frame.rgb.data();
    for (int row = 0; row < TextConsole::kRows; ++row) {
        // The output runs in pixel lines, so each text row is walked 16 times, once for each line
        // of its glyphs.
        for (int line = 0; line < TextFont::kRows; ++line) {
            for (int col = 0; col < TextConsole::kColumns; ++col) {
                const ConsoleCell& cell = console.cell(col, row);
                // Attribute 0x1F gives ink 15, white, on paper 1, blue.
                const Rgb& ink = kTextColours[cell.attr & 15];
                const Rgb& paper = kTextColours[cell.attr >> 4];
                // With no font loaded the cells still show their background colours.
                const uint8_t bits = font.present() ? font.row(cell.ch, line) : 0;
                for (int bit = 7; bit >= 0; --bit) put(out, (bits >> bit) & 1 ? ink : paper);
            }
        }
    }
}

void renderDisplay(const Machine& machine, Frame& frame) {
    switch (machine.video.modeByte()) {
        case 0x10:
            return renderPlanar(machine.vga, 350, frame);
        case 0x12:
            return renderPlanar(machine.vga, 480, frame);
        case 0x13:
            return renderLinear(machine.vga, frame);
        case kHerculesGraphicsModeByte:
            return renderHercules(machine.video.hercules.memory, frame);
        default:
            return renderText(machine.console, machine.textFont, frame);
    }
}

}  // namespace zev
