// The player's files: buffered reads of any size in order, seeks, the end of a file staying
// met until a seek, files from bytes, folders and non-regular files refused, and mappings.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "test_files.h"

namespace zev {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes pattern(size_t size) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i % 251);
    return b;
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes, bool append = false) {
    std::ofstream(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc))
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

struct FilesTest : ::testing::Test {
    test::TempDir temp;
    std::filesystem::path path = temp.path / "f.bin";
};

// Small reads through the buffer, one across its end, one larger than it, and the rest:
// every byte once, in order, then nothing.
TEST_F(FilesTest, ReadsOfAnySizeGiveTheBytesInOrder) {
    const Bytes want = pattern(20000);
    writeFile(path, want);
    File f;
    ASSERT_TRUE(f.open(path.string()));
    EXPECT_TRUE(f.isRegular());
    EXPECT_EQ(f.length(), 20000);
    Bytes got;
    for (uint32_t size : {1u, 4094u, 3u, 9000u, 4096u, 2906u, 100u}) {
        Bytes piece(size);
        const int64_t n = f.read(piece.data(), size);
        ASSERT_GE(n, 0);
        got.insert(got.end(), piece.begin(), piece.begin() + n);
    }
    EXPECT_EQ(got, want);
    uint8_t byte;
    EXPECT_EQ(f.read(&byte, 1), 0);
    EXPECT_EQ(f.read(&byte, 0), 0);
}

TEST_F(FilesTest, SeeksReadFromTheOffsetWhateverWasBuffered) {
    const Bytes want = pattern(9000);
    writeFile(path, want);
    File f;
    ASSERT_TRUE(f.open(path.string()));
    uint8_t b[8];
    ASSERT_EQ(f.read(b, 8), 8);
    for (uint32_t offset : {8000u, 3u, 4096u, 0u}) {
        ASSERT_TRUE(f.seek(offset));
        ASSERT_EQ(f.read(b, 8), 8) << offset;
        EXPECT_EQ(0, std::memcmp(b, want.data() + offset, 8)) << offset;
    }
    ASSERT_TRUE(f.seek(9000));
    EXPECT_EQ(f.read(b, 8), 0);
}

// The file's bytes are all turned round on disk after the first read: a seek among the
// buffered bytes still reads them, as it makes no system call; past them the file is read
// again: after the buffer, across its end, after a read too large for it, and before it.
TEST_F(FilesTest, SeeksAmongTheBufferedBytesReadThemWithoutTheSystem) {
    const Bytes before = pattern(20000);
    Bytes after = before;
    for (uint8_t& b : after) b = static_cast<uint8_t>(~b);
    writeFile(path, before);
    File f;
    ASSERT_TRUE(f.open(path.string()));
    uint8_t b[8];
    ASSERT_EQ(f.read(b, 8), 8);  // buffers bytes 0 to 4095
    writeFile(path, after);
    Bytes large(5000);
    struct Step {
        uint32_t offset;
        uint32_t count;
        int changedFrom;  // the first byte read from disk again, -1 for none
    };
    const Step steps[] = {{100, 8, -1},    {0, 8, -1},   {4090, 8, 6}, {4100, 8, 0},
                          {8000, 5000, 0}, {9000, 8, 0}, {10, 8, 0}};
    for (const Step& s : steps) {
        ASSERT_TRUE(f.seek(s.offset));
        ASSERT_EQ(f.read(large.data(), s.count), s.count) << s.offset;
        for (uint32_t k = 0; k < s.count; ++k) {
            const bool changed = s.changedFrom >= 0 && k >= static_cast<uint32_t>(s.changedFrom);
            ASSERT_EQ(large[k], (changed ? after : before)[s.offset + k]) << s.offset << "+" << k;
        }
    }
}

// A file that grows after its end was read: nothing more until a seek, as the C library's
// streams do.
TEST_F(FilesTest, TheEndOnceMetStaysUntilASeek) {
    writeFile(path, pattern(10));
    File f;
    ASSERT_TRUE(f.open(path.string()));
    uint8_t b[32];
    ASSERT_EQ(f.read(b, 32), 10);
    writeFile(path, pattern(5), true);
    EXPECT_EQ(f.read(b, 32), 0);
    ASSERT_TRUE(f.seek(10));
    ASSERT_EQ(f.read(b, 32), 5);
    EXPECT_EQ(b[4], 4);
}

TEST_F(FilesTest, BytesOpenAsAFileOfTheirOwn) {
    const Bytes want = pattern(5000);
    File f;
    ASSERT_TRUE(f.openBytes(want.data(), want.size()));
    EXPECT_TRUE(f.isRegular());
    EXPECT_EQ(f.length(), 5000);
    Bytes got(6000);
    EXPECT_EQ(f.read(got.data(), 6000), 5000);
    got.resize(5000);
    EXPECT_EQ(got, want);
}

TEST_F(FilesTest, FoldersMissingFilesAndPipesAreRefusedWithTheReason) {
    File f;
    EXPECT_FALSE(f.open(temp.path.string()));
    EXPECT_STREQ(f.lastErrorText(), std::strerror(EISDIR));
    EXPECT_FALSE(f.open((temp.path / "none").string()));
    EXPECT_STREQ(f.lastErrorText(), std::strerror(ENOENT));
    EXPECT_FALSE(f.isOpen());

    const std::filesystem::path fifo = temp.path / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(f.openRegular(fifo.string()));
    EXPECT_FALSE(f.isOpen());
    ASSERT_TRUE(f.open(fifo.string()));  // not blocked without a writer
    EXPECT_FALSE(f.isRegular());
    uint8_t b;
    EXPECT_EQ(f.read(&b, 1), 0);  // no writer: the end
}

TEST_F(FilesTest, AMappingHoldsTheFirstBytesAfterTheFileCloses) {
    const Bytes want = pattern(7000);
    writeFile(path, want);
    FileMapping kept;
    {
        File f;
        ASSERT_TRUE(f.open(path.string()));
        FileMapping mapping;
        ASSERT_TRUE(f.map(6000, mapping));
        kept = std::move(mapping);
        EXPECT_EQ(mapping.data(), nullptr);  // NOLINT: a moved-from mapping holds nothing
    }
    ASSERT_EQ(kept.size(), 6000u);
    EXPECT_EQ(Bytes(kept.data(), kept.data() + 6000), Bytes(want.begin(), want.begin() + 6000));
}

}  // namespace
}  // namespace zev
