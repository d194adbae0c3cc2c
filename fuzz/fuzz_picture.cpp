// The show statement's two drawings, whole and masked, of an arbitrary picture block over the
// sample map.
//
// Input: flags, two bytes of a cell, then the picture. Flag bit 0: masked (the objects Q and
// R); bit 1: the rest is a raw chunk stream behind a 32-bit unpacked size, not an unpacked
// picture that goes into stored chunks; bit 2: placed at the cell; bit 3: shown a second
// time in the other drawing.
#include "authoring/chunk_encoder.h"
#include "authoring/container_writer.h"
#include "fuzz_player.h"
#include "graphics/pictures.h"

namespace {

using namespace zev;

// The picture's header and palette go into the first stored chunk, its rows into chunks
// that the picture buffer can take with a partial row left over.
fuzz::Bytes packPicture(std::span<const uint8_t> picture) {
    constexpr size_t kPaletteBytes[] = {768, 768, 768, 17, 0};
    constexpr size_t kPlanes[] = {4, 4, 1, 4, 1};
    const size_t entry = picture.empty() ? 0 : std::min<size_t>(picture[0], 4);
    const size_t width = picture.size() > 6 ? picture[5] | (picture[6] << 8) : 0;
    const uint32_t limit =
        authoring::pictureChunkLimit(static_cast<uint32_t>(width * kPlanes[entry]));
    return fuzz::storedStream(picture, kPictureHeaderSize + kPaletteBytes[entry],
                              limit ? limit : 4096);
}

bool addPicture(authoring::ContainerWriter& w, bool raw, std::span<const uint8_t> body) {
    authoring::RawBlock block;
    block.type = 'A';
    block.name = "p";
    if (raw) {
        if (body.size() < 4) return false;
        block.unpackedSize = body[0] | (body[1] << 8) | (body[2] << 16) | (uint32_t{body[3]} << 24);
        block.data.assign(body.begin() + 4, body.end());
    } else {
        block.unpackedSize = static_cast<uint32_t>(body.size());
        block.data = packPicture(body);
    }
    try {
        w.addRawBlock(block);
    } catch (const authoring::ContainerError&) {
        return false;
    }
    return true;
}

void show(Player& p, bool masked, int position) {
    if (masked)
        showPictureMasked(p, "p", "QR", position);
    else
        showPicture(p, "p", position);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t flags = data[0];
    const int position = (flags & 4) ? (data[1] | (data[2] << 8)) % kGridCells : -1;
    static const fuzz::Bytes map = [] {
        authoring::ContainerWriter packed;
        packed.addBlock('B', "m", test::sampleMap());
        return fuzz::blocksOf(packed);
    }();
    authoring::ContainerWriter w("fuzz");
    w.appendBytes(map);
    if (!addPicture(w, flags & 2, {data + 3, size - 3})) return 0;
    fuzz::onLoadedMap(w.bytes(), [&](Player& p) {
        show(p, flags & 1, position);
        if (flags & 8) show(p, !(flags & 1), position);
    });
    return 0;
}
