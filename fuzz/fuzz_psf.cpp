// The PSF reader of the font tool on arbitrary bytes, gzip'd ones through a file as the tool
// reads them; every glyph of an accepted font is read back.
#include "authoring/psf.h"
#include "fuzz_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zev::authoring;
    const bool gzipped = size >= 2 && data[0] == 0x1F && data[1] == 0x8B;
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
