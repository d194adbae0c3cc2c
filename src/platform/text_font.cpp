#include "platform/text_font.h"

#include "platform/files.h"

namespace zev {
namespace {

constexpr size_t kHeaderBytes = 8;
constexpr uint16_t kMagic = 0x55AA;

uint16_t word(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

}  // namespace

TextFont textFontFromLibrary(const std::vector<uint8_t>& library) {
    TextFont font;
    size_t at = 0;
    while (at + kHeaderBytes <= library.size() && word(library, at) == kMagic) {
        const uint16_t width = word(library, at + 2);
        const uint16_t height = word(library, at + 4);
        const size_t glyphBytes = word(library, at + 6);
        const size_t end = at + kHeaderBytes + glyphBytes * 256;
        if (end > library.size()) break;
        if (width == 8 && height == TextFont::kRows && glyphBytes >= TextFont::kRows) {
            font.glyphs.resize(256 * TextFont::kRows);
            for (size_t g = 0; g < 256; ++g) {
                const auto from =
                    library.begin() + static_cast<long>(at + kHeaderBytes + g * glyphBytes);
                std::copy(from, from + TextFont::kRows,
                          font.glyphs.begin() + static_cast<long>(g * TextFont::kRows));
            }
            break;
        }
        at = end;
    }
    return font;
}

TextFont loadTextFont(const std::string& path, uint32_t maxBytes) {
    File in;
    if (!in.openRegular(path)) return {};
    const int64_t length = in.length();
    if (length <= 0 || length > maxBytes) return {};
    // One byte more than the length tells a file that grew while it was read.
    std::vector<uint8_t> bytes(static_cast<size_t>(length) + 1);
    if (in.read(bytes.data(), static_cast<uint32_t>(bytes.size())) != length) return {};
    bytes.pop_back();
    return textFontFromLibrary(bytes);
}

}  // namespace zev
