// The blink animation in process: frames composed over the saved cells, sprite sets, the
// off-screen room for saves, step timing, the debug trace, and the statement's two forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "authoring/script_compiler.h"
#include "core/fatal.h"
#include "core/player.h"
#include "graphics/blink.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "statements/run.h"

#include "machine_rig.h"

namespace zev {
namespace {

using Bytes = std::vector<uint8_t>;

// Sprite s has colour s mod 15 + 1 in its left four pixel columns and colour 0
// (transparent) in the right four.
Bytes starLibrary() {
    Bytes file(256 + 2560, 0xEE);
    for (int s = 0; s < 80; ++s) {
        const int colour = s % 15 + 1;
        for (int row = 0; row < 8; ++row) {
            const int at = 256 + 320 * (s / 40) + 40 * row + s % 40;
            for (int k = 0; k < 4; ++k) file[at + 640 * k] = (colour >> k) & 1 ? 0xF0 : 0;
        }
    }
    return file;
}

constexpr uint8_t kUnder = 0x3C;  // what every plane holds under the sprites

struct BlinkTest : test::MachineTest {
    void SetUp() override {
        writeSideFile("star.lib", starLibrary());
        useGrid();
        m.video.setMode(0x12);
        p.currentMode = 1;  // as a 640 x 480 picture leaves it
        fillPlanes({kUnder, kUnder, kUnder, kUnder}, 38400);
    }

    // Runs a script in process; true when it ran to its end.
    bool run(const std::string& source) {
        authoring::ScriptBlock block = authoring::compileScript(source);
        const auto size = static_cast<uint32_t>(block.bytes.size());
        block.bytes.push_back(0);
        try {
            runScript(p, block.bytes.data(), size);
        } catch (const PlayerExit&) {
            return false;
        }
        return true;
    }
    // Whether a cell shows frame 0 of the sprite set of that colour: the sprite on its left
    // half, what it had before on its right half, in every row and plane.
    bool showsSprite(int cell, int colour) const {
        std::array<uint8_t, 4> want{};
        for (int k = 0; k < 4; ++k) want[k] = ((colour >> k) & 1 ? 0xF0 : 0) | (kUnder & 0x0F);
        return cellHolds(cell, want);
    }
    bool untouched(int cell) const { return cellHolds(cell, {kUnder, kUnder, kUnder, kUnder}); }
    // Whether every row of the 8 x 8 cell holds bytes[k] in plane k.
    bool cellHolds(int cell, const std::array<uint8_t, 4>& bytes) const {
        for (int row = 0; row < 8; ++row) {
            const uint32_t at = cell % 80 + (cell / 80) * 640 + row * 80;
            for (int k = 0; k < 4; ++k)
                if (m.vga.plane(k)[at] != bytes[k]) return false;
        }
        return true;
    }
};

TEST_F(BlinkTest, EndsWithFrameZeroOverTheSavedPixels) {
    grid[85] = 'S';
    grid[86] = 'T';
    grid[4799] = 'S';
    blinkCells(p, "S", 0);
    EXPECT_TRUE(showsSprite(85, 1));
    EXPECT_TRUE(showsSprite(4799, 1));
    EXPECT_TRUE(untouched(86));
    EXPECT_TRUE(untouched(84));
    // The saves lie one after another behind the visible screen, in cell order.
    for (uint32_t at : {38400u, 38407u, 38408u, 38415u})
        for (int k = 0; k < 4; ++k) EXPECT_EQ(m.vga.plane(k)[at], kUnder) << at;
    EXPECT_EQ(m.vga.plane(0)[38416], 0);
    EXPECT_FALSE(m.speaker.sounding());
}

struct SetCase {
    uint16_t set;
    int colour;  // of frame 0 of the chosen set: sprite 7 x set
};

class BlinkSets : public BlinkTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(BlinkSets, LowThreeBitsChooseTheSpriteSet) {
    grid[0] = 'S';
    blinkCells(p, "S", GetParam().set);
    EXPECT_TRUE(showsSprite(0, GetParam().colour));
}

INSTANTIATE_TEST_SUITE_P(Sets, BlinkSets,
                         ::testing::Values(SetCase{0, 1}, SetCase{1, 8}, SetCase{9, 8},
                                           SetCase{0xFFFF, 49 % 15 + 1}));

// In the 640 x 480 mode there is room for 3392 saves; the cells after them keep still and
// no save wraps round onto the visible screen.
TEST_F(BlinkTest, CellsBeyondTheOffScreenRoomKeepStill) {
    std::fill(grid.begin(), grid.begin() + kGridCells, 'A');
    blinkCells(p, "A", 0);
    EXPECT_TRUE(showsSprite(0, 1));
    EXPECT_TRUE(showsSprite(3391, 1));
    EXPECT_TRUE(untouched(3392));
    EXPECT_TRUE(untouched(4799));
}

TEST_F(BlinkTest, SpacesNeverBlink) {
    grid[10] = 'S';
    blinkCells(p, " S", 0);
    EXPECT_TRUE(showsSprite(10, 1));
    EXPECT_TRUE(untouched(9));
    EXPECT_TRUE(untouched(11));
}

// Each of the 16 steps lasts until the tick count reaches its deadline, then up to the next
// retrace.
TEST_F(BlinkTest, StepsLastTheSetNumberOfTicks) {
    grid[0] = 'S';
    for (uint8_t ticks : {1, 5}) {
        p.answer.blinkStepTicks = ticks;
        const uint32_t start = m.clock.ticks();
        blinkCells(p, "S", 0);
        const uint32_t spent = m.clock.ticks() - start;
        EXPECT_GE(spent, 16u * ticks);
        EXPECT_LE(spent, 16u * ticks + 1);
    }
}

TEST_F(BlinkTest, NothingToAnimatePlaysNothing) {
    grid[0] = 'S';
    const uint64_t start = m.clock.now();
    blinkCells(p, "", 0);
    EXPECT_FALSE(p.stars.loaded);
    blinkCells(p, "XY", 0);
    EXPECT_TRUE(p.stars.loaded);
    EXPECT_EQ(m.clock.now(), start);
    EXPECT_TRUE(untouched(0));
    EXPECT_EQ(console(), "");
}

TEST_F(BlinkTest, DebugModeWritesTheTraceInstead) {
    grid[0] = 'S';
    p.debugMode = true;
    const uint64_t start = m.clock.now();
    blinkCells(p, "S", 0);
    EXPECT_EQ(console(), "\r\n===Blink:S");
    EXPECT_EQ(m.clock.now(), start);
    EXPECT_TRUE(untouched(0));
}

TEST_F(BlinkTest, SavedWordsAreReleased) {
    grid[0] = 'S';
    const int live = p.allocations.count;
    blinkCells(p, "S", 0);
    EXPECT_EQ(p.allocations.count, live + 1);  // star.lib, kept for the run
}

TEST_F(BlinkTest, PatternFormTakesTheSetBehindAComma) {
    grid[0] = 'S';
    ASSERT_TRUE(run("blink \"S\", 9\n"));
    EXPECT_TRUE(showsSprite(0, 8));
}

// Template a_b_c at T: the second '_' stands at 1-based position 4, three cell widths on.
struct FieldCase {
    int count;
    uint16_t cellWidth;
    std::vector<int> blinking;
};

class BlinkField : public BlinkTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(BlinkField, BlinksTheCountthField) {
    const FieldCase& c = GetParam();
    grid[810] = 'T';
    p.font.cellWidth = c.cellWidth;
    ASSERT_TRUE(run("blink " + std::to_string(c.count) + " @ \"T\" using \"a_b_c\", 1\n"))
        << console();
    for (int cell = 809; cell < 820; ++cell) {
        const bool blinks =
            std::find(c.blinking.begin(), c.blinking.end(), cell) != c.blinking.end();
        EXPECT_EQ(showsSprite(cell, 8), blinks) << cell;
        EXPECT_EQ(untouched(cell), !blinks) << cell;
    }
    // The grid gets its characters back.
    EXPECT_EQ(grid[810], 'T');
    for (int cell = 811; cell < 820; ++cell) EXPECT_EQ(grid[cell], ' ') << cell;
}

INSTANTIATE_TEST_SUITE_P(Templates, BlinkField,
                         ::testing::Values(FieldCase{1, 1, {811}}, FieldCase{2, 1, {813}},
                                           FieldCase{2, 2, {816, 817}}));

struct ErrorCase {
    std::string name;
    std::string source;
    std::string message;  // the end of the console
};

class BlinkErrors : public BlinkTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(BlinkErrors, EndTheRun) {
    grid[810] = 'T';
    EXPECT_FALSE(run(GetParam().source));
    const std::string text = console();
    const std::string& tail = GetParam().message;
    ASSERT_GE(text.size(), tail.size()) << text;
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
}

const std::string kSyntax = "Синтаксическая ошибка";  // as the console writes it

INSTANTIATE_TEST_SUITE_P(
    Statements, BlinkErrors,
    ::testing::Values(
        ErrorCase{"CountBeyondTheFields", "blink 3 @ \"T\" using \"a_b_c\"\n",
                  "\r\nZEV Player: ERR 092: Character '_' not found in pattern\r\n"},
        ErrorCase{"CountZero", "blink 0 @ \"T\" using \"_\"\n", " - \r\nValue out of range\r\n"},
        ErrorCase{"CountFormWithoutAt", "blink 1 \"T\" using \"_\"\n",
                  " - \r\n" + kSyntax + "\r\n"},
        ErrorCase{"CountFormWithoutUsing", "blink 1 @ \"T\", \"_\"\n",
                  " - \r\n" + kSyntax + "\r\n"},
        ErrorCase{"SetAsString", "blink \"T\", \"1\"\n", " - \r\nType mismatch\r\n"},
        ErrorCase{"ObjectAsNumber", "blink 1 @ 5 using \"_\"\n", " - \r\nType mismatch\r\n"},
        ErrorCase{"ObjectNotInTheGrid", "blink 1 @ \"Q\" using \"_\"\n",
                  "\r\nZEV Player: ERR 009: Object 'Q' not found in map \r\n"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zev
