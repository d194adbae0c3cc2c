// The container writer: its output parsed back field by field.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "authoring/container_writer.h"
#include "authoring/synthetic.h"
#include "format/chunk_format.h"
#include "format/chunk.h"

namespace zev::authoring {
namespace {

using Bytes = std::vector<uint8_t>;

// Reads four bytes, lowest first: 20 03 00 00 gives 0x320, that is 800. The top byte is widened to
// uint32_t before its shift because a uint8_t promotes to int, where a byte of 0x80 or more would
// reach the sign bit. There is no range check: at + 3 must lie inside b.
uint32_t u32(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Takes exactly n bytes, zeros included, so a name can be compared together with its terminator.
std::string str(const Bytes& b, size_t at, size_t n) {
    return std::string(reinterpret_cast<const char*>(b.data()) + at, n);
}

// Unpacks a chunk stream with decodeChunk directly (independent of the library's readers).
Bytes unpackAll(const uint8_t* p, size_t avail, size_t* chunks = nullptr) {
    Bytes out;
    Bytes buf(kMaxChunkOutput);
    size_t n = 0;
    // A zero word ends the stream. Testing avail first keeps p[0] and p[1] inside the data; a
    // stream that runs out without its marker leaves the loop with less than two bytes and fails
    // the check below.
    while (avail >= 2 && !(p[0] == 0 && p[1] == 0)) {
        const ChunkResult r = decodeChunk(p, avail, buf.data(), buf.size());
        EXPECT_EQ(r.status, ChunkStatus::Ok);
        // EXPECT only records the failure, so the loop has to be left by hand: the fields of a
        // failed result are not used to move on.
        if (r.status != ChunkStatus::Ok) break;
        out.insert(out.end(), buf.begin(), buf.begin() + r.length);
        p += r.consumed;
        avail -= r.consumed;
        ++n;
    }
    EXPECT_GE(avail, 2u);  // the end marker is there
    if (chunks) *chunks = n;
    return out;
}

// Checks the 80 bytes of a file header at offset at: 5 of signature, 10 of version, a zero, 63 of
// description and a closing zero (5 + 10 + 1 + 63 + 1). The description is given as CP866 bytes,
// and the rest of its field must be spaces, not zeros.
void expectFileHeader(const Bytes& f, size_t at, const Bytes& description) {
    EXPECT_EQ(str(f, at, 5), "ZEV1:");
    EXPECT_EQ(str(f, at + 5, 10), "zevm_0.01 ");
    EXPECT_EQ(f[at + 15], 0);
    for (size_t i = 0; i < 63; ++i)
        EXPECT_EQ(f[at + 16 + i], i < description.size() ? description[i] : ' ') << i;
    EXPECT_EQ(f[at + 79], 0);
}

TEST(ContainerWriter, FileHeaderFieldByField) {
    ContainerWriter w("Уроки: география");
    const Bytes& f = w.bytes();
    ASSERT_EQ(f.size(), 80u);
    // CP866: У=93 р=E0 о=AE к=AA и=A8 : space г=A3 е=A5 о=AE г=A3 р=E0 а=A0 ф=E4 и=A8 я=EF
    expectFileHeader(f, 0,
                     {0x93, 0xE0, 0xAE, 0xAA, 0xA8, ':', ' ', 0xA3, 0xA5, 0xAE, 0xA3, 0xE0, 0xA0,
                      0xE4, 0xA8, 0xEF});
    // 63 characters fill the description field exactly; one more, or a character CP866 does not
    // have, must be refused and not cut or replaced.
    EXPECT_NO_THROW(ContainerWriter(std::string(63, 'd')));
    EXPECT_THROW(ContainerWriter(std::string(64, 'd')), ContainerError);
    EXPECT_THROW(ContainerWriter("€"), ContainerError);
    expectFileHeader(ContainerWriter::fileHeader(""), 0, {});
}

// A block header is 32 bytes: mode at 0, type at 1, name at 2 to 23, unpacked size at 24, total
// size at 28. The first block follows the 80-byte file header, hence the 80 + n offsets here and
// in the tests below, and its data starts at 112.
TEST(ContainerWriter, ScriptBlockFieldByField) {
    ContainerWriter w("test");
    const std::string source = "print \"Привет\"\nchain \"exit\"\n";
    const size_t at = w.addScript("начало", source);
    EXPECT_EQ(at, 80u);
    const Bytes& f = w.bytes();
    const Bytes script = compileScript(source).bytes;
    EXPECT_EQ(f[80], '1');
    EXPECT_EQ(f[81], 'C');
    // name: начало in CP866, NUL-terminated, zero-padded to 22 bytes
    const Bytes name = {0xAD, 0xA0, 0xE7, 0xA0, 0xAB, 0xAE};
    for (size_t i = 0; i < 22; ++i) EXPECT_EQ(f[82 + i], i < name.size() ? name[i] : 0) << i;
    EXPECT_EQ(u32(f, 80 + 24), script.size());
    // The total size counts the 32 header bytes too, so the packed stream with its end marker is
    // total - 32 bytes long.
    const uint32_t total = u32(f, 80 + 28);
    EXPECT_EQ(80 + total, f.size());
    EXPECT_EQ(unpackAll(f.data() + 80 + 32, total - 32), script);
    EXPECT_EQ(w.blockCount(), 1u);
}

TEST(ContainerWriter, NamesUpTo21Characters) {
    ContainerWriter w;
    const Bytes data = compileScript("end").bytes;
    EXPECT_NO_THROW(w.addBlock('C', std::string(21, 'n'), data));
    // The name field covers offsets 82 to 103: the 21st character lands on 102 and the terminating
    // zero on 103, which is why 22 characters cannot be taken.
    EXPECT_EQ(w.bytes()[80 + 2 + 20], 'n');
    EXPECT_EQ(w.bytes()[80 + 2 + 21], 0);
    // In UTF-8 this name is 42 bytes long, so the limit has to be counted after the conversion to
    // CP866.
    EXPECT_NO_THROW(w.addBlock('C', "ЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯ", data));  // 21 CP866 characters
    // A copy, so that the comparison after the throwing calls would show a partly written block.
    const Bytes before = w.bytes();
    EXPECT_THROW(w.addBlock('C', std::string(22, 'n'), data), ContainerError);
    EXPECT_THROW(w.addBlock('C', "name\xE2\x82\xAC", data), ContainerError);  // €
    // The explicit length keeps the zero inside the string; built from the literal alone it would
    // be just "a" and be accepted. In the file, such a zero would look like the end of the name.
    EXPECT_THROW(w.addBlock('C', std::string("a\0b", 3), data), ContainerError);
    EXPECT_EQ(w.bytes(), before);  // nothing written by a call that throws
    EXPECT_NO_THROW(w.addBlock('C', "", data));
}

TEST(ContainerWriter, ModeAndTypeChecks) {
    ContainerWriter w;
    const Bytes data = compileScript("end").bytes;
    BlockOptions o;
    // The first byte of a block also tells a reader what comes next: a 0 ends the walk over the
    // blocks, and 'Z' begins a file header ("ZEV1:"). Neither can therefore serve as a mode, not
    // even in a raw block.
    o.mode = 0;
    EXPECT_THROW(w.addBlock('C', "x", data, o), ContainerError);
    o.mode = 'Z';
    EXPECT_THROW(w.addBlock('C', "x", data, o), ContainerError);
    EXPECT_THROW(w.addBlock('D', "x", data), ContainerError);
    RawBlock raw;
    raw.mode = 'Z';
    EXPECT_THROW(w.addRawBlock(raw), ContainerError);
    EXPECT_EQ(w.blockCount(), 0u);
}

TEST(ContainerWriter, OtherModeStoresTheDataRaw) {
    ContainerWriter w;
    const Bytes script = compileScript("print \"x\"").bytes;
    BlockOptions o;
    o.mode = '0';
    w.addBlock('C', "raw", script, o);
    const Bytes& f = w.bytes();
    EXPECT_EQ(f[80], '0');
    EXPECT_EQ(u32(f, 80 + 24), script.size());
    // With mode '0' the data follows the header as it is, with no chunk words and no end marker,
    // so the total is just 32 more than the script.
    EXPECT_EQ(u32(f, 80 + 28), 32 + script.size());
    EXPECT_EQ(Bytes(f.begin() + 112, f.end()), script);
}

TEST(ContainerWriter, ScriptContentChecks) {
    ContainerWriter w;
    // A script starts with a two-byte offset of its text, low byte first. One byte cannot hold it,
    // and an offset of 1 would point into the offset itself.
    EXPECT_THROW(w.addBlock('C', "s", Bytes{0x02}), ContainerError);
    EXPECT_THROW(w.addBlock('C', "s", Bytes{0x05, 0x00, 'a'}),
                 ContainerError);  // text offset past the end
    EXPECT_THROW(w.addBlock('C', "s", Bytes{0x01, 0x00, 'a'}), ContainerError);
    // The offset read here is 0x0202 = 514, well inside the data, so it is the size alone that is
    // refused. 65534 bytes, with the lowest valid offset of 2, still pass below.
    EXPECT_THROW(w.addBlock('C', "s", Bytes(65535, 0x02)), ContainerError);
    Bytes big(65534, ' ');
    big[0] = 0x02;
    big[1] = 0x00;
    EXPECT_NO_THROW(w.addBlock('C', "big", big));
    BlockOptions unchecked;
    unchecked.checkContent = false;
    EXPECT_NO_THROW(w.addBlock('C', "empty", Bytes{}, unchecked));
    const auto parsed = parseContainer(w.bytes());
    // Only the two accepted calls left a block; the four that threw added none.
    ASSERT_EQ(parsed.blocks.size(), 2u);
    EXPECT_EQ(parsed.blocks[1].unpackedSize, 0u);
    EXPECT_EQ(unpackBlock(parsed.blocks[0]), big);
}

TEST(ContainerWriter, MapIsOneChunk) {
    Bytes grid(4801, ' ');
    // A letter and a final zero among the spaces make a shifted or shortened grid show up in the
    // comparison.
    grid[85] = 'A';
    grid[4800] = 0;
    ContainerWriter w;
    w.addBlock('B', "map1", grid);
    const Bytes& f = w.bytes();
    EXPECT_EQ(f[81], 'B');
    size_t chunks = 0;
    EXPECT_EQ(unpackAll(f.data() + 112, f.size() - 112, &chunks), grid);
    EXPECT_EQ(chunks, 1u);
    EXPECT_THROW(w.addBlock('B', "big", Bytes(4802, ' ')), ContainerError);
    EXPECT_THROW(w.addBlock('B', "none", Bytes{}), ContainerError);
    // A limit of 100 bytes would cut the 4801 into many chunks, and a map that is not a single
    // chunk is refused.
    BlockOptions small;
    small.pack = PackOptions{};
    small.pack->maxChunkSize = 100;
    EXPECT_THROW(w.addBlock('B', "split", grid, small), ContainerError);
    BlockOptions stored;
    stored.pack = PackOptions{};
    stored.pack->storedOnly = true;
    w.addBlock('B', "stored", grid, stored);
    const auto parsed = parseContainer(w.bytes());
    ASSERT_EQ(parsed.blocks.size(), 2u);
    // The word at the head of the stream carries both the stored flag and the length, so one
    // stored chunk of 4801 bytes shows that the map was not split in this form either.
    const uint32_t word = readChunkWord(parsed.blocks[1].data.data());
    EXPECT_TRUE(isStoredChunk(word));
    EXPECT_EQ(chunkLength(word), 4801u);
    EXPECT_EQ(unpackBlock(parsed.blocks[1]), grid);
}

TEST(ContainerWriter, PictureChunksFitThePictureBuffer) {
    const Bytes picture = syntheticPlanarPicture(1, 480, 3);  // rows of 320 bytes
    ContainerWriter w;
    w.addBlock('A', "pic", picture);
    const auto parsed = parseContainer(w.bytes());
    ASSERT_EQ(parsed.blocks.size(), 1u);
    const ParsedBlock& b = parsed.blocks[0];
    EXPECT_EQ(b.type, 'A');
    EXPECT_EQ(b.unpackedSize, picture.size());
    const auto u = unpackStream(b.data);
    ASSERT_EQ(u.status, ChunkStatus::Ok);
    EXPECT_TRUE(u.data == picture);
    ASSERT_GT(u.chunks, 1u);
    // The first chunk must hold the 9 + 768 bytes that come before the rows and at least one whole
    // row: 1097 bytes.
    EXPECT_GE(u.chunkLengths[0], 9u + 768u + 320u);
    EXPECT_LE(u.chunkLengths[0], 9216u);
    // Simulate the player's PictureBuffer refills: the partial row left over and the next
    // chunk fit the 9216 bytes, and hold at least one whole row together.
    size_t remaining = picture.size() - 9 - 768;
    // avail is what the buffer holds of the rows, remaining what is still to be taken out of it. A
    // first chunk of 9216 bytes would leave avail at 8439: 26 rows take 8320, 119 are left over,
    // and the next chunk may then have up to 9097 bytes.
    size_t avail = u.chunkLengths[0] - 9 - 768;
    bool someChunkUsesTheWholeBuffer = false;
    // Runs one step past the last index: the rows of the last chunk are taken off at the top of
    // that extra round, before the break. Without it remaining could not reach 0.
    for (size_t c = 1; c <= u.chunkLengths.size(); ++c) {
        remaining -= avail / 320 * 320;
        const size_t leftover = avail % 320;
        if (c == u.chunkLengths.size()) break;
        EXPECT_LE(leftover + u.chunkLengths[c], 9216u) << "chunk " << c;
        EXPECT_GE(leftover + u.chunkLengths[c], 320u) << "chunk " << c;
        // A leftover is at most 319 bytes, so chunks of up to 9216 - 319 = 8897 would fit whatever
        // was left. A longer one shows that the chunk size follows the actual leftover.
        someChunkUsesTheWholeBuffer |= u.chunkLengths[c] > 9216u - 319u;
        avail = leftover + u.chunkLengths[c];
    }
    EXPECT_EQ(remaining, 0u);
    // Chunks that start on a row may fill the whole buffer, not just 9216 - 319 bytes.
    EXPECT_TRUE(someChunkUsesTheWholeBuffer);
}

TEST(ContainerWriter, PictureContentChecks) {
    ContainerWriter w;
    Bytes picture = syntheticPlanarPicture(0, 10, 1);
    // One byte short of the size its header calls for. The same data passes further down once
    // checkContent is off.
    Bytes shorter(picture.begin(), picture.end() - 1);
    EXPECT_THROW(w.addBlock('A', "p", shorter), ContainerError);
    Bytes badMode = picture;
    badMode[0] = 5;
    EXPECT_THROW(w.addBlock('A', "p", badMode), ContainerError);
    EXPECT_THROW(w.addBlock('A', "p", Bytes(5, 0)), ContainerError);
    BlockOptions big;
    big.pack = PackOptions{};  // chunks of 32767 do not fit the buffer
    EXPECT_THROW(w.addBlock('A', "p", picture, big), ContainerError);
    BlockOptions unchecked;
    unchecked.checkContent = false;
    EXPECT_NO_THROW(w.addBlock('A', "p", shorter, unchecked));
    // A picture written with another mode character is still packed (the player does not
    // look at the mode of pictures).
    BlockOptions mode0;
    mode0.mode = '0';
    w.addBlock('A', "p0", picture, mode0);
    const auto parsed = parseContainer(w.bytes());
    ASSERT_EQ(parsed.blocks.size(), 2u);
    EXPECT_EQ(parsed.blocks[1].mode, '0');
    EXPECT_EQ(unpackBlock(parsed.blocks[1]), picture);
    // A 256-colour picture (entry 2) of 320-byte rows, and a Hercules one (entry 3).
    EXPECT_NO_THROW(w.addBlock('A', "lin", syntheticLinearPicture(1)));
    // The 2 and the 3 in the nine header bytes come back in the size of the data, 3 * 2 * 4 = 24
    // bytes, which follow 17 others: 50 bytes in all.
    Bytes herc = {3, 0, 0, 0, 0, 2, 0, 3, 0};
    herc.insert(herc.end(), 17, 0);
    herc.insert(herc.end(), 3 * 2 * 4, 0x55);
    EXPECT_NO_THROW(w.addBlock('A', "herc", herc));
}

TEST(ContainerWriter, SecondFileHeaderBetweenBlocks) {
    ContainerWriter w("first");
    w.addScript("one", "chain \"two\"");
    const size_t header = w.addFileHeader("second");
    w.addScript("two", "end");
    const Bytes& f = w.bytes();
    expectFileHeader(f, header, {'s', 'e', 'c', 'o', 'n', 'd'});
    const ParsedContainer p = parseContainer(f);
    EXPECT_TRUE(p.error.empty()) << p.error;
    ASSERT_EQ(p.fileHeaders.size(), 2u);
    EXPECT_EQ(p.fileHeaders[0], 0u);
    EXPECT_EQ(p.fileHeaders[1], header);
    ASSERT_EQ(p.blocks.size(), 2u);
    EXPECT_EQ(p.blocks[0].name, "one");
    EXPECT_EQ(p.blocks[1].name, "two");
    // The second block starts right behind the 80 bytes of the inserted header. Block offsets
    // count from the start of the whole file, not from the nearest file header.
    EXPECT_EQ(p.blocks[1].offset, header + 80);
    EXPECT_EQ(unpackBlock(p.blocks[1]), compileScript("end").bytes);
    EXPECT_EQ(w.blockCount(), 2u);
}

TEST(ContainerWriter, RawBlocksAreWrittenAsGiven) {
    ContainerWriter w;
    RawBlock r;
    r.mode = '1';
    r.type = 'Q';
    r.name = "\x8F\xE0";  // CP866
    // A complete stream of five bytes: a chunk word, one data byte and the zero end marker. The
    // unpacked size of 12345 does not match it and must still be written as given.
    r.data = {0x01, 0x80, 0x42, 0x00, 0x00};
    r.unpackedSize = 12345;
    w.addRawBlock(r);
    // Left unset, the total size was worked out from the data (32 + 5); once set, it is written
    // unchanged. The second block begins at 80 + 37 = 117, and 7 is less than its own header takes
    // up.
    r.totalSize = 7;  // a header that lies
    r.data.clear();
    w.addRawBlock(r);
    const Bytes& f = w.bytes();
    EXPECT_EQ(f[81], 'Q');
    EXPECT_EQ(str(f, 82, 3), std::string("\x8F\xE0\0", 3));
    EXPECT_EQ(u32(f, 80 + 24), 12345u);
    EXPECT_EQ(u32(f, 80 + 28), 32u + 5u);
    EXPECT_EQ(u32(f, 80 + 37 + 28), 7u);
    EXPECT_EQ(f.size(), 80u + 37u + 32u);
    const ParsedContainer p = parseContainer(f);
    // The parser keeps the good block before the bad one and reports the error beside it instead
    // of throwing.
    EXPECT_EQ(p.blocks.size(), 1u);
    EXPECT_FALSE(p.error.empty());  // the lying total size
    RawBlock longName;
    longName.name = std::string(22, 'x');
    EXPECT_THROW(w.addRawBlock(longName), ContainerError);
}

TEST(ContainerWriter, StreamableLimits) {
    ContainerWriter w("", WriterLimits{true});
    const Bytes noise = [] {
        Bytes b(62000);
        // A fixed seed and wrapping unsigned arithmetic give the same bytes on every run. The top
        // byte of each value is used so that the data hardly packs.
        uint32_t x = 1;
        for (auto& c : b) c = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 24);
        // A valid text offset of 2 gets the noise past the script check, so the refusal comes from
        // the streamable limit; the writer without limits at the end takes the same bytes.
        b[0] = 0x02;
        b[1] = 0x00;
        return b;
    }();
    EXPECT_THROW(w.addBlock('C', "big", noise), ContainerError);
    // 64 blocks are the most a streamable file may have. The refused "big" took no place, or the
    // last of these would already throw.
    for (int i = 0; i < 64; ++i) {
        std::string name = "s";
        name += std::to_string(i);
        w.addScript(name, "end");
    }
    EXPECT_THROW(w.addScript("s64", "end"), ContainerError);
    w.addFileHeader("more");  // headers do not count
    EXPECT_EQ(w.blockCount(), 64u);
    ContainerWriter loose;
    EXPECT_NO_THROW(loose.addBlock('C', "big", noise));
}

TEST(ContainerWriter, WriteFileAndReadBack) {
    ContainerWriter w("file");
    w.addScript("main", "print \"ok\"\n");
    w.addBlock('B', "m", Bytes(4801, ' '));
    w.addBlock('A', "p", syntheticPlanarPicture(0, 20, 2));
    const std::string path =
        (std::filesystem::temp_directory_path() / "zev_writer_test.zev").string();
    w.writeFile(path);
    // Binary mode keeps the bytes from being translated on platforms that convert line ends.
    std::ifstream in(path, std::ios::binary);
    const Bytes back((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(back, w.bytes());
    std::remove(path.c_str());
    const ParsedContainer p = parseContainer(back);
    EXPECT_TRUE(p.error.empty());
    ASSERT_EQ(p.blocks.size(), 3u);
    EXPECT_EQ(p.blocks[0].type, 'C');
    EXPECT_EQ(p.blocks[1].type, 'B');
    EXPECT_EQ(p.blocks[2].type, 'A');
    EXPECT_EQ(unpackBlock(p.blocks[1]), Bytes(4801, ' '));
    EXPECT_THROW(w.writeFile("/nonexistent-dir/x.zev"), ContainerError);
}

TEST(ContainerReader, WalkEndsCleanlyOrReports) {
    ContainerWriter w;
    w.addScript("a", "end");
    Bytes f = w.bytes();
    f.push_back(0);  // a 0 byte ends the walk
    // The start of a block header behind the ending 0 must not be looked at. Without that 0, as in
    // cut below, three bytes of a 32-byte header are an error.
    f.insert(f.end(), {'1', 'C'});
    EXPECT_TRUE(parseContainer(f).error.empty());
    Bytes cut = w.bytes();
    cut.insert(cut.end(), {'1', 'C', 'x'});
    EXPECT_FALSE(parseContainer(cut).error.empty());
    EXPECT_FALSE(parseContainer(Bytes{'X'}).error.empty());
    // A block whose stream ends before its unpacked size.
    ContainerWriter bad;
    RawBlock r;
    r.type = 'C';
    r.name = "short";
    // One chunk of two bytes and the end marker, against a stated size of 5. Parsing accepts the
    // block, since its header and total size agree; the shortage comes out only when it is
    // unpacked.
    r.data = {0x02, 0x80, 0x02, 0x00, 0x00, 0x00};
    r.unpackedSize = 5;
    bad.addRawBlock(r);
    const auto p = parseContainer(bad.bytes());
    ASSERT_EQ(p.blocks.size(), 1u);
    EXPECT_THROW(unpackBlock(p.blocks[0]), ContainerError);
}

}  // namespace
}  // namespace zev::authoring
