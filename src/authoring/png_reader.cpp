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

// The image whose header the reader has read; `name` names it in the errors.
RgbImage finishRead(ImageReader& reader, const std::string& name, const PngSizeCheck& checkSize) {
    constexpr uint64_t kMaxDecodedBytes = 256u << 20;
    png_image& image = reader.image;
    if (checkSize) checkSize(image.width, image.height);
    if (uint64_t{image.width} * image.height * 4 > kMaxDecodedBytes)
        throw PngError("cannot read PNG " + name + ": an image of " + std::to_string(image.width) +
                       " x " + std::to_string(image.height) + " pixels is too large");
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) fail(name, image);
    RgbImage out;
    out.width = image.width;
    out.height = image.height;
    out.rgb.resize(size_t{out.width} * out.height * 3);
    for (size_t i = 0, o = 0; i < rgba.size(); i += 4, o += 3) {
        for (int c = 0; c < 3; ++c) out.rgb[o + c] = overBlack(rgba[i + c], rgba[i + 3]);
    }
    return out;
}

}  // namespace

RgbImage readPng(const std::string& path, const PngSizeCheck& checkSize) {
    ImageReader reader;
    if (!png_image_begin_read_from_file(&reader.image, path.c_str())) fail(path, reader.image);
    return finishRead(reader, path, checkSize);
}

RgbImage readPng(std::span<const uint8_t> bytes, const std::string& name,
                 const PngSizeCheck& checkSize) {
    ImageReader reader;
    if (!png_image_begin_read_from_memory(&reader.image, bytes.data(), bytes.size()))
        fail(name, reader.image);
    return finishRead(reader, name, checkSize);
}

}  // namespace zev::authoring
