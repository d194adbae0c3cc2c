// star.lib: an arbitrary file loaded as the sprite frames, then blinked with over the sample
// map, whole and in a template.
#include "authoring/container_writer.h"
#include "fuzz_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zev;
    static const std::vector<uint8_t> taskSet = [] {
        authoring::ContainerWriter w("fuzz");
        w.addScript("main",
                    "map \"m\"\nshow \"p\"\nset blink 1\nblink \"QR\"\n"
                    "blink 1 @ \"R\" using \"_x_\", 1\n");
        w.addBlock('B', "m", test::sampleMap());
        w.addBlock('A', "p",
                   test::samplePicture(1, 0, 0, 16, 24));  // the graphics mode, under Q and R
        return w.bytes();
    }();
    static const bool fontWritten = [] {
        fuzz::writeScratch("stars/font.lib", test::testFontLibrary());
        return true;
    }();
    (void)fontWritten;
    fuzz::writeScratch("stars/star.lib", {data, size});
    fuzz::FuzzRig rig;
    rig.p.dataDir = (fuzz::scratchDir() / "stars").string();
    playContainerBytes(rig.p, taskSet);
    return 0;
}
