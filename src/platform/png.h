// PNG files of 8-bit RGB pictures. The file is written under a temporary name beside the
// target and renamed at the end, so a failed write leaves no half-written picture.
#pragma once

#include <cstdint>
#include <string>

namespace zev {

// rgb: height rows of width pixels, three bytes each, top row first. False with a
// description of the problem in error.
bool writePng(const std::string& path, int width, int height, const uint8_t* rgb,
              std::string& error);

}  // namespace zev
