// star.lib: an arbitrary file loaded as the sprite frames, then blinked with over the sample
// map in the graphics mode. The player reads only the image behind the file's first 256
// bytes; the first byte chooses which of the eight sets of frames blinks.
#include "authoring/container_writer.h"
#include "fuzz_player.h"
#include "graphics/blink.h"
#include "graphics/pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zev;
    static const std::vector<uint8_t> taskSet = [] {
        authoring::ContainerWriter w("fuzz");
        w.addBlock('B', "m", test::sampleMap());
        w.addBlock('A', "p", test::samplePicture(1, 0, 0, 1, 1));  // sets the graphics mode
        return w.bytes();
    }();
    static const std::string dataDir = (fuzz::scratchDir() / "stars").string();
    fuzz::writeScratch("stars/star.lib", {data, size});
    const uint16_t set = size > 0 ? data[0] % 8 : 0;
    fuzz::onLoadedMap(
        taskSet,
        [&](Player& p) {
            showPicture(p, "p", -1);
            blinkCells(p, "QR", set);
        },
        dataDir);
    return 0;
}
