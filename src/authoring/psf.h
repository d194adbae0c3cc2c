// A reader of the Linux console's PSF fonts: PSF1 (8 pixels wide, 256 or 512 glyphs, UCS-2
// table) and PSF2 (any width, UTF-8 table), gzip'd or not.
//
// Errors: malformed input (bad magic, truncation, sizes out of range, a broken Unicode table)
// throws PsfError; nothing is read outside the given bytes.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace zev::authoring {

class PsfError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr int kMaxPsfWidth = 32;  // a row fits one 32-bit value
inline constexpr int kMaxPsfHeight = 256;
inline constexpr int kMaxPsfGlyphs = 65536;
inline constexpr size_t kMaxPsfFileBytes = 16 << 20;  // also the limit after gunzip

struct PsfFont {
    int width = 0;
    int height = 0;
    int glyphCount = 0;
    // glyphCount glyphs back to back, each height rows of (width + 7) / 8 bytes, the most
    // significant bit of a byte its leftmost pixel.
    std::vector<uint8_t> bitmaps;
    bool hasUnicodeTable = false;
    // Every single code point of the table to the first glyph that lists it; the multi-code-
    // point sequences of the table are left out.
    std::unordered_map<char32_t, int> unicode;
};

PsfFont parsePsf(std::span<const uint8_t> bytes);
// Reads and parses a file, gunzipping it when it is gzip'd; errors name the path.
PsfFont readPsf(const std::string& path);

// Rows of a glyph: one value per pixel row, width bits, the most significant the leftmost.
// A glyph outside the font throws std::out_of_range.
std::vector<uint32_t> psfGlyphRows(const PsfFont& font, int glyph);

}  // namespace zev::authoring
