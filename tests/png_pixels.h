// PNG files decoded to 8-bit RGB pixels, for comparing screenshots with golden pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zev::test {

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // top row first, three bytes a pixel
    bool operator==(const Pixels&) const = default;
};

// The picture in the PNG bytes; width 0 when they are no PNG libpng can read.
Pixels decodePng(const std::string& bytes);

// Where the two pictures differ first, as "x,y" (or the sizes when they differ); empty when
// they are equal.
std::string firstDifference(const Pixels& a, const Pixels& b);

}  // namespace zev::test
