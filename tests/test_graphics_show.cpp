// Pictures drawn in process: the mode table's drivers, placement, chunk refills, the masked
// reveal, and the refusals of pictures that cannot be shown. Pixels are read back from the
// adapter's planes, its linear memory and the Hercules memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "authoring/chunk_encoder.h"
#include "authoring/container_writer.h"
#include "authoring/synthetic.h"
#include "container/container.h"
#include "core/fatal.h"
#include "core/player.h"
#include "graphics/pictures.h"
#include "graphics/video_modes.h"
#include "platform/host.h"
#include "platform/machine.h"

#include "machine_rig.h"

namespace zev {
namespace {

using Bytes = std::vector<uint8_t>;
using authoring::BlockOptions;
using authoring::ContainerWriter;
using authoring::PackOptions;

constexpr uint16_t kPaletteBytes[] = {768, 768, 768, 17, 0};
constexpr int kPlanes[] = {4, 4, 1, 4, 1};

struct PictureLayout {
    uint8_t mode = 1;
    uint16_t x = 0, y = 0, width = 1, rows = 1;
};

// Byte i of the rows (after the palette) is data(i); palette byte j is j mod 64.
Bytes picture(const PictureLayout& s, const std::function<uint8_t(uint32_t)>& data) {
    Bytes b = {s.mode};
    for (uint16_t v : {s.x, s.y, s.width, s.rows}) {
        b.push_back(v & 0xFF);
        b.push_back(v >> 8);
    }
    for (int j = 0; j < kPaletteBytes[s.mode]; ++j) b.push_back(j % 64);
    const uint32_t n = uint32_t{s.rows} * s.width * kPlanes[s.mode];
    for (uint32_t i = 0; i < n; ++i) b.push_back(data(i));
    return b;
}

// Four-plane data where screen byte k of a row holds colour c in all eight pixels.
Bytes solid(const PictureLayout& s, uint8_t colour) {
    return picture(s, [=](uint32_t i) -> uint8_t { return (colour >> (i % 4)) & 1 ? 0xFF : 0; });
}

// Stored chunks as large as the buffer allows: full-screen fixtures pack at once.
BlockOptions stored(uint32_t rowBytes) {
    PackOptions pack;
    pack.storedOnly = true;
    pack.maxChunkSize = authoring::pictureChunkLimit(rowBytes);
    BlockOptions options;
    options.pack = pack;
    return options;
}

struct ShowTest : test::MachineTest {
    ContainerWriter writer{"show"};

    void SetUp() override { useGrid(); }

    void add(const std::string& name, const Bytes& data, const BlockOptions& options = {}) {
        writer.addBlock('A', name, data, options);
    }
    void load() {
        writer.addScript("main", "end\n");
        const std::string path = (dir / "t.zev").string();
        writer.writeFile(path);
        ASSERT_TRUE(p.container.file.open(path));
        loadContainer(p);
    }
    // The console after a show that must end the run.
    std::string failingShow(const char* name) {
        EXPECT_THROW(showPicture(p, name, -1), PlayerExit);
        return console();
    }
    // Fills the visible 640 x 480 screen with one colour, keeping the current mode.
    void paint(uint8_t colour) { MachineTest::paint(colour, 38400); }
};

struct ModeCase {
    uint8_t entry;
    uint8_t biosMode;  // what the BIOS reports after the show
    int16_t cellCount;
};

class ShowModes : public ShowTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ShowModes, SetTheModeAndTheCellCount) {
    const ModeCase& c = GetParam();
    add("p", picture({c.entry, 0, 0, 1, 1}, [](uint32_t) { return 0; }));
    load();
    p.cellCount = 1234;
    showPicture(p, "p", -1);
    EXPECT_EQ(p.currentMode, c.entry);
    EXPECT_EQ(m.video.getMode(), c.biosMode);
    EXPECT_EQ(p.cellCount, c.cellCount);
}

// The Hercules entries never switch the VGA by themselves: they only mark the mode byte and
// leave the cell count alone.
INSTANTIATE_TEST_SUITE_P(Entries, ShowModes,
                         ::testing::Values(ModeCase{0, 0x10, 3440}, ModeCase{1, 0x12, 4800},
                                           ModeCase{2, 0x13, 1000}, ModeCase{3, 6, 1234},
                                           ModeCase{4, 6, 1234}));

TEST_F(ShowTest, FirstPictureClearsTheScreenAndLoadsThePalette) {
    add("p", solid({1, 2, 16, 3, 8}, 12));
    load();
    m.vga.biosModeSet(0x12, false);  // something on the screen of another mode
    m.vga.write(0, 0xFF);
    showPicture(p, "p", -1);
    EXPECT_EQ(pixel(0, 0), 0);  // the mode set cleared it
    EXPECT_EQ(pixel(15, 16), 0);
    EXPECT_EQ(pixel(16, 16), 12);  // x = 2 screen bytes, y = 16, 3 bytes wide
    EXPECT_EQ(pixel(39, 23), 12);
    EXPECT_EQ(pixel(40, 16), 0);
    EXPECT_EQ(pixel(16, 24), 0);
    for (int j = 0; j < 768; ++j) ASSERT_EQ(m.vga.dac()[j], j % 64) << j;
}

TEST_F(ShowTest, PictureInTheCurrentModeOverwritesOnlyItsRectangle) {
    add("p", solid({1, 10, 100, 5, 20}, 9));
    load();
    m.video.setMode(0x12);
    paint(3);
    showPicture(p, "p", -1);
    for (int y : {99, 100, 119, 120}) {
        for (int x : {79, 80, 119, 120}) {
            const bool inside = y >= 100 && y < 120 && x >= 80 && x < 120;
            EXPECT_EQ(pixel(x, y), inside ? 9 : 3) << x << "," << y;
        }
    }
}

TEST_F(ShowTest, KeepMemoryBitCountsAsTheCurrentMode) {
    add("p", solid({1, 0, 0, 1, 1}, 1));
    load();
    m.video.setMode(0x92);
    paint(6);
    showPicture(p, "p", -1);
    EXPECT_EQ(m.video.getMode(), 0x92);  // no mode set
    EXPECT_EQ(pixel(0, 0), 1);
    EXPECT_EQ(pixel(8, 0), 6);
}

// Each pixel row gets its own pattern, so a seam, a lost byte or a repeated row shows.
TEST_F(ShowTest, RowsSplitBetweenChunksAreCarriedOver) {
    const PictureLayout s{1, 7, 3, 13, 200};  // 52 bytes a row
    const auto data = [](uint32_t i) { return static_cast<uint8_t>(i * 7 + i / 52); };
    PackOptions pack;
    pack.maxChunkSize = 1000;  // never a multiple of the row
    pack.firstChunkMin = 9 + 768 + 10;
    BlockOptions options;
    options.pack = pack;
    add("p", picture(s, data), options);
    load();
    showPicture(p, "p", -1);
    for (uint32_t r = 0; r < s.rows; ++r) {
        for (uint32_t k = 0; k < s.width; ++k) {
            const uint32_t at = (s.y + r) * 80 + s.x + k;
            for (int plane = 0; plane < 4; ++plane)
                ASSERT_EQ(m.vga.plane(plane)[at], data((r * s.width + k) * 4 + plane))
                    << "row " << r << " byte " << k;
        }
    }
}

TEST_F(ShowTest, ChunksThatFillTheWholeBufferAreDrawnWithoutASeam) {
    // The writer's own packing: a chunk that starts on a row may fill all 9216 bytes.
    const Bytes data = authoring::syntheticPlanarPicture(1, 480, 5);
    add("p", data);
    const auto parsed = authoring::parseContainer(writer.bytes());
    const auto lengths = authoring::unpackStream(parsed.blocks.back().data).chunkLengths;
    EXPECT_GT(*std::max_element(lengths.begin() + 1, lengths.end()), 9216u - 319u);
    load();
    showPicture(p, "p", -1);
    for (uint32_t at = 0; at < 480 * 80; ++at)
        for (int plane = 0; plane < 4; ++plane)
            ASSERT_EQ(m.vga.plane(plane)[at], data[9 + 768 + at * 4 + plane])
                << "screen byte " << at;
}

TEST_F(ShowTest, PaletteIsLoadedAtTheStartOfARetrace) {
    add("p", solid({1, 0, 0, 1, 1}, 1));
    load();
    showPicture(p, "p", -1);
    EXPECT_GT(m.clock.now(), 0u);
    EXPECT_TRUE(m.inRetrace());
}

// The Hercules driver's mode set: graphics registers, 32 KiB of cleared memory, display on.
TEST_F(ShowTest, HerculesGraphicsSetUp) {
    ZeroedBytes& memory = m.video.hercules.memory;
    std::fill(memory.begin(), memory.end(), 0x55);
    EXPECT_TRUE(VideoModeTable[4].ops.setMode(p, VideoModeTable[4]));
    EXPECT_EQ(memory[32767], 0);
    EXPECT_EQ(memory[32768], 0x55);
    EXPECT_EQ(m.video.hercules.modeControl, 0x0A);
    const uint8_t crtc[] = {0x35, 0x2D, 0x2E, 0x07, 0x5B, 0x02, 0x57, 0x57, 0x02, 0x03, 0};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(m.video.hercules.crtc[i], crtc[i]) << i;
    EXPECT_EQ(m.video.modeByte(), 6);
}

TEST_F(ShowTest, PositionOfACellReplacesTheHeadersPlace) {
    add("p", solid({1, 40, 300, 1, 8}, 14));
    load();
    showPicture(p, "p", 85);
    EXPECT_EQ(pixel(40, 8), 14);  // x = 5, y = 8
    EXPECT_EQ(pixel(47, 15), 14);
    EXPECT_EQ(pixel(40, 16), 0);
    EXPECT_EQ(pixel(320, 300), 0);
}

TEST_F(ShowTest, LinearModeCopiesOneBytePerPixel) {
    add("p", picture({2, 10, 5, 4, 3}, [](uint32_t i) { return static_cast<uint8_t>(100 + i); }));
    load();
    showPicture(p, "p", -1);
    const ZeroedBytes& memory = m.vga.linearMemory();
    EXPECT_EQ(memory[5 * 320 + 9], 0);
    EXPECT_EQ(memory[5 * 320 + 10], 100);
    EXPECT_EQ(memory[5 * 320 + 13], 103);
    EXPECT_EQ(memory[7 * 320 + 13], 111);
    EXPECT_EQ(memory[8 * 320 + 10], 0);
}

// Rows interleave over four 8 KiB banks; four-plane data gives its plane 0 byte, the palette
// block of 17 bytes is skipped.
TEST_F(ShowTest, HerculesRowsGoToTheirBanks) {
    add("p", picture({3, 2, 5, 2, 3}, [](uint32_t i) { return static_cast<uint8_t>(i); }));
    add("q", picture({4, 1, 0, 3, 1}, [](uint32_t i) { return static_cast<uint8_t>(0xA0 + i); }));
    load();
    showPicture(p, "p", -1);
    const ZeroedBytes& memory = m.video.hercules.memory;
    EXPECT_EQ(memory[1 * 8192 + 1 * 90 + 2], 0);  // row 5, plane 0 of the first screen byte
    EXPECT_EQ(memory[1 * 8192 + 1 * 90 + 3], 4);
    EXPECT_EQ(memory[2 * 8192 + 1 * 90 + 2], 8);   // row 6
    EXPECT_EQ(memory[3 * 8192 + 1 * 90 + 3], 20);  // row 7
    EXPECT_EQ(m.video.modeByte(), 6);
    showPicture(p, "q", -1);  // one byte per screen byte
    EXPECT_EQ(memory[1], 0xA0);
    EXPECT_EQ(memory[2], 0xA1);
    EXPECT_EQ(memory[3], 0xA2);
}

TEST_F(ShowTest, MaskedShowDrawsOnlyInTheChosenObjectsCells) {
    for (int row = 0; row < 60; ++row)
        for (int col = 0; col < 40; ++col) grid[row * 80 + col] = 'A';
    grid[4000 + 70] = 'C';
    add("p", solid({1, 0, 0, 80, 480}, 10), stored(320));
    load();
    m.video.setMode(0x12);
    paint(2);
    showPictureMasked(p, "p", "AB", -1);
    EXPECT_EQ(pixel(0, 0), 10);
    EXPECT_EQ(pixel(319, 479), 10);
    EXPECT_EQ(pixel(320, 0), 2);  // the right half keeps its contents
    EXPECT_EQ(pixel(639, 479), 2);
    EXPECT_EQ(pixel(70 * 8, 50 * 8), 2);  // C is not chosen
}

// A picture starting at pixel row 4 reveals each pixel row by its own grid row: rows 8 to
// 15 by grid row 1, the others by rows 0 and 2.
TEST_F(ShowTest, MaskedRowsFollowTheGridRowOfEachPixelRow) {
    for (int col = 0; col < 80; ++col) grid[80 + col] = 'A';
    grid[0] = grid[160] = 'B';
    add("p", solid({1, 0, 4, 2, 20}, 7));
    load();
    m.video.setMode(0x12);
    showPictureMasked(p, "p", "A", -1);
    EXPECT_EQ(pixel(0, 7), 0);
    EXPECT_EQ(pixel(0, 8), 7);
    EXPECT_EQ(pixel(15, 15), 7);
    EXPECT_EQ(pixel(0, 16), 0);
    EXPECT_EQ(pixel(16, 8), 0);  // past the picture's width
}

// Cells from the cell count on are never revealed; the 320 x 200 mode's count is 1000.
TEST_F(ShowTest, MaskedShowStopsAtTheCellCount) {
    grid.assign(kGridBytes, 'A');
    add("p", solid({1, 0, 0, 80, 480}, 5), stored(320));
    add("q", solid({0, 0, 0, 80, 350}, 5), stored(320));
    load();
    showPictureMasked(p, "p", "A", -1);
    EXPECT_EQ(pixel(639, 479), 5);
    paint(0);
    showPictureMasked(p, "q", "A", -1);  // 3440 cells: 43 whole rows
    EXPECT_EQ(pixel(639, 343), 5);
    EXPECT_EQ(pixel(0, 344), 0);
}

TEST_F(ShowTest, MaskedPictureOfOneBytePerScreenByteRevealsNothing) {
    grid.assign(kGridBytes, 'A');
    add("p", picture({2, 0, 0, 320, 10}, [](uint32_t) { return 9; }));
    load();
    showPictureMasked(p, "p", "A", -1);
    EXPECT_EQ(m.video.getMode(), 0x13);
    EXPECT_EQ(m.vga.linearMemory()[0], 0);
    EXPECT_EQ(m.vga.dac()[5], 5);  // the palette is loaded all the same
}

// A picture whose data ends before its rows keeps the rows it has and ends the show.
TEST_F(ShowTest, DataEndingEarlyStopsTheDrawing) {
    Bytes data = solid({1, 0, 0, 1, 100}, 15);
    data.resize(9 + 768 + 4 * 10 + 2);  // ten rows and half of the eleventh
    authoring::RawBlock raw;
    raw.type = 'A';
    raw.name = "p";
    raw.data = authoring::packStream(data);
    raw.unpackedSize = 9 + 768 + 400;  // as the header claims
    writer.addRawBlock(raw);
    load();
    showPicture(p, "p", -1);
    EXPECT_EQ(pixel(0, 9), 15);
    EXPECT_EQ(pixel(0, 10), 0);
    EXPECT_EQ(console(), "");
}

struct RefusalCase {
    std::string name;
    Bytes stream;       // the packed block data
    std::string fatal;  // the console's message line
};

Bytes header(uint8_t mode, uint16_t width) {
    return {mode, 0, 0, 0, 0, static_cast<uint8_t>(width & 0xFF), static_cast<uint8_t>(width >> 8),
            1,    0};
}

Bytes withPalette(Bytes head, size_t paletteBytes) {
    head.resize(head.size() + paletteBytes, 0);
    return head;
}

std::vector<RefusalCase> refusals() {
    const std::string badMode = "\r\nZEV Player: ERR 032: Bad videomode in p\r\n";
    Bytes tooBig = withPalette(header(1, 2000), 768);
    tooBig.resize(9216 + 1, 0);  // one chunk that cannot fit
    PackOptions whole;
    whole.maxChunkSize = 16000;
    return {
        {"ModeIndexFive", authoring::packStream(withPalette(header(5, 1), 768)), badMode},
        {"HeaderCut", authoring::packStream(Bytes{1, 0, 0, 0}), badMode},
        {"PaletteCut", authoring::packStream(withPalette(header(1, 1), 700)), badMode},
        {"RowWiderThanTheBuffer", authoring::packStream(withPalette(header(1, 2305), 768)),
         badMode},
        {"ChunkLargerThanTheBuffer", authoring::packStream(tooBig, whole),
         "\r\nZEV Player: ERR 021: Bad compress format\r\n"},
    };
}

class ShowRefusals : public ShowTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ShowRefusals, EndTheRun) {
    authoring::RawBlock raw;
    raw.type = 'A';
    raw.name = "p";
    raw.data = GetParam().stream;
    raw.unpackedSize = 100000;
    writer.addRawBlock(raw);
    load();
    EXPECT_EQ(failingShow("p"), GetParam().fatal);
}

INSTANTIATE_TEST_SUITE_P(Pictures, ShowRefusals, ::testing::ValuesIn(refusals()),
                         [](const auto& info) { return info.param.name; });

TEST_F(ShowTest, MissingPictureNamesItWithoutASpace) {
    add("p", solid({1, 0, 0, 1, 1}, 1));
    load();
    EXPECT_EQ(failingShow("sky"), "\r\nZEV Player: ERR 024: Pic not found:sky\r\n");
}

TEST_F(ShowTest, PictureBufferIsReleased) {
    add("p", solid({1, 0, 0, 1, 1}, 1));
    load();
    const int live = p.allocations.count;
    showPicture(p, "p", -1);
    showPictureMasked(p, "p", "A", -1);
    EXPECT_EQ(p.allocations.count, live);
}

}  // namespace
}  // namespace zev
