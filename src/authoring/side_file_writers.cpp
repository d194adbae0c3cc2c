// Writers of the player's side files: font.lib records from glyph rows, the CP866 map of a
// Unicode font, star.lib.
#include "authoring/side_file_writers.h"

#include <cstdio>
#include <initializer_list>

#include "platform/cp866.h"

namespace zev {
namespace {

// The symbols that PC fonts show at the control positions 0x01 to 0x1F.
constexpr char32_t kControlSymbols[32] = {
    0,      0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char32_t kHouse = 0x2302;  // 0x7F
// Console fonts often draw the pointers only in their geometric-shapes form.
constexpr char32_t kRightPointerStandIn = 0x25B6, kLeftPointerStandIn = 0x25C0;

int firstGlyph(const std::unordered_map<char32_t, int>& map, std::initializer_list<char32_t> cps) {
    for (char32_t cp : cps) {
        const auto it = map.find(cp);
        if (it != map.end()) return it->second;
    }
    return kBlankGlyph;
}

// The byte must be below 0x20 or equal to 0x7F: kControlSymbols has 32 entries, and 0x7F is
// answered before the table is indexed. Byte 0 also returns early, so the table's 0 entry is never
// looked up.
int controlGlyph(const std::unordered_map<char32_t, int>& map, int byte) {
    if (byte == 0) return kBlankGlyph;
    if (byte == 0x7F) return firstGlyph(map, {kHouse});
    if (byte == 0x10) return firstGlyph(map, {kControlSymbols[byte], kRightPointerStandIn});
    if (byte == 0x11) return firstGlyph(map, {kControlSymbols[byte], kLeftPointerStandIn});
    return firstGlyph(map, {kControlSymbols[byte]});
}

}  // namespace

std::array<int, 256> cp866Glyphs(const std::unordered_map<char32_t, int>& unicodeToGlyph) {
    std::array<int, 256> glyphs;
    for (int byte = 0; byte < 256; ++byte) {
        if (byte < 0x20 || byte == 0x7F) {
            glyphs[byte] = controlGlyph(unicodeToGlyph, byte);
            continue;
        }
        const char32_t cp = cp866ToUnicode(static_cast<uint8_t>(byte));
        glyphs[byte] = firstGlyph(unicodeToGlyph, {cp});
        // A printable byte has no fallback. A map that itself gives -1 for a character counts as
        // lacking it.
        if (glyphs[byte] == kBlankGlyph) {
            char message[64];
            std::snprintf(message, sizeof message, "no glyph for CP866 0x%02X (U+%04X)", byte,
                          static_cast<unsigned>(cp));
            throw MissingGlyphError(message);
        }
    }
    return glyphs;
}

// A 9 x 16 font has 2 bytes per row and 32 per glyph, so its record takes 2 + 6 + 256 * 32 = 8200
// bytes.
std::vector<uint8_t> fontRecord(int width, int height, const GlyphRows& rows) {
    const int rowBytes = (width + 7) / 8;
    const int glyphBytes = rowBytes * height;
    std::vector<uint8_t> out = {0xAA, 0x55};
    for (int field : {width, height, glyphBytes}) {
        out.push_back(static_cast<uint8_t>(field));
        out.push_back(static_cast<uint8_t>(field >> 8));
    }
    for (int g = 0; g < 256; ++g) {
        // Each glyph is asked for once, in byte order. Rows it lacks are written blank and surplus
        // rows are ignored, so the record's size depends on width and height alone.
        const std::vector<uint32_t> glyph = rows(g);
        for (int r = 0; r < height; ++r) {
            // Left-align the row in whole bytes.
            const uint32_t v = (r < static_cast<int>(glyph.size()) ? glyph[r] : 0)
                               << (rowBytes * 8 - width);
            // At width 9 the shift is 7: the leftmost pixel moves from bit 8 to bit 15 and lands
            // in the second byte written.
            if (rowBytes == 2) {
                out.push_back(static_cast<uint8_t>(v));
                out.push_back(static_cast<uint8_t>(v >> 8));
            } else {
                for (int b = rowBytes - 1; b >= 0; --b)
                    out.push_back(static_cast<uint8_t>(v >> (8 * b)));
            }
        }
    }
    return out;
}

// A plane is 40 bytes by 16 rows, 640 bytes. Sprite 41 has column 1 and band 1, so its pixel x =
// 3, y = 2 in plane 0 is bit 0x10 of byte 256 + 40 * 10 + 1 = 657.
std::vector<uint8_t> starLibrary(const std::function<int(int sprite, int x, int y)>& colour) {
    std::vector<uint8_t> out(256 + 4 * 640, 0);
    for (int s = 0; s < 80; ++s) {
        const int column = s % 40, band = s / 40;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const int c = colour(s, x, y);
                for (int plane = 0; plane < 4; ++plane) {
                    if (c >> plane & 1)
                        out[256 + plane * 640 + 40 * (8 * band + y) + column] |= 0x80 >> x;
                }
            }
        }
    }
    return out;
}

}  // namespace zev
