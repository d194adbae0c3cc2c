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
        for (int n = 0; n <= p.fontLibrary.fontCount; ++n) {
            selectFont(p, static_cast<uint16_t>(n));
            for (int cell : {0, 79, 4720, 4799}) {
                for (int ch : {0, int{'A'}, 255}) drawGlyph(p, static_cast<uint8_t>(ch), cell);
            }
        }
    });
    return 0;
}
