// A picture block as the screen shows it: the header read back, and the pixels of its
// rectangle as RGB through the same path the display takes (in the 16-colour modes a pixel
// value passes the attribute palette register to a DAC entry; in mode 0x13 the byte is the
// DAC entry; the Hercules entries show a set bit of each screen byte's first picture byte as
// white).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "authoring/picture_builder.h"
#include "authoring/png_reader.h"

namespace zev::authoring {

struct PictureHeader {
    uint8_t mode = 0;    // entry of the video mode table
    uint16_t x = 0;      // left edge in screen bytes (pixels in entry 2)
    uint16_t y = 0;      // top pixel row
    uint16_t width = 0;  // screen bytes per pixel row
    uint16_t rows = 0;
    uint32_t pixelWidth = 0;  // the rectangle on the screen
    uint32_t pixelHeight = 0;
};

// The header of an unpacked picture. Throws PictureError when the data is shorter than the
// header, the mode is not an entry 0 to 4, or the data is shorter than the header says.
PictureHeader readPictureHeader(std::span<const uint8_t> unpacked);

// "mode=1 x=0 y=0 640x480": the header as the listing and the task-set manifest show it.
std::string describePicture(const PictureHeader& header);

// The picture's rectangle in 8-bit RGB. Throws PictureError as readPictureHeader does.
RgbImage pictureImage(std::span<const uint8_t> unpacked);

}  // namespace zev::authoring
