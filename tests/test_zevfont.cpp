// font.lib from PSF fonts: the CP866 glyph choice, zevfont's manifest, errors and output, and
// the font.lib of the build as the player loads it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "authoring/psf.h"
#include "authoring/side_file_writers.h"
#include "core/fatal.h"
#include "core/player.h"
#include "graphics/fonts.h"
#include "hosts/headless/headless_host.h"
#include "platform/cp866.h"
#include "platform/machine.h"
#include "test_files.h"

namespace zev {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Every CP866 character at glyph 1000 + its byte, and a few of the PC symbols.
std::unordered_map<char32_t, int> fullFont() {
    std::unordered_map<char32_t, int> map;
    // 0x7F is skipped here and gets glyph 9 through U+2302 below, the way the symbols of the
    // control positions do. The symbols' glyph numbers stay far below 1000, so an expected value
    // shows which entry of the map supplied it.
    for (int b = 0x20; b < 0x100; ++b)
        if (b != 0x7F) map[cp866ToUnicode(uint8_t(b))] = 1000 + b;
    map[0x263A] = 7;  // ☺
    map[0x25B6] = 8;  // ▶
    map[0x2302] = 9;  // ⌂
    map[0x0000] = 10;
    return map;
}

TEST(Cp866Glyphs, EveryByteFindsItsCharacterOrTheSymbolOfItsPosition) {
    const std::array<int, 256> g = cp866Glyphs(fullFont());
    EXPECT_EQ(g[0x80], 1000 + 0x80) << "А is the glyph of U+0410";
    EXPECT_EQ(g[0x41], 1000 + 0x41);
    EXPECT_EQ(g[0xCE], 1000 + 0xCE) << "╬";
    EXPECT_EQ(g[0xFF], 1000 + 0xFF) << "no-break space";
    EXPECT_EQ(g[0x01], 7);
    EXPECT_EQ(g[0x10], 8) << "▶ stands in for ►";
    EXPECT_EQ(g[0x7F], 9);
    EXPECT_EQ(g[0x00], kBlankGlyph) << "position 0 is blank even where the font has U+0000";
    EXPECT_EQ(g[0x02], kBlankGlyph) << "a symbol the font lacks";
    EXPECT_EQ(g[0x11], kBlankGlyph) << "neither ◄ nor ◀";

    std::unordered_map<char32_t, int> both = fullFont();
    both[0x25BA] = 11;
    EXPECT_EQ(cp866Glyphs(both)[0x10], 11) << "► itself comes first";
}

TEST(Cp866Glyphs, APrintableCharacterTheFontLacksIsAnError) {
    // The first element spells out std::pair, which fixes the element type that the other braces
    // convert to.
    for (auto [cp, message] : {std::pair{char32_t{0x0451}, "no glyph for CP866 0xF1 (U+0451)"},
                               {char32_t{0x0020}, "no glyph for CP866 0x20 (U+0020)"},
                               {char32_t{0x2593}, "no glyph for CP866 0xB2 (U+2593)"}}) {
        std::unordered_map<char32_t, int> map = fullFont();
        // Exactly one character is missing in each round, so the message has to name that byte and
        // that code point.
        map.erase(cp);
        try {
            cp866Glyphs(map);
            ADD_FAILURE() << message << ": mapped";
        } catch (const MissingGlyphError& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

struct ToolRun {
    // Stays -1 unless the run ended by exiting, so it can't be mistaken for an exit code.
    int status = -1;
    std::string out, err;
};

struct ZevfontTest : ::testing::Test {
    fs::path dir;
    // Passed to the tool as --font-dir, and the prefix of the font paths expected in its messages.
    const std::string fonts = ZEVP_FONT_DIR;

    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/zev-zevfont-XXXXXX";
        dir = mkdtemp(name);
    }
    void TearDown() override { fs::remove_all(dir); }

    ToolRun run(const std::vector<std::string>& args) {
        // The shell changes into the test's folder first, so relative arguments, and the capture
        // files named below, resolve there.
        std::string command =
            "cd " + test::shellQuoted(dir) + " && " + test::shellQuoted(ZEVFONT_BINARY);
        for (const std::string& a : args) command += " " + test::shellQuoted(a);
        const int raw = std::system((command + " >out.txt 2>err.txt").c_str());
        const Bytes out = test::readBytes(dir / "out.txt"), err = test::readBytes(dir / "err.txt");
        // The capture files lie in the same folder as the tool's output. They are removed so that
        // a count of the folder's entries finds only what the test and the tool put there.
        fs::remove(dir / "out.txt");
        fs::remove(dir / "err.txt");
        // system() returns a wait status, not an exit code, so the code has to be extracted.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1,
                {out.begin(), out.end()},
                {err.begin(), err.end()}};
    }
    ToolRun build(const std::string& manifest) {
        // The fixed name is why the expected messages begin with m.txt. Each call replaces the
        // manifest of the call before.
        test::writeText(dir / "m.txt", manifest);
        return run({"--font-dir=" + fonts, "-o", "font.lib", "m.txt"});
    }
};

TEST_F(ZevfontTest, BadInputIsOneLineNamingTheFileAndLeavesTheOutputAlone) {
    std::string seventeen, fourWide;
    for (int i = 0; i < 17; ++i) seventeen += "FullCyrSlav-VGA8.psf.gz\n";
    // One such record takes 8 + 256 * 64 = 16392 bytes. Three make 49176 and would fit in 64000;
    // four make 65568.
    for (int i = 0; i < 4; ++i) fourWide += "FullCyrSlav-Terminus32x16.psf.gz 16x32\n";
    // A PSF1 header with mode 0, which means no Unicode table, and one byte a glyph, then 256
    // empty glyphs. The length 4 is given because the literal holds a zero byte, where the string
    // would otherwise end.
    test::writeText(dir / "plain.psf", std::string("\x36\x04\x00\x01", 4) + std::string(256, '\0'));
    const struct {
        const char* name;
        std::string manifest;
        std::string message;
    } cases[] = {
        {"bad size", "FullCyrSlav-VGA16.psf.gz 8x16\n\n# note\nFullCyrSlav-VGA8.psf.gz 8by8\n",
         "m.txt:4: the size must be WIDTHxHEIGHT, not '8by8'"},
        {"extra field", "FullCyrSlav-VGA8.psf.gz 8x8 bold # x\n",
         "m.txt:1: unexpected 'bold' after the size"},
        {"seventeen records", seventeen, "m.txt:17: more than 16 records"},
        {"no records", "# nothing\n\n", "m.txt: no records"},
        {"wrong size", "FullCyrSlav-VGA16.psf.gz\r\nFullCyrSlav-VGA8.psf.gz 8x16\r\n",
         "m.txt:2: " + fonts + "/FullCyrSlav-VGA8.psf.gz is 8x8, not 8x16"},
        {"missing font", "None.psf.gz\n",
         "m.txt:1: " + fonts + "/None.psf.gz: No such file or directory"},
        {"lacking a glyph", "CyrSlav-VGA16.psf.gz\n",
         "m.txt:1: " + fonts + "/CyrSlav-VGA16.psf.gz: no glyph for CP866 0xB2 (U+2593)"},
        {"no Unicode table", (dir / "plain.psf").string() + "\n",
         "m.txt:1: " + (dir / "plain.psf").string() + " has no Unicode table"},
        {"too big", fourWide,
         "m.txt: the records take 65568 bytes; the player reads at most 64000"},
    };
    // Existing content makes a truncated or half-written output visible, not just a newly created
    // one.
    test::writeText(dir / "font.lib", "old");
    for (const auto& c : cases) {
        const ToolRun r = build(c.manifest);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.err, "zevfont: " + c.message + "\n") << c.name;
        EXPECT_EQ(test::readBytes(dir / "font.lib"), Bytes({'o', 'l', 'd'})) << c.name;
        // The three entries are plain.psf, font.lib and m.txt; a temporary file left behind would
        // be a fourth.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 3) << c.name << ": leftovers";
    }
    const ToolRun missing = run({"-o", "font.lib", "none.txt"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "zevfont: none.txt: cannot read: No such file or directory\n");
    // m.txt still holds the oversized manifest of the last case. A good one is needed for the run
    // to get as far as writing the output.
    test::writeText(dir / "m.txt", "FullCyrSlav-VGA8.psf.gz\n");
    const ToolRun unwritable = run({"--font-dir=" + fonts, "-o", "none/font.lib", "m.txt"});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(unwritable.err, "zevfont: none/font.lib: cannot write: No such file or directory\n");
}

TEST_F(ZevfontTest, BadUsageExitsWithTwo) {
    // In order: no arguments, no -o, no manifest, two manifests, an unknown option, -o without its
    // value, and -o twice. No m.txt exists here, so a tool that went on to read it would exit with
    // 1 and not 2.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"m.txt"},
        {"-o", "font.lib"},
        {"-o", "font.lib", "a.txt", "b.txt"},
        {"--fontdir=/x", "-o", "font.lib", "m.txt"},
        {"m.txt", "-o"},
        {"-o", "a.lib", "-o", "b.lib", "m.txt"},
    };
    for (const auto& args : cases) {
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
        EXPECT_NE(r.err.find("(see zevfont --help)\n"), std::string::npos) << r.err;
    }
    const ToolRun help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match only at the start, so this checks a prefix.
    EXPECT_EQ(help.out.rfind("Usage: zevfont [--help] [--font-dir=DIR] -o FONT.LIB MANIFEST\n", 0),
              0u);
}

// The bytes of glyph g of the record at offset at.
Bytes glyphOf(const Bytes& lib, size_t at, int g) {
    // Bytes 6 and 7 of the record header hold the size of one glyph, low byte first. The glyphs
    // follow the 8-byte header: with 16 bytes a glyph, glyph 0x41 begins at 8 + 65 * 16 = 1048
    // from the record's start.
    const size_t glyphBytes = lib[at + 6] | lib[at + 7] << 8;
    const auto start = lib.begin() + at + 8 + g * glyphBytes;
    return Bytes(start, start + glyphBytes);
}

// A PSF glyph's rows as font.lib stores them: one byte each for 8 wide, little-endian words
// for 16 wide.
Bytes stored(const authoring::PsfFont& font, char32_t cp) {
    Bytes out;
    for (uint32_t row : authoring::psfGlyphRows(font, font.unicode.at(cp))) {
        out.push_back(uint8_t(row));
        // The low byte has already gone out, so a row of 0x8001 is stored as 01 80.
        if (font.width == 16) out.push_back(uint8_t(row >> 8));
    }
    return out;
}

TEST_F(ZevfontTest, RecordsHoldTheFontsGlyphsInCp866Order) {
    // The manifest also covers indentation, a comment after a record, and a record without a size,
    // which takes the size of the font itself.
    const ToolRun r = build(
        "# two records\n"
        "  FullCyrSlav-VGA16.psf.gz 8x16   # default\n"
        "FullCyrSlav-Terminus32x16.psf.gz\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const Bytes lib = test::readBytes(dir / "font.lib");
    // A record is 8 header bytes and 256 glyphs: 8 + 256 * 16 = 4104 for 8x16, and 8 + 256 * 64 =
    // 16392 for 16x32, whose 32 rows take two bytes each. The second record therefore begins at
    // 4104.
    ASSERT_EQ(lib.size(), 4104u + 16392u);
    // After the two marker bytes come width, height and bytes per glyph, each a little-endian
    // word.
    EXPECT_EQ(Bytes(lib.begin(), lib.begin() + 8), (Bytes{0xAA, 0x55, 8, 0, 16, 0, 16, 0}));
    EXPECT_EQ(Bytes(lib.begin() + 4104, lib.begin() + 4112),
              (Bytes{0xAA, 0x55, 16, 0, 32, 0, 64, 0}));
    // The expected glyphs are looked up by code point in the source fonts, so a glyph stored at
    // the wrong CP866 position shows up as a difference.
    const auto vga = authoring::readPsf(fonts + "/FullCyrSlav-VGA16.psf.gz");
    const auto terminus = authoring::readPsf(fonts + "/FullCyrSlav-Terminus32x16.psf.gz");
    for (auto [byte, cp] : {std::pair{0x80, char32_t{0x0410}},
                            {0x41, U'A'},
                            {0xEF, 0x044F},
                            {0xCE, 0x256C},
                            {0x01, 0x263A}}) {
        EXPECT_EQ(glyphOf(lib, 0, byte), stored(vga, cp)) << byte;
        EXPECT_EQ(glyphOf(lib, 4104, byte), stored(terminus, cp)) << byte;
    }
    EXPECT_EQ(glyphOf(lib, 0, 0), Bytes(16, 0));
}

struct FileClose {
    // unique_ptr doesn't call its deleter for a null pointer, so fclose gets only an open file.
    void operator()(std::FILE* f) const { std::fclose(f); }
};

TEST(BuiltFontLibrary, PlayerLoadsEnoughFontsForTheControlCodesAndAWideOne) {
    HeadlessHost host;
    MachineConfig cfg;
    // Declared before the machine, which is handed the bare pointer, so the file is closed only
    // after the machine is gone.
    const std::unique_ptr<std::FILE, FileClose> out(std::tmpfile());
    Machine m{cfg, host, out.get()};
    Player p{m};
    p.dataDir = ZEVP_BUILD_DIR;
    ASSERT_NO_THROW(loadFontLibrary(p));
    // An assertion that stops the test, because the checks below index the fonts.
    ASSERT_GE(p.fontLibrary.fontCount, 5) << "control codes 2 and 3 select fonts 3 and 4";
    // Cells are counted in units of 8 pixels, so 8 x 16 gives 1 and 2.
    EXPECT_EQ(fontCellSize(p, 0).width, 1);
    EXPECT_EQ(fontCellSize(p, 0).height, 2) << "font 0 is 8 x 16";
    bool wide = false;
    for (uint16_t f = 0; f < p.fontLibrary.fontCount; ++f) {
        const uint8_t* record = p.fontLibrary.data + p.fontLibrary.fontOffsets[f];
        // The width is the little-endian word after the two marker bytes. Widths from 9 to 16 are
        // those that need two bytes a row.
        const int width = record[2] | record[3] << 8;
        wide = wide || (width >= 9 && width <= 16);
    }
    EXPECT_TRUE(wide);
}

}  // namespace
}  // namespace zev
