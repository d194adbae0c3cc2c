// The text screen's character generator, taken from a font library in memory or in a file.
#include "platform/text_font.h"

#include <cstring>

#include "platform/files.h"

namespace zev {
namespace {

constexpr size_t kHeaderBytes = 8;
constexpr uint16_t kMagic = 0x55AA;
constexpr size_t kGlyphs = 256;

uint16_t word(const uint8_t* b) {
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

// The walk over the records of a library of size bytes; read(at, count, out) fetches bytes of
// it and is false when they cannot be had. Only the headers and the one record are read.
template <typename Read>
TextFont firstTextFont(size_t size, Read read) {
    TextFont font;
    uint8_t header[kHeaderBytes];
    size_t at = 0;
    while (at + kHeaderBytes <= size && read(at, kHeaderBytes, header) && word(header) == kMagic) {
        const uint16_t width = word(header + 2);
        const uint16_t height = word(header + 4);
        const size_t glyphBytes = word(header + 6);
        const size_t end = at + kHeaderBytes + glyphBytes * kGlyphs;
        if (end > size) break;
        if (width == 8 && height == TextFont::kRows && glyphBytes >= TextFont::kRows) {
            std::vector<uint8_t> glyphs(glyphBytes * kGlyphs);
            if (!read(at + kHeaderBytes, glyphs.size(), glyphs.data())) break;
            font.glyphs.resize(kGlyphs * TextFont::kRows);
            for (size_t g = 0; g < kGlyphs; ++g) {
                std::memcpy(font.glyphs.data() + g * TextFont::kRows,
                            glyphs.data() + g * glyphBytes, TextFont::kRows);
            }
            break;
        }
        at = end;
    }
    return font;
}

}  // namespace

TextFont textFontFromLibrary(const std::vector<uint8_t>& library) {
    return firstTextFont(library.size(), [&](size_t at, size_t count, uint8_t* out) {
        std::memcpy(out, library.data() + at, count);
        return true;
    });
}

// The player reads the whole library again for its own fonts; the text screen needs a few KiB
// of it at start-up.
TextFont loadTextFont(const std::string& path, uint32_t maxBytes) {
    File in;
    if (!in.openRegular(path)) return {};
    const int64_t length = in.length();
    if (length <= 0 || length > maxBytes) return {};
    return firstTextFont(static_cast<size_t>(length), [&](size_t at, size_t count, uint8_t* out) {
        return in.seek(static_cast<uint32_t>(at)) &&
               in.read(out, static_cast<uint32_t>(count)) == static_cast<int64_t>(count);
    });
}

}  // namespace zev
