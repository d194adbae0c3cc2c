// Fits an image to a screen size for the ratio benchmark: scaled to cover the target,
// then the middle cropped out, each target pixel the mean of the source pixels it covers.
#pragma once

#include <cstdint>

#include "authoring/png_reader.h"

namespace zev::bench {

authoring::RgbImage fitImage(const authoring::RgbImage& source, uint32_t width, uint32_t height);

}  // namespace zev::bench
