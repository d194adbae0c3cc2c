/*
 * Drives the screen modes a picture can ask for, through a table of operations indexed by the
 * picture's first byte. openPicture checks or sets the mode, then loads the palette, which moves
 * p.pictureCursor on to the first row; each drawing call takes whole rows from there and leaves
 * the cursor behind them. The register setters at the end are shared with glyph and masked picture
 * drawing.
 */
#include "graphics/video_modes.h"

#include <vector>

#include "graphics/pointer.h"
#include "graphics/screen.h"

namespace zev {
namespace {

constexpr uint16_t kSequencerPort = 0x3C4;
constexpr uint16_t kGraphicsPort = 0x3CE;
constexpr uint16_t kDacWriteIndexPort = 0x3C8;
constexpr uint16_t kDacDataPort = 0x3C9;
constexpr uint32_t kDacBytes = 768;
constexpr uint32_t kLinearLineBytes = 320;
constexpr uint32_t kHerculesBank = 8192;
constexpr uint32_t kHerculesLineBytes = 90;

void indexedWrite(Player& p, uint16_t port, uint8_t index, uint8_t value) {
    // One word write serves both registers: the low byte reaches the index port and the high byte
    // the data port after it.
    p.pc.outw(port, static_cast<uint16_t>(index | value << 8));
}

// Cells of the mode on the 8 x 8 pixel grid, in the order the sizes are combined.
int16_t modeCellCount(const VideoModeDriver& mode) {
    // A partial row of cells at the bottom is dropped: 80 bytes by 350 lines gives 80 * 43 = 3440,
    // and 480 lines give 4800.
    return static_cast<int16_t>((mode.pixelsPerByte * mode.bytesPerLine) / 8 * (mode.lines / 8));
}

bool vgaIsModeCurrent(Player& p, const VideoModeDriver& mode) {
    mouseHide(p);
    // The cell count is set even when the answer is false, so callers get it along with the check.
    p.cellCount = modeCellCount(mode);
    // Bit 7 of a BIOS mode number only asks for memory to be kept, so it is masked off before
    // comparing.
    return (p.pc.video.getMode() & 0x7F) == mode.modeNumber;
}

bool vgaSetMode(Player& p, const VideoModeDriver& mode) {
    mouseHide(p);
    p.pc.video.setMode(mode.modeNumber);
    // Reading the mode back tells whether the BIOS accepted it, and sets the cell count too.
    return vgaIsModeCurrent(p, mode);
}

// Rows past the end of the video window are dropped, not wrapped.
void planarDrawRows(Player& p, const VideoModeDriver&, uint16_t x, uint16_t y, uint16_t width,
                    uint16_t rows) {
    setWriteMode(p, 0);
    setBitMask(p, 0xFF);
    const uint8_t* source = p.pictureCursor;
    for (uint32_t r = 0; r < rows; ++r) {
        const uint32_t line = (y + r) * kPlanarLineBytes + x;
        // Plane by plane within the row: the same bytes reach the same planes.
        for (int plane = 0; plane < 4; ++plane) {
            // Going plane by plane needs four mask changes a row instead of four for every byte
            // position.
            setMapMask(p, static_cast<uint8_t>(1 << plane));
            for (uint32_t k = 0; k < width; ++k) {
                // The check comes before the cast to 16 bits, which would otherwise wrap the
                // offset to the top of the screen.
                if (line + k < kVideoWindow)
                    p.pc.vga.write(static_cast<uint16_t>(line + k), source[4 * k + plane]);
            }
        }
        // Clipped bytes are passed over as well, so the next row starts at its own data.
        source += 4 * width;
    }
    p.pictureCursor = source;
}

void linearDrawRows(Player& p, const VideoModeDriver&, uint16_t x, uint16_t y, uint16_t width,
                    uint16_t rows) {
    const uint8_t* source = p.pictureCursor;
    for (uint32_t r = 0; r < rows; ++r) {
        const uint32_t line = (y + r) * kLinearLineBytes + x;
        for (uint32_t k = 0; k < width; ++k) {
            if (line + k < kVideoWindow) p.pc.vga.write(static_cast<uint16_t>(line + k), source[k]);
        }
        source += width;
    }
    p.pictureCursor = source;
}

// Each screen byte takes the first of its picture bytes: plane 0 of four-plane data.
void herculesDrawRows(Player& p, const VideoModeDriver& mode, uint16_t x, uint16_t y,
                      uint16_t width, uint16_t rows) {
    ZeroedBytes& memory = p.pc.video.hercules.memory;
    const uint8_t* source = p.pictureCursor;
    for (uint32_t r = y; r < uint32_t{y} + rows; ++r) {
        const uint32_t line = (r % 4) * kHerculesBank + (r / 4) * kHerculesLineBytes + x;
        for (uint32_t k = 0; k < width; ++k) {
            // The stride is the plane count, so four-plane data gives every fourth byte and
            // one-plane data every byte.
            if (line + k < memory.size()) memory[line + k] = source[mode.planes * k];
        }
        source += mode.planes * width;
    }
    p.pictureCursor = source;
}

bool vgaLoadPalette(Player& p, const VideoModeDriver& mode) {
    // Changing the DAC during retrace keeps the update from showing as noise on the picture.
    waitVerticalRetrace(p);
    p.pc.out(kDacWriteIndexPort, 0);
    // The DAC steps to the next colour after three bytes, so one index write covers all 256
    // colours.
    for (uint32_t i = 0; i < kDacBytes; ++i) p.pc.out(kDacDataPort, p.pictureCursor[i]);
    p.pictureCursor += mode.paletteBytes;
    return true;
}

bool herculesIsModeCurrent(Player& p, const VideoModeDriver&) {
    return herculesMarkMode(p);
}

bool herculesSetMode(Player& p, const VideoModeDriver&) {
    return herculesGraphicsOn(p);
}

bool herculesLoadPalette(Player& p, const VideoModeDriver& mode) {
    // The palette has no use here but must still be skipped, or its bytes would be drawn as the
    // first row.
    p.pictureCursor += mode.paletteBytes;
    return true;
}

constexpr VideoModeOperations kPlanar = {nullptr, vgaIsModeCurrent, vgaSetMode, planarDrawRows,
                                         nullptr, vgaLoadPalette,   nullptr};
constexpr VideoModeOperations kLinear = {nullptr, vgaIsModeCurrent, vgaSetMode, linearDrawRows,
                                         nullptr, vgaLoadPalette,   nullptr};
constexpr VideoModeOperations kHercules = {
    nullptr, herculesIsModeCurrent, herculesSetMode, herculesDrawRows,
    nullptr, herculesLoadPalette,   nullptr};

}  // namespace

// The order is part of the picture format, since the first header byte is the index. The fourth
// entry draws four-plane pictures on a Hercules screen.
const std::array<VideoModeDriver, kVideoModeCount> VideoModeTable = {{
    {0x10, 4, 8, 80, 350, 768, kPlanar},
    {0x12, 4, 8, 80, 480, 768, kPlanar},
    {0x13, 1, 1, 320, 200, 768, kLinear},
    {0x10, 4, 8, 80, 350, 17, kHercules},
    {0x08, 1, 8, 90, 348, 0, kHercules},
}};

void setMapMask(Player& p, uint8_t planes) {
    indexedWrite(p, kSequencerPort, 2, planes);
}

void setEnableSetReset(Player& p, uint8_t value) {
    indexedWrite(p, kGraphicsPort, 1, value);
}

void setWriteMode(Player& p, uint8_t mode) {
    indexedWrite(p, kGraphicsPort, 5, mode);
}

// Pixels whose mask bit is 0 are written from the latches, so keeping the screen there needs a
// read of the same byte first.
void setBitMask(Player& p, uint8_t mask) {
    indexedWrite(p, kGraphicsPort, 8, mask);
}

// With 80 bytes a line, cell 81 is column 1 of the second row: 1 + 80 * 8 = 641.
uint32_t cellOffset(const Player& p, int cell) {
    return static_cast<uint32_t>(cell % 80) +
           static_cast<uint32_t>(cell / 80) * currentDriver(p).bytesPerLine * 8;
}

void waitVerticalRetrace(Player& p) {
    p.pc.wait(WaitKind::Retrace);
}

}  // namespace zev
