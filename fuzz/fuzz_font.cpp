// font.lib: loading and checking an arbitrary file, then every font it holds selected and
// drawn with, at the corners of the grid.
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
        // A glyph at each edge of the grid, the lowest and highest codes among them.
        constexpr struct {
            uint8_t code;
            int cell;
        } kDraws[] = {{0, 0}, {'A', 79}, {255, 4720}, {255, 4799}};
        for (int n = 0; n <= p.fontLibrary.fontCount; ++n) {
            selectFont(p, static_cast<uint16_t>(n));
            for (const auto& d : kDraws) drawGlyph(p, d.code, d.cell);
        }
    });
    return 0;
}
