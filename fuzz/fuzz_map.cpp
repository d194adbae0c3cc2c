// The map statement's load of an arbitrary map block into the grid, then object lookups and
// a masked picture over it, then object lookups.
//
// Input: flags, then the map. Flag bit 0: the rest is a raw chunk stream (the block's data
// as stored), not the cells, which go into stored chunks; bit 1: compress mode '0'.
#include "authoring/container_writer.h"
#include "fuzz_player.h"
#include "graphics/pictures.h"
#include "graphics/screen.h"

namespace {

using namespace zev;

bool addMap(authoring::ContainerWriter& w, uint8_t flags, std::span<const uint8_t> body) {
    try {
        authoring::RawBlock block;
        block.mode = (flags & 2) ? '0' : '1';
        block.type = 'B';
        block.name = "m";
        block.data = (flags & 1) ? fuzz::Bytes(body.begin(), body.end())
                                 : fuzz::storedStream(body, 32767, 32767);
        block.unpackedSize = static_cast<uint32_t>(body.size());
        w.addRawBlock(block);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    authoring::ContainerWriter w("fuzz");
    if (!addMap(w, data[0], {data + 1, size - 1})) return 0;
    static const fuzz::Bytes picture = [] {
        authoring::ContainerWriter packed;
        packed.addBlock('A', "p", test::samplePicture(1, 0, 0, 16, 24));  // over Q and R
        return fuzz::blocksOf(packed);
    }();
    w.appendBytes(picture);
    fuzz::onLoadedMap(w.bytes(), [](Player& p) {
        showPictureMasked(p, "p", "QRST", -1);
        for (uint8_t letter : {'Q', 'R'}) findObjectCell(p, letter);  // ERR 009 ends the run
    });
    return 0;
}
