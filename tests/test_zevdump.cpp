// zevdump: the listing of a container, blocks taken out raw and unpacked, a foreign script's
// source, pictures as the player's screen shows them, damaged containers, and task-set
// folders whose file names stay inside the folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "authoring/container_writer.h"
#include "authoring/map_builder.h"
#include "authoring/picture_builder.h"
#include "authoring/png_reader.h"
#include "authoring/taskset_unpack.h"
#include "e2e_case.h"
#include "platform/png.h"
#include "player_rig.h"
#include "test_files.h"
#include "tool_rig.h"

namespace zev {
namespace {

namespace fs = std::filesystem;
using namespace authoring;
using Bytes = std::vector<uint8_t>;

std::string text(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// Everything in a folder, as paths relative to it.
std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        names.push_back(fs::relative(e.path(), dir).string());
    // Directory iteration has no fixed order, so the names are sorted to compare with a literal
    // list. Folders are listed too, as entries of their own.
    std::sort(names.begin(), names.end());
    return names;
}

class Zevdump : public ::testing::Test {
  protected:
    test::TempDir dir;

    fs::path file(const std::string& name) const { return dir.path / name; }
    // The tool runs with the test's folder as its working directory, so arguments and expected
    // messages can use bare names such as t.zev.
    test::ToolRun run(const std::vector<std::string>& args) {
        return test::runIn(dir.path, ZEVDUMP_BINARY, args);
    }

    void container(const ContainerWriter& w, const std::string& name = "t.zev") {
        test::writeBytes(file(name), w.bytes());
    }
};

// Bands three pixels wide that shift by one band per row. With 3 colours, pixel (6, 1) has k = (2
// + 1) % 3 = 0 and so the colour 0, 255, 0. The few colours used here stay distinct, since green
// falls by 11 with each k.
RgbImage stripes(uint32_t width, uint32_t height, uint32_t colours) {
    RgbImage im{width, height, {}};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t k = (x / 3 + y) % colours;
            im.rgb.insert(im.rgb.end(),
                          {uint8_t(k * 37 % 256), uint8_t(255 - k * 11), uint8_t(k * 4)});
        }
    return im;
}

// A gradient with far more colours than the mode has, so the palette is chosen and dithered.
RgbImage gradient(uint32_t width, uint32_t height) {
    // Red grows with x, green with y, and blue along the diagonal.
    RgbImage im{width, height, {}};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            im.rgb.insert(im.rgb.end(), {uint8_t(x * 255 / width), uint8_t(y * 255 / height),
                                         uint8_t((x + y) % 256)});
    return im;
}

// Fills in a block field by field, with nothing derived or compared: the mode, the data and the
// claimed unpacked size may contradict each other, which the damage cases rely on.
RawBlock rawBlock(char mode, char type, const std::string& name, const Bytes& data,
                  uint32_t unpackedSize) {
    RawBlock b;
    b.mode = mode;
    b.type = type;
    b.name = name;
    b.data = data;
    b.unpackedSize = unpackedSize;
    return b;
}

// A script block whose text offset and pool are right but whose comment mark points past
// the pool, as another tool might have written it.
Bytes danglingComment() {
    // The first two bytes, low byte first, say that the program text starts at offset 9. "Hello"
    // lies at offset 2, its ending 0 at 7 and the spare 0 at 8.
    Bytes b = {9, 0, 'H', 'e', 'l', 'l', 'o', 0, 0};  // pool: "Hello", and a spare 0
    for (char c : std::string("print ")) b.push_back(uint8_t(c));
    // The quote mark is followed by offset 2, which leads to "Hello". The comment mark sits at
    // offset 18 and is followed by 0x0130, or 304, far beyond the 23 bytes of the block.
    b.insert(b.end(), {'"', 2, 0, '\'', 0x30, 0x01, '\r', '\n'});
    return b;
}

TEST_F(Zevdump, ListsEveryBlockWithItsHeaderFields) {
    ContainerWriter w("Lesson one");
    w.addScript("main", "print \"Hi\" ' greet\n");
    w.addPicture("sky", stripes(16, 8, 3), {.mode = 1, .x = 2, .y = 8});
    w.addFileHeader("part two");
    w.addBlock('B', "grid", buildMap("A B\n"));
    // Four data bytes and the 32-byte block header give the total of 36 in the listing. The
    // control character in the name makes the listing quote and escape it.
    w.addRawBlock(rawBlock('2', 'C', "a b\x01", {4, 0, 0, 0}, 4));
    container(w);
    const test::ToolRun r = run({"t.zev"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const size_t total = w.bytes().size();
    // Packed sizes and the offsets that follow from them are taken from the parsed container, so a
    // change in packing does not break the test. The layout and the other numbers are fixed.
    const ParsedContainer c = parseContainer(w.bytes());
    // This has to stop the test on a mismatch, because the blocks are indexed below.
    ASSERT_EQ(c.blocks.size(), 4u);
    char expected[2048];
    std::snprintf(expected, sizeof expected,
                  "t.zev: %zu bytes, 4 blocks, 2 file headers\n"
                  "   #  offset type mode name                    unpacked    total  contents\n"
                  "           0 file header \"Lesson one\"\n"
                  "   0      80 C    1    main                          %2u %8d\n"
                  "   1 %7zu A    1    sky                          %3u %8d  mode=1 x=2 y=8 16x8\n"
                  "%12zu file header \"part two\"\n"
                  "   2 %7zu B    1    grid                          81 %8d\n"
                  "   3 %7zu C    2    \"a b\\x01\"                      4       36\n",
                  total, c.blocks[0].unpackedSize, c.blocks[0].totalSize, c.blocks[1].offset,
                  c.blocks[1].unpackedSize, c.blocks[1].totalSize, c.fileHeaders[1],
                  c.blocks[2].offset, c.blocks[2].totalSize, c.blocks[3].offset);
    EXPECT_EQ(r.out, expected);
}

TEST_F(Zevdump, ExtractsABlockUnpackedOrAsStored) {
    // The data need not be a real map: extraction gives back bytes and does not interpret them.
    const Bytes data = {'x', 'y', 'x', 'y', 'x', 'y', 'x', 'y', 'x', 'y', 0};
    ContainerWriter w;
    w.addBlock('B', "m", data);
    w.addScript("m", "end\n");
    container(w);
    const ParsedContainer c = parseContainer(w.bytes());

    // Both blocks are called m, so --type=B is what selects the first. The next two runs select by
    // position instead, where #0 and #1 are unambiguous.
    EXPECT_EQ(run({"t.zev", "--extract=m", "--type=B", "-o", "u.bin"}).status, 0);
    EXPECT_EQ(test::readBytes(file("u.bin")), data);
    EXPECT_EQ(run({"t.zev", "--extract=#0", "--raw", "-o", "r.bin"}).status, 0);
    EXPECT_EQ(test::readBytes(file("r.bin")),
              Bytes(c.blocks[0].data.begin(), c.blocks[0].data.end()));
    // Extracting a script gives its compiled bytes; the source text comes from --source.
    EXPECT_EQ(run({"t.zev", "--extract=#1", "-o", "s.bin"}).status, 0);
    EXPECT_EQ(test::readBytes(file("s.bin")), compileScript("end\n").bytes);

    // A name that stands for blocks of two types needs --type or #N; nothing is written.
    const test::ToolRun both = run({"t.zev", "--extract=m", "-o", "x.bin"});
    EXPECT_EQ(both.status, 2);
    EXPECT_NE(both.err.find("#0 and #1 of different types"), std::string::npos) << both.err;
    EXPECT_FALSE(fs::exists(file("x.bin")));
    // An ambiguous name counts as wrong usage, status 2, while a name that no block has is a
    // failure of status 1.
    const test::ToolRun missing = run({"t.zev", "--extract=nope", "-o", "x.bin"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "zevdump: t.zev: no block named nope\n");
    EXPECT_EQ(run({"t.zev", "--source=#0"}).err,
              "zevdump: t.zev: block #0 m is a map, not a script\n");
}

TEST_F(Zevdump, GivesScriptSourceBackWithPlaceholdersForDanglingTexts) {
    ContainerWriter w;
    w.addScript("main", "print \"Привет\" ' a comment\nend\n");
    // The data is packed, but the size given is that of the unpacked bytes, as the block header
    // wants it.
    w.addRawBlock(rawBlock('1', 'C', "foreign", packStream(danglingComment()),
                           uint32_t(danglingComment().size())));
    container(w);
    const test::ToolRun ours = run({"t.zev", "--source=main"});
    EXPECT_EQ(ours.status, 0);
    EXPECT_EQ(ours.out, "print \"Привет\" ' a comment\nend\n");
    EXPECT_EQ(ours.err, "");

    // A dangling text does not make the run fail: the source is still written with status 0, a
    // placeholder stands where the comment would be, and stderr names the block and the offset.
    const test::ToolRun foreign = run({"t.zev", "--source=foreign", "-o", "f.bas"});
    EXPECT_EQ(foreign.status, 0) << foreign.err;
    // The literal's offset is good, so "Hello" comes back whole, and the "\r\n" that ends the
    // stored line is written as "\n".
    EXPECT_EQ(text(test::readBytes(file("f.bas"))),
              "print \"Hello\"'\u27e6bad comment: offset 0x0130 outside the pool\u27e7\n");
    EXPECT_EQ(foreign.err,
              "zevdump: t.zev: #1 foreign: offset 18: comment offset 0x0130 does not lead to a "
              "text in the pool\n");
}

// One damaged container and one way of asking zevdump for it. The same damage appears under
// several options, because the listing words its message differently from the others.
struct DamageCase {
    const char* name;
    Bytes container;
    std::vector<std::string> args;  // after the file name; none: the listing
    std::string error;              // a line of stderr
    // By name: printed byte by byte, the strings' unused room would be read.
    friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
};

Bytes goodContainer() {
    ContainerWriter w;
    w.addScript("main", "print \"Hello, world\"\nend\n");
    w.addBlock('B', "grid", buildMap("AB\n"));
    return w.bytes();
}

// The map is the last block: it starts at 147 and is 45 bytes long, so it should end at 192.
// Cutting 10 bytes leaves its 32-byte header readable but makes its size reach past the end of the
// file.
Bytes truncated() {
    Bytes b = goodContainer();
    b.erase(b.end() - 10, b.end());
    return b;
}

// A script whose coded chunk says 4 bytes and whose literal run brings 5.
Bytes badChunk() {
    ContainerWriter w;
    // A sound script comes first, so that the bad block is #1 and the message has to give the
    // right number.
    w.addScript("main", "end\n");
    // The claimed unpacked size of 4 agrees with the chunk's own length, so the only thing wrong
    // is the literal run that overshoots it.
    w.addRawBlock(rawBlock('1', 'C', "bad", {4, 0, 0xC5, 'a', 'b', 'c', 'd', 'e', 0, 0}, 4));
    return w.bytes();
}

// Takes the folder and the run helpers from Zevdump and adds the parameter, so each case starts in
// an empty folder of its own.
class DamagedContainer : public Zevdump, public ::testing::WithParamInterface<DamageCase> {};

// A damaged container is reported in one line naming the problem, with status 1, and no
// output file or folder is left, not even a temporary one.
TEST_P(DamagedContainer, IsReportedWithStatusOne) {
    const DamageCase& c = GetParam();
    test::writeBytes(file("t.zev"), c.container);
    std::vector<std::string> args = {"t.zev"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const test::ToolRun r = run(args);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(c.error + "\n"), std::string::npos) << r.err;
    // The first line break must be the last character. With empty stderr both sides would be npos
    // and compare equal, so it is the check above that demands a message.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    // Whatever the run was asked to write, x.bin, x.bas or the folder out, would show up in this
    // list, as would a leftover temporary file.
    EXPECT_EQ(listing(dir.path), std::vector<std::string>{"t.zev"});
}

// The 120 bytes of 'x' are longer than the 80-byte file header, so that case fails on the missing
// header mark and not on the length. The empty file gets the same message.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedContainer,
    ::testing::Values(
        DamageCase{"TruncatedListing",
                   truncated(),
                   {},
                   "zevdump: t.zev: the block walk stops: block at 147 has total size 45, outside "
                   "the file"},
        DamageCase{"TruncatedUnpack",
                   truncated(),
                   {"--unpack=out"},
                   "zevdump: t.zev: block at 147 has total size 45, outside the file"},
        DamageCase{"BadChunkListing",
                   badChunk(),
                   {},
                   "zevdump: t.zev: #1 bad: block \"bad\": bad chunk at data offset 0 (a token "
                   "runs past the chunk's length)"},
        DamageCase{"BadChunkExtract",
                   badChunk(),
                   {"--extract=bad", "-o", "x.bin"},
                   "zevdump: t.zev: block \"bad\": bad chunk at data offset 0 (a token runs past "
                   "the chunk's length)"},
        DamageCase{"BadChunkSource",
                   badChunk(),
                   {"--source=bad", "-o", "x.bas"},
                   "zevdump: t.zev: block \"bad\": bad chunk at data offset 0 (a token runs past "
                   "the chunk's length)"},
        DamageCase{"BadChunkUnpack",
                   badChunk(),
                   {"--unpack=out"},
                   "zevdump: t.zev: block \"bad\": bad chunk at data offset 0 (a token runs past "
                   "the chunk's length)"},
        DamageCase{"NoFileHeader",
                   Bytes(120, 'x'),
                   {},
                   "zevdump: t.zev: the block walk stops: no FileHeader at offset 0"},
        DamageCase{
            "Empty", Bytes{}, {"--unpack=out"}, "zevdump: t.zev: no FileHeader at offset 0"}),
    test::CaseName{});

TEST_F(Zevdump, ABadPictureHeaderIsNamed) {
    ContainerWriter w;
    Bytes picture = buildPicture(stripes(8, 2, 2), {.mode = 1});
    // The first byte of an unpacked picture is its mode index, and 7 lies outside the entries 0 to
    // 4.
    picture[0] = 7;
    BlockOptions unchecked;
    // With the content check on, the writer would look at the picture; it is turned off so that
    // the bad index gets into the container.
    unchecked.checkContent = false;
    w.addBlock('A', "p", picture, unchecked);
    container(w);
    const test::ToolRun r = run({"t.zev", "--png=p", "-o", "p.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zevdump: t.zev: #0 p: mode index 7 is not an entry 0 to 4\n");
    EXPECT_FALSE(fs::exists(file("p.png")));
    // The plain listing reads the picture header as well, so it ends with status 1 too.
    EXPECT_EQ(run({"t.zev"}).status, 1);
}

TEST_F(Zevdump, BlockNamesNeverLeaveTheFolder) {
    ContainerWriter w;
    // Each name is a different trap: paths that climb out or start at the root, the manifest's own
    // name, a control character, two names that differ only in case, an empty name and non-ASCII
    // bytes. "a\x01" and "b" are separate literals because "\x01b" would be read as a single
    // character.
    const std::vector<std::string> names = {"../x",
                                            "/etc/x",
                                            "..",
                                            "taskset",
                                            "a\x01"
                                            "b",
                                            "Dup",
                                            "dup",
                                            "",
                                            "\x88\x8C\x9F"};
    for (const std::string& n : names)
        w.addRawBlock(rawBlock('1', 'B', n, packStream(buildMap("A\n")), 81));
    container(w);
    const test::ToolRun r = run({"t.zev", "--unpack=out"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The whole test folder is listed, not just out, so a file that "../x" had put beside out
    // would be seen. "../x" becomes "___x", one underscore for each dot and slash; taskset and dup
    // get "-2" because their file names are taken, dup by "Dup" with case ignored.
    EXPECT_EQ(
        listing(dir.path),
        (std::vector<std::string>{"out", "out/Dup.txt", "out/__.txt", "out/___x.txt",
                                  "out/_etc_x.txt", "out/a_b.txt", "out/block.txt", "out/dup-2.txt",
                                  "out/taskset-2.txt", "out/taskset.txt", "out/ИМЯ.txt", "t.zev"}));
    // The manifest keeps the true block names, in the order of the blocks, next to the altered
    // file names. That is how a rebuild can restore names that no file could carry.
    EXPECT_EQ(text(test::readBytes(file("out/taskset.txt"))),
              "# Task set unpacked by zevdump from t.zev\n"
              "# Build it with: zevc -o OUT.zev FOLDER\n"
              "map ../x ___x.txt\n"
              "map /etc/x _etc_x.txt\n"
              "map .. __.txt\n"
              "map taskset taskset-2.txt\n"
              "map \"a\\x01b\" a_b.txt\n"
              "map Dup Dup.txt\n"
              "map dup dup-2.txt\n"
              "map \"\" block.txt\n"
              "map ИМЯ ИМЯ.txt\n");
    EXPECT_EQ(text(test::readBytes(file("out/ИМЯ.txt"))), "A\n");
}

TEST_F(Zevdump, AFolderIsReplacedOnlyWhenAskedAndOnlyATaskSet) {
    // A writer with no blocks added is enough here: unpacking it leaves only taskset.txt.
    container(ContainerWriter());
    fs::create_directory(file("out"));
    EXPECT_EQ(run({"t.zev", "--unpack=out"}).status, 0) << "an empty folder is used";
    // The folder now holds the taskset.txt of the run before and a file of the user's. Without
    // --force that is refused; with it the whole folder is replaced and mine.txt disappears.
    test::writeText(file("out/mine.txt"), "x");
    const test::ToolRun kept = run({"t.zev", "--unpack=out"});
    EXPECT_EQ(kept.status, 1);
    EXPECT_EQ(kept.err,
              "zevdump: out: the folder is not empty (--force replaces a task-set "
              "folder)\n");
    EXPECT_EQ(run({"t.zev", "--unpack=out", "--force"}).status, 0);
    EXPECT_EQ(listing(file("out")), std::vector<std::string>{"taskset.txt"});

    fs::create_directory(file("home"));
    test::writeText(file("home/notes.txt"), "x");
    // The folder is given with a slash at its end, yet the message names it without one.
    const test::ToolRun refused = run({"t.zev", "--unpack=home/", "--force"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "zevdump: home: the folder holds no taskset.txt; it is not replaced "
              "even with --force\n");
    // The refused run must have left notes.txt as the only thing in home.
    EXPECT_EQ(listing(dir.path), (std::vector<std::string>{"home", "home/notes.txt", "out",
                                                           "out/taskset.txt", "t.zev"}));
}

TEST_F(Zevdump, BadUsageIsStatusTwo) {
    container(ContainerWriter());
    // In order: no file at all, a picture without -o, --raw without --extract, two actions at
    // once, an unknown option, and a type that is not accepted.
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {"t.zev", "--png=p"},
                                                 {"t.zev", "--raw"},
                                                 {"t.zev", "--source=a", "--map=b"},
                                                 {"t.zev", "--bogus"},
                                                 {"t.zev", "--extract=a", "--type=D", "-o", "x"}}) {
        const test::ToolRun r = run(args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find("(see zevdump --help)"), std::string::npos) << r.err;
    }
    // Help that was asked for is no error: it goes to stdout with status 0.
    const test::ToolRun help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--unpack=DIR"), std::string::npos);
    EXPECT_EQ(run({"missing.zev"}).err, "zevdump: missing.zev: cannot open the file\n");
    // Neither a folder nor a device is read, however much it would give.
    for (const char* notAFile : {".", "/dev/zero"})
        EXPECT_EQ(run({notAFile}).err,
                  "zevdump: " + std::string(notAFile) + ": cannot open the file\n");
}

// A container with everything a folder has to carry: scripts with comments and literals,
// pictures of all three modes, maps, further file headers, odd names, and blocks that only
// come back as bytes.
ContainerWriter roundTripSet() {
    ContainerWriter w("Round trip: урок");
    w.addScript("main", "print \"Привет\" ' greet\nchain \"next\" ' go on\n");
    w.addScript("next", "print \"a\" : print \"a\" ' twice\nend\n");
    w.addPicture("p0", stripes(64, 40, 5), {.mode = 0, .x = 3, .y = 10});
    w.addPicture("p1", gradient(320, 96), {.mode = 1, .x = 20, .y = 100, .dither = true});
    w.addPicture("p2", gradient(100, 50), {.mode = 2, .x = 7, .y = 9});
    w.addFileHeader("part two");
    w.addBlock('B', "grid", buildMap("A  B\n\n   Ж\n"));
    BlockOptions stored;
    stored.mode = '2';
    // Mode '2' is set by hand so that the round trip has to carry the mode through the manifest as
    // well.
    w.addBlock('B', "stored", buildMap("CC\n"), stored);
    w.addFileHeader();
    // A script and a map share the name dup, so the folder has to keep apart two blocks that
    // differ only in type.
    w.addScript("dup", "end\n");
    w.addBlock('B', "dup", buildMap("D\n"));
    w.addScript("../up", "end ' up\n");
    // The control character and the no-break space test the quoting of names in the manifest.
    w.addScript("a b\x01\u00A0", "end\n");
    // Only as bytes: a foreign comment offset, a pool without shared texts, a palette entry
    // that no pixel uses.
    w.addRawBlock(rawBlock('1', 'C', "foreign", packStream(danglingComment()),
                           uint32_t(danglingComment().size())));
    w.addScript("unshared", "print \"a\" : print \"a\"\n", {}, {.shareEqualTexts = false});
    Bytes spare = buildPicture(stripes(16, 8, 2), {.mode = 1});
    // Nine header bytes come before the palette, which has three bytes per entry, so this is byte
    // 609, the first of entry 200. The stripes use two colours, so a PNG could not bring the value
    // back.
    spare[9 + 3 * 200] = 63;
    w.addBlock('A', "spare", spare);
    return w;
}

TEST_F(Zevdump, AFolderBuildsBackToBlocksThatUnpackTheSame) {
    const ContainerWriter w = roundTripSet();
    container(w);
    const test::ToolRun unpacked = run({"t.zev", "--unpack=out"});
    ASSERT_EQ(unpacked.status, 0) << unpacked.err;
    // The three are foreign, unshared and spare, the blocks whose readable form would not build
    // back to the same bytes.
    EXPECT_EQ(unpacked.err, "zevdump: t.zev: 3 blocks kept as .bin (see taskset.txt)\n");
    const test::ToolRun built = test::runIn(dir.path, ZEVC_BINARY, {"-o", "back.zev", "out"});
    // A failed build prints the manifest too, since that is what zevc was given to read.
    ASSERT_EQ(built.status, 0) << built.err << text(test::readBytes(file("out/taskset.txt")));

    const Bytes back = test::readBytes(file("back.zev"));
    const ParsedContainer a = parseContainer(w.bytes()), b = parseContainer(back);
    ASSERT_EQ(b.error, "");
    // The loops below index both containers with one counter, so the counts must match before they
    // run.
    ASSERT_EQ(a.blocks.size(), b.blocks.size());
    ASSERT_EQ(a.fileHeaders.size(), b.fileHeaders.size());
    for (size_t i = 0; i < a.fileHeaders.size(); ++i)
        EXPECT_EQ(fileHeaderDescription(w.bytes(), a.fileHeaders[i]),
                  fileHeaderDescription(back, b.fileHeaders[i]));
    for (size_t i = 0; i < a.blocks.size(); ++i) {
        SCOPED_TRACE("block " + std::to_string(i) + " " + a.blocks[i].name);
        EXPECT_EQ(a.blocks[i].type, b.blocks[i].type);
        EXPECT_EQ(a.blocks[i].name, b.blocks[i].name);
        EXPECT_EQ(a.blocks[i].mode, b.blocks[i].mode);
        // The unpacked bytes are compared, not the stored ones, so the two files may differ in how
        // they are packed.
        EXPECT_EQ(unpackBlock(a.blocks[i]), unpackBlock(b.blocks[i]));
        // Between the blocks the file headers stand where they stood.
        const auto before = [](const ParsedContainer& c, size_t k) {
            // Counts the file headers in front of block k. For grid it is 2, the opening one and
            // "part two"; for dup it is 3. Counts can be compared where offsets cannot, as those
            // depend on the packed sizes.
            return std::count_if(c.fileHeaders.begin(), c.fileHeaders.end(),
                                 [&](size_t h) { return h < c.blocks[k].offset; });
        };
        EXPECT_EQ(before(a, i), before(b, i));
    }
    // The readable forms are what was written.
    EXPECT_EQ(text(test::readBytes(file("out/main.bas"))),
              "print \"Привет\" ' greet\nchain \"next\" ' go on\n");
    EXPECT_EQ(text(test::readBytes(file("out/grid.txt"))), "A  B\n\n   Ж\n");
    EXPECT_TRUE(fs::exists(file("out/p0.png")));
    // A reduced palette is in another order than the colours of its PNG: it comes with a
    // palette image that keeps the colour numbers.
    const std::string manifest = text(test::readBytes(file("out/taskset.txt")));
    // The second reduced picture finds palette.png taken and gets palette-2.png, as the check
    // after this one expects.
    EXPECT_NE(manifest.find("picture p1 p1.png mode=1 x=20 y=100 palette=palette.png\n"),
              std::string::npos)
        << manifest;
    EXPECT_NE(manifest.find("picture p2 p2.png mode=2 x=7 y=9 palette=palette-2.png\n"),
              std::string::npos)
        << manifest;
    EXPECT_TRUE(fs::exists(file("out/spare.bin")));
    EXPECT_TRUE(fs::exists(file("out/foreign.bin")));
}

struct PictureCase {
    const char* name;
    Bytes (*picture)();  // unpacked; built in the test, not when the cases are registered
    // These are pixels, while the x in the picture header can count bytes of eight pixels: x = 3
    // in mode 0 gives left 24, x = 1 on Hercules gives 8, but x = 10 in mode 2 stays 10. The y is
    // in rows throughout.
    uint32_t left, top;  // the picture's place on the screen, in pixels
};

// The unpacked Hercules picture of entry 3: a skipped 17-byte palette, four bytes for each
// screen byte of which the first is shown.
Bytes herculesPicture(uint16_t x, uint16_t y, uint16_t width, uint16_t rows) {
    // The high byte of every field is written as 0, so the arguments must stay below 256.
    Bytes b = {3, uint8_t(x), 0, uint8_t(y), 0, uint8_t(width), 0, uint8_t(rows), 0};
    b.insert(b.end(), 17, 0x2A);
    // The width is in screen bytes: 16 by 20 rows makes 320 groups of four. The three bytes not
    // shown are 0xFF, so a decoder that picked the wrong one would light every pixel.
    for (uint32_t i = 0; i < uint32_t{width} * rows; ++i)
        b.insert(b.end(), {uint8_t(i * 29 + 7), 0xFF, 0xFF, 0xFF});
    return b;
}

class PicturePng : public ::testing::TestWithParam<PictureCase> {};

// The PNG is the picture's rectangle exactly as the player's screenshot shows it.
TEST_P(PicturePng, MatchesThePlayersScreenshot) {
    const PictureCase& c = GetParam();
    ContainerWriter w;
    w.addScript("main", "show \"p\"\n");
    w.addBlock('A', "p", c.picture());
    test::TempDir dir;
    test::writeBytes(dir.path / "t.zev", w.bytes());
    test::RunSetup setup;
    // The player gets the very bytes that zevdump reads, so a difference can only come from how
    // the two draw the picture.
    setup.files["t.zev"] = w.bytes();
    setup.options.push_back("--screenshot=shot.png");
    setup.keep = {"shot.png"};
    const test::PlayerRun played = test::runPlayer(setup);
    ASSERT_EQ(played.status, 0) << played.out;
    test::writeBytes(dir.path / "shot.png",
                     Bytes(played.kept.at("shot.png").begin(), played.kept.at("shot.png").end()));
    ASSERT_EQ(test::runIn(dir.path, ZEVDUMP_BINARY, {"t.zev", "--png=p", "-o", "p.png"}).status, 0);
    const RgbImage shot = readPng((dir.path / "shot.png").string());
    const RgbImage png = readPng((dir.path / "p.png").string());
    // An empty picture would pass the loops below without a single comparison.
    ASSERT_GT(png.width, 0u);
    // The picture must lie wholly inside the screenshot, or the loop would read pixels beyond its
    // edge.
    ASSERT_LE(c.left + png.width, shot.width);
    ASSERT_LE(c.top + png.height, shot.height);
    for (uint32_t y = 0; y < png.height; ++y)
        for (uint32_t x = 0; x < png.width; ++x)
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(png.pixel(x, y)[k], shot.pixel(c.left + x, c.top + y)[k])
                    << "pixel " << x << "," << y;
}

// The lambdas capture nothing, so they convert to the plain function pointer in PictureCase. The
// dithered case fills the 640 by 480 screen; the others are placed away from the corner, so a
// wrong offset shows.
INSTANTIATE_TEST_SUITE_P(
    Modes, PicturePng,
    ::testing::Values(
        PictureCase{"Planar350Placed",
                    [] { return buildPicture(stripes(64, 40, 5), {.mode = 0, .x = 3, .y = 10}); },
                    24, 10},
        PictureCase{"Planar480Dithered",
                    [] { return buildPicture(gradient(640, 480), {.mode = 1, .dither = true}); }, 0,
                    0},
        PictureCase{"Linear256Placed",
                    [] { return buildPicture(gradient(200, 120), {.mode = 2, .x = 10, .y = 20}); },
                    10, 20},
        PictureCase{"Hercules", [] { return herculesPicture(1, 4, 16, 20); }, 8, 4}),
    test::CaseName{});

}  // namespace
}  // namespace zev
