#include "graphics/fonts.h"

#include <cstring>
#include <string>

#include "container/side_file_search.h"
#include "core/fatal.h"
#include "core/player.h"
#include "core/tracked_memory.h"
#include "graphics/pointer.h"
#include "graphics/video_modes.h"
#include "platform/files.h"
#include "platform/text_font.h"

namespace zev {
namespace {

constexpr const char* kFontFile = "font.lib";
constexpr uint16_t kFontMagic = 0x55AA;
constexpr uint32_t kFontHeaderSize = 8;

uint16_t le16(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

// A record's header: magic word, pixel width, pixel height, bytes per glyph.
uint16_t widthBytes(const uint8_t* header) {
    return static_cast<uint16_t>((le16(header + 2) + 7) / 8);
}

uint32_t glyphDataEnd(const uint8_t* header, uint32_t record) {
    return record + kFontHeaderSize + uint32_t{le16(header + 6)} * 256;
}

// Fonts 9 to 16 pixels wide store each row as a little-endian word: the left byte comes
// second in the file. The first record starts the file and each is 8 + 256 * n bytes long,
// so glyph data start at an even offset and a byte's partner in its word is at ^ 1.
uint32_t rowByteFlip(const uint8_t* header) {
    return widthBytes(header) == 2 ? 1 : 0;
}

[[noreturn]] void fontError(Player& p, const char* message) {
    fatalError(p, message, 8, kFontFile);
}

// Maps the file as it is: a library is at most 64000 bytes, and its length decides what it
// costs the far heap. The file closes on every way out, the fatal ones included. A library
// replaced by rename while the player runs leaves the mapped one as it was; one truncated in
// place by another program takes its pages away, and the next glyph read past the new end
// ends the player. A second length check would cost a system call at every start and still
// leave that window open, so there is none.
void mapWholeFile(Player& p, File& f) {
    const int64_t length = f.length();
    if (length < 0) fontError(p, f.lastErrorText());
    if (length > static_cast<int64_t>(kMaxFontFileSize)) fontError(p, "File too long: ");
    // Nothing to walk: no record, no magic word.
    if (length == 0) fontError(p, "Bad file format: ");
    FontLibrary& lib = p.fontLibrary;
    if (!f.map(static_cast<uint32_t>(length), lib.file)) fontError(p, f.lastErrorText());
    trackedHold(p, lib.file.data(), lib.file.size());
    lib.data = lib.file.data();
}

void walkRecords(Player& p, uint32_t length) {
    FontLibrary& lib = p.fontLibrary;
    uint32_t pos = 0;
    lib.fontCount = 0;
    for (;;) {
        if (length - pos < kFontHeaderSize || le16(lib.data + pos) != kFontMagic)
            fontError(p, "Bad file format: ");
        const uint8_t* header = lib.data + pos;
        const uint32_t glyphData = uint32_t{le16(header + 6)} * 256;
        // The record must lie inside the file before its glyphs are touched.
        if (glyphData > length - pos - kFontHeaderSize) fontError(p, "Bad file format: ");
        lib.fontOffsets[lib.fontCount++] = static_cast<uint16_t>(pos);
        pos += kFontHeaderSize + glyphData;
        if (lib.fontCount == kMaxFonts || pos == length) return;
    }
}

// Where a glyph's bytes lie in the library and where its box starts in video memory.
struct GlyphBox {
    uint32_t source;
    uint32_t widthBytes;
    uint32_t height;
    uint32_t destination;
    uint32_t fontDataEnd;  // the bytes before it, from source on, are its font's glyph data
    uint32_t rowByteFlip;
};

// Write mode 2: an opaque background first fills the byte's eight pixels; the read loads
// the latches with what is on the screen, so the glyph's 0 bits keep it. Rows whose bytes
// lie past the library or past the video window are not drawn. A box that runs on past its
// font's glyph data reads the rest as the fonts there store it.
void drawGlyphBox(Player& p, const GlyphBox& box) {
    const uint8_t ink = p.colour.textColour & 0xFF;
    const uint8_t background = p.colour.backgroundColour & 0xFF;
    const bool opaque = static_cast<int8_t>(background) < 16;
    const FontLibrary& lib = p.fontLibrary;
    const uint32_t size = lib.file.size();
    setMapMask(p, 0x0F);
    setWriteMode(p, 2);
    for (uint32_t row = 0; row < box.height; ++row) {
        const uint32_t from = box.source + row * box.widthBytes;
        const uint32_t to = box.destination + row * kPlanarLineBytes;
        if (from + box.widthBytes > size || to >= kVideoWindow) break;
        for (uint32_t k = 0; k < box.widthBytes && to + k < kVideoWindow; ++k) {
            const auto at = static_cast<uint16_t>(to + k);
            setBitMask(p, 0xFF);
            if (opaque) p.pc.vga.write(at, background);
            p.pc.vga.read(at);
            const uint32_t source = from + k;
            setBitMask(p, source < box.fontDataEnd ? lib.data[source ^ box.rowByteFlip]
                                                   : fontLibraryByte(lib, source));
            p.pc.vga.write(at, ink);
        }
    }
    setWriteMode(p, 0);
}

}  // namespace

// Records lie one after the other from the start of the file.
uint8_t fontLibraryByte(const FontLibrary& lib, uint32_t at) {
    for (int i = 0; i < lib.fontCount; ++i) {
        const uint32_t record = lib.fontOffsets[i];
        const uint8_t* header = lib.data + record;
        if (at < record + kFontHeaderSize) break;
        if (at < glyphDataEnd(header, record)) return lib.data[at ^ rowByteFlip(header)];
    }
    return lib.data[at];
}

CellSize fontCellSize(const Player& p, uint16_t font) {
    const uint8_t* record = p.fontLibrary.data + p.fontLibrary.fontOffsets[font];
    return {widthBytes(record), static_cast<uint16_t>((le16(record + 4) + 7) / 8)};
}

void loadFontLibrary(Player& p) {
    if (p.fontLibrary.loaded) return;
    const std::string path = sideFilePath(p, kFontFile);
    File f;
    if (!f.openRegular(path)) {
        reportMissingSideFile(p, kFontFile);
        fontError(p, "File not found: ");
    }
    mapWholeFile(p, f);
    const uint32_t length = p.fontLibrary.file.size();
    // The text screen's character generator comes from the same bytes, also when a later
    // record is bad.
    p.pc.textFont = textFontFromLibrary({p.fontLibrary.data, length});
    walkRecords(p, length);
    p.fontLibrary.loaded = true;
    selectFont(p, 0);
}

void selectFont(Player& p, uint16_t n) {
    loadFontLibrary(p);
    if (n < p.fontLibrary.fontCount) p.font.currentFont = n;
    const CellSize cells = fontCellSize(p, p.font.currentFont);
    p.font.cellWidth = cells.width;
    p.font.cellHeight = cells.height;
}

int drawGlyph(Player& p, uint8_t ch, int cell) {
    loadFontLibrary(p);
    mouseHide(p);
    const FontLibrary& lib = p.fontLibrary;
    const uint32_t record = lib.fontOffsets[p.font.currentFont];
    const uint8_t* header = lib.data + record;
    const uint16_t width = widthBytes(header);
    if (cell < 0 || cell >= kGridCells) return width;
    GlyphBox box;
    box.source = record + kFontHeaderSize + uint32_t{ch} * le16(header + 6);
    box.widthBytes = width;
    box.height = le16(header + 4);
    box.destination = static_cast<uint32_t>(cell % 80) + static_cast<uint32_t>(cell / 80) * 640;
    box.fontDataEnd = glyphDataEnd(header, record);
    box.rowByteFlip = rowByteFlip(header);
    drawGlyphBox(p, box);
    return width;
}

}  // namespace zev
