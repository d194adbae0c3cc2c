/*
 * Resizes by box averaging: fitImage picks one scale for both axes and a centred origin, and
 * covered turns each target row and column into a range of source cells to average.
 */
#include "resample.h"

#include <algorithm>
#include <cmath>

namespace zev::bench {
namespace {

// The source cells [first, last) a target cell covers along one axis.
struct Span {
    uint32_t first, last;
};

// Partly covered cells count in full. The lower bound first + 1 keeps the span from being empty,
// so the divisor in fitImage cannot be zero, even when enlarging.
Span covered(uint32_t index, double scale, double origin, uint32_t sourceSize) {
    const double a = origin + index / scale, b = origin + (index + 1) / scale;
    const auto first = static_cast<uint32_t>(std::clamp(std::floor(a), 0.0, sourceSize - 1.0));
    const auto last =
        static_cast<uint32_t>(std::clamp(std::ceil(b), first + 1.0, 1.0 * sourceSize));
    return {first, last};
}

}  // namespace

authoring::RgbImage fitImage(const authoring::RgbImage& source, uint32_t width, uint32_t height) {
    // A 1000x1000 source for 640x480 gets scale 0.64; 750 source rows are then visible, starting
    // at row 125.
    const double scale = std::max(1.0 * width / source.width, 1.0 * height / source.height);
    const double originX = (source.width - width / scale) / 2;
    const double originY = (source.height - height / scale) / 2;
    authoring::RgbImage out{width, height, std::vector<uint8_t>(size_t{width} * height * 3)};
    for (uint32_t y = 0; y < height; ++y) {
        const Span sy = covered(y, scale, originY, source.height);
        for (uint32_t x = 0; x < width; ++x) {
            const Span sx = covered(x, scale, originX, source.width);
            uint32_t sum[3] = {0, 0, 0};
            for (uint32_t v = sy.first; v < sy.last; ++v)
                for (uint32_t u = sx.first; u < sx.last; ++u)
                    for (int c = 0; c < 3; ++c) sum[c] += source.pixel(u, v)[c];
            const uint32_t count = (sy.last - sy.first) * (sx.last - sx.first);
            uint8_t* p = &out.rgb[(size_t{y} * width + x) * 3];
            // Adding half the count rounds to nearest: 7 over 4 gives 2.
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
        }
    }
    return out;
}

}  // namespace zev::bench
