#include "authoring/png_reader.h"

#include <png.h>

namespace zev::authoring {
namespace {

// Frees libpng's state however the read ends.
struct ImageReader {
    png_image image{};
    ImageReader() { image.version = PNG_IMAGE_VERSION; }
    ~ImageReader() { png_image_free(&image); }
    ImageReader(const ImageReader&) = delete;
    ImageReader& operator=(const ImageReader&) = delete;
};

[[noreturn]] void fail(const std::string& path, const png_image& image) {
    throw PngError("cannot read PNG " + path + ": " + image.message);
}

uint8_t overBlack(uint8_t colour, uint8_t alpha) {
    return static_cast<uint8_t>((colour * alpha + 127) / 255);
}

}  // namespace

RgbImage readPng(const std::string& path, const PngSizeCheck& checkSize) {
    constexpr uint64_t kMaxDecodedBytes = 256u << 20;
    ImageReader reader;
    png_image& image = reader.image;
    if (!png_image_begin_read_from_file(&image, path.c_str())) fail(path, image);
    if (checkSize) checkSize(image.width, image.height);
    if (uint64_t{image.width} * image.height * 4 > kMaxDecodedBytes)
        throw PngError("cannot read PNG " + path + ": an image of " + std::to_string(image.width) +
                       " x " + std::to_string(image.height) + " pixels is too large");
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) fail(path, image);
    RgbImage out;
    out.width = image.width;
    out.height = image.height;
    out.rgb.resize(size_t{out.width} * out.height * 3);
    for (size_t i = 0, o = 0; i < rgba.size(); i += 4, o += 3) {
        for (int c = 0; c < 3; ++c) out.rgb[o + c] = overBlack(rgba[i + c], rgba[i + 3]);
    }
    return out;
}

}  // namespace zev::authoring
