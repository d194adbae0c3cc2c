#include "graphics/pictures.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "container/container.h"
#include "core/fatal.h"
#include "core/player.h"
#include "core/tracked_memory.h"
#include "graphics/video_modes.h"

namespace zev {
namespace {

uint16_t le16(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

// The PictureBuffer of one show, released however the show ends.
class PictureBuffer {
  public:
    explicit PictureBuffer(Player& p)
        : p_(p), data_(static_cast<uint8_t*>(trackedAlloc(p, kPictureBufferSize))) {}
    ~PictureBuffer() { trackedFree(p_, data_); }
    PictureBuffer(const PictureBuffer&) = delete;
    PictureBuffer& operator=(const PictureBuffer&) = delete;
    uint8_t* data() const { return data_; }

  private:
    Player& p_;
    uint8_t* data_;
};

// A picture whose header and palette have been taken; its rows follow at p.pictureCursor.
struct OpenPicture {
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t width = 0;
    uint16_t rows = 0;
    uint32_t rowBytes = 0;
    uint32_t avail = 0;     // unpacked bytes from p.pictureCursor on
    int64_t remaining = 0;  // bytes of the picture not drawn yet, unpacked or not
};

[[noreturn]] void badVideoMode(Player& p, const char* name) {
    fatalError(p, "Bad videomode in ", 32, name);
}

// Steps shared by both forms: the block, its header, the mode, the place and the palette.
// A header or palette cut short by the first chunk, an unknown mode index and a row that
// can never fit the buffer are all refused as a mode the picture cannot use.
OpenPicture openPicture(Player& p, uint8_t* buffer, const char* name, int position) {
    const uint8_t* block = findBlock(p, 'A', name);
    if (block == nullptr) fatalError(p, "Pic not found:", 24, name);
    loadBlockData(p, block);
    OpenPicture pic;
    pic.avail = decompressChunk(p, buffer, kPictureBufferSize);
    if (pic.avail < kPictureHeaderSize || buffer[0] >= kVideoModeCount) badVideoMode(p, name);
    const VideoModeDriver& mode = VideoModeTable[buffer[0]];
    const uint32_t head = kPictureHeaderSize + mode.paletteBytes;
    pic.x = le16(buffer + 1);
    pic.y = le16(buffer + 3);
    pic.width = le16(buffer + 5);
    pic.rows = le16(buffer + 7);
    pic.rowBytes = uint32_t{mode.planes} * pic.width;
    if (pic.avail < head || pic.rowBytes > kPictureBufferSize) badVideoMode(p, name);
    p.currentMode = buffer[0];
    if (!mode.ops.isModeCurrent(p, mode) && !mode.ops.setMode(p, mode)) badVideoMode(p, name);
    if (position >= 0) {
        pic.x = static_cast<uint16_t>(position % 80);
        pic.y = static_cast<uint16_t>(position / 80 * 8);
    }
    p.pictureCursor = buffer + kPictureHeaderSize;
    mode.ops.loadPalette(p, mode);
    pic.avail -= head;
    pic.remaining = int64_t{blockUnpackedSize(block)} - head;
    return pic;
}

// Brings a whole row into the buffer, carrying the part of a row left over to its start;
// false when the data ends first.
bool refill(Player& p, uint8_t* buffer, OpenPicture& pic) {
    while (pic.avail < pic.rowBytes && pic.avail < pic.remaining) {
        std::memmove(buffer, p.pictureCursor, pic.avail);
        p.pictureCursor = buffer;
        const uint32_t got = decompressChunk(p, buffer + pic.avail, kPictureBufferSize - pic.avail);
        if (got == 0) return false;
        pic.avail += got;
    }
    return pic.avail >= pic.rowBytes;
}

// Draws the rows as they arrive; a picture whose data ends early keeps what it drew.
template <typename DrawRows>
void drawPicture(Player& p, uint8_t* buffer, OpenPicture& pic, DrawRows drawRows) {
    while (pic.rows != 0 && pic.rowBytes != 0 && refill(p, buffer, pic)) {
        const auto n =
            static_cast<uint16_t>(std::min<uint32_t>(pic.avail / pic.rowBytes, pic.rows));
        drawRows(pic.x, pic.y, pic.width, n);
        pic.y = static_cast<uint16_t>(pic.y + n);
        pic.rows = static_cast<uint16_t>(pic.rows - n);
        pic.remaining -= int64_t{n} * pic.rowBytes;
        pic.avail -= n * pic.rowBytes;
    }
}

// One byte per grid cell: 0xFF where the masked show draws.
using RevealMask = std::array<uint8_t, kGridCells>;

// 0xFF for every valid cell whose character occurs in chars.
void buildRevealMask(const Player& p, const char* chars, RevealMask& mask) {
    const int cells = std::clamp<int>(p.cellCount, 0, kGridCells);
    mask.fill(0);
    for (int i = 0; i < cells; ++i) {
        const uint8_t c = p.charGrid[i];
        if (c != 0 && std::strchr(chars, c) != nullptr) mask[i] = 0xFF;
    }
}

// Four-plane rows written byte by byte where the grid cell under the byte is revealed.
void revealRows(Player& p, const RevealMask& mask, uint16_t x, uint16_t y, uint16_t width,
                uint16_t rows) {
    setWriteMode(p, 0);
    setBitMask(p, 0xFF);
    const uint8_t* source = p.pictureCursor;
    for (uint32_t r = y; r < uint32_t{y} + rows; ++r) {
        for (uint32_t k = x; k < uint32_t{x} + width; ++k, source += 4) {
            const uint32_t cell = r / 8 * 80 + k;
            const uint32_t at = r * kPlanarLineBytes + k;
            if (cell >= kGridCells || mask[cell] == 0 || at >= kVideoWindow) continue;
            for (int plane = 0; plane < 4; ++plane) {
                setMapMask(p, static_cast<uint8_t>(1 << plane));
                p.pc.vga.write(static_cast<uint16_t>(at), source[plane]);
            }
        }
    }
    p.pictureCursor = source;
}

}  // namespace

void showPicture(Player& p, const char* name, int position) {
    PictureBuffer buffer(p);
    OpenPicture pic = openPicture(p, buffer.data(), name, position);
    const VideoModeDriver& mode = currentDriver(p);
    drawPicture(p, buffer.data(), pic, [&](uint16_t x, uint16_t y, uint16_t width, uint16_t n) {
        mode.ops.drawRows(p, mode, x, y, width, n);
    });
}

// Pictures of one byte per screen byte (mode 0x13, Hercules 720 x 348) have no planes to
// reveal: their rows are read past and the screen keeps its pixels.
void showPictureMasked(Player& p, const char* name, const char* chars, int position) {
    PictureBuffer buffer(p);
    OpenPicture pic = openPicture(p, buffer.data(), name, position);
    const bool planar = currentDriver(p).planes == 4;
    RevealMask mask;
    buildRevealMask(p, chars, mask);
    drawPicture(p, buffer.data(), pic, [&](uint16_t x, uint16_t y, uint16_t width, uint16_t n) {
        if (planar) {
            revealRows(p, mask, x, y, width, n);
        } else {
            p.pictureCursor += uint32_t{n} * width;
        }
    });
}

}  // namespace zev
