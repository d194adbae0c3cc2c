/*
 * Writes screenshots in several ways and reads them back with libpng, so the PNG writer is checked
 * by an independent decoder. The tests climb in level: first writePng alone with known bytes, then
 * a Machine whose video memory is set by hand, then whole player runs through the rig. Each
 * picture goes through readPng into a Picture, whose size has to be checked before single pixels
 * are looked up. Files go to a temporary folder that lasts as long as the test.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "platform/machine.h"
#include "platform/png.h"
#include "player_rig.h"

namespace zev {
namespace {

namespace fs = std::filesystem;
using Rgb = std::array<uint8_t, 3>;

// Three bytes a pixel, rows from the top with no padding between them. A width of 0 means that no
// picture was read.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    // The pixel must lie inside the picture. With a width of 3, pixel (1, 1) starts at byte (1 * 3
    // + 1) * 3 = 12.
    Rgb at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// Reads back with libpng; empty when the file is not a PNG.
Picture readPng(const fs::path& path) {
    // libpng's simplified interface wants the structure zeroed and its version set before the
    // first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture p;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
    // Set before the buffer is sized, because PNG_IMAGE_SIZE depends on the format: here width *
    // height * 3.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows without gaps, as Picture::at expects. The fields of p are
    // filled only after this succeeds, so a damaged file also gives an empty picture.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return p;
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    p.rgb = std::move(rgb);
    return p;
}

// Makes a folder of its own for one test and deletes it with all its content at the end.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "zev-shot-XXXXXX").string();
        // mkdtemp writes the chosen name over the six X characters, so it needs a buffer that can
        // be changed.
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

TEST(ScreenshotPng, RoundTripsAndLeavesNothingBehind) {
    TempDir dir;
    const fs::path file = dir.path() / "p.png";
    const std::vector<uint8_t> rgb = {255, 0, 0, 0,   255, 0,   0, 0, 255,
                                      1,   2, 3, 250, 251, 252, 9, 8, 7};
    std::string error;
    ASSERT_TRUE(writePng(file.string(), 3, 2, rgb.data(), error)) << error;
    // Writing again replaces the picture.
    const std::vector<uint8_t> grey(18, 0x80);
    ASSERT_TRUE(writePng(file.string(), 3, 2, grey.data(), error)) << error;
    ASSERT_TRUE(writePng((dir.path() / "q.png").string(), 3, 2, rgb.data(), error)) << error;
    const Picture p = readPng(dir.path() / "q.png");
    EXPECT_EQ(p.width, 3);
    EXPECT_EQ(p.height, 2);
    EXPECT_EQ(p.rgb, rgb);
    EXPECT_EQ(readPng(file).rgb, grey);
    // Three writes to two names must leave two files; a third would be a leftover temporary one.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 2);
}

// The first path lies in a folder that does not exist, the second is taken by a directory.
TEST(ScreenshotPng, FailureIsReportedAndWritesNothing) {
    TempDir dir;
    const std::vector<uint8_t> rgb(12, 0);
    std::string error;
    EXPECT_FALSE(writePng((dir.path() / "no" / "p.png").string(), 2, 2, rgb.data(), error));
    EXPECT_FALSE(error.empty());
    // A directory in the way: the temporary file goes, the directory stays.
    fs::create_directory(dir.path() / "d.png");
    // Emptied so that the text of the first failure cannot pass for that of the second.
    error.clear();
    EXPECT_FALSE(writePng((dir.path() / "d.png").string(), 2, 2, rgb.data(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);
}

// The first end signal fixes the picture. In mode 0x12 a byte covers eight pixels, the highest bit
// leftmost, so 0x80 lights only pixel 0. The later 0xFF would light pixel 1 as well, so the black
// pixel 1 shows that neither the later write nor the second signal got in.
TEST(ScreenshotMachine, FinalScreenIsTheOneBeforeTheTextModeComesBack) {
    TempDir dir;
    const fs::path file = dir.path() / "end.png";
    HeadlessHost host;
    MachineConfig config;
    config.screenshotPath = file.string();
    {
        // The inner block ends the machine's life before the file is read.
        Machine pc(config, host, nullptr);
        pc.video.setMode(0x12);
        pc.vga.write(0, 0x80);  // pixel 0: colour 15
        pc.signalPlayerEnd();
        pc.vga.write(0, 0xFF);  // later changes are not in it
        pc.signalPlayerEnd();
        pc.video.setMode(3);
        pc.shutdown();
    }
    const Picture p = readPng(file);
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 480);
    EXPECT_EQ(p.at(0, 0), (Rgb{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(p.at(1, 0), (Rgb{0, 0, 0}));
}

TEST(ScreenshotMachine, AScreenshotIsWrittenAtOnce) {
    TempDir dir;
    HeadlessHost host;
    Machine pc(MachineConfig{}, host, nullptr);
    pc.video.setMode(0x13);
    // Mode 0x13 has one byte a pixel: offset 1 is pixel (1, 0), and colour 4 is the dark red of
    // the default palette.
    pc.vga.write(1, 4);
    const fs::path file = dir.path() / "now.png";
    std::string error;
    ASSERT_TRUE(pc.writeScreenshot(file.string(), error)) << error;
    const Picture p = readPng(file);
    ASSERT_EQ(p.width, 320);
    EXPECT_EQ(p.at(1, 0), (Rgb{0xAA, 0, 0}));
}

constexpr Rgb kGrey = {0xAA, 0xAA, 0xAA};
constexpr Rgb kBlack = {0, 0, 0};

// The first cell shows a solid 'A' (the rig's font) in light grey; rows below are blank.
void expectPrintedA(const Picture& p) {
    // A failed ASSERT leaves only this helper, not the calling test. 640 by 400 is 80 by 25 cells
    // of 8 by 16 pixels.
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 400);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) ASSERT_EQ(p.at(x, y), kGrey) << x << "," << y;
    }
    EXPECT_EQ(p.at(8, 0), kBlack);
    // The next three text rows, where further output would show first.
    for (int y = 16; y < 64; ++y) {
        for (int x = 0; x < 640; ++x) ASSERT_EQ(p.at(x, y), kBlack) << x << "," << y;
    }
}

TEST(ScreenshotEndToEnd, FinalScreenOfATextModeRun) {
    TempDir dir;
    const fs::path file = dir.path() / "end.png";
    test::RunSetup setup;
    setup.files["t.zev"] = test::oneScript("print \"A\"\n");
    setup.options.push_back("--screenshot=" + file.string());
    const test::PlayerRun run = test::runPlayer(setup);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Taken before the closing message reached the console.
    expectPrintedA(readPng(file));
}

// The shot is taken while the script waits at ask; Enter then lets the run finish.
TEST(ScreenshotEndToEnd, ShotEventOfAReplay) {
    TempDir dir;
    const fs::path file = dir.path() / "shot.png";
    test::RunSetup setup;
    setup.files["t.zev"] = test::oneScript("print \"A\"\nask a$\n");
    setup.replay = "shot " + file.string() + "\nkey Enter\n";
    const test::PlayerRun run = test::runPlayer(setup);
    EXPECT_EQ(run.status, 0) << run.err;
    expectPrintedA(readPng(file));
}

// An empty path is a usage error: status 2, and the script does not run.
TEST(ScreenshotEndToEnd, ProblemsWithTheFile) {
    test::RunSetup setup;
    setup.files["t.zev"] = test::oneScript("print \"A\"\n");
    setup.options.push_back("--screenshot=");
    test::PlayerRun run = test::runPlayer(setup);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--screenshot"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");

    // An unwritable file is reported; the run's own status stands.
    setup.options.back() = "--screenshot=/nonexistent/dir/end.png";
    run = test::runPlayer(setup);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find(test::kDone), std::string::npos);
    EXPECT_NE(run.err.find("cannot write screenshot /nonexistent/dir/end.png"), std::string::npos)
        << run.err;
}

}  // namespace
}  // namespace zev
