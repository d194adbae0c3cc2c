// font.lib: loading and checking an arbitrary file, then every font it holds selected, and
// the first and the last drawn with at the corners of the grid.
#include "fuzz_player.h"
#include "graphics/fonts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zev;
    fuzz::writeScratch("fonts/font.lib", {data, size});
    fuzz::FuzzRig rig;
    Player& p = rig.p;
    p.dataDir = (fuzz::scratchDir() / "fonts").string();
    fuzz::untilExit([&] {
        loadFontLibrary(p);
        // Every font is selected, one past the last too; the first and the last draw a glyph
        // at each edge of the grid, the lowest and highest codes among them. A draw may read
        // on to the library's end, so drawing with every font would cost the square of the
        // input's length.
        constexpr struct {
            uint8_t code;
            int cell;
        } kDraws[] = {{0, 0}, {'A', 79}, {255, 4720}, {255, 4799}};
        const int last = p.fontLibrary.fontCount - 1;
        for (int n = 0; n <= last + 1; ++n) {
            selectFont(p, static_cast<uint16_t>(n));
            if (n != 0 && n != last) continue;
            for (const auto& d : kDraws) drawGlyph(p, d.code, d.cell);
        }
    });
    return 0;
}
