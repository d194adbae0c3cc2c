// Pictures built from PNG files, shown by the real player and read back from its final
// screenshot: exact colours through the attribute palette, mode 0x13, placement and the
// quantiser on images with many colours; the block layout and the refusals.
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "authoring/container_writer.h"
#include "authoring/picture_builder.h"
#include "authoring/png_reader.h"
#include "platform/png.h"
#include "player_rig.h"
#include "test_files.h"

namespace zev::authoring {
namespace {

namespace fs = std::filesystem;

class TempDir {
  public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "zev-pic-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    fs::path path_;
};

using Paint = std::function<void(uint32_t x, uint32_t y, uint8_t* rgb)>;

RgbImage image(uint32_t width, uint32_t height, const Paint& paint) {
    RgbImage im{width, height, std::vector<uint8_t>(size_t{width} * height * 3)};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) paint(x, y, &im.rgb[(size_t{y} * width + x) * 3]);
    return im;
}

// Colour number seed (distinct for seeds below 4096), one the DAC shows exactly: every
// channel is (v << 2) | (v >> 4) of a 6-bit v.
void exact(uint8_t* rgb, uint32_t seed) {
    rgb[0] = dacToEightBit(static_cast<uint8_t>(seed * 29 % 64));
    rgb[1] = dacToEightBit(static_cast<uint8_t>(seed / 64 * 5 % 64));
    rgb[2] = dacToEightBit(static_cast<uint8_t>((seed * 45 + 11) % 64));
}

// Smooth hues with some grain: far more than 256 colours.
void photo(uint32_t x, uint32_t y, uint8_t* rgb) {
    const double grain = ((x * 7919 + y * 104729) % 17) - 8.0;
    rgb[0] = static_cast<uint8_t>(std::clamp(128 + 110 * std::sin(x * 0.031) + grain, 0.0, 255.0));
    rgb[1] = static_cast<uint8_t>(std::clamp(128 + 110 * std::cos(y * 0.043) + grain, 0.0, 255.0));
    rgb[2] = static_cast<uint8_t>(std::clamp(40 + (x + y) * 0.35 + grain, 0.0, 255.0));
}

RgbImage decode(const std::string& png) {
    png_image im{};
    im.version = PNG_IMAGE_VERSION;
    RgbImage out;
    if (!png_image_begin_read_from_memory(&im, png.data(), png.size())) return out;
    im.format = PNG_FORMAT_RGB;
    out.rgb.resize(PNG_IMAGE_SIZE(im));
    if (!png_image_finish_read(&im, nullptr, out.rgb.data(), 0, nullptr)) return {};
    out.width = im.width;
    out.height = im.height;
    return out;
}

// The final screen of a run that shows the picture, built from a PNG of the image.
RgbImage showAndShoot(const RgbImage& source, const PictureOptions& options) {
    TempDir dir;
    std::string error;
    const std::string png = dir.file("p.png");
    EXPECT_TRUE(writePng(png, int(source.width), int(source.height), source.rgb.data(), error))
        << error;
    ContainerWriter writer("pictures");
    writer.addScript("main", "show \"p\"\n");
    writer.addPictureFile("p", png, options);
    test::RunSetup setup;
    setup.files["t.zev"] = writer.bytes();
    setup.options.push_back("--screenshot=shot.png");
    setup.keep = {"shot.png"};
    const test::PlayerRun run = test::runPlayer(setup);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const auto shot = run.kept.find("shot.png");
    return shot == run.kept.end() ? RgbImage{} : decode(shot->second);
}

// Mean squared error per channel over the image's place on the screen.
double placedError(const RgbImage& shot, const RgbImage& source, uint32_t left, uint32_t top) {
    double sum = 0;
    for (uint32_t y = 0; y < source.height; ++y)
        for (uint32_t x = 0; x < source.width; ++x)
            for (int c = 0; c < 3; ++c) {
                const double d = double(shot.pixel(left + x, top + y)[c]) - source.pixel(x, y)[c];
                sum += d * d;
            }
    return sum / (3.0 * source.width * source.height);
}

void expectPlacedExactly(const RgbImage& shot, const RgbImage& source, uint32_t left,
                         uint32_t top) {
    for (uint32_t y = 0; y < source.height; ++y)
        for (uint32_t x = 0; x < source.width; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(shot.pixel(left + x, top + y)[c], source.pixel(x, y)[c])
                    << "pixel " << x << "," << y << " channel " << c;
}

struct ExactCase {
    const char* name;
    uint8_t mode;
    uint16_t x, y;
    uint32_t width, height, colours;
    uint32_t screenWidth, screenHeight, left;  // left: pixel column of x
    // By name: printed byte by byte, the padding behind the small fields would be read.
    friend void PrintTo(const ExactCase& c, std::ostream* os) { *os << c.name; }
};

class ExactColours : public ::testing::TestWithParam<ExactCase> {};

// Every colour of the image shows exactly where it was placed; the rest of the screen shows
// colour 0, the first colour of the image.
TEST_P(ExactColours, ShowExactlyAtTheirPlace) {
    const ExactCase& c = GetParam();
    const RgbImage source = image(c.width, c.height, [&](uint32_t x, uint32_t y, uint8_t* rgb) {
        exact(rgb, (x / 2 + y * 3) % c.colours);
    });
    const RgbImage shot = showAndShoot(source, {c.mode, c.x, c.y});
    ASSERT_EQ(shot.width, c.screenWidth);
    ASSERT_EQ(shot.height, c.screenHeight);
    expectPlacedExactly(shot, source, c.left, c.y);
    const auto outside = [&](uint32_t x, uint32_t y) {
        return x < c.left || x >= c.left + c.width || y < c.y || y >= c.y + c.height;
    };
    for (uint32_t y = 0; y < c.screenHeight; y += 7)
        for (uint32_t x = 0; x < c.screenWidth; x += 5)
            if (outside(x, y)) {
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(shot.pixel(x, y)[k], source.pixel(0, 0)[k]) << x << "," << y;
            }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ExactColours,
    ::testing::Values(ExactCase{"entry1_placed", 1, 3, 37, 64, 48, 16, 640, 480, 24},
                      ExactCase{"entry0_placed", 0, 70, 300, 80, 50, 16, 640, 350, 560},
                      ExactCase{"entry1_full_screen", 1, 0, 0, 640, 480, 16, 640, 480, 0},
                      ExactCase{"entry2_256_colours", 2, 101, 50, 96, 40, 256, 320, 200, 101}),
    [](const auto& info) { return std::string(info.param.name); });

// Channels the DAC cannot show exactly come out at the nearest level it can.
TEST(PictureColours, OffLevelChannelsTakeTheNearestDacLevel) {
    const RgbImage source = image(8, 1, [](uint32_t x, uint32_t, uint8_t* rgb) {
        rgb[0] = static_cast<uint8_t>(2 + 31 * x);
        rgb[1] = static_cast<uint8_t>(255 - 29 * x);
        rgb[2] = 130;
    });
    const RgbImage shot = showAndShoot(source, {1, 0, 0});
    for (uint32_t x = 0; x < 8; ++x)
        for (int c = 0; c < 3; ++c) {
            const int want = source.pixel(x, 0)[c];
            const int got = shot.pixel(x, 0)[c];
            EXPECT_LE(std::abs(got - want), 2) << x << " " << c;
            EXPECT_EQ(got, dacToEightBit(dacLevel(uint8_t(want))));
        }
}

struct QuantiseCase {
    const char* name;
    uint8_t mode;
    uint32_t width, height;
    bool dither;
    // Mean squared error per channel. The hues fill a volume of about 220 cubed, which 16
    // colours cannot cover closer than about 25 per channel (root mean square), 256 about 10.
    double maxError;
    friend void PrintTo(const QuantiseCase& c, std::ostream* os) { *os << c.name; }
};

class Quantised : public ::testing::TestWithParam<QuantiseCase> {};

TEST_P(Quantised, PhotoLikeImagesStayClose) {
    const QuantiseCase& c = GetParam();
    const RgbImage source = image(c.width, c.height, photo);
    const RgbImage shot = showAndShoot(source, {c.mode, 0, 0, c.dither});
    ASSERT_GT(shot.width, 0u);
    EXPECT_LT(placedError(shot, source, 0, 0), c.maxError);
}

INSTANTIATE_TEST_SUITE_P(Modes, Quantised,
                         ::testing::Values(QuantiseCase{"entry1_16", 1, 640, 480, false, 750},
                                           QuantiseCase{"entry1_16_dithered", 1, 320, 240, true,
                                                        1000},
                                           QuantiseCase{"entry2_256", 2, 320, 200, false, 80}),
                         [](const auto& info) { return std::string(info.param.name); });

// Dithering trades pixel error for areas whose average is closer to the source.
TEST(PictureColours, DitheringKeepsAreaAveragesCloser) {
    const RgbImage source = image(256, 64, [](uint32_t x, uint32_t y, uint8_t* rgb) {
        rgb[0] = static_cast<uint8_t>(x);
        rgb[1] = static_cast<uint8_t>(x / 2 + y);
        rgb[2] = static_cast<uint8_t>(255 - x);
    });
    const auto blockError = [&](bool dither) {
        const RgbImage shot = showAndShoot(source, {1, 0, 0, dither});
        double sum = 0;
        for (uint32_t by = 0; by < source.height; by += 8)
            for (uint32_t bx = 0; bx < source.width; bx += 8)
                for (int c = 0; c < 3; ++c) {
                    double d = 0;
                    for (uint32_t y = by; y < by + 8; ++y)
                        for (uint32_t x = bx; x < bx + 8; ++x)
                            d += double(shot.pixel(x, y)[c]) - source.pixel(x, y)[c];
                    sum += (d / 64) * (d / 64);
                }
        return sum;
    };
    EXPECT_LT(blockError(true), blockError(false) * 0.7);
}

// The same image always gives the same bytes.
// A palette given fixes the colour numbers: exact colours take their entry, others the
// nearest, and the DAC gets the palette in its order.
TEST(PictureColours, AGivenPaletteNumbersTheColours) {
    const PaletteColour palette[] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}};
    const RgbImage im = image(8, 1, [](uint32_t x, uint32_t, uint8_t* rgb) {
        const uint8_t near[][3] = {{255, 0, 0}, {250, 10, 5}, {0, 0, 0}, {240, 240, 250}};
        std::copy(near[x % 4], near[x % 4] + 3, rgb);
    });
    const std::vector<uint8_t> block = buildPicture(im, {}, palette);
    const size_t pal = 9, pixels = 9 + 768;
    for (int k = 0; k < 3; ++k) {
        const size_t entry = pal + kAttributePalette[k] * 3;
        for (int c = 0; c < 3; ++c) EXPECT_EQ(block[entry + c], dacLevel(palette[k][c])) << k;
    }
    // One byte a plane for the 8 pixels 2 2 0 1 2 2 0 1: plane 0 holds colour 1's bit,
    // plane 1 colour 2's.
    EXPECT_EQ(block[pixels], 0b00010001);
    EXPECT_EQ(block[pixels + 1], 0b11001100);
    EXPECT_EQ(block[pixels + 2], 0);

    const std::vector<PaletteColour> seventeen(17);
    EXPECT_THROW(buildPicture(im, {}, seventeen), PictureError);
    EXPECT_NO_THROW(buildPicture(image(8, 1, photo), {2, 0, 0, false}, seventeen));
}

TEST(PictureColours, QuantisingIsDeterministic) {
    const RgbImage source = image(160, 100, photo);
    EXPECT_EQ(buildPicture(source, {2, 0, 0}), buildPicture(source, {2, 0, 0}));
    EXPECT_EQ(buildPicture(source, {1, 0, 0, true}), buildPicture(source, {1, 0, 0, true}));
}

// The palette block: colour k of a 16-colour picture at DAC entry kAttributePalette[k],
// nothing elsewhere; the rows in planes 0 to 3, leftmost pixel in the top bit.
TEST(PictureLayout, HeaderPaletteAndPlanes) {
    const RgbImage source = image(16, 1, [](uint32_t x, uint32_t, uint8_t* rgb) {
        rgb[0] = rgb[1] = rgb[2] = dacToEightBit(static_cast<uint8_t>(4 * (x % 16)));
    });
    const std::vector<uint8_t> b = buildPicture(source, {0, 5, 9});
    ASSERT_EQ(b.size(), 9u + 768 + 2 * 4);
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 9),
              (std::vector<uint8_t>{0, 5, 0, 9, 0, 2, 0, 1, 0}));
    std::vector<uint8_t> palette(768, 0);
    for (int k = 0; k < 16; ++k)
        for (int c = 0; c < 3; ++c) palette[kAttributePalette[k] * 3 + c] = uint8_t(4 * k);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 9, b.begin() + 9 + 768), palette);
    // Colours 0..7 then 8..15: plane k holds bit k of each pixel.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 777, b.end()),
              (std::vector<uint8_t>{0x55, 0x33, 0x0F, 0x00, 0x55, 0x33, 0x0F, 0xFF}));
}

struct RefusalCase {
    const char* name;
    uint32_t width, height;
    PictureOptions options;
    const char* message;
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class Refused : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refused, WithAMessageNamingTheBlock) {
    const RefusalCase& c = GetParam();
    const RgbImage source = image(
        c.width, c.height, [](uint32_t, uint32_t, uint8_t* rgb) { rgb[0] = rgb[1] = rgb[2] = 9; });
    ContainerWriter writer;
    const size_t before = writer.bytes().size();
    try {
        writer.addPicture("pic", source, c.options);
        FAIL() << "accepted";
    } catch (const ContainerError& e) {
        EXPECT_NE(std::string(e.what()).find("picture \"pic\""), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(writer.bytes().size(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, Refused,
    ::testing::Values(
        RefusalCase{"width_not_a_multiple_of_8", 20, 4, {1, 0, 0}, "need a multiple of 8"},
        RefusalCase{"past_the_right_edge", 64, 4, {1, 73, 0}, "does not fit the 640 x 480"},
        RefusalCase{"past_the_bottom_of_350_lines", 64, 51, {0, 0, 300}, "640 x 350"},
        RefusalCase{"past_the_right_of_320", 21, 4, {2, 300, 0}, "320 x 200"},
        RefusalCase{"hercules_entry", 64, 4, {3, 0, 0}, "entries 0, 1 and 2"},
        RefusalCase{"empty", 0, 0, {1, 0, 0}, "empty"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PictureFiles, UnreadableFilesAreNamed) {
    TempDir dir;
    const std::string notPng = dir.file("text.png");
    std::FILE* f = std::fopen(notPng.c_str(), "wb");
    std::fputs("not a picture", f);
    std::fclose(f);
    for (const std::string& path : {dir.file("missing.png"), notPng}) {
        EXPECT_THROW(readPng(path), PngError);
        ContainerWriter writer;
        try {
            writer.addPictureFile("p", path);
            ADD_FAILURE() << "accepted " << path;
        } catch (const ContainerError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

// A grey picture with alpha: libpng expands it, and transparency is composed over black,
// from the file as from its bytes; bytes that are no PNG are refused under their name.
TEST(PictureFiles, GreyWithAlphaIsExpandedAndComposedOverBlack) {
    TempDir dir;
    const std::string path = dir.file("ga.png");
    png_image im{};
    im.version = PNG_IMAGE_VERSION;
    im.width = 3;
    im.height = 1;
    im.format = PNG_FORMAT_GA;
    const uint8_t ga[] = {200, 255, 200, 0, 200, 128};
    ASSERT_TRUE(png_image_write_to_file(&im, path.c_str(), 0, ga, 0, nullptr)) << im.message;
    const RgbImage read = readPng(path);
    ASSERT_EQ(read.width, 3u);
    ASSERT_EQ(read.height, 1u);
    EXPECT_EQ(read.rgb, (std::vector<uint8_t>{200, 200, 200, 0, 0, 0, 100, 100, 100}));
    const std::vector<uint8_t> bytes = test::readBytes(path);
    EXPECT_EQ(readPng(bytes, "ga.png").rgb, read.rgb);
    try {
        readPng(std::span(bytes).first(20), "cut.png");
        ADD_FAILURE() << "read a cut PNG";
    } catch (const PngError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("cannot read PNG cut.png: ", 0), 0u) << e.what();
    }
}

// libpng allocates what a chunk claims before reading it, so a chunk that claims more than
// the file holds is refused before libpng sees it; what follows IEND is not looked at.
TEST(PictureFiles, AChunkLongerThanTheFileIsRefusedBeforeItIsRead) {
    TempDir dir;
    const std::string path = dir.file("p.png");
    const std::vector<uint8_t> grey(4 * 2 * 3, 128);
    std::string error;
    ASSERT_TRUE(writePng(path, 4, 2, grey.data(), error)) << error;
    const std::vector<uint8_t> good = test::readBytes(path);
    constexpr size_t kAfterHeader = 8 + 25;  // the signature and IHDR
    std::vector<uint8_t> longText = good;
    const uint8_t claim[] = {0x7F, 0xFF, 0xFF, 0xF0, 't', 'E', 'X', 't', 'a'};
    longText.insert(longText.begin() + kAfterHeader, std::begin(claim), std::end(claim));
    std::vector<uint8_t> cut(good.begin(), good.end() - 14);
    std::vector<uint8_t> trailing = good;
    trailing.insert(trailing.end(), {0xFF, 0xFF, 0xFF, 0xFF, 'j', 'u', 'n', 'k'});
    const struct {
        const char* name;
        const std::vector<uint8_t>& bytes;
        const char* problem;  // nullptr: read as the picture
    } cases[] = {
        {"text chunk of 2 GiB", longText, "a chunk of 2147483632 bytes"},
        {"cut inside IDAT", cut, "a chunk of "},
        {"bytes after IEND", trailing, nullptr},
    };
    for (const auto& c : cases) {
        test::writeBytes(path, c.bytes);
        for (const bool fromFile : {true, false}) {
            try {
                const RgbImage image = fromFile ? readPng(path) : readPng(c.bytes, "p.png");
                EXPECT_EQ(c.problem, nullptr) << c.name << " was read";
                EXPECT_EQ(image.rgb, grey) << c.name;
            } catch (const PngError& e) {
                ASSERT_NE(c.problem, nullptr) << c.name << ": " << e.what();
                const std::string what = e.what();
                const std::string name = fromFile ? path : "p.png";
                EXPECT_EQ(what.rfind("cannot read PNG " + name + ": " + c.problem, 0), 0u) << what;
                EXPECT_NE(what.find("bytes runs past the end of the file"), std::string::npos);
            }
        }
    }
}

}  // namespace
}  // namespace zev::authoring
