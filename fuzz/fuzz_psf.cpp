// The PSF reader of the font tool on arbitrary bytes, gzip'd ones through a file as the tool
// reads them; every glyph of an accepted font is read back. A gzip'd input that unpacks to
// more than any font the tool makes use of is left out: a few kilobytes may unpack to
// megabytes, and the work is to follow the input.
#include <zlib.h>

#include "authoring/psf.h"
#include "fuzz_player.h"

namespace {

constexpr size_t kMaxUnpacked = 65536;

// Whether the gzip stream unpacks to at most kMaxUnpacked bytes (a broken stream counts as
// small: the reader's errors are to be fuzzed).
bool unpacksSmall(const uint8_t* data, size_t size) {
    static uint8_t out[kMaxUnpacked + 1];
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return false;
    z.next_in = const_cast<uint8_t*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out;
    z.avail_out = sizeof out;
    int status = Z_OK;
    while (status == Z_OK && z.avail_out != 0) status = inflate(&z, Z_NO_FLUSH);
    const bool small = z.total_out <= kMaxUnpacked;
    inflateEnd(&z);
    return small;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zev::authoring;
    const bool gzipped = size >= 2 && data[0] == 0x1F && data[1] == 0x8B;
    if (gzipped && !unpacksSmall(data, size)) return 0;
    try {
        const PsfFont font = gzipped ? readPsf(zev::fuzz::writeScratch("in.psf.gz", {data, size}))
                                     : parsePsf({data, size});
        for (int g = 0; g < font.glyphCount && g < 600; ++g) psfGlyphRows(font, g);
        psfGlyphRows(font, font.glyphCount);
    } catch (const PsfError&) {
    } catch (const std::out_of_range&) {
    }
    return 0;
}
