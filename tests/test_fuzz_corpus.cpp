// Writes the fuzzers' seed corpora from the fixtures: with ZEVP_WRITE_CORPUS=DIR set, one
// folder DIR/<surface> of small files per fuzz target (scripts/fuzz.sh --seeds does this).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "authoring/chunk_encoder.h"
#include "authoring/container_writer.h"
#include "fixtures.h"
#include "machine_rig.h"
#include "platform/png.h"
#include "player_rig.h"
#include "script/tokenizer.h"
#include "test_files.h"
#include "values/builtins.h"

namespace zev::test {
namespace {

namespace fs = std::filesystem;

// Writes each seed as the file root/surface/name. The folder is made on demand, and a second seed
// with the same surface and name replaces the first, so names must differ within a surface.
class Corpus {
  public:
    explicit Corpus(fs::path root) : root_(std::move(root)) {}
    void add(const std::string& surface, const std::string& name, const Bytes& bytes) const {
        fs::create_directories(root_ / surface);
        std::ofstream(root_ / surface / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    void add(const std::string& surface, const std::string& name, const std::string& text) const {
        add(surface, name, Bytes(text.begin(), text.end()));
    }

  private:
    fs::path root_;
};

// The left operand is taken by value and extended, so a named one such as header keeps its bytes
// and can start several seeds.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// zlib's gz functions write to a file, so the data goes through the scratch path, which is
// overwritten, and is read back from there.
Bytes gzipped(const Bytes& data, const fs::path& scratch) {
    gzFile f = gzopen(scratch.c_str(), "wb");
    gzwrite(f, data.data(), static_cast<unsigned>(data.size()));
    gzclose(f);
    return test::readBytes(scratch);
}

// Least significant byte first: 60000, which is 0xEA60, becomes 60 EA 00 00.
Bytes le32(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// The block data of the only block of a container: its chunk stream as stored.
Bytes storedData(const Bytes& container) {
    const auto data = authoring::parseContainer(container).blocks.at(0).data;
    return Bytes(data.begin(), data.end());
}

void containers(const Corpus& c) {
    c.add("container", "lesson", sampleTaskSet());
    c.add("container", "one_script", oneScript("print 1\n"));
    authoring::ContainerWriter joined("first");
    joined.addScript("a", "print 1\n");
    joined.addFileHeader("second");
    joined.addBlock('B', "m", sampleMap());
    c.add("container", "two_headers", joined.bytes());
    // The streaming directory's limit of 64 blocks, and one more.
    const Bytes one = oneScript("print 1\n");
    // Cutting a container of one script behind its file header gives a header and one complete
    // block, which can then be repeated to reach any block count.
    const Bytes header(one.begin(), one.begin() + authoring::kFileHeaderBytes);
    const Bytes block(one.begin() + authoring::kFileHeaderBytes, one.end());
    for (int count : {64, 65}) {
        Bytes file = header;
        for (int k = 0; k < count; ++k) file = file + block;
        c.add("container", std::to_string(count) + "_blocks", file);
    }
    // A map block whose 60000 bytes fill the streaming data area: its stored chunk, the end
    // marker, then padding.
    const Bytes cells = sampleMap();
    const auto n = static_cast<uint32_t>(cells.size());
    Bytes word(kChunkWordBytes);
    putChunkWord(word.data(), n, true);
    Bytes map = header + Bytes{'1', 'B', 'm'} + Bytes(21, 0) + le32(n) + le32(60000) + word + cells;
    // The padding counts from the end of the file header, so the 60000 bytes include the 32
    // written before the chunk word: 3, 21, and two sizes of 4. The zeros right behind the cells
    // serve as the end marker.
    map.resize(header.size() + 60000, 0);
    c.add("container", "full_data_area", map);
}

void chunks(const Corpus& c) {
    // Each chunk seed starts with two bytes that give the room for the output, low byte first:
    // 32767 here, and 16 in small_room.
    const Bytes room = {0xFF, 0x7F};
    c.add("chunk", "worked_example", room + Bytes{9, 0, 0xC3, 'a', 'b', 'c', 0x40, 0, 6, 0, 0});
    c.add("chunk", "long_forms",
          room + Bytes{0x0A, 0x01, 0x80, 0x05, 1, 2, 3, 4, 5, 0x00, 0x00, 0x05, 0x01, 0, 0});
    c.add("chunk", "stored_then_end", room + Bytes{5, 0x80, 1, 2, 3, 4, 5, 0, 0x80, 0, 0});
    c.add("chunk", "script_stream", room + authoring::packStream(sampleMap()));
    c.add("chunk", "small_room", Bytes{0x10, 0} + authoring::packStream(sampleMap()));
}

// The seeds for script carry one byte in front that tells how to take the rest: 0 and 6 go before
// source text, 1 before a compiled block. The seeds for basic are the bare source, with no such
// byte.
void scripts(const Corpus& c) {
    for (const auto& [name, source] : sampleScripts()) {
        c.add("script", name + "_source", Bytes{0} + Bytes(source.begin(), source.end()));
        c.add("script", name + "_block", Bytes{1} + authoring::compileScript(source).bytes);
        c.add("script", name + "_streaming_debug", Bytes{6} + Bytes(source.begin(), source.end()));
        c.add("basic", name, source);
    }
    c.add("basic", "comments_and_literals", "' note\nprint \"a\" ' tail\nx$ = \"\"\n");
}

void sideFiles(const Corpus& c) {
    const Bytes fonts = testFontLibrary();
    c.add("font", "five_fonts", fonts);
    // The cut falls after 8 + 8 * 256 = 2056 bytes, so the font library must be at least that
    // long.
    c.add("font", "one_font", Bytes(fonts.begin(), fonts.begin() + 8 + 8 * 256));
    c.add("star", "stars", testStarLibrary());
}

// Each shape gives four seeds: three hold the picture as it is behind a prefix of three bytes, and
// the last holds it as a chunk stream. The stream also needs the unpacked size in front, as four
// bytes.
void pictures(const Corpus& c) {
    const struct {
        uint8_t entry;
        uint16_t x, y, width, rows;
    } shapes[] = {{0, 0, 0, 80, 20},
                  {1, 2, 4, 20, 30},
                  {2, 10, 10, 64, 20},
                  {3, 0, 8, 10, 10},
                  {4, 0, 0, 90, 24}};
    for (const auto& s : shapes) {
        const Bytes picture = samplePicture(s.entry, s.x, s.y, s.width, s.rows);
        const std::string name = "entry" + std::to_string(s.entry);
        c.add("picture", name + "_whole", Bytes{0, 0, 0} + picture);
        c.add("picture", name + "_masked_at_85", Bytes{5, 85, 0} + picture);
        c.add("picture", name + "_both", Bytes{8, 0, 0} + picture);
        // A new writer for each shape, because storedData reads only the first block of a
        // container.
        authoring::ContainerWriter w;
        authoring::BlockOptions options;
        // With the check off, the writer takes the sample picture without judging its content.
        options.checkContent = false;
        w.addBlock('A', "p", picture, options);
        c.add("picture", name + "_stream",
              Bytes{2, 0, 0} + le32(uint32_t(picture.size())) + storedData(w.bytes()));
    }
}

// The first byte tells the form of the rest: 0 for plain cells, 1 for a chunk stream. The half map
// stops after 2400 cells with a zero byte.
void maps(const Corpus& c) {
    c.add("map", "full", Bytes{0} + sampleMap());
    c.add("map", "half", Bytes{0} + Bytes(2400, 'Q') + Bytes{0});
    authoring::ContainerWriter w;
    w.addBlock('B', "m", sampleMap());
    c.add("map", "stream", Bytes{1} + storedData(w.bytes()));
}

void replays(const Corpus& c) {
    c.add("replay", "sample", std::string(kSampleReplay));
    c.add("replay", "every_event",
          "# comment\n\nkey a 7 щ Enter Esc Tab Shift+Tab Backspace Space Delete Insert Home End\n"
          "key PgUp PgDn Up Down Left Right F1 F12 Ctrl+Break\ntype Привет, world\n"
          "click 10 20\nclick cell 85\nrclick\nrclick 5 5\nrclick cell 3\nmove 1 2\n"
          "move cell 4799\nshift down\nshift up\nwait 18\nline 42\n");
}

// Builds small PSF fonts by hand and lets writePng make the pictures. The function must return
// void, since ASSERT_TRUE leaves it with a plain return; the calling test would still go on.
void readers(const Corpus& c, const fs::path& scratch) {
    // A PSF1 header: two magic bytes, the mode 2 for a Unicode table behind the glyphs, and 8
    // bytes per glyph. With no 512-glyph flag in the mode, there must be 256 glyphs.
    Bytes psf1 = {0x36, 0x04, 0x02, 8};
    psf1.resize(4 + 256 * 8, 0x81);
    // Every glyph's entry is its own number as a 16-bit code, low byte first, closed by FFFF:
    // glyph 65 gives 41 00 FF FF.
    for (int g = 0; g < 256; ++g) psf1.insert(psf1.end(), {uint8_t(g), 0, 0xFF, 0xFF});
    c.add("psf", "psf1_table", psf1);
    Bytes psf2 = {0x72, 0xB5, 0x4A, 0x86};
    // The rest of the PSF2 header: version 0, header size 32, flag 1 for a Unicode table, 4 glyphs
    // of 6 bytes, height 3 and width 10. A row of 10 pixels takes 2 bytes, hence 6 for 3 rows; a
    // change to one field must keep the others in step.
    for (uint32_t v : {0u, 32u, 1u, 4u, 6u, 3u, 10u}) psf2 = psf2 + le32(v);
    psf2.resize(psf2.size() + 4 * 6, 0xC3);
    // One entry for each of the 4 glyphs, in UTF-8: FF ends an entry and FE starts a sequence. The
    // literals are split because a hex escape takes in all hex digits that follow, so \xFF with a
    // b behind it would be read as one number.
    const std::string table =
        "a\xFF"
        "b\xFE"
        "c\xFF"
        "\xC3\xA9\xFF"
        "d\xFF";
    psf2.insert(psf2.end(), table.begin(), table.end());
    c.add("psf", "psf2_table", psf2);
    c.add("psf", "psf1_gzip", gzipped(psf1, scratch / "f.gz"));
    for (auto [w, h] : {std::pair{8, 4}, {17, 3}}) {
        // Three bytes per pixel with no padding between rows: 17 x 3 needs 153 bytes.
        Bytes rgb(size_t(w) * h * 3);
        for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 53);
        std::string error;
        const fs::path png = scratch / "p.png";
        ASSERT_TRUE(writePng(png.string(), w, h, rgb.data(), error)) << error;
        c.add("png", "rgb_" + std::to_string(w) + "x" + std::to_string(h), test::readBytes(png));
    }
}

void manifests(const Corpus& c) {
    c.add("manifest", "every_entry",
          "description \"a lesson\"\n# comment\n\nscript intro intro.bas compress=1\n"
          "picture p p.png mode=0 x=3 y=4 dither\npicture q q.BIN compress=x\nmap m m.txt\n"
          "header\nheader \"second set\"\nscore pts 15 8\nscript \"\\x80\\xE0 \\\"q\\\"\" \"my "
          "dir/a.bas\"\n");
    // Gathers entries with something wrong in them, such as a script without its file and a
    // description given twice.
    c.add("manifest", "problems",
          "script intro\npicture p p.png mode=3\nmap m m.txt compress=Z\nscript \"a\\q\" i.bas\n"
          "description a\ndescription b\n");
}

TEST(FuzzCorpus, WritesTheSeedsWhereAsked) {
    const char* root = std::getenv("ZEVP_WRITE_CORPUS");
    // Without the variable the test is skipped, so an ordinary run writes no corpus.
    if (!root) GTEST_SKIP() << "ZEVP_WRITE_CORPUS is not set";
    const Corpus corpus{fs::path(root)};
    containers(corpus);
    chunks(corpus);
    scripts(corpus);
    sideFiles(corpus);
    pictures(corpus);
    maps(corpus);
    replays(corpus);
    manifests(corpus);
    TempDir scratch;
    readers(corpus, scratch.path);
}

// The entries of a libFuzzer dictionary: name and value, with the \xNN, \\ and \" escapes read.
std::vector<std::pair<std::string, std::string>> readDictionary(const fs::path& path) {
    std::vector<std::pair<std::string, std::string>> entries;
    std::istringstream lines(test::readText(path));
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        const size_t open = line.find("=\"");
        EXPECT_TRUE(open != std::string::npos && line.back() == '"') << line;
        // EXPECT_TRUE does not stop the function, so a line without an opening quote is reported
        // and then passed over here.
        if (open == std::string::npos) continue;
        std::string value;
        // The bound leaves out the last character, the closing quote.
        for (size_t i = open + 2; i + 1 < line.size(); ++i) {
            if (line[i] != '\\') {
                value += line[i];
            } else if (line[++i] == 'x') {
                // Reads the two hex digits behind the x; moving on by 2 leaves i on the second
                // digit, and the loop steps past it. So \x41b gives A and then b.
                value += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                value += line[i];
            }
        }
        entries.emplace_back(line.substr(0, open), value);
    }
    return entries;
}

// The token the tokenizer reads at the start of the text.
CachedToken firstToken(const std::string& text) {
    std::string block = text;
    return scanToken(reinterpret_cast<const uint8_t*>(block.c_str()),
                     static_cast<uint32_t>(block.size()), 0);
}

// The script targets' dictionary holds every keyword and every function name, each read by
// the tokenizer as that word, so that it follows the tokenizer's tables.
TEST(FuzzCorpus, ScriptDictionaryMatchesTheTokenizer) {
    // The path is derived from this source file's own path as compiled, so the source tree must
    // still be there when the test runs.
    const fs::path dictionary = fs::path(__FILE__).parent_path().parent_path() / "fuzz/script.dict";
    std::set<int> keywords, functions;
    for (const auto& [name, value] : readDictionary(dictionary)) {
        const CachedToken t = firstToken(value);
        if (name.starts_with("kw_")) {
            EXPECT_EQ(t.token.tokenKind, TokenKind::Keyword) << name;
            EXPECT_EQ(t.end, value.size()) << name;
            keywords.insert(t.token.tokenCode);
        } else if (name.starts_with("fn_")) {
            EXPECT_EQ(t.token.tokenKind, TokenKind::Function) << name;
            // A function's entry includes the opening bracket, but the token must end before it,
            // whereas a keyword's token must use up the whole value.
            EXPECT_EQ(value.substr(t.end), "(") << name;
            functions.insert(t.token.functionIndex);
        }
    }
    // Checks the other direction, from the tokenizer's codes to the dictionary. The two end codes
    // stand for no word and have no entry. A keyword code outside kPrint to kDelay would go
    // unchecked until these bounds are moved.
    for (int code = kPrint; code <= kDelay; ++code) {
        if (code == kEndOfLine || code == kEndOfProgram) continue;
        EXPECT_TRUE(keywords.contains(code)) << "keyword code " << code;
    }
    for (int f = 0; f < kFunctionCount; ++f)
        EXPECT_TRUE(functions.contains(f)) << kBuiltins[f].name;
}

}  // namespace
}  // namespace zev::test
