/*
 * Reads an unpacked picture block back into the RGB pixels the screen would show.
 * readPictureHeader checks the data's length against the header, and pictureImage relies on that
 * to walk the rows without further bounds checks. Each row then goes through the decoder for its
 * kind of mode: four planes, one byte per pixel, or Hercules.
 */
#include "authoring/picture_image.h"

#include <algorithm>
#include <array>

#include "graphics/pictures.h"
#include "graphics/video_modes.h"

namespace zev::authoring {
namespace {

constexpr int kFirstHerculesEntry = 3;
constexpr uint8_t kWhite = 0xFF;

uint16_t le16(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

using Colours = std::array<std::array<uint8_t, 3>, 256>;

// What the screen shows for each of the 256 DAC entries of the palette block.
Colours dacColours(const uint8_t* palette) {
    // Only the low six bits of a palette byte count; the mask keeps a larger value from spilling
    // over in dacToEightBit.
    Colours c{};
    for (int k = 0; k < 256; ++k)
        for (int i = 0; i < 3; ++i) c[k][i] = dacToEightBit(palette[3 * k + i] & 0x3F);
    return c;
}

// width counts screen bytes: each takes four input bytes, one per plane, and gives eight pixels,
// or 24 output bytes.
void planarRow(const uint8_t* in, uint32_t width, const Colours& dac, uint8_t* out) {
    for (uint32_t k = 0; k < width; ++k, in += 4) {
        for (int bit = 7; bit >= 0; --bit, out += 3) {
            int value = 0;
            // Gathers one bit from each plane, the reverse of appendPlanar: 0x80 in planes 0 and 2
            // makes the leftmost pixel 5.
            for (int plane = 0; plane < 4; ++plane) value |= (in[plane] >> bit & 1) << plane;
            const auto& rgb = dac[kAttributePalette[value] & 0x3F];
            std::copy(rgb.begin(), rgb.end(), out);
        }
    }
}

void linearRow(const uint8_t* in, uint32_t width, const Colours& dac, uint8_t* out) {
    for (uint32_t k = 0; k < width; ++k, out += 3)
        std::copy(dac[in[k]].begin(), dac[in[k]].end(), out);
}

// Each screen byte shows the first of its picture bytes.
void herculesRow(const uint8_t* in, uint32_t width, uint32_t planes, uint8_t* out) {
    // The input moves on by all planes of a screen byte, though only the first byte is drawn.
    for (uint32_t k = 0; k < width; ++k, in += planes)
        for (int bit = 7; bit >= 0; --bit, out += 3)
            std::fill_n(out, 3, in[0] >> bit & 1 ? kWhite : 0);
}

}  // namespace

PictureHeader readPictureHeader(std::span<const uint8_t> data) {
    if (data.size() < kPictureHeaderSize)
        throw PictureError("picture of " + std::to_string(data.size()) +
                           " bytes, shorter than its 9-byte header");
    PictureHeader h;
    h.mode = data[0];
    // Checked before the mode is used as an index into VideoModeTable.
    if (h.mode >= kVideoModeCount)
        throw PictureError("mode index " + std::to_string(h.mode) + " is not an entry 0 to 4");
    h.x = le16(&data[1]);
    h.y = le16(&data[3]);
    h.width = le16(&data[5]);
    h.rows = le16(&data[7]);
    const VideoModeDriver& m = VideoModeTable[h.mode];
    h.pixelWidth = uint32_t{h.width} * m.pixelsPerByte;
    h.pixelHeight = h.rows;
    // Computed in 64 bits, since rows and width can each be 65535 and their product with the
    // planes would overflow 32. A full screen of entry 1 takes 480 * 80 * 4 = 153600 bytes of
    // rows. Data longer than needed is accepted.
    const uint64_t needed =
        kPictureHeaderSize + m.paletteBytes + uint64_t{h.rows} * h.width * m.planes;
    if (data.size() < needed)
        throw PictureError("picture header (mode " + std::to_string(h.mode) + ", width " +
                           std::to_string(h.width) + ", rows " + std::to_string(h.rows) +
                           ") needs " + std::to_string(needed) + " bytes, the data has " +
                           std::to_string(data.size()));
    return h;
}

std::string describePicture(const PictureHeader& h) {
    return "mode=" + std::to_string(h.mode) + " x=" + std::to_string(h.x) +
           " y=" + std::to_string(h.y) + " " + std::to_string(h.pixelWidth) + "x" +
           std::to_string(h.pixelHeight);
}

RgbImage pictureImage(std::span<const uint8_t> data) {
    // Must come before any pointer into the data is formed, as it throws when header, palette or
    // rows are incomplete.
    const PictureHeader h = readPictureHeader(data);
    const VideoModeDriver& m = VideoModeTable[h.mode];
    RgbImage image;
    image.width = h.pixelWidth;
    image.height = h.pixelHeight;
    image.rgb.resize(size_t{image.width} * image.height * 3);
    const uint8_t* palette = data.data() + kPictureHeaderSize;
    const bool hercules = h.mode >= kFirstHerculesEntry;
    // The Hercules rows are drawn in black and white alone, so no palette is read for them and the
    // table stays zero.
    const Colours dac = hercules ? Colours{} : dacColours(palette);
    // The rows follow the palette, whose size depends on the mode.
    const uint8_t* in = palette + m.paletteBytes;
    const size_t rowBytes = size_t{h.width} * m.planes;
    for (uint32_t r = 0; r < h.rows; ++r, in += rowBytes) {
        // The output offset is in pixels times three, while in advances by rowBytes, the packed
        // length of a row over all its planes.
        uint8_t* out = &image.rgb[size_t{r} * image.width * 3];
        if (hercules)
            herculesRow(in, h.width, m.planes, out);
        else if (m.planes == 4)
            planarRow(in, h.width, dac, out);
        else
            linearRow(in, h.width, dac, out);
    }
    return image;
}

}  // namespace zev::authoring
