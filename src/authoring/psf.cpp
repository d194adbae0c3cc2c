/*
 * Loads a PSF1 or PSF2 font, plain or gzip'd, into a PsfFont with tightly packed glyph rows and a
 * map from code points to glyphs. A path goes through gunzipFile to parsePsf, which picks the
 * parser by magic; the parser checks its header, then calls takeGlyphs, whose result is where the
 * Unicode table starts. That order matters: takeGlyphs needs width, height and glyphCount set, and
 * the table readers need a start that is not past the end. Bad input ends in a PsfError, to which
 * readPsf adds the path.
 */
#include "authoring/psf.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/cp866.h"

namespace zev::authoring {
namespace {

constexpr uint8_t kPsf1Magic[] = {0x36, 0x04};
constexpr uint8_t kPsf2Magic[] = {0x72, 0xB5, 0x4A, 0x86};
constexpr size_t kPsf1HeaderBytes = 4;
constexpr size_t kPsf2HeaderBytes = 32;
constexpr uint8_t kPsf1Has512 = 0x01;
constexpr uint8_t kPsf1HasTable = 0x02;
constexpr uint8_t kPsf1HasSequences = 0x04;  // implies a table
constexpr uint32_t kPsf2HasTable = 0x01;

using Bytes = std::span<const uint8_t>;

// The size test comes first, so memcmp never compares more bytes than the input has.
bool startsWith(Bytes bytes, std::span<const uint8_t> magic) {
    return bytes.size() >= magic.size() &&
           std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

// Needs four bytes at `at`; parsePsf2 checks the header length before calling. The top byte is
// widened before its shift because 0x80 << 24 does not fit an int.
uint32_t le32(Bytes bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
}

// Rounds up to whole bytes: width 8 takes 1 byte, 9 takes 2, 32 takes 4.
int rowBytes(const PsfFont& f) {
    return (f.width + 7) / 8;
}

// Takes 64-bit values so that raw 32-bit header fields are judged before parsePsf2 narrows them to
// int.
void checkSize(uint64_t width, uint64_t height) {
    if (width < 1 || width > kMaxPsfWidth)
        throw PsfError("glyph width " + std::to_string(width) + " is outside 1 to " +
                       std::to_string(kMaxPsfWidth));
    if (height < 1 || height > kMaxPsfHeight)
        throw PsfError("glyph height " + std::to_string(height) + " is outside 1 to " +
                       std::to_string(kMaxPsfHeight));
}

// Copies the glyphs from offset on, stride bytes apart; returns the offset after them.
size_t takeGlyphs(PsfFont& f, Bytes bytes, size_t offset, uint64_t stride) {
    // Bytes a glyph really needs; a larger stride is allowed, and its extra bytes are skipped, not
    // stored.
    const uint64_t packed = uint64_t(rowBytes(f)) * f.height;
    if (stride < packed)
        throw PsfError("glyph size " + std::to_string(stride) + " is too small for " +
                       std::to_string(f.width) + "x" + std::to_string(f.height));
    // Cannot overflow: a 32-bit stride times at most 65536 glyphs stays below 2^49.
    const uint64_t need = stride * uint64_t(f.glyphCount);
    // The offset is tested first, or the subtraction would wrap for a header size beyond the end.
    // Passing both tests also bounds the resize below by the input's size, as packed <= stride.
    if (offset > bytes.size() || need > bytes.size() - offset)
        throw PsfError("truncated glyph data: " + std::to_string(f.glyphCount) + " glyphs need " +
                       std::to_string(need) + " bytes");
    f.bitmaps.resize(packed * f.glyphCount);
    for (int g = 0; g < f.glyphCount; ++g)
        std::memcpy(&f.bitmaps[packed * g], bytes.data() + offset + stride * g, packed);
    return offset + need;
}

[[noreturn]] void tableEnds(int glyph) {
    throw PsfError("the Unicode table ends inside the entry of glyph " + std::to_string(glyph));
}

// Per glyph: UCS-2 words up to 0xFFFF; words after a 0xFFFE form sequences.
void readPsf1Table(PsfFont& f, Bytes bytes, size_t at) {
    f.unicode.reserve(f.glyphCount);  // a code point a glyph, as most fonts have
    for (int g = 0; g < f.glyphCount; ++g) {
        for (bool sequence = false;;) {
            // The subtraction cannot wrap: `at` starts no further than the end and moves only over
            // words known to be there.
            if (bytes.size() - at < 2) tableEnds(g);
            const char32_t word = bytes[at] | bytes[at + 1] << 8;
            at += 2;
            if (word == 0xFFFF) break;
            // Stays set until the entry's 0xFFFF, so neither this marker nor any word after it
            // reaches the map.
            if (word == 0xFFFE) sequence = true;
            // try_emplace keeps an existing mapping, so the lowest glyph listing a code point
            // wins.
            if (!sequence) f.unicode.try_emplace(word, g);
        }
    }
}

// Per glyph: UTF-8 characters up to a 0xFF byte; characters after a 0xFE form sequences.
void readPsf2Table(PsfFont& f, Bytes bytes, size_t at) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // A code point takes at least one byte, so the bytes left also limit how many can be stored.
    f.unicode.reserve(std::min<size_t>(f.glyphCount, bytes.size() - at));
    for (int g = 0; g < f.glyphCount; ++g) {
        for (bool sequence = false;;) {
            if (at >= bytes.size()) tableEnds(g);
            // 0xFF and 0xFE occur nowhere in valid UTF-8, so they are tested before decoding and
            // cannot be part of a character.
            if (bytes[at] == 0xFF) {
                ++at;
                break;
            }
            if (bytes[at] == 0xFE) {
                sequence = true;
                ++at;
                continue;
            }
            char32_t cp;
            // Decoding moves `at` past the character; without that the loop would not advance.
            if (!decodeUtf8(text, at, cp))
                throw PsfError("bad UTF-8 in the Unicode table entry of glyph " +
                               std::to_string(g));
            if (!sequence) f.unicode.try_emplace(cp, g);
        }
    }
}

PsfFont parsePsf1(Bytes bytes) {
    if (bytes.size() < kPsf1HeaderBytes) throw PsfError("truncated PSF1 header");
    const uint8_t mode = bytes[2];
    PsfFont f;
    f.width = 8;
    f.height = bytes[3];
    f.glyphCount = mode & kPsf1Has512 ? 512 : 256;
    // Either bit means a table follows, even if only the sequence bit is set.
    f.hasUnicodeTable = (mode & (kPsf1HasTable | kPsf1HasSequences)) != 0;
    checkSize(f.width, f.height);
    // At 8 pixels a row is one byte, so the stride equals the height: 512 glyphs of 8x16 fill 8192
    // bytes and the table starts at 8196.
    const size_t end = takeGlyphs(f, bytes, kPsf1HeaderBytes, f.height);
    if (f.hasUnicodeTable) readPsf1Table(f, bytes, end);
    return f;
}

PsfFont parsePsf2(Bytes bytes) {
    if (bytes.size() < kPsf2HeaderBytes) throw PsfError("truncated PSF2 header");
    const uint32_t version = le32(bytes, 4), headerSize = le32(bytes, 8), flags = le32(bytes, 12);
    const uint32_t count = le32(bytes, 16), glyphSize = le32(bytes, 20);
    const uint32_t height = le32(bytes, 24), width = le32(bytes, 28);
    if (version != 0) throw PsfError("unknown PSF2 version " + std::to_string(version));
    if (headerSize < kPsf2HeaderBytes)
        throw PsfError("PSF2 header size " + std::to_string(headerSize) + " is below 32");
    if (count == 0 || count > uint32_t(kMaxPsfGlyphs))
        throw PsfError("glyph count " + std::to_string(count) + " is outside 1 to " +
                       std::to_string(kMaxPsfGlyphs));
    checkSize(width, height);
    PsfFont f;
    f.width = int(width);
    f.height = int(height);
    f.glyphCount = int(count);
    f.hasUnicodeTable = (flags & kPsf2HasTable) != 0;
    // Glyphs start at the header's own size, not at 32, so a longer header is skipped whole.
    const size_t end = takeGlyphs(f, bytes, headerSize, glyphSize);
    if (f.hasUnicodeTable) readPsf2Table(f, bytes, end);
    return f;
}

struct GzClose {
    void operator()(gzFile f) const { gzclose(f); }
};

std::vector<uint8_t> gunzipFile(const std::string& path) {
    // Cleared so that a failed gzopen that sets no errno is not reported with a stale one.
    errno = 0;
    const std::unique_ptr<gzFile_s, GzClose> in(gzopen(path.c_str(), "rb"));
    if (!in) throw PsfError(errno ? std::strerror(errno) : "cannot open");
    std::vector<uint8_t> out;
    uint8_t chunk[1 << 16];
    for (;;) {
        // gzread passes a file without a gzip header through unchanged, so plain fonts take the
        // same path.
        const int n = gzread(in.get(), chunk, sizeof chunk);
        // A cut stream ends the reading quietly; only gzerror tells.
        int code;
        const char* message = gzerror(in.get(), &code);
        if (n < 0 || code != Z_OK) throw PsfError(code == Z_ERRNO ? std::strerror(errno) : message);
        if (n == 0) return out;
        // Checked before the append, so a small file that unpacks to a huge one stops at the
        // limit; exactly 16 MiB still passes.
        if (out.size() + n > kMaxPsfFileBytes) throw PsfError("larger than 16 MiB");
        out.insert(out.end(), chunk, chunk + n);
    }
}

}  // namespace

PsfFont parsePsf(std::span<const uint8_t> bytes) {
    if (startsWith(bytes, kPsf1Magic)) return parsePsf1(bytes);
    if (startsWith(bytes, kPsf2Magic)) return parsePsf2(bytes);
    throw PsfError("not a PSF font (bad magic)");
}

PsfFont readPsf(const std::string& path) {
    try {
        return parsePsf(gunzipFile(path));
    } catch (const PsfError& e) {
        throw PsfError(path + ": " + e.what());
    }
}

std::vector<uint32_t> psfGlyphRows(const PsfFont& font, int glyph) {
    if (glyph < 0 || glyph >= font.glyphCount)
        throw std::out_of_range("glyph " + std::to_string(glyph) + " is not in the font");
    const int bytesPerRow = rowBytes(font);
    const uint8_t* at = font.bitmaps.data() + size_t(glyph) * bytesPerRow * font.height;
    std::vector<uint32_t> rows(font.height);
    for (uint32_t& row : rows) {
        // For width 9, bytes FF 80 give 0xFF80, and dropping 16 - 9 = 7 padding bits leaves 0x1FF.
        uint32_t bits = 0;
        for (int b = 0; b < bytesPerRow; ++b) bits = bits << 8 | *at++;
        // Drop the padding bits to the right of the last pixel.
        row = bits >> (bytesPerRow * 8 - font.width);
    }
    return rows;
}

}  // namespace zev::authoring
