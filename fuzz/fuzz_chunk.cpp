// decompressChunk over an arbitrary chunk stream, chunk after chunk as the task loop calls
// it, with the output checked against the plain byte-by-byte reference decoder.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "chunk_reference.h"
#include "container/container.h"
#include "format/chunk.h"
#include "fuzz_player.h"

using namespace zev;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first two bytes give the room of each destination, the rest is the stream.
    const size_t room = (data[0] | (data[1] << 8)) % (kMaxChunkOutput + 1);
    const std::span<const uint8_t> stream(data + 2, size - 2);
    // The decoder touches only the container state, so one player serves every input.
    static fuzz::FuzzRig rig;
    ContainerState& c = rig.p.container;
    c.chunkSource = stream.data();
    c.chunkEnd = stream.data() + stream.size();
    // Exactly the room, so that AddressSanitizer sees a write past it; not cleared, since
    // only what a chunk writes is compared.
    const auto out = std::make_unique_for_overwrite<uint8_t[]>(room);
    const auto expected = std::make_unique_for_overwrite<uint8_t[]>(room);
    fuzz::untilExit([&] {
        for (;;) {
            const size_t at = c.chunkSource - stream.data();
            const ChunkResult plain =
                test::referenceDecode(stream.data() + at, stream.size() - at, expected.get(), room);
            uint32_t n = 0;
            const int status = fuzz::untilExit(
                [&] { n = decompressChunk(rig.p, out.get(), static_cast<uint32_t>(room)); });
            if (status >= 0) {
                if (plain.status == ChunkStatus::Ok)
                    std::abort();  // refused a chunk the format allows
                return;
            }
            if (plain.status != ChunkStatus::Ok || n != plain.length ||
                (n != 0 && std::memcmp(out.get(), expected.get(), n) != 0) ||
                c.chunkSource - stream.data() != static_cast<ptrdiff_t>(at + plain.consumed))
                std::abort();  // accepted a bad chunk, or unpacked it wrongly
            if (n == 0) return;
        }
    });
    return 0;
}
