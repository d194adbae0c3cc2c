// The PSF reader: both versions, their Unicode tables, gzip'd files and malformed input.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "authoring/psf.h"

namespace zev::authoring {
namespace {

using Bytes = std::vector<uint8_t>;

void append(Bytes& to, const Bytes& more) {
    to.insert(to.end(), more.begin(), more.end());
}

void le16(Bytes& to, uint32_t v) {
    to.insert(to.end(), {uint8_t(v), uint8_t(v >> 8)});
}

void le32(Bytes& to, uint32_t v) {
    // Writes the lowest byte first, whatever the byte order of the machine running the test.
    for (int i = 0; i < 4; ++i) to.push_back(uint8_t(v >> (8 * i)));
}

// Byte i of glyph g is g + i (mod 256), so that every glyph and row differs.
Bytes glyphData(int count, int glyphBytes) {
    // The conversion to uint8_t wraps, so glyph 255 of four rows is 255, 0, 1, 2, which the tests
    // below rely on.
    Bytes out;
    for (int g = 0; g < count; ++g)
        for (int i = 0; i < glyphBytes; ++i) out.push_back(uint8_t(g + i));
    return out;
}

// A PSF1 font of 8 x height; entries holds the table words of the first glyphs, without
// their 0xFFFF terminators; the other glyphs get empty entries.
Bytes psf1(uint8_t mode, uint8_t height, const std::vector<std::vector<uint16_t>>& entries) {
    // Bit 0 of the mode selects 512 glyphs instead of 256. The data follows the four header bytes
    // directly, one byte a row.
    const int count = mode & 1 ? 512 : 256;
    Bytes f = {0x36, 0x04, mode, height};
    append(f, glyphData(count, height));
    // Either of these two bits announces a table. Without them entries is ignored and the file
    // ends after the bitmaps.
    if (mode & 0x06) {
        for (int g = 0; g < count; ++g) {
            if (g < int(entries.size()))
                for (uint16_t w : entries[g]) le16(f, w);
            // Every glyph needs its terminator, even one without code points, because the position
            // in the table is the only thing that ties an entry to its glyph.
            le16(f, 0xFFFF);
        }
    }
    return f;
}

struct Psf2Header {
    // The defaults describe a valid font with a table, so a test names just the field it wants to
    // change. The initializers must name fields in this order.
    uint32_t version = 0, headerSize = 32, flags = 1, count = 4, glyphSize = 0, height = 3,
             width = 10;
};

Bytes psf2Header(Psf2Header h) {
    // A glyphSize of 0 means to work it out: rows are padded to whole bytes, so 10 x 3 takes 3 * 2
    // = 6 bytes. Any other value is written as given, which lets a test store one that does not
    // fit the dimensions.
    if (h.glyphSize == 0) h.glyphSize = h.height * ((h.width + 7) / 8);
    Bytes f = {0x72, 0xB5, 0x4A, 0x86};
    // The order of this list is the order of the fields in the file. With the four magic bytes
    // they make up the 32 bytes of the plain header.
    for (uint32_t v : {h.version, h.headerSize, h.flags, h.count, h.glyphSize, h.height, h.width})
        le32(f, v);
    // Only a moderately longer header is really filled up. One that claims 0xFFFFFFF0 bytes stays
    // at 32, so that the test need not allocate them.
    if (h.headerSize > 32 && h.headerSize < 64) f.resize(h.headerSize, 0xEE);  // to be skipped
    return f;
}

// A PSF2 font of 4 glyphs, 10 x 3, with a UTF-8 table.
Bytes psf2(const std::string& table, Psf2Header h = {}) {
    Bytes f = psf2Header(h);
    // The amount of data comes from width and height and not from glyphSize, so a font with a
    // false glyphSize still has its full bitmaps.
    append(f, glyphData(h.count, h.height * ((h.width + 7) / 8)));
    f.insert(f.end(), table.begin(), table.end());
    return f;
}

// FF ends the entry of a glyph and FE starts a sequence inside it. The literal has to be split
// after \xFE and \xFF where E or A follows, because these letters are hex digits and would be
// taken into the escape.
const std::string kTable =
    "A\xD0\x90\xFF"  // glyph 0: 'A' and Cyrillic 'А'
    "\xD0\x96\xFE"
    "E\xCC\x81\xFF"  // glyph 1: 'Ж', then the sequence E + combining acute
    "A\xFF"          // glyph 2: 'A' again, which glyph 0 keeps
    "\xFF";          // glyph 3: nothing

TEST(Psf, Psf1GlyphsAndTable) {
    // Glyph 0 has an empty entry, glyph 1 two code points, and glyph 2 only a sequence opened by
    // 0xFFFE. The map therefore ends up with two entries, both for glyph 1.
    const PsfFont f = parsePsf(psf1(0x02, 4, {{}, {0x263A, 0x0410}, {0xFFFE, 0x0301}}));
    EXPECT_EQ(f.width, 8);
    EXPECT_EQ(f.height, 4);
    EXPECT_EQ(f.glyphCount, 256);
    EXPECT_TRUE(f.hasUnicodeTable);
    EXPECT_EQ(f.unicode.at(0x263A), 1);
    EXPECT_EQ(f.unicode.at(0x0410), 1);
    EXPECT_FALSE(f.unicode.contains(0x0301)) << "a sequence is not a single code point";
    EXPECT_EQ(f.unicode.size(), 2u);
    EXPECT_EQ(psfGlyphRows(f, 255), (std::vector<uint32_t>{255, 0, 1, 2}));
}

TEST(Psf, Psf1Of512GlyphsWithoutTable) {
    const PsfFont f = parsePsf(psf1(0x01, 2, {}));
    EXPECT_EQ(f.glyphCount, 512);
    EXPECT_FALSE(f.hasUnicodeTable);
    EXPECT_TRUE(f.unicode.empty());
    // Row 0 is 511 mod 256 = 255 and row 1 wraps to 0.
    EXPECT_EQ(psfGlyphRows(f, 511), (std::vector<uint32_t>{255, 0}));
}

TEST(Psf, Psf2WideGlyphsAndUtf8Table) {
    // With a header of 40 bytes the reader must start at the offset the header gives; starting at
    // 32 would read the 0xEE filler as glyph 0.
    const PsfFont f = parsePsf(psf2(kTable, {.headerSize = 40}));
    EXPECT_EQ(f.width, 10);
    EXPECT_EQ(f.height, 3);
    EXPECT_EQ(f.glyphCount, 4);
    // Glyph 1 is the bytes 01 02 / 03 04 / 05 06; the six padding bits on the right go.
    EXPECT_EQ(psfGlyphRows(f, 1), (std::vector<uint32_t>{0x0102 >> 6, 0x0304 >> 6, 0x0506 >> 6}));
    EXPECT_EQ(f.unicode.at(U'A'), 0);
    EXPECT_EQ(f.unicode.at(0x0410), 0);
    EXPECT_EQ(f.unicode.at(0x0416), 1);
    EXPECT_FALSE(f.unicode.contains(U'E'));
    EXPECT_FALSE(f.unicode.contains(0x0301));
    // Three code points remain from the table: A, listed twice but kept for glyph 0, and the two
    // Cyrillic letters. The sequence adds none.
    EXPECT_EQ(f.unicode.size(), 3u);
    // The valid indices are 0 to 3, so 4 is the first one outside.
    EXPECT_THROW(psfGlyphRows(f, 4), std::out_of_range);
}

TEST(Psf, MalformedFontsAreErrors) {
    const Bytes good1 = psf1(0x02, 4, {});
    const Bytes good2 = psf2(kTable);
    const auto cut = [](Bytes b, size_t size) {
        b.resize(size);
        return b;
    };
    // Puts a chosen number of zero bytes behind the header, for fonts whose claimed sizes are far
    // too large to build with psf2.
    const auto withGlyphs = [](Psf2Header h, size_t glyphBytes) {
        Bytes b = psf2Header(h);
        b.resize(b.size() + glyphBytes);
        return b;
    };
    const struct {
        const char* name;
        Bytes bytes;
        const char* message;
    } cases[] = {
        {"empty", {}, "bad magic"},
        {"unknown magic", {0x37, 0x04, 0, 8}, "bad magic"},
        {"PSF1 header cut", {0x36, 0x04, 0}, "truncated PSF1 header"},
        {"PSF1 height 0", {0x36, 0x04, 0, 0}, "glyph height 0"},
        {"PSF1 glyphs cut", cut(good1, 4 + 255 * 4), "truncated glyph data"},
        {"PSF1 table cut", cut(good1, good1.size() - 1), "ends inside the entry of glyph 255"},
        {"PSF2 header cut", cut(good2, 31), "truncated PSF2 header"},
        {"PSF2 version 1", psf2(kTable, {.version = 1}), "unknown PSF2 version 1"},
        {"header size below 32", withGlyphs({.headerSize = 31}, 24), "header size 31"},
        {"header beyond the file", withGlyphs({.headerSize = 0xFFFFFFF0}, 0),
         "truncated glyph data"},
        {"no glyphs", psf2("", {.count = 0}), "glyph count 0"},
        {"huge count", withGlyphs({.count = 0xFFFFFFFF}, 24), "glyph count 4294967295"},
        {"width 0", psf2(kTable, {.width = 0}), "glyph width 0"},
        {"width 33", psf2(kTable, {.width = 33}), "glyph width 33"},
        {"huge height", withGlyphs({.height = 0x80000001}, 24), "glyph height 2147483649"},
        {"count x size overflows", withGlyphs({.count = 65536, .glyphSize = 0xFFFFFFFF}, 24),
         "truncated glyph data"},
        {"glyph size too small", psf2(kTable, {.glyphSize = 5}), "glyph size 5 is too small"},
        {"glyphs cut", cut(good2, 32 + 23), "truncated glyph data"},
        {"bad UTF-8", psf2("\xC3(\xFF\xFF\xFF\xFF"),
         "bad UTF-8 in the Unicode table entry of glyph 0"},
        {"table cut", cut(good2, good2.size() - 1), "ends inside the entry of glyph 3"},
        {"table cut in a character", psf2("\xFF\xFF\xFF\xD0"), "entry of glyph 3"},
    };
    // In the row with height 0x80000001 the helper's 32-bit product with 2 bytes a row wraps to a
    // glyphSize of 2, so the size field looks harmless and the height itself has to be refused.
    // The cut rows mostly stop one byte or one glyph short: 32 + 23 is one less than the 24 bytes
    // of bitmaps need.
    for (const auto& c : cases) {
        try {
            parsePsf(c.bytes);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << c.name << ": parsed";
        } catch (const PsfError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
}

struct PsfFileTest : ::testing::Test {
    std::filesystem::path dir;

    void SetUp() override {
        // An array and not a pointer to the literal, because mkdtemp writes the final name over
        // the X characters.
        char name[] = "/tmp/zev-psf-XXXXXX";
        dir = mkdtemp(name);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string write(const std::string& name, const Bytes& bytes) {
        const std::string path = (dir / name).string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the caller gets the path to read.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    Bytes gzipped(const Bytes& bytes) {
        const std::string path = (dir / "gz.tmp").string();
        gzFile out = gzopen(path.c_str(), "wb9");
        gzwrite(out, bytes.data(), unsigned(bytes.size()));
        // Must come before the file is read back, since closing writes out the remaining
        // compressed data and the trailer.
        gzclose(out);
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    std::string errorOf(const std::string& path) {
        try {
            readPsf(path);
        } catch (const PsfError& e) {
            return e.what();
        }
        // Stands for success. It does not begin with a path, so a file that is read without error
        // fails the prefix check of the caller.
        return "read";
    }
};

TEST_F(PsfFileTest, GzippedAndPlainFilesReadAlike) {
    for (const Bytes& font : {psf1(0x02, 4, {{0x0410}}), psf2(kTable)}) {
        const PsfFont plain = readPsf(write("f.psf", font));
        const PsfFont packed = readPsf(write("f.psf.gz", gzipped(font)));
        // Comparing with parsePsf first ties the plain file to the bytes in memory; the packed
        // file then only has to equal the plain one.
        EXPECT_EQ(plain.bitmaps, parsePsf(font).bitmaps);
        EXPECT_EQ(packed.bitmaps, plain.bitmaps);
        EXPECT_EQ(packed.unicode, plain.unicode);
    }
}

TEST_F(PsfFileTest, FileErrorsNameTheFile) {
    const Bytes packed = gzipped(psf2(kTable));
    Bytes badCheck = packed;
    // The trailer is 8 bytes, the CRC and then the length, so this flips one bit in the first byte
    // of the CRC. Cutting 12 bytes in the rows below removes the trailer and 4 bytes before it.
    badCheck[badCheck.size() - 8] ^= 1;  // the CRC of the gzip trailer
    const struct {
        const char* name;
        std::string path;
        const char* message;
    } cases[] = {
        {"missing", (dir / "none.psf").string(), "No such file"},
        {"cut gzip", write("cut.psf.gz", Bytes(packed.begin(), packed.end() - 12)),
         "unexpected end of file"},
        {"bad check", write("crc.psf.gz", badCheck), "incorrect data check"},
        {"bad font inside", write("bad.psf.gz", gzipped({0x36, 0x04, 0, 0})), "glyph height 0"},
        // A few kilobytes that unpack past what any font needs are refused, not unpacked whole.
        {"unpacks too large", write("bomb.psf.gz", gzipped(Bytes((16u << 20) + 1, 0))),
         "larger than 16 MiB"},
    };
    for (const auto& c : cases) {
        const std::string message = errorOf(c.path);
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the message begins with the path.
        EXPECT_EQ(message.rfind(c.path + ": ", 0), 0u) << c.name << ": " << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
    }
}

}  // namespace
}  // namespace zev::authoring
