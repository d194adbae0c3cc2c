// The text screen's character generator, taken from a font library in memory.
#include "platform/text_font.h"

#include <cstring>

namespace zev {
namespace {

constexpr size_t kHeaderBytes = 8;
constexpr uint16_t kMagic = 0x55AA;
constexpr size_t kGlyphs = 256;

uint16_t word(const uint8_t* b) {
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

}  // namespace

TextFont textFontFromLibrary(std::span<const uint8_t> library) {
    TextFont font;
    const size_t size = library.size();
    size_t at = 0;
    // The size test comes first because word reads header bytes that must lie inside the library;
    // an empty library ends the walk here with no glyphs.
    while (at + kHeaderBytes <= size && word(&library[at]) == kMagic) {
        const uint8_t* header = &library[at];
        const uint16_t width = word(header + 2);
        const uint16_t height = word(header + 4);
        const size_t glyphBytes = word(header + 6);
        const size_t end = at + kHeaderBytes + glyphBytes * kGlyphs;
        if (end > size) break;
        if (width == 8 && height == TextFont::kRows && glyphBytes >= TextFont::kRows) {
            const uint8_t* glyphs = header + kHeaderBytes;
            font.glyphs.resize(kGlyphs * TextFont::kRows);
            // A record may hold more than 16 bytes a glyph: with glyphBytes 32, glyph 65 is read
            // from byte 2080 and packed at 1040, the stride that TextFont::row counts on.
            for (size_t g = 0; g < kGlyphs; ++g) {
                std::memcpy(font.glyphs.data() + g * TextFont::kRows, glyphs + g * glyphBytes,
                            TextFont::kRows);
            }
            break;
        }
        // Even with glyphBytes 0 the walk moves on by 8 bytes, so it ends.
        at = end;
    }
    return font;
}

}  // namespace zev
