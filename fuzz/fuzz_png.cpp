// The PNG reader of the container compiler on arbitrary files; an image it reads is made
// into a picture block as the compiler does.
#include "authoring/picture_builder.h"
#include "authoring/png_reader.h"
#include "fuzz_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zev::authoring;
    try {
        const RgbImage image = readPng(zev::fuzz::writeScratch("in.png", {data, size}).string());
        if (uint64_t{image.width} * image.height > 640 * 480) return 0;
        PictureOptions options;
        options.mode = size % 3;
        buildPicture(image, options);
    } catch (const PngError&) {
    } catch (const PictureError&) {
    }
    return 0;
}
