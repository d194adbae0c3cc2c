/*
 * Turns PNG bytes into packed RGB and names the first pixel where two pictures differ.
 */
#include "png_pixels.h"

#include <png.h>

namespace zev::test {

Pixels decodePng(const std::string& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
    // Must be set before PNG_IMAGE_SIZE, which works out the buffer size from the format.
    image.format = PNG_FORMAT_RGB;
    Pixels p;
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    // Row stride 0 means rows without padding. A failure here drops the partly filled pixels.
    if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) return {};
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    return p;
}

std::string firstDifference(const Pixels& a, const Pixels& b) {
    if (a.width != b.width || a.height != b.height) {
        return "size " + std::to_string(a.width) + "x" + std::to_string(a.height) + " against " +
               std::to_string(b.width) + "x" + std::to_string(b.height);
    }
    for (size_t i = 0; i < a.rgb.size(); ++i) {
        if (a.rgb[i] != b.rgb[i]) {
            // With width 320, byte 964 belongs to pixel 321, reported as "1,1".
            const size_t pixel = i / 3;
            return std::to_string(pixel % a.width) + "," + std::to_string(pixel / a.width);
        }
    }
    return {};
}

}  // namespace zev::test
