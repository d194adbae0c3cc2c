// The grid search, the Hercules text reset and the conversion of star.lib into sprite rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/fatal.h"
#include "core/player.h"
#include "graphics/screen.h"
#include "graphics/stars.h"
#include "platform/host.h"
#include "platform/machine.h"

#include "machine_rig.h"

namespace zev {
namespace {

struct ScreenTest : test::MachineTest {
    void SetUp() override {
        p.charGrid = grid.data();
        useDataDir();
    }

    void writeStars(const std::vector<uint8_t>& bytes) { writeFile("star.lib", bytes); }
    std::string failingLoad() {
        EXPECT_THROW(loadStarSprites(p), PlayerExit);
        return console();
    }
};

TEST_F(ScreenTest, FindInGridGivesOneBasedPositions) {
    grid[0] = 'A';
    grid[300] = 'B';
    EXPECT_EQ(findInGrid(p, 'A', 0), 0);
    EXPECT_EQ(findInGrid(p, 'A', 1), 1);
    EXPECT_EQ(findInGrid(p, 'B', 300), 0);
    EXPECT_EQ(findInGrid(p, 'B', 301), 301);
    EXPECT_EQ(findInGrid(p, 'B', 30000), 301);  // never past the grid
    EXPECT_EQ(findInGrid(p, 'Z', kGridCells), 0);
}

TEST_F(ScreenTest, HerculesTextResetBlanks2048Cells) {
    ZeroedBytes& memory = m.video.hercules.memory;
    std::fill(memory.begin(), memory.end(), 0xAA);
    herculesTextReset(p);
    EXPECT_EQ(memory[0], 0x20);
    EXPECT_EQ(memory[1], 0x07);
    EXPECT_EQ(memory[4094], 0x20);
    EXPECT_EQ(memory[4095], 0x07);
    EXPECT_EQ(memory[4096], 0xAA);
    EXPECT_EQ(m.video.hercules.modeControl, 0x28);
    EXPECT_EQ(m.video.hercules.crtc[0], 0x61);
    EXPECT_EQ(m.video.hercules.crtc[9], 0x0D);
    EXPECT_EQ(m.video.hercules.crtc[11], 0x0C);
    EXPECT_EQ(m.video.hercules.crtc[12], 0x00);
}

// Sprite 0 row 0 has colour bits in planes 0 and 3; sprite 41 (lower band, second column)
// row 3 in plane 2. Everything else is colour 0.
TEST_F(ScreenTest, StarImageBecomesMaskedSpriteRows) {
    std::vector<uint8_t> file(256 + 2560, 0);
    file[256 + 0] = 0x81;                      // plane 0, pixel row 0, byte column 0
    file[256 + 3 * 640] = 0x18;                // plane 3, same place
    file[256 + 2 * 640 + 11 * 40 + 1] = 0xF0;  // plane 2, pixel row 11, byte column 1
    file.resize(file.size() + 100, 0x77);      // not read
    writeStars(file);
    loadStarSprites(p);
    ASSERT_TRUE(p.stars.loaded);
    const uint8_t* rows = p.stars.rows;
    const uint8_t first[5] = {0x99, 0x81, 0x00, 0x00, 0x18};
    const uint8_t lower[5] = {0xF0, 0x00, 0x00, 0xF0, 0x00};
    EXPECT_TRUE(std::equal(first, first + 5, rows));
    EXPECT_TRUE(std::equal(lower, lower + 5, rows + 5 * (41 * 8 + 3)));
    const int inked = static_cast<int>(
        std::count_if(rows, rows + kStarSpriteBytes, [](uint8_t b) { return b != 0; }));
    EXPECT_EQ(inked, 5);
}

TEST_F(ScreenTest, StarLibraryFailuresNameTheFile) {
    EXPECT_NE(failingLoad().find("ERR 008: File not found: star.lib\r\n"), std::string::npos);
    writeStars(std::vector<uint8_t>(256 + 2559, 0));
    EXPECT_NE(failingLoad().find("ERR 008: Error reading file: star.lib\r\n"), std::string::npos);
    EXPECT_FALSE(p.stars.loaded);
}

}  // namespace
}  // namespace zev
