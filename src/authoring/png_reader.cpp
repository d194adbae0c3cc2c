#include "authoring/png_reader.h"

#include <png.h>

#include <cstring>
#include <filesystem>
#include <fstream>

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

// libpng allocates a chunk's declared length before it reads the chunk: a few hundred bytes
// that claim a 2 GiB text chunk would cost 2 GiB. So the chunks up to IEND are walked first
// (readHeader(at, h) reads the 8 bytes at `at`), and one longer than what follows it is
// refused. A file that is no PNG at all is left to libpng, which says so.
template <typename ReadHeader>
void refuseChunksPastEnd(uint64_t size, ReadHeader readHeader, const std::string& name) {
    constexpr uint8_t kSignature[] = {137, 80, 78, 71, 13, 10, 26, 10};
    constexpr uint64_t kChunkFrameBytes = 12;  // length, type and CRC
    uint8_t h[8];
    if (size < sizeof kSignature || !readHeader(0, h) || std::memcmp(h, kSignature, 8) != 0) return;
    for (uint64_t at = sizeof kSignature; size - at >= sizeof h && readHeader(at, h);) {
        const uint64_t length = (uint64_t{h[0]} << 24) | (h[1] << 16) | (h[2] << 8) | h[3];
        if (length + kChunkFrameBytes > size - at)
            throw PngError("cannot read PNG " + name + ": a chunk of " + std::to_string(length) +
                           " bytes runs past the end of the file");
        if (std::memcmp(h + 4, "IEND", 4) == 0) return;
        at += kChunkFrameBytes + length;
    }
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
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(path, error);  // fails for no regular file
    std::ifstream in(path, std::ios::binary);
    if (!error && in) {
        refuseChunksPastEnd(
            size,
            [&](uint64_t at, uint8_t* h) {
                in.seekg(static_cast<std::streamoff>(at));
                return static_cast<bool>(in.read(reinterpret_cast<char*>(h), 8));
            },
            path);
    }
    ImageReader reader;
    if (!png_image_begin_read_from_file(&reader.image, path.c_str())) fail(path, reader.image);
    return finishRead(reader, path, checkSize);
}

RgbImage readPng(std::span<const uint8_t> bytes, const std::string& name,
                 const PngSizeCheck& checkSize) {
    refuseChunksPastEnd(
        bytes.size(),
        [&](uint64_t at, uint8_t* h) {
            std::memcpy(h, bytes.data() + at, 8);
            return true;
        },
        name);
    ImageReader reader;
    if (!png_image_begin_read_from_memory(&reader.image, bytes.data(), bytes.size()))
        fail(name, reader.image);
    return finishRead(reader, name, checkSize);
}

}  // namespace zev::authoring
