// The show statement through the real player: placement at an object, the masked form, the
// debug traces and the statement's errors, checked on stdout and on the final screenshot.
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "authoring/container_writer.h"
#include "player_rig.h"

namespace zev {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using Rgb = std::array<uint8_t, 3>;

constexpr Rgb kBlack = {0, 0, 0};
constexpr Rgb kRed = {255, 0, 0};   // colour 4: DAC entry 4 is 63, 0, 0
constexpr Rgb kBlue = {0, 0, 255};  // colour 1: DAC entry 1 is 0, 0, 63

// A 640 x 480 picture of one colour at (x, y) in screen bytes and pixel rows.
Bytes solidPicture(uint16_t x, uint16_t y, uint16_t width, uint16_t rows, uint8_t colour) {
    Bytes b = {1};
    // Position and size follow as four 16-bit words, low byte first. x and width count bytes of
    // eight pixels, so x = 40 means pixel 320.
    for (uint16_t v : {x, y, width, rows}) {
        b.push_back(v & 0xFF);
        b.push_back(v >> 8);
    }
    // 256 entries of red, green and blue. Offset 12 is the red of entry 4 and offset 5 the blue of
    // entry 1; the other entries stay black.
    Bytes palette(768, 0);
    palette[4 * 3] = 63;
    palette[1 * 3 + 2] = 63;
    b.insert(b.end(), palette.begin(), palette.end());
    // Byte i belongs to plane i % 4, so the planes alternate byte by byte: colour 4 repeats 0, 0,
    // FF, 0 and colour 1 repeats FF, 0, 0, 0. A picture 2 bytes wide and 8 rows high takes 64
    // bytes.
    for (uint32_t i = 0; i < uint32_t{width} * rows * 4; ++i)
        b.push_back((colour >> (i % 4)) & 1 ? 0xFF : 0);
    return b;
}

// 80 columns by 60 rows of 8 x 8 pixel cells, numbered row by row: cell 85 is row 1, column 5.
constexpr size_t kMapCells = 4800;

// A map of spaces with letters at some cells.
Bytes map(const std::map<int, char>& letters) {
    Bytes cells(kMapCells, ' ');
    // The index is not checked, so the keys must lie in 0 to 4799.
    for (auto [cell, letter] : letters) cells[cell] = static_cast<uint8_t>(letter);
    cells.push_back(0);
    return cells;
}

// Stays 0 x 0 with no pixels when the PNG can't be read. at() does not check its coordinates
// against the size.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    Rgb at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

struct ShowRun {
    test::PlayerRun run;
    Screenshot shot;
};

class ShowStatement : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the unique name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/zev-show-e2e-XXXXXX";
        dir_ = mkdtemp(name);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the script with the blocks added so far, taking a screenshot at the end.
    ShowRun play(const std::string& source, std::vector<std::string> args = {"t.zev"}) {
        // Blocks must be in the writer before play() is called, because the container's bytes are
        // taken right after the script is added.
        writer_.addScript("main", source);
        test::RunSetup setup;
        setup.files["t.zev"] = writer_.bytes();
        const fs::path png = dir_ / "end.png";
        setup.options.push_back("--screenshot=" + png.string());
        setup.args = std::move(args);
        // Braced initialisers are evaluated left to right, so the player has finished and written
        // the PNG before read() opens it.
        ShowRun result{test::runPlayer(setup), read(png)};
        return result;
    }
    authoring::ContainerWriter writer_{"show"};

  private:
    static Screenshot read(const fs::path& path) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        Screenshot s;
        if (!png_image_begin_read_from_file(&image, path.c_str())) return s;
        // Set between the two libpng calls: it asks for conversion to 8-bit RGB, and
        // PNG_IMAGE_SIZE depends on it, so the buffer can be sized only after this line.
        image.format = PNG_FORMAT_RGB;
        s.rgb.resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, s.rgb.data(), 0, nullptr)) return {};
        s.width = static_cast<int>(image.width);
        s.height = static_cast<int>(image.height);
        return s;
    }
    fs::path dir_;
};

TEST_F(ShowStatement, OnPlacesThePictureAtTheObjectsCell) {
    // The picture's own position is pixel (320, 300). Placed at cell 85 it starts at (40, 8)
    // instead and covers x 40 to 55 and y 8 to 15.
    writer_.addBlock('A', "p", solidPicture(40, 300, 2, 8, 4));
    writer_.addBlock('B', "o", map({{85, 'T'}}));
    const ShowRun r = play("map \"o\"\nshow \"p\" on \"T\"\n");
    EXPECT_EQ(r.run.out, "## MAP o\r\n" + test::kDone);
    ASSERT_EQ(r.shot.width, 640);
    ASSERT_EQ(r.shot.height, 480);
    EXPECT_EQ(r.shot.at(40, 8), kRed);  // x = 5, y = 8
    EXPECT_EQ(r.shot.at(55, 15), kRed);
    EXPECT_EQ(r.shot.at(56, 8), kBlack);
    EXPECT_EQ(r.shot.at(40, 16), kBlack);
    EXPECT_EQ(r.shot.at(320, 300), kBlack);
}

// A scene built by two shows: the second draws only in the cells of A.
TEST_F(ShowStatement, MaskedShowRevealsTheChosenObjects) {
    writer_.addBlock('A', "bg", solidPicture(0, 0, 80, 480, 1));
    writer_.addBlock('A', "fg", solidPicture(0, 0, 80, 480, 4));
    writer_.addBlock('B', "o", map({{81, 'A'}, {82, 'B'}}));
    // C is in the mask but not in the map, which is no error. Cell 81 covers pixels 8 to 15 both
    // ways; B's cell beside it is not named and keeps the blue.
    const ShowRun r = play("show \"bg\"\nmap \"o\"\nshow \"fg\" @ \"AC\"\n");
    EXPECT_EQ(r.run.out, "## MAP o\r\n" + test::kDone);
    EXPECT_EQ(r.shot.at(8, 8), kRed);
    EXPECT_EQ(r.shot.at(15, 15), kRed);
    EXPECT_EQ(r.shot.at(16, 8), kBlue);
    EXPECT_EQ(r.shot.at(7, 8), kBlue);
    EXPECT_EQ(r.shot.at(8, 16), kBlue);
}

TEST_F(ShowStatement, DebugModeTracesEachShowAndStillDraws) {
    writer_.addBlock('A', "p", solidPicture(0, 0, 1, 8, 4));
    writer_.addBlock('B', "o", map({{0, 'A'}}));
    const ShowRun r = play("show \"p\"\nmap \"o\"\nshow \"p\" @ \"AB\"\nshow \"p\" on \"A\"\n",
                           {"t.zev", "/debug"});
    // Only the masked form adds its letters to the trace; a show with "on" is traced like a plain
    // one.
    const std::string traces =
        "## SHOW p\r\n## MAP o\r\n\r\n===Map load:o\r\n## SHOW p AT AB\r\n## SHOW p\r\n";
    EXPECT_NE(r.run.out.find(traces), std::string::npos) << r.run.out;
    EXPECT_EQ(r.shot.at(0, 0), kRed);
}

// The name becomes part of the gtest name, so it must be unique and hold only letters, digits or
// underscores.
struct ErrorCase {
    std::string name;
    std::string source;
    std::string ending;  // of stdout
};

class ShowErrors : public ShowStatement, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ShowErrors, EndTheRun) {
    writer_.addBlock('A', "p", solidPicture(0, 0, 1, 1, 4));
    writer_.addBlock('B', "o", map({{0, 'A'}}));
    // The map is loaded first, so that the case with 'Q' fails on the missing letter and not for
    // want of a map.
    const ShowRun r = play("map \"o\"\n" + GetParam().source);
    EXPECT_EQ(r.run.status, 1);
    const std::string& tail = GetParam().ending;
    // Guards the unsigned subtraction below: with output shorter than the tail it would wrap, and
    // substr would throw.
    ASSERT_GE(r.run.out.size(), tail.size());
    EXPECT_EQ(r.run.out.substr(r.run.out.size() - tail.size()), tail) << r.run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Statements, ShowErrors,
    ::testing::Values(ErrorCase{"MissingPicture", "show \"sky\"\n",
                                test::fatalLine(24, "Pic not found:sky")},
                      ErrorCase{"NameAsNumber", "show 1\n", " - \r\nType mismatch\r\n"},
                      ErrorCase{"ObjectAsNumber", "show \"p\" on 1\n", " - \r\nType mismatch\r\n"},
                      ErrorCase{"CharsAsNumber", "show \"p\" @ 1\n", " - \r\nType mismatch\r\n"},
                      ErrorCase{"ObjectNotInTheMap", "show \"p\" on \"Q\"\n",
                                test::fatalLine(9, "Object 'Q' not found in map ")}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zev
