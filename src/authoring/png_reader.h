// Reading PNG files for pictures: any colour type and bit depth that libpng expands, as
// 8-bit RGB.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace zev::authoring {

class PngError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct RgbImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;  // height rows of width pixels, three bytes each, top row first

    const uint8_t* pixel(uint32_t x, uint32_t y) const { return &rgb[(size_t{y} * width + x) * 3]; }
};

// Called with the image's size from its header, before anything is decoded; throws to
// refuse an image of that size.
using PngSizeCheck = std::function<void(uint32_t width, uint32_t height)>;

// The picture in the file. Transparency is composed over black, the colour a mode set leaves
// on the screen. Throws PngError naming the file and the problem when it cannot be read or
// would take more than 256 MiB decoded.
RgbImage readPng(const std::string& path, const PngSizeCheck& checkSize = {});
// The same from a PNG file's bytes, which the errors call `name`.
RgbImage readPng(std::span<const uint8_t> bytes, const std::string& name,
                 const PngSizeCheck& checkSize = {});

}  // namespace zev::authoring
