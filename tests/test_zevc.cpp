// zevc: the manifest of a task-set folder, its errors with their places, the container it
// builds, and that container under the real player.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "authoring/container_writer.h"
#include "authoring/manifest.h"
#include "authoring/map_builder.h"
#include "authoring/picture_builder.h"
#include "authoring/script_compiler.h"
#include "authoring/synthetic.h"
#include "authoring/taskset_build.h"
#include "platform/cp866.h"
#include "platform/png.h"
#include "player_rig.h"
#include "test_files.h"
#include "tool_rig.h"

namespace zev {
namespace {

namespace fs = std::filesystem;
using namespace authoring;
using Bytes = std::vector<uint8_t>;

// 16 x 8 pixels: a red left half and a blue right half.
RgbImage twoColours() {
    // The pixel bytes start empty and grow by three per pixel, so the loop has to run row by row,
    // left to right.
    RgbImage image{16, 8, {}};
    for (uint32_t i = 0; i < 16 * 8; ++i) {
        // The column comes from the running index: i = 7 is the last red pixel of the first row, i
        // = 8 the first blue one, and i = 16 starts the second row with red again.
        const bool left = i % 16 < 8;
        image.rgb.insert(image.rgb.end(), {uint8_t(left ? 255 : 0), 0, uint8_t(left ? 0 : 255)});
    }
    return image;
}

// Appends v as four bytes, most significant first, the order PNG uses for its lengths, sizes and
// checksums: 20000 (0x4E20) becomes 00 00 4E 20.
uint32_t bigEndian(std::string& out, uint32_t v) {
    // The shift runs 24, 16, 8, 0, and the cast to char keeps only the low byte of each shifted
    // value.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
    return v;
}

// A PNG of any size whose pixel data is not there: only a reader that checks the size
// before it decodes gives the size's error.
std::string pngHeaderOnly(uint32_t width, uint32_t height) {
    // The eight signature bytes hold no NUL, so the literal can be taken without a length.
    std::string png = "\x89PNG\r\n\x1a\n";
    // Writes one chunk: length, type, data, CRC. The length counts the data alone, while the CRC
    // covers the type and the data, which is why the two are joined into body first.
    const auto chunk = [&](const std::string& type, const std::string& data) {
        bigEndian(png, static_cast<uint32_t>(data.size()));
        const std::string body = type + data;
        png += body;
        bigEndian(png, static_cast<uint32_t>(
                           crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
    };
    std::string ihdr;
    bigEndian(ihdr, width);
    bigEndian(ihdr, height);
    // The explicit 5 is needed because the bytes after the first are NULs, at which a plain
    // literal would end. With width and height this makes the 13 bytes an IHDR must have.
    ihdr += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, not interlaced
    chunk("IHDR", ihdr);
    // The chunk's length and CRC are right, so the file is well formed down to its pixel data;
    // only decompressing "broken" would fail.
    chunk("IDAT", "broken");
    chunk("IEND", "");
    return png;
}

// The names in this script tie it to the manifests: a set that is to be played needs a picture
// "pic", a map "m" and a script "второй" to chain to.
const std::string kIntro = "print \"hi\"\nshow \"pic\"\nmap \"m\"\nchain \"второй\"\n";
const std::string kSecond = "print \"two\"\n";
const std::string kMap = "AAAA  B\n  CC\n";
// The length keeps the NUL and what follows it. The literal is split after \x00 because a, b and c
// are hexadecimal digits and would otherwise be read as part of the escape.
const std::string kRaw = std::string(
    "\x05\x00"
    "abc",
    5);  // a script block as it is

// Each test gets its own temporary folder: the sources lie in its subfolder "set", and the
// containers are written beside that subfolder, where entries() can see whatever a run leaves
// behind.
struct ZevcTest : ::testing::Test {
    test::TempDir folder;
    // Initialised from folder.path, so it must stay declared after folder.
    fs::path set = folder.path / "set";

    // Lays out the sources but no taskset.txt. Tests write the manifest themselves, through
    // build() or directly, so a run before that finds none.
    void SetUp() override {
        fs::create_directory(set);
        test::writeText(set / "intro.bas", kIntro);
        test::writeText(set / "two.bas", kSecond);
        test::writeText(set / "m.txt", kMap);
        test::writeText(set / "raw.bin", kRaw);
        const RgbImage image = twoColours();
        std::string error;
        // A fatal failure here ends SetUp, and the test body is then not run on a half-written
        // folder.
        ASSERT_TRUE(writePng((set / "p.png").string(), 16, 8, image.rgb.data(), error)) << error;
    }
    // The tool runs with the temporary folder as its working directory, so arguments and the paths
    // in its messages are relative, such as set/taskset.txt.
    test::ToolRun zevc(const std::vector<std::string>& args) {
        return test::runIn(folder.path, ZEVC_BINARY, args);
    }
    // Replaces the manifest on every call, so a table of cases can share one folder; the other
    // sources stay as they are.
    test::ToolRun build(const std::string& manifest) {
        test::writeText(set / "taskset.txt", manifest);
        return zevc({"-o", "out.zev", "set"});
    }
    // Looks at the top level only, so files inside "set" do not show, while a stray output or
    // temporary file beside it does.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder.path))
            names.push_back(e.path().filename().string());
        // A directory is listed in no fixed order; sorting makes the result comparable with a
        // literal list.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ZevcTest, EveryBadTaskSetNamesTheFileAndPlaceAndWritesNothing) {
    test::writeText(set / "bad.png", "not a png");
    test::writeText(set / "bad.bas", "print 1\nprint \"abc\n");
    test::writeText(set / "bad.txt", "A\n" + std::string(80, 'B') + "ü\n");
    // One byte, below the two that a script block needs at least.
    test::writeText(set / "short.bin", "\x09");
    std::string error;
    // 17 x 16 is 272 pixels, just over the 256 a palette image may have.
    const std::vector<uint8_t> grey(17 * 16 * 3, 128);
    ASSERT_TRUE(writePng((set / "big.png").string(), 17, 16, grey.data(), error)) << error;
    const std::string m = "set/taskset.txt:";
    // Several cases sit right at a limit. A picture 8 high at y=343 would end at 351 on a screen
    // of 350 lines, so 342 would be the last y to fit. The name has 22 characters where 21 fit,
    // the description 64 where 63 fit. The palette case counts pixels, not distinct colours: p.png
    // has two colours, but 16 x 8 = 128 entries.
    const struct {
        const char* name;
        // Columns count from 1 and in characters, not bytes: in "script урок intro.bas bad" the
        // last word is at 23, though the four Cyrillic letters take eight bytes. Something missing
        // is placed one past the end of the line, as 1:12 for a bare "description".
        std::string manifest;
        // The messages without the final newline, which the loop adds with zevc's closing line.
        // Problems inside a script or map text carry that file's own line and column, the others
        // the manifest's.
        std::string errors;
    } cases[] = {
        {"unknown entry", "script a intro.bas\n\n  # a note\nsound s a.wav\n",
         m + "4:1: error: unknown entry 'sound' (description, script, picture, map, header or "
             "score)"},
        {"missing file field", "script intro\n", m + "1:13: error: script needs a NAME and a FILE"},
        {"missing description text", "description\n",
         m + "1:12: error: description needs its TEXT"},
        {"unquoted text with spaces", "description two words\n",
         m + "1:17: error: unexpected 'words' after the text; quote a text with spaces"},
        {"mode out of range", "picture p p.png mode=3\n",
         m + "1:17: error: bad value in 'mode=3': a number from 0 to 2 is needed"},
        {"x not a number", "picture p p.png x=1a\n",
         m + "1:17: error: bad value in 'x=1a': a number from 0 to 65535 is needed"},
        {"option of another entry", "script a intro.bas mode=1\n",
         m + "1:20: error: unknown option 'mode=1'"},
        {"option twice", "map m m.txt compress=1 compress=2\n",
         m + "1:24: error: option 'compress' given twice"},
        {"compress Z", "map m m.txt compress=Z\n",
         m + "1:13: error: compress mode 'Z' would be taken for a file header"},
        {"palette not there", "picture p p.png palette=none.png\n",
         m + "1:17: error: cannot read set/none.png: No such file or directory"},
        {"palette too big", "picture p p.png palette=big.png\n",
         m + "1:17: error: a palette image has at most 256 pixels, one for each colour"},
        {"palette with more colours than the mode", "picture p p.png palette=p.png\n",
         m + "1:1: error: set/p.png: the palette has 128 colours; mode entry 1 shows 16"},
        {"absolute palette", "picture p p.png palette=/etc/p.png\n",
         m + "1:17: error: palette= needs a PNG file relative to the manifest's folder"},
        {"dither with a value", "picture p p.png dither=1\n",
         m + "1:17: error: 'dither' takes no value"},
        {"placement of a .bin picture", "picture p raw.bin x=2\n",
         m + "1:19: error: 'x' is for pictures made from .png; a .bin picture is taken as it is"},
        {"unterminated quote", "script \"intro intro.bas\n", m + "1:8: error: unterminated quote"},
        {"bad escape", "script \"a\\q\" intro.bas\n",
         m + "1:10: error: unknown escape; inside quotes only \\\", \\\\ and \\xHH are escapes"},
        {"short hex escape", "script \"\\x4\" intro.bas\n",
         m + "1:9: error: \\x needs two hexadecimal digits"},
        {"text behind a quote", "script \"a\"b intro.bas\n",
         m + "1:11: error: a blank must follow the closing quote"},
        {"NUL escape", "script \"a\\x00\" intro.bas\n", m + "1:10: error: a NUL byte"},
        {"second description", "description a\nscript a intro.bas\ndescription b\n",
         m + "3:1: error: a second description (the first is on line 1)"},
        {"description after a block", "script a intro.bas\ndescription b\n",
         m + "2:1: error: the description must come before every block and header"},
        {"description after a header", "header\ndescription b\n",
         m + "2:1: error: the description must come before every block and header"},
        {"long name", "script abcdefghijklmnopqrstuv intro.bas\n",
         m + "1:8: error: the name 'abcdefghijklmnopqrstuv' is 22 CP866 characters; at most 21 "
             "fit"},
        {"long description", "description " + std::string(64, 'd') + "\n",
         m + "1:13: error: the text is 64 CP866 characters; at most 63 fit"},
        {"character CP866 lacks", "script урок€ intro.bas\n",
         m + "1:12: error: U+20AC has no CP866 code"},
        {"columns count characters", "script урок intro.bas bad\n",
         m + "1:23: error: unknown option 'bad'"},
        {"not UTF-8", "script a\xFF intro.bas\n", m + "1:9: error: not UTF-8"},
        {"tab is a blank, other controls are not", "script\ta\x01 intro.bas\n",
         m + "1:9: error: control character U+0001; write it as \\xHH inside quotes"},
        {"wrong extension", "map m intro.bas\n",
         m + "1:7: error: the file 'intro.bas' must end in .txt (map text) or .bin (the block's "
             "bytes)"},
        {"absolute file", "script a /etc/passwd.bas\n",
         m + "1:10: error: the file must be relative to the manifest's folder"},
        {"missing file", "script a none.bas\n",
         m + "1:10: error: cannot read set/none.bas: No such file or directory"},
        {"folder as file", "script a sub.bas\n",
         m + "1:10: error: cannot read set/sub.bas: Is a directory"},
        {"unreadable PNG", "picture p bad.png\n",
         m + "1:11: error: cannot read PNG set/bad.png: Not a PNG file"},
        {"huge picture refused before it is decoded", "picture p huge.png\n",
         m + "1:1: error: set/huge.png: an image of 20000 x 20000 at x 0, y 0 does not fit the "
             "640 x 480 screen of mode entry 1"},
        {"huge palette refused before it is decoded", "picture p p.png palette=huge.png\n",
         m + "1:17: error: a palette image has at most 256 pixels, one for each colour"},
        {"picture off the screen", "picture p p.png mode=0 y=343\n",
         m + "1:1: error: set/p.png: an image of 16 x 8 at x 0, y 343 does not fit the 640 x 350 "
             "screen of mode entry 0"},
        {"bad map text", "map m bad.txt\n", "set/bad.txt:2:81: error: longer than 80 characters"},
        {"compile error", "script b bad.bas\n",
         "set/bad.bas:2:7: error: unterminated string literal"},
        {"bad raw script", "script r short.bin\n",
         m + "1:1: error: script \"r\": 1 bytes; a script block has 2 to 65534"},
        {"every problem in line order", "script a none.bas\nfoo\nmap m bad.txt\nscript b bad.bas\n",
         m + "1:10: error: cannot read set/none.bas: No such file or directory\n" + m +
             "2:1: error: unknown entry 'foo' (description, script, picture, map, header or "
             "score)\n"
             "set/bad.txt:2:81: error: longer than 80 characters\n"
             "set/bad.bas:2:7: error: unterminated string literal"},
    };
    // The folder's name ends in .bas, so it passes the check of the extension and fails only when
    // it is read.
    fs::create_directory(set / "sub.bas");
    // Decoding this one would mean 400 million pixels; the expected errors speak of its size, not
    // of its broken data.
    test::writeText(set / "huge.png", pngHeaderOnly(20000, 20000));
    // An earlier output is in place, so the loop can tell that a failed build leaves it byte for
    // byte as it was.
    test::writeText(folder.path / "out.zev", "old");
    for (const auto& c : cases) {
        const test::ToolRun r = build(c.manifest);
        EXPECT_EQ(r.status, 1) << c.name;
        // Only the messages are compared here; the manifest line and caret that zevc prints under
        // a problem are checked in the test of files outside the folder.
        EXPECT_EQ(test::problemLines(r.err), c.errors + "\nzevc: out.zev not written\n") << c.name;
        EXPECT_EQ(test::readBytes(folder.path / "out.zev"), Bytes({'o', 'l', 'd'})) << c.name;
        // The exact listing also rules out a temporary file left beside the output.
        EXPECT_EQ(entries(), (std::vector<std::string>{"out.zev", "set"})) << c.name;
    }
}

// A path is judged by where it leads, not by how it is spelled: both ".." and a symbolic link can
// lead out of the folder, and both may also be used as long as they end up inside it.
TEST_F(ZevcTest, NoFileOutsideTheTaskSetFolderIsRead) {
    test::writeText(folder.path / "secret.txt", "AB\n");
    // The link's own name lies inside the folder and has an extension that scripts accept, so only
    // following the link shows that it leads out.
    fs::create_symlink("/etc/passwd", set / "passwd.bin");
    fs::create_symlink(folder.path / "secret.txt", set / "secret.txt");
    fs::create_directory(set / "maps");
    test::writeText(set / "maps" / "m.txt", kMap);
    fs::create_symlink("../m.txt", set / "maps" / "up.txt");
    // Opening a pipe for reading waits for a writer, and there is none, so a tool that simply
    // opened it would hang the test.
    ASSERT_EQ(::mkfifo((set / "fifo.txt").c_str(), 0600), 0);
    // The messages give the resolved place of a file. The temporary folder may itself be reached
    // through a link, so its path is resolved the same way before comparing.
    const std::string outside = fs::canonical(folder.path).string();
    // Each failing manifest is a single line, so the line number belongs to the prefix and the
    // cases start with the column.
    const std::string m = "set/taskset.txt:1:";
    const struct {
        std::string manifest;
        std::string error;  // empty: it builds
    } cases[] = {
        {"map m ../secret.txt\n", m +
                                      "7: error: the file ../secret.txt lies outside the "
                                      "task-set folder (it is " +
                                      outside + "/secret.txt)"},
        {"map m maps/../../secret.txt\n",
         m + "7: error: the file maps/../../secret.txt lies outside the task-set folder (it is " +
             outside + "/secret.txt)"},
        {"script s passwd.bin\n",
         m + "10: error: the file passwd.bin lies outside the task-set folder (it is /etc/passwd)"},
        {"map m secret.txt\n", m +
                                   "7: error: the file secret.txt lies outside the task-set "
                                   "folder (it is " +
                                   outside + "/secret.txt)"},
        {"picture p p.png palette=../p.png\n",
         m + "17: error: the file ../p.png lies outside the task-set folder (it is " + outside +
             "/p.png)"},
        // Inside the folder, only regular files are read: a pipe could give bytes for ever.
        {"map m fifo.txt\n", m + "7: error: cannot read set/fifo.txt: not a regular file"},
        // Links and ".." that stay inside the folder are fine.
        {"map m maps/up.txt\nmap n maps/../m.txt\nscript s two.bas\n", ""},
    };
    for (const auto& c : cases) {
        const test::ToolRun r = build(c.manifest);
        // The case with no error holds three entries at once, so all of them have to be accepted
        // for status 0.
        if (c.error.empty()) {
            EXPECT_EQ(r.status, 0) << c.manifest << r.err;
        } else {
            EXPECT_EQ(r.status, 1) << c.manifest;
            // The problem, then the manifest's line and a caret.
            const std::string line = c.manifest.substr(0, c.manifest.find('\n'));
            // The whole beginning of the output is matched, so no other problem may come before
            // the expected one.
            EXPECT_TRUE(r.err.starts_with(c.error + "\n" + line + "\n")) << r.err;
            // The spaces before the caret are not compared, only that a caret ends its line and
            // the closing message follows directly.
            EXPECT_TRUE(r.err.ends_with("^\nzevc: out.zev not written\n")) << r.err;
        }
    }
}

// The manifest mixes what an editor may produce, a byte order mark, CRLF line ends, tabs and runs
// of blanks, with quoted texts and escapes. None of it may change the blocks.
TEST_F(ZevcTest, AFolderWithEveryEntryKindBuildsItsBlocksInOrder) {
    const test::ToolRun r = build(
        "\xEF\xBB\xBF# The first lesson\r\n"
        "description \"Урок 1: \\\"цвета\\\"\"\r\n"
        "script intro intro.bas\r\n"
        "\tpicture\tpic p.png  mode=2 x=300 y=192 dither compress=2\r\n"
        "map m m.txt\r\n"
        "header \"part two\"\r\n"
        "script второй two.bas\r\n"
        "script \"raw \\x01\\\\\" raw.bin compress=0\r\n"  // the text '0', not a NUL
        "header\r\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // A compress mode the player cannot unpack is a warning, not an error: the status is still 0
    // and the container is written.
    EXPECT_EQ(test::problemLines(r.err),
              "set/taskset.txt:8:1: warning: script 'raw \x01\\' has compress mode '0'; the "
              "player unpacks only mode '1' (ERR 022)\n");
    EXPECT_EQ(entries(), (std::vector<std::string>{"out.zev", "set"}));

    const Bytes file = test::readBytes(folder.path / "out.zev");
    const ParsedContainer c = parseContainer(file);
    ASSERT_EQ(c.error, "");
    // Names and descriptions are stored in CP866, so the UTF-8 text must be converted before it is
    // compared with the file's bytes.
    const std::string description = utf8ToCp866Replacing("Урок 1: \"цвета\"");
    // The text starts 16 bytes into a header; the same offset is used for "part two" further down.
    EXPECT_EQ(std::string(file.begin() + 16, file.begin() + 16 + description.size()), description);
    // Of the nine manifest lines five make blocks; the comment, the description and the two header
    // entries do not.
    ASSERT_EQ(c.blocks.size(), 5u);
    // Scripts become type C, pictures A and maps B. The mode is '1' wherever the manifest gives no
    // compress option.
    const struct {
        char type, mode;
        std::string name;
    } expected[] = {{'C', '1', "intro"},
                    {'A', '2', "pic"},
                    {'B', '1', "m"},
                    {'C', '1', utf8ToCp866Replacing("второй")},
                    {'C', '0', "raw \x01\\"}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(c.blocks[i].type, expected[i].type) << i;
        EXPECT_EQ(c.blocks[i].mode, expected[i].mode) << i;
        EXPECT_EQ(c.blocks[i].name, expected[i].name) << i;
    }
    // One header opens the file and carries the description; the two header entries add the
    // others.
    ASSERT_EQ(c.fileHeaders.size(), 3u);
    // Block 3 is the first one after the entry "part two", and a header is 80 bytes long, so the
    // header must start exactly 80 bytes before that block.
    EXPECT_EQ(c.fileHeaders[1], c.blocks[3].offset - 80) << "the header entry's place";
    EXPECT_EQ(c.fileHeaders[2], file.size() - 80) << "a header at the end";
    EXPECT_EQ(
        std::string(file.begin() + c.fileHeaders[1] + 16, file.begin() + c.fileHeaders[1] + 24),
        "part two");

    // The unpacked blocks are compared with what the library builders give for the same input, so
    // these lines check that zevc passes sources and options on unchanged, not the builders
    // themselves.
    EXPECT_EQ(unpackBlock(c.blocks[0]), compileScript(kIntro).bytes);
    // The four values repeat the manifest's mode=2 x=300 y=192 dither.
    EXPECT_EQ(unpackBlock(c.blocks[1]), buildPicture(twoColours(), {2, 300, 192, true}));
    EXPECT_EQ(unpackBlock(c.blocks[2]), buildMap(kMap));
    EXPECT_EQ(unpackBlock(c.blocks[4]), Bytes(kRaw.begin(), kRaw.end())) << "taken as it is";

    // Equal bytes also require that a second build of the same set depends on nothing but its
    // sources, neither the time nor the output's name.
    EXPECT_EQ(zevc({"-o", "again.zev", "set/taskset.txt"}).status, 0);
    EXPECT_EQ(test::readBytes(folder.path / "again.zev"), file) << "the manifest named directly";
}

TEST_F(ZevcTest, SmallestSearchesTheChunkBoundariesForTheSameBlocks) {
    const Bytes picture = syntheticPlanarPicture(1, 200, 3);
    test::writeBytes(set / "big.bin", picture);
    test::writeText(set / "taskset.txt", "script two two.bas\npicture big big.bin\nmap m m.txt\n");
    // The build without the option is the yardstick for both the contents and the packed size.
    ASSERT_EQ(zevc({"-o", "quick.zev", "set"}).status, 0);
    const test::ToolRun r = zevc({"--smallest", "-o", "small.zev", "set"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes quickFile = test::readBytes(folder.path / "quick.zev");
    const Bytes smallFile = test::readBytes(folder.path / "small.zev");
    const ParsedContainer quick = parseContainer(quickFile);
    const ParsedContainer small = parseContainer(smallFile);
    ASSERT_EQ(small.error, "");
    ASSERT_EQ(small.blocks.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(unpackBlock(small.blocks[i]), unpackBlock(quick.blocks[i])) << i;
    EXPECT_EQ(unpackBlock(small.blocks[1]), picture);
    // Only the picture has to shrink; the two short blocks are compared by content alone, since
    // they may leave nothing to gain.
    EXPECT_LT(small.blocks[1].data.size(), quick.blocks[1].data.size());
}

// twoColours() has red, then blue; a palette of blue, green, red numbers them 2 and 0.
TEST_F(ZevcTest, APaletteImageNumbersThePicturesColours) {
    // Three RGB triples, written as an image of 3 x 1 pixels; reading order gives the numbers 0, 1
    // and 2.
    const std::vector<uint8_t> palette = {0, 0, 255, 0, 255, 0, 255, 0, 0};
    std::string error;
    ASSERT_TRUE(writePng((set / "colours.png").string(), 3, 1, palette.data(), error)) << error;
    const test::ToolRun r = build("script s two.bas\npicture pic p.png palette=colours.png\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes file = test::readBytes(folder.path / "out.zev");
    const ParsedContainer c = parseContainer(file);
    ASSERT_EQ(c.blocks.size(), 2u);
    // The same three colours as in the palette image, in the same order. Green is in no pixel of
    // the picture but still takes number 1.
    const PaletteColour order[] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}};
    EXPECT_EQ(unpackBlock(c.blocks[1]), buildPicture(twoColours(), {}, order));
    // Without this line the test could pass even if the order of colours made no difference to the
    // block.
    EXPECT_NE(unpackBlock(c.blocks[1]), buildPicture(twoColours()));
}

// Calls the library directly instead of the tool, because the places, sources and unpacked bytes
// are not in the container; they exist only in the result handed to the checks.
TEST_F(ZevcTest, TheChecksSeeEveryBlockWithItsPlaceAndBytes) {
    test::writeText(set / "taskset.txt",
                    "description d\n\nscript intro intro.bas\n  map m m.txt\npicture pic p.png\n"
                    "script второй two.bas\n");
    const std::string manifest = (set / "taskset.txt").string();
    const TaskSetBuild b = buildFromManifest(manifest);
    ASSERT_TRUE(b.ok());
    const ParsedContainer c = parseContainer(b.container);
    ASSERT_EQ(b.blocks.size(), 4u);
    ASSERT_EQ(c.blocks.size(), 4u);
    const CheckedBlock& script = b.blocks[0];
    // The manifest's path comes back as it was passed in, here the full path and not the "set/..."
    // form of the tool's messages.
    EXPECT_EQ(script.entry.file, manifest);
    EXPECT_EQ(script.entry.line, 3u);
    EXPECT_EQ(script.entry.column, 1u);
    EXPECT_EQ(script.sourcePath, (set / "intro.bas").string());
    EXPECT_EQ(script.sourceUtf8, kIntro);
    EXPECT_EQ(script.unpacked, compileScript(kIntro).bytes);
    const CheckedBlock& map = b.blocks[1];
    EXPECT_EQ(map.type, 'B');
    EXPECT_EQ(map.mode, '1');
    EXPECT_EQ(map.entry.line, 4u);
    // The entry is indented by two blanks, and its column is that of its first word.
    EXPECT_EQ(map.entry.column, 3u);
    EXPECT_EQ(map.sourcePath, "") << "only scripts carry their source";
    for (size_t i = 0; i < 4; ++i) {
        // The list of checked blocks must run in step with the container, so index i means the
        // same block in both.
        EXPECT_EQ(b.blocks[i].name, c.blocks[i].name);
        // These are the packed bytes as they stand in the file, unlike the unpacked ones compared
        // above.
        EXPECT_EQ(b.blocks[i].stored, Bytes(c.blocks[i].data.begin(), c.blocks[i].data.end()));
    }
}

TEST_F(ZevcTest, TheBuiltTaskSetPlaysUnderThePlayer) {
    // The block names match those that the first script uses, so one run goes through show, map
    // and chain.
    ASSERT_EQ(build("description demo\nscript intro intro.bas\npicture pic p.png x=10 y=100\n"
                    "map m m.txt\nscript второй two.bas\n")
                  .status,
              0);
    test::RunSetup setup;
    setup.files["t.zev"] = test::readBytes(folder.path / "out.zev");
    const test::PlayerRun run = test::runPlayer(setup);
    EXPECT_EQ(run.status, 0) << run.err;
    // "two" is printed only if the chain found its script under the Cyrillic name, so the name has
    // to be stored in the form the player looks up. The picture adds nothing to this text output.
    EXPECT_EQ(run.out, "hi\r\n## MAP m\r\ntwo\r\n" + test::kDone);
}

// Given .bas files instead of a folder, zevc needs no manifest: each file becomes a script block,
// and the description comes from the command line.
TEST_F(ZevcTest, ScriptListsAreBuiltAndCheckedAsBefore) {
    test::writeText(folder.path / "a.bas", kSecond);
    test::writeText(folder.path / "b.bas", "print \"x\n");
    ASSERT_EQ(zevc({"--description=Тест", "-o", "out.zev", "a.bas", "set/two.bas"}).status, 0);
    const Bytes file = test::readBytes(folder.path / "out.zev");
    const ParsedContainer c = parseContainer(file);
    ASSERT_EQ(c.blocks.size(), 2u);
    EXPECT_EQ(c.blocks[0].name, "a");
    // The name is the file's own, without folder or extension: set/two.bas becomes "two".
    EXPECT_EQ(c.blocks[1].name, "two");
    // Four Cyrillic letters are four bytes in CP866, hence the range from 16 to 20.
    EXPECT_EQ(std::string(file.begin() + 16, file.begin() + 20), utf8ToCp866Replacing("Тест"));

    // One good file between the options and two bad ones: both problems are reported in the order
    // of the arguments, and the good file does not lead to a partial container.
    const test::ToolRun bad = zevc({"-o", "new.zev", "a.bas", "b.bas", "none.bas"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(test::problemLines(bad.err),
              "b.bas:1:7: error: unterminated string literal\n"
              "none.bas: error: cannot read the file: No such file or directory\n"
              "zevc: new.zev not written\n");
    // The base name has 22 letters, one more than a block name can hold.
    test::writeText(set / "abcdefghijklmnopqrstuv.bas", kSecond);
    const test::ToolRun longName = zevc({"-o", "new.zev", "set/abcdefghijklmnopqrstuv.bas"});
    EXPECT_EQ(longName.status, 1);
    EXPECT_EQ(longName.err,
              "set/abcdefghijklmnopqrstuv.bas: error: block name \"abcdefghijklmnopqrstuv\" is 22 "
              "characters; at most 21 fit\nzevc: new.zev not written\n");
    // Covers both failed runs above, as they were given the same output name.
    EXPECT_FALSE(fs::exists(folder.path / "new.zev"));
}

// Status 2 means the command line was wrong, status 1 that the work itself failed; scripts that
// call zevc can tell the two apart.
TEST_F(ZevcTest, BadUsageExitsWithTwoAndAnUnwritableOutputWithOne) {
    // The manifest is a good one, so every failure below comes from the arguments or the paths.
    test::writeText(set / "taskset.txt",
                    "script intro intro.bas\npicture pic p.png\nmap m m.txt\n"
                    "script второй two.bas\n");
    // In order: nothing at all, no output, no input, a shortened option name, and a description
    // given for a folder, whose manifest has an entry of its own for that.
    const std::vector<std::vector<std::string>> usage = {
        {},
        {"set"},
        {"-o", "out.zev"},
        {"--descr=x", "-o", "out.zev", "set"},
        {"--description=x", "-o", "out.zev", "set"},
    };
    for (const auto& args : usage) {
        const test::ToolRun r = zevc(args);
        EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
        EXPECT_NE(r.err.find("(see zevc --help)\n"), std::string::npos) << r.err;
    }
    const test::ToolRun help = zevc({"--help"});
    EXPECT_EQ(help.status, 0);
    // Searching backwards from position 0 can match only at the very start, so this checks how the
    // text begins.
    EXPECT_EQ(help.out.rfind("Usage: zevc -o OUT.zev FOLDER\n", 0), 0u);
    EXPECT_NE(help.out.find("picture NAME FILE [mode=0|1|2]"), std::string::npos);

    // The folder "none" does not exist; the set itself builds, so the only message is about
    // writing.
    const test::ToolRun unwritable = zevc({"-o", "none/out.zev", "set"});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(unwritable.err, "zevc: none/out.zev: cannot write: No such file or directory\n");
    // "." is the temporary folder, which holds "set" but no taskset.txt of its own.
    const test::ToolRun noManifest = zevc({"-o", "out.zev", "."});
    EXPECT_EQ(noManifest.status, 1);
    EXPECT_EQ(noManifest.err,
              "./taskset.txt: error: cannot read the manifest: No such file or directory\n"
              "zevc: out.zev not written\n");
    // None of the runs, wrong usage included, may have created an output.
    EXPECT_EQ(entries(), (std::vector<std::string>{"set"}));
}

// The value of a field as a block name or as a picture's file, or the problem it makes.
std::string readBack(const std::string& field, FieldText encoding) {
    // The encoding also chooses the position: CP866 fields are tested as a script's name, path
    // fields as a picture's file.
    const bool name = encoding == FieldText::Cp866;
    // Parsing works on the text alone, so the files named here need not exist.
    const Manifest m =
        parseManifest(name ? "script " + field + " a.bas\n" : "picture a " + field + "\n", "t.txt");
    // The problem is returned as text, so a failed comparison shows the message in place of the
    // value.
    if (!m.problems.empty()) return "problem: " + formatDiagnostic(m.problems[0]);
    return name ? m.entries.at(0).name : m.entries.at(0).file;
}

TEST(ManifestField, QuotingReadsBackAsTheSameValue) {
    // The values are raw bytes, the fields UTF-8 manifest text: 80 E0 is "Ар" in CP866. Quotes
    // appear where a blank, an empty value, a leading # or a special character needs them, while
    // x=1 stays bare. In a path, valid UTF-8 is kept and a stray FF is written as \xFF.
    const struct {
        std::string value, field;
        FieldText encoding = FieldText::Cp866;
    } cases[] = {
        {"intro", "intro"},
        {"\x80\xE0", "Ар"},
        {"a b", "\"a b\""},
        {"", "\"\""},
        {"#1", "\"#1\""},
        {"x=1", "x=1"},
        {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
        {"\x01\x7F\xFF\t", "\"\\x01\\x7F\\xFF\\x09\""},
        {"pics/урок.png", "pics/урок.png", FieldText::Path},
        {"my pics/a.png", "\"my pics/a.png\"", FieldText::Path},
        {"\xFF\x01.bin", "\"\\xFF\\x01.bin\"", FieldText::Path},
    };
    for (const auto& c : cases) {
        // The exact spelling is checked first, then that the expected spelling reads back;
        // together they show that writing and reading agree.
        EXPECT_EQ(quoteManifestField(c.value, c.encoding), c.field);
        EXPECT_EQ(readBack(c.field, c.encoding), c.value) << c.field;
    }
    std::string every;
    // Starts at 1 because a manifest refuses a NUL byte even when it is escaped.
    for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
    // Steps of 21, the longest name allowed: 255 bytes make twelve full names and a last one of 3
    // bytes.
    for (size_t at = 0; at < every.size(); at += 21) {
        const std::string name = every.substr(at, 21);
        EXPECT_EQ(readBack(quoteManifestField(name), FieldText::Cp866), name) << at;
    }
}

// A bad line is one problem at its place and the lines after it are still read; a message
// that shows a field ends at the field's first NUL byte.
TEST(ManifestParse, EachBadLineIsOneProblemAndTheOthersAreRead) {
    const Manifest m = parseManifest(
        "script a a.bas\n\"\\x00x\" b\nmap m\nheader \"ok\"\nscript b b.bas q=1\n", "t.txt");
    std::string problems;
    for (const Diagnostic& d : m.problems) problems += formatDiagnostic(d) + "\n";
    EXPECT_EQ(problems,
              "t.txt:2:1: error: unknown entry '\n"
              "t.txt:3:6: error: map needs a NAME and a FILE\n"
              "t.txt:5:16: error: unknown option 'q=1'\n");
    ASSERT_EQ(m.entries.size(), 2u);
    EXPECT_EQ(m.entries[0].name, "a");
    EXPECT_EQ(m.entries[1].line, 4u);
    EXPECT_EQ(m.entries[1].name, "ok");
}

TEST(ManifestParse, EntriesCarryTheirOptionsAndPlaces) {
    const Manifest m = parseManifest(
        "description d\n# comment\n\npicture p p.png mode=0 x=3 y=4 dither\n"
        "picture q q.BIN compress=x\nmap m m.txt\n",
        "t.txt");
    // The streamed message is evaluated only when the assertion fails, so problems[0] is not
    // touched while the list is empty.
    ASSERT_TRUE(m.problems.empty()) << formatDiagnostic(m.problems[0]);
    ASSERT_EQ(m.entries.size(), 4u);
    EXPECT_EQ(m.entries[0].kind, EntryKind::Description);
    EXPECT_EQ(m.entries[0].name, "d");
    const ManifestEntry& p = m.entries[1];
    // Comment and blank lines make no entry but are counted, so line numbers match what an editor
    // shows.
    EXPECT_EQ(p.line, 4u);
    // In "picture p p.png" the file name starts at the eleventh character; errors about the file
    // are placed there.
    EXPECT_EQ(p.fileColumn, 11u);
    EXPECT_EQ(p.source, SourceKind::Png);
    EXPECT_EQ(p.picture.mode, 0);
    EXPECT_EQ(p.picture.x, 3);
    EXPECT_EQ(p.picture.y, 4);
    EXPECT_TRUE(p.picture.dither);
    EXPECT_EQ(p.compress, '1');
    EXPECT_EQ(m.entries[2].source, SourceKind::Raw) << "extensions in any case";
    EXPECT_EQ(m.entries[2].compress, 'x');
    EXPECT_EQ(m.entries[3].kind, EntryKind::Map);
    // The picture options exist in entries of other kinds too and keep their defaults there.
    EXPECT_EQ(m.entries[3].picture.mode, 1) << "the default mode entry";
}

}  // namespace
}  // namespace zev
