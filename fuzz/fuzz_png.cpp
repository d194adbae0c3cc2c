// The PNG reader of the container compiler on arbitrary bytes; an image it reads is made
// into a picture block as the compiler does. The chunks of a file of even length get their
// CRCs made right first, so that mutated chunks reach the decoder instead of its CRC check.
#include <zlib.h>

#include <vector>

#include "authoring/picture_builder.h"
#include "authoring/png_reader.h"
#include "fuzz_player.h"

namespace {

uint32_t readBe32(const uint8_t* at) {
    return (uint32_t{at[0]} << 24) | (at[1] << 16) | (at[2] << 8) | at[3];
}

// Each whole chunk behind the 8-byte signature: length, type, data, CRC of type and data.
void mendChunkCrcs(std::vector<uint8_t>& png) {
    for (size_t at = 8; png.size() - at >= 12;) {
        const uint32_t length = readBe32(&png[at]);
        if (length > png.size() - at - 12) break;
        const uint32_t crc =
            static_cast<uint32_t>(crc32(0, &png[at + 4], static_cast<uInt>(length + 4)));
        for (int k = 0; k < 4; ++k)
            png[at + 8 + length + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
        at += 12 + length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zev::authoring;
    std::vector<uint8_t> png(data, data + size);
    if (size % 2 == 0 && size >= 8) mendChunkCrcs(png);
    try {
        PictureOptions options;
        options.mode = size % 3;
        // As the compiler reads it: an image that cannot fit the mode's screen is refused
        // from its header, before a byte is decoded.
        const RgbImage image = readPng(png, "in.png", [&](uint32_t width, uint32_t height) {
            checkPictureFits(width, height, options);
        });
        buildPicture(image, options);
    } catch (const PngError&) {
    } catch (const PictureError&) {
    }
    return 0;
}
