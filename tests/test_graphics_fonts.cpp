// font.lib: the record walk, its checks and messages, the byte order of wide fonts, font
// selection, and where the side files are looked for.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "container/side_file_search.h"
#include "core/fatal.h"
#include "core/player.h"
#include "graphics/fonts.h"
#include "platform/host.h"
#include "platform/machine.h"

#include "machine_rig.h"

namespace zev {
namespace {

using Bytes = std::vector<uint8_t>;

// One record; glyph byte i holds i mod 251, so that a swap of neighbours shows.
Bytes fontRecord(int width, int height, int glyphBytes) {
    Bytes r = {0xAA, 0x55};
    for (int v : {width, height, glyphBytes}) {
        r.push_back(v & 0xFF);
        r.push_back(v >> 8);
    }
    for (int i = 0; i < glyphBytes * 256; ++i) r.push_back(i % 251);
    return r;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& b : parts) all.insert(all.end(), b.begin(), b.end());
    return all;
}

struct FontsTest : test::MachineTest {
    void SetUp() override { useDataDir(); }

    void writeLibrary(const Bytes& bytes) { writeFile("font.lib", bytes); }
    // What the console got from a load that must end the player.
    std::string failingLoad() {
        try {
            loadFontLibrary(p);
        } catch (const PlayerExit& e) {
            EXPECT_EQ(e.status, 1);
            return consoleSince();
        }
        ADD_FAILURE() << "font.lib loaded";
        return {};
    }
};

TEST_F(FontsTest, RecordsLoadInFileOrder) {
    writeLibrary(join({fontRecord(8, 8, 8), fontRecord(16, 16, 32), fontRecord(12, 20, 40)}));
    loadFontLibrary(p);
    EXPECT_EQ(p.fontLibrary.fontCount, 3);
    EXPECT_EQ(p.fontLibrary.fontOffsets[0], 0);
    EXPECT_EQ(p.fontLibrary.fontOffsets[1], 8 + 8 * 256);
    EXPECT_EQ(p.fontLibrary.fontOffsets[2], 8 + 8 * 256 + 8 + 32 * 256);
    EXPECT_EQ(p.font.currentFont, 0);
    EXPECT_EQ(p.font.cellWidth, 1);
    EXPECT_EQ(p.font.cellHeight, 1);
}

TEST_F(FontsTest, SelectingAFontBeyondTheLibraryKeepsTheCurrentOne) {
    writeLibrary(join({fontRecord(8, 8, 8), fontRecord(16, 16, 32), fontRecord(12, 20, 40)}));
    selectFont(p, 2);
    EXPECT_EQ(p.font.currentFont, 2);
    EXPECT_EQ(p.font.cellWidth, 2);
    EXPECT_EQ(p.font.cellHeight, 3);
    for (uint16_t beyond : {uint16_t{3}, uint16_t{65535}}) {
        p.font.cellWidth = 9;
        p.font.cellHeight = 9;
        selectFont(p, beyond);
        EXPECT_EQ(p.font.currentFont, 2);
        EXPECT_EQ(p.font.cellWidth, 2);
        EXPECT_EQ(p.font.cellHeight, 3);
    }
}

// Glyphs read the library's bytes with each row's left byte first: only the glyph data of
// fonts 9 to 16 pixels wide has its words turned round; headers and other fonts read as stored.
TEST_F(FontsTest, OnlyFontsNineToSixteenPixelsWideSwapTheirRowBytes) {
    const Bytes file = join({fontRecord(8, 8, 8), fontRecord(12, 20, 40), fontRecord(17, 8, 24)});
    writeLibrary(file);
    loadFontLibrary(p);
    auto byte = [&](uint32_t at) { return fontLibraryByte(p.fontLibrary, at); };
    const uint32_t narrow = 8, wide = p.fontLibrary.fontOffsets[1] + 8,
                   wider = p.fontLibrary.fontOffsets[2] + 8;
    EXPECT_EQ(byte(narrow), file[narrow]);
    EXPECT_EQ(byte(narrow + 1), file[narrow + 1]);
    EXPECT_EQ(byte(wide - 8), file[wide - 8]);
    EXPECT_EQ(byte(wide - 1), file[wide - 1]);
    EXPECT_EQ(byte(wide), file[wide + 1]);
    EXPECT_EQ(byte(wide + 1), file[wide]);
    EXPECT_EQ(byte(wide + 40 * 256 - 1), file[wide + 40 * 256 - 2]);
    EXPECT_EQ(byte(wider - 8), file[wider - 8]);
    EXPECT_EQ(byte(wider), file[wider]);
    EXPECT_EQ(byte(wider + 1), file[wider + 1]);
}

TEST_F(FontsTest, SixteenRecordsAreTakenAndTheRestIgnored) {
    Bytes file;
    for (int i = 0; i < 16; ++i) file = join({file, fontRecord(8, 8, 1)});
    file.insert(file.end(), {0x00, 0x00, 0x01});  // no magic, too short: never looked at
    writeLibrary(file);
    loadFontLibrary(p);
    EXPECT_EQ(p.fontLibrary.fontCount, 16);
}

TEST_F(FontsTest, FileOfExactly64000BytesIsAccepted) {
    Bytes file;
    for (int i = 0; i < 15; ++i) file = join({file, fontRecord(8, 8, 1)});
    file = join({file, fontRecord(8, 8, 234)});
    file.resize(kMaxFontFileSize, 0xEE);
    writeLibrary(file);
    loadFontLibrary(p);
    EXPECT_EQ(p.fontLibrary.fontCount, 16);
}

TEST_F(FontsTest, LoadsOnce) {
    writeLibrary(fontRecord(8, 8, 8));
    loadFontLibrary(p);
    std::filesystem::remove(dir / "font.lib");
    loadFontLibrary(p);
    selectFont(p, 0);
    EXPECT_EQ(p.fontLibrary.fontCount, 1);
}

struct BadLibrary {
    const char* what;
    Bytes file;
    const char* message;
};

TEST_F(FontsTest, BadLibrariesEndThePlayer) {
    Bytes noMagic = fontRecord(8, 8, 1);
    noMagic[0] = 0x55;
    Bytes secondWithoutMagic = join({fontRecord(8, 8, 1), fontRecord(8, 8, 1)});
    secondWithoutMagic[8 + 256] = 0;
    Bytes runsPastTheEnd = fontRecord(8, 8, 2);
    runsPastTheEnd.pop_back();
    Bytes tooLong(kMaxFontFileSize + 1, 0);
    const BadLibrary cases[] = {
        {"no magic", noMagic, "ERR 008: Bad file format: font.lib\r\n"},
        {"second record", secondWithoutMagic, "ERR 008: Bad file format: font.lib\r\n"},
        {"past the end", runsPastTheEnd, "ERR 008: Bad file format: font.lib\r\n"},
        {"short header", join({fontRecord(8, 8, 1), Bytes{0xAA, 0x55, 8}}),
         "ERR 008: Bad file format: font.lib\r\n"},
        {"empty", {}, "ERR 008: Bad file format: font.lib\r\n"},
        {"too long", tooLong, "ERR 008: File too long: font.lib\r\n"},
    };
    for (const BadLibrary& c : cases) {
        writeLibrary(c.file);
        EXPECT_NE(failingLoad().find(c.message), std::string::npos) << c.what;
        EXPECT_FALSE(p.fontLibrary.loaded) << c.what;
    }
}

// The text screen's 8 x 16 font comes from the library's one read: also when a later record
// ends the player, so that its message can be shown; never from a library too long to read.
TEST_F(FontsTest, TheTextScreenTakesTheFirst8x16RecordOfTheSameRead) {
    const Bytes text = fontRecord(8, 16, 16);
    writeLibrary(join({fontRecord(8, 8, 8), fontRecord(16, 16, 32), text}));
    loadFontLibrary(p);
    ASSERT_TRUE(m.textFont.present());
    EXPECT_EQ(m.textFont.row('A', 3), text[8 + 'A' * 16 + 3]);
    EXPECT_EQ(m.textFont.row(255, 15), text[8 + 255 * 16 + 15]);

    Bytes laterRecordBad = join({text, fontRecord(8, 8, 1)});
    laterRecordBad[text.size()] = 0;
    for (const Bytes& bad : {laterRecordBad, join({text, Bytes(kMaxFontFileSize, 0)})}) {
        Machine fresh(MachineConfig{}, host, file.f);
        Player q(fresh);
        q.dataDir = p.dataDir;
        writeLibrary(bad);
        EXPECT_THROW(loadFontLibrary(q), PlayerExit);
        EXPECT_EQ(fresh.textFont.present(), bad.size() <= kMaxFontFileSize);
        if (fresh.textFont.present()) {
            EXPECT_EQ(fresh.textFont.row('A', 3), text[8 + 'A' * 16 + 3]);
        }
    }
}

// The library costs the far heap its length, as one allocation, whatever of it is read later;
// a heap too small for it ends the player at the load.
TEST_F(FontsTest, TheLibraryCostsTheFarHeapItsLength) {
    const Bytes lib = join({fontRecord(8, 8, 8), fontRecord(16, 16, 32)});
    writeLibrary(lib);
    const uint64_t before = m.memory.liveBytes(), count = m.memory.allocationCount();
    loadFontLibrary(p);
    EXPECT_EQ(m.memory.liveBytes() - before, lib.size());
    EXPECT_EQ(m.memory.allocationCount() - count, 1u);

    consoleSince();
    {
        MachineConfig small;
        small.memoryLimit = lib.size() - 1;
        Machine fresh(small, host, file.f);
        Player q(fresh);
        q.dataDir = p.dataDir;
        EXPECT_THROW(loadFontLibrary(q), PlayerExit);
        EXPECT_FALSE(q.fontLibrary.loaded);
        EXPECT_EQ(fresh.memory.liveBytes(), 0u);
    }
    EXPECT_NE(consoleSince().find("ERR 002: Not enough memory"), std::string::npos);
}

TEST_F(FontsTest, MissingLibraryIsReportedByItsName) {
    EXPECT_NE(failingLoad().find("ERR 008: File not found: font.lib\r\n"), std::string::npos);
}

TEST_F(FontsTest, SideFilesAreReadFromTheDataDirectory) {
    Player plain{m};
    EXPECT_EQ(sideFilePath(plain, "star.lib"), "star.lib");
    plain.dataDir = "/opt/zev";
    EXPECT_EQ(sideFilePath(plain, "font.lib"), "/opt/zev/font.lib");
    plain.dataDir = "/opt/zev/";
    EXPECT_EQ(sideFilePath(plain, "font.lib"), "/opt/zev/font.lib");
}

}  // namespace
}  // namespace zev
