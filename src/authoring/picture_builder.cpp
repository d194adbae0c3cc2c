/*
 * Turns an RGB image into a picture block: a 9-byte header, a 768-byte palette and the pixel rows
 * in the layout of the chosen mode entry. buildPicture checks mode, byte count and placement
 * first, and the later steps index their arrays on the strength of those checks. The colours then
 * come by one of three paths: the caller's palette, the image's own colours if few enough at 6
 * bits, or median cut followed by refinement. Each path yields an Indexed, a palette of DAC levels
 * with one palette position per pixel, which the append functions write out behind the header.
 */
#include "authoring/picture_builder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace zev::authoring {
namespace {

constexpr size_t kPaletteBytes = 768;
constexpr int kKmeansPasses = 4;

// The nearest 6-bit level of every 8-bit value (ties to the darker level).
constexpr std::array<uint8_t, 256> kDacLevels = [] {
    std::array<uint8_t, 256> table{};
    for (int value = 0; value < 256; ++value) {
        int best = 0;
        for (int v = 1; v < 64; ++v) {
            // Both errors are measured in the 8-bit values the screen shows, and the strict
            // comparison below leaves a tie at the lower level. Value 2 is 2 away from level 0
            // (shown as 0) and from level 1 (shown as 4), so it gets 0; value 3 gets 1.
            const int d = ((v << 2) | (v >> 4)) - value;
            const int bestD = ((best << 2) | (best >> 4)) - value;
            if (d * d < bestD * bestD) best = v;
        }
        table[value] = static_cast<uint8_t>(best);
    }
    return table;
}();

struct ModeShape {
    bool planar;
    uint32_t screenWidth;  // pixels
    uint32_t lines;
    // Upper limit of the palette size; it can't pass 256, because a pixel's index is one byte.
    uint32_t colours;
};

// Indexed by PictureOptions::mode, so the order must stay that of the mode entries.
constexpr ModeShape kShapes[3] = {
    {true, 640, 350, 16}, {true, 640, 480, 16}, {false, 320, 200, 256}};

using Rgb = std::array<uint8_t, 3>;   // 6-bit DAC levels
using Point = std::array<double, 3>;  // 8-bit space

// A distinct source colour and how many pixels have it.
struct Sample {
    Rgb colour;  // 8-bit
    uint32_t count;
};

// The index values are positions in palette, not DAC entries. Only appendPalette maps positions to
// DAC entries, so the pixel values are written as they stand here.
struct Indexed {
    std::vector<Rgb> palette;    // 6-bit levels
    std::vector<uint8_t> index;  // one per pixel
};

// Red lands in the highest bits, so sorted keys run by red, then green, then blue. distinctSamples
// takes the keys apart again with the same shifts.
uint32_t pack(const uint8_t* c) {
    return uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2];
}

// Palette entries are compared with source pixels by what the screen shows, so level 15 counts as
// 60 and level 63 as 255.
Point shown(const Rgb& level) {
    return {double(dacToEightBit(level[0])), double(dacToEightBit(level[1])),
            double(dacToEightBit(level[2]))};
}

// Squared distance: the callers only compare distances with each other, so no root is needed.
double distance(const Point& a, const Point& b) {
    double d = 0;
    for (int c = 0; c < 3; ++c) d += (a[c] - b[c]) * (a[c] - b[c]);
    return d;
}

// The lowest index wins a tie, which keeps the result deterministic when two palette entries show
// the same colour. An empty list would give 0, but the callers pass at least one centre.
size_t nearest(const std::vector<Point>& centres, const Point& p) {
    size_t best = 0;
    double bestDistance = std::numeric_limits<double>::max();
    for (size_t i = 0; i < centres.size(); ++i) {
        const double d = distance(centres[i], p);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Colours in the order they first appear, when there are few enough of them at 6 bits. The
// colours met so far sit in an open-addressed table four times the largest palette, so that
// the work follows the pixels and a probe ends soon.
bool exactColours(const RgbImage& image, uint32_t limit, Indexed& out) {
    // A key has 18 bits, so UINT32_MAX can't be a colour and can mark a free slot. With at most
    // 256 of 1024 slots taken, the probe loop below always meets a free slot or its key.
    constexpr uint32_t kSlots = 1024, kEmpty = UINT32_MAX;
    std::array<uint32_t, kSlots> keys;
    keys.fill(kEmpty);
    std::array<uint8_t, kSlots> entry{};
    const size_t pixels = size_t{image.width} * image.height;
    out.index.resize(pixels);
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* c = &image.rgb[i * 3];
        const Rgb level = {dacLevel(c[0]), dacLevel(c[1]), dacLevel(c[2])};
        const uint32_t key = uint32_t{level[0]} << 12 | uint32_t{level[1]} << 6 | level[2];
        // The product wraps at 32 bits and the shift keeps its top 10 bits, a slot from 0 to 1023.
        // The shift and kSlots belong together: change one and the other must follow.
        uint32_t slot = (key * 2654435761u) >> 22;
        while (keys[slot] != kEmpty && keys[slot] != key) slot = (slot + 1) % kSlots;
        if (keys[slot] == kEmpty) {
            // The first colour beyond the limit ends the attempt and leaves out half filled;
            // buildPicture then replaces the whole Indexed with the one from quantise. Stopping
            // here also keeps the position stored below within a byte.
            if (out.palette.size() == limit) return false;
            keys[slot] = key;
            entry[slot] = static_cast<uint8_t>(out.palette.size());
            out.palette.push_back(level);
        }
        out.index[i] = entry[slot];
    }
    return true;
}

// Sorting brings equal colours together, so each run of equal keys becomes one sample with the
// run's length as its count. Colours are told apart at 8 bits here, finer than in exactColours, so
// that the means are taken from the source values.
std::vector<Sample> distinctSamples(const RgbImage& image) {
    std::vector<uint32_t> keys(size_t{image.width} * image.height);
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = pack(&image.rgb[i * 3]);
    std::sort(keys.begin(), keys.end());
    std::vector<Sample> samples;
    for (size_t i = 0; i < keys.size();) {
        size_t j = i;
        while (j < keys.size() && keys[j] == keys[i]) ++j;
        const uint32_t k = keys[i];
        samples.push_back({{uint8_t(k >> 16), uint8_t(k >> 8), uint8_t(k)}, uint32_t(j - i)});
        i = j;
    }
    return samples;
}

// A run of samples that median cut treats as one colour.
struct Box {
    // Half-open range into the shared sample vector. The boxes of medianCut cover the vector
    // without overlapping.
    size_t begin, end;
    double error;  // summed squared distance from the box's mean
    int axis;      // the channel of the largest spread
    Point mean;
};

// The range must not be empty, since the sums are divided by its pixel count. Every sample counts
// once per pixel, so large areas pull the mean towards their colour.
Box measure(const std::vector<Sample>& s, size_t begin, size_t end) {
    double weight = 0;
    Point sum{}, squares{};
    for (size_t i = begin; i < end; ++i) {
        weight += s[i].count;
        for (int c = 0; c < 3; ++c) {
            sum[c] += double(s[i].colour[c]) * s[i].count;
            squares[c] += double(s[i].colour[c]) * s[i].colour[c] * s[i].count;
        }
    }
    Box box{begin, end, 0, 0, {}};
    // Below any real spread, so that a box of one colour, with spread 0 in each channel, still
    // gets an axis.
    double widest = -1;
    for (int c = 0; c < 3; ++c) {
        box.mean[c] = sum[c] / weight;
        // The summed squared deviation without a second pass over the samples. For one pixel each
        // of 10 and 20: 500 - 30 * 30 / 2 = 50, which is 25 + 25 around the mean 15.
        const double spread = squares[c] - sum[c] * sum[c] / weight;
        box.error += spread;
        if (spread > widest) {
            widest = spread;
            box.axis = c;
        }
    }
    return box;
}

// Splits the box at the weighted median of its widest channel.
std::pair<Box, Box> split(std::vector<Sample>& s, const Box& box) {
    const int axis = box.axis;
    // Only the box's own range is reordered, so the ranges of the other boxes stay valid. Equal
    // channel values fall back to the whole colour; as the samples are distinct, the order is then
    // fully determined.
    std::sort(s.begin() + box.begin, s.begin() + box.end, [axis](const Sample& a, const Sample& b) {
        return a.colour[axis] != b.colour[axis] ? a.colour[axis] < b.colour[axis]
                                                : a.colour < b.colour;
    });
    double total = 0;
    for (size_t i = box.begin; i < box.end; ++i) total += s[i].count;
    double below = 0;
    size_t cut = box.begin + 1;
    // The loop stops before the last sample, so both halves hold at least one. Counts 1, 1, 5, 1
    // (total 8) reach half at the third sample and split three to one; counts 1, 1, 6 never reach
    // it early enough to stop and split two to one.
    for (size_t i = box.begin; i + 1 < box.end; ++i) {
        below += s[i].count;
        cut = i + 1;
        if (below * 2 >= total) break;
    }
    return {measure(s, box.begin, cut), measure(s, cut, box.end)};
}

// Keeps splitting the box with the largest summed error until there are as many boxes as colours;
// their means are the starting centres. The samples are reordered on the way.
std::vector<Point> medianCut(std::vector<Sample>& samples, uint32_t colours) {
    std::vector<Box> boxes = {measure(samples, 0, samples.size())};
    while (boxes.size() < colours) {
        // The size stands for "none found": boxes of a single sample can't be split, and when only
        // such boxes are left the loop ends with fewer centres than asked for.
        size_t worst = boxes.size();
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].end - boxes[i].begin < 2) continue;
            if (worst == boxes.size() || boxes[i].error > boxes[worst].error) worst = i;
        }
        if (worst == boxes.size()) break;
        auto [a, b] = split(samples, boxes[worst]);
        boxes[worst] = a;
        boxes.push_back(b);
    }
    std::vector<Point> centres;
    for (const Box& b : boxes) centres.push_back(b.mean);
    return centres;
}

// Lloyd passes over the distinct colours; a centre that loses all its colours stays.
void refine(const std::vector<Sample>& samples, std::vector<Point>& centres) {
    for (int pass = 0; pass < kKmeansPasses; ++pass) {
        // The sums are kept apart from the centres, so every sample of a pass is assigned by the
        // centres as they stood when the pass began.
        std::vector<Point> sum(centres.size(), Point{});
        std::vector<double> weight(centres.size(), 0);
        for (const Sample& s : samples) {
            const Point p = {double(s.colour[0]), double(s.colour[1]), double(s.colour[2])};
            const size_t k = nearest(centres, p);
            weight[k] += s.count;
            for (int c = 0; c < 3; ++c) sum[k][c] += p[c] * s.count;
        }
        for (size_t k = 0; k < centres.size(); ++k) {
            // Skipping a centre without pixels avoids a division by zero; it keeps its place and
            // may win colours in a later pass.
            if (weight[k] == 0) continue;
            for (int c = 0; c < 3; ++c) centres[k][c] = sum[k][c] / weight[k];
        }
    }
}

// Threshold of the 4 x 4 Bayer matrix at a pixel, in (0, 1).
double bayer(uint32_t x, uint32_t y) {
    // Holds 0 to 15 once each; the half added below gives thresholds from 0.03125 to 0.96875. The
    // position is counted from the image's corner, not the screen's.
    static constexpr uint8_t kMatrix[4][4] = {
        {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (kMatrix[y % 4][x % 4] + 0.5) / 16.0;
}

// The pixel between its two nearest colours: the second where the pixel's share of the way
// to it passes the threshold, so that an area averages to the pixel's colour.
size_t dithered(const std::vector<Point>& screen, const Point& p, double threshold) {
    const size_t first = nearest(screen, p);
    if (screen.size() < 2) return first;
    // Any index other than first will do as a start; the loop then finds the closest of the rest.
    size_t second = first == 0 ? 1 : 0;
    for (size_t i = 0; i < screen.size(); ++i) {
        if (i != first && distance(screen[i], p) < distance(screen[second], p)) second = i;
    }
    // Projects the pixel onto the line from first to second; along / length is its share of the
    // way. Grey 64 between black and white gives 64 / 255 = 0.251, which passes 4 of the 16
    // thresholds, so a flat area averages 255 * 4 / 16, about 64.
    double along = 0, length = 0;
    for (int c = 0; c < 3; ++c) {
        const double step = screen[second][c] - screen[first][c];
        along += (p[c] - screen[first][c]) * step;
        length += step * step;
    }
    // Two entries showing the same colour give length 0; the test comes before the division and
    // keeps first.
    return length > 0 && along / length > threshold ? second : first;
}

// Every pixel as its palette entry: the entry showing its colour, else the nearest one.
void indexPixels(const RgbImage& image, bool dither, Indexed& out) {
    std::vector<Point> screen;
    for (const Rgb& level : out.palette) screen.push_back(shown(level));
    out.index.resize(size_t{image.width} * image.height);
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            const uint8_t* c = image.pixel(x, y);
            const Point p = {double(c[0]), double(c[1]), double(c[2])};
            const size_t k = dither ? dithered(screen, p, bayer(x, y)) : nearest(screen, p);
            out.index[size_t{y} * image.width + x] = static_cast<uint8_t>(k);
        }
    }
}

// Expects an image with at least one pixel. Clustering works on 8-bit values and the centres are
// rounded to DAC levels only at the end, so the pixels are matched afresh against the rounded
// palette rather than keeping their cluster.
Indexed quantise(const RgbImage& image, uint32_t colours, bool dither) {
    std::vector<Sample> samples = distinctSamples(image);
    std::vector<Point> centres = medianCut(samples, colours);
    refine(samples, centres);
    Indexed out;
    for (const Point& c : centres) {
        // A centre is a mean of 8-bit values, so the rounded value fits a byte. A centre at 62.4
        // becomes 62, then level 15, shown as 60. Two centres may round to the same entry; both
        // stay in the palette.
        const auto level = [&](int k) { return dacLevel(uint8_t(std::lround(c[k]))); };
        out.palette.push_back({level(0), level(1), level(2)});
    }
    indexPixels(image, dither, out);
    return out;
}

// Entries keep their positions, repeated ones included, so that a pixel value means the same in
// every picture built with the palette. Too many are refused, not cut off.
Indexed givenColours(const RgbImage& image, const PictureOptions& o,
                     std::span<const PaletteColour> palette, uint32_t limit) {
    if (palette.size() > limit)
        throw PictureError("the palette has " + std::to_string(palette.size()) +
                           " colours; mode entry " + std::to_string(o.mode) + " shows " +
                           std::to_string(limit));
    Indexed out;
    for (const PaletteColour& c : palette)
        out.palette.push_back({dacLevel(c[0]), dacLevel(c[1]), dacLevel(c[2])});
    indexPixels(image, o.dither, out);
    return out;
}

// Low byte first. Only the low 16 bits are written; checkFit has already bounded the sizes passed
// here.
void putU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void checkFit(uint32_t width, uint32_t height, const PictureOptions& o, const ModeShape& shape) {
    if (width == 0 || height == 0) throw PictureError("the image is empty");
    if (shape.planar && width % 8 != 0)
        throw PictureError("the image is " + std::to_string(width) +
                           " pixels wide; the 16-colour modes need a multiple of 8");
    // In 64 bits, so that a huge width can't wrap round and pass. In entry 1, x = 10 is pixel 80:
    // a width of 560 ends exactly at 640 and fits, 568 is refused.
    const uint64_t left = shape.planar ? uint64_t{o.x} * 8 : o.x;
    if (left + width > shape.screenWidth || uint64_t{o.y} + height > shape.lines)
        throw PictureError("an image of " + std::to_string(width) + " x " + std::to_string(height) +
                           " at x " + std::to_string(o.x) + ", y " + std::to_string(o.y) +
                           " does not fit the " + std::to_string(shape.screenWidth) + " x " +
                           std::to_string(shape.lines) + " screen of mode entry " +
                           std::to_string(o.mode));
}

const ModeShape& shapeOf(const PictureOptions& o) {
    if (o.mode > 2)
        throw PictureError("mode entry " + std::to_string(o.mode) +
                           ": pictures are built for entries 0, 1 and 2");
    return kShapes[o.mode];
}

void checkPlacement(const RgbImage& image, const PictureOptions& o, const ModeShape& shape) {
    // The later steps read three bytes per pixel without checking again. An image with a zero side
    // skips this test so that checkFit reports it as empty.
    if (image.rgb.size() != size_t{image.width} * image.height * 3 && image.width && image.height)
        throw PictureError("the image holds " + std::to_string(image.rgb.size()) +
                           " bytes, not three per pixel");
    checkFit(image.width, image.height, o, shape);
}

void appendPalette(std::vector<uint8_t>& out, const std::vector<Rgb>& palette, bool planar) {
    const size_t at = out.size();
    out.resize(at + kPaletteBytes, 0);
    for (size_t k = 0; k < palette.size(); ++k) {
        // In the planar modes colour 6 goes to DAC entry 0x14, bytes 60 to 62 of the palette
        // block, because pixel value 6 reaches the DAC through that register value. The table has
        // 16 entries, so a planar palette must not be longer.
        const size_t entry = planar ? kAttributePalette[k] : k;
        for (int c = 0; c < 3; ++c) out[at + entry * 3 + c] = palette[k][c];
    }
}

// Per 8-pixel screen byte four bytes, planes 0 to 3, the leftmost pixel in the top bit.
void appendPlanar(std::vector<uint8_t>& out, const RgbImage& image, const Indexed& colours) {
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint8_t* row = &colours.index[size_t{y} * image.width];
        for (uint32_t x = 0; x < image.width; x += 8) {
            uint8_t planes[4] = {};
            for (uint32_t i = 0; i < 8; ++i) {
                // Bit k of the pixel value goes to plane k: value 5 in the leftmost pixel sets
                // 0x80 in planes 0 and 2. Reading row[x + i] relies on the width being a multiple
                // of 8.
                for (int k = 0; k < 4; ++k) planes[k] |= ((row[x + i] >> k) & 1) << (7 - i);
            }
            out.insert(out.end(), planes, planes + 4);
        }
    }
}

}  // namespace

uint8_t dacLevel(uint8_t value) {
    return kDacLevels[value];
}

// Runs the same test as buildPicture, so a size accepted here is not refused there for its
// placement.
void checkPictureFits(uint32_t width, uint32_t height, const PictureOptions& o) {
    checkFit(width, height, o, shapeOf(o));
}

std::vector<uint8_t> buildPicture(const RgbImage& image, const PictureOptions& o,
                                  std::span<const PaletteColour> palette) {
    // Must come first: it refuses modes outside the table, and the checks and the layout below
    // depend on the shape.
    const ModeShape& shape = shapeOf(o);
    checkPlacement(image, o, shape);
    Indexed colours;
    if (!palette.empty())
        colours = givenColours(image, o, palette, shape.colours);
    else if (!exactColours(image, shape.colours, colours))
        colours = quantise(image, shape.colours, o.dither);
    std::vector<uint8_t> out = {o.mode};
    putU16(out, o.x);
    putU16(out, o.y);
    // The header counts the width in screen bytes, so 640 planar pixels are written as 80, while
    // entry 2 stores pixels.
    putU16(out, shape.planar ? image.width / 8 : image.width);
    putU16(out, image.height);
    appendPalette(out, colours.palette, shape.planar);
    if (shape.planar) {
        appendPlanar(out, image, colours);
    } else {
        out.insert(out.end(), colours.index.begin(), colours.index.end());
    }
    return out;
}

}  // namespace zev::authoring
