// Picture blocks from images: the unpacked picture (header, 768-byte palette, pixel rows)
// for entry 0 (640 x 350, 16 colours), entry 1 (640 x 480, 16 colours) or entry 2
// (320 x 200, 256 colours) of the player's video mode table.
//
// Colours. Without a palette given, an image with at most 16 (entry 2: 256) distinct colours,
// counted after rounding each to the DAC's 6 bits, keeps them exactly; others are reduced by median
// cut in RGB refined by a few k-means passes, deterministically. Each 6-bit value v is chosen so
// that (v << 2) | (v >> 4), what the screen shows, is closest to the source. In the 16-colour modes
// pixel value k passes attribute palette register k before it reaches the DAC, so colour k is put
// at DAC entry kAttributePalette[k]; in entry 2 colour k is DAC entry k. Entries no colour uses are
// 0.
//
// Placement. x is in screen bytes (8-pixel columns in the planar modes, pixels in entry 2),
// y in pixel rows. The image must fit the mode's screen there, and in the planar modes its
// width must be a multiple of 8: it is not padded, since padding would paint pixels beside
// the image. Errors throw PictureError.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "authoring/png_reader.h"

namespace zev::authoring {

class PictureError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The attribute palette registers as the BIOS mode set leaves them in the 16-colour modes.
inline constexpr std::array<uint8_t, 16> kAttributePalette = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

struct PictureOptions {
    uint8_t mode = 1;  // entry 0, 1 or 2
    uint16_t x = 0;    // left edge in screen bytes
    uint16_t y = 0;    // top pixel row
    // Ordered dithering (4 x 4 Bayer thresholds between each pixel's two nearest colours)
    // when the colours have to be reduced; exact images are never dithered.
    bool dither = false;
};

using PaletteColour = std::array<uint8_t, 3>;  // 8-bit RGB

// The nearest 6-bit DAC level for an 8-bit channel value.
uint8_t dacLevel(uint8_t value);
// What the screen shows for a 6-bit DAC level.
inline uint8_t dacToEightBit(uint8_t level) {
    return static_cast<uint8_t>((level << 2) | (level >> 4));
}

// Whether an image of that size fits the screen of the options' mode at their place; throws
// PictureError when it does not. Needs only the image's size, so a file's header suffices.
void checkPictureFits(uint32_t width, uint32_t height, const PictureOptions& options);

// The unpacked picture block of the image. A palette given (at most 16 colours, or 256 in
// entry 2) is the picture's colours in their order, so that pixel values mean the same in
// every picture built with it; an image colour not among them takes the nearest (dithered
// when asked). Without one the image's own colours are used.
std::vector<uint8_t> buildPicture(const RgbImage& image, const PictureOptions& options = {},
                                  std::span<const PaletteColour> palette = {});

}  // namespace zev::authoring
