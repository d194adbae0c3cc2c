// decompressChunk over an arbitrary chunk stream, chunk after chunk as the task loop calls
// it, with the output checked against a plain byte-by-byte reading of the format.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "format/chunk.h"
#include "container/container.h"
#include "fuzz_player.h"

namespace {

using namespace zev;

// The format read one byte at a time; nullopt where the fast decoder must refuse the chunk.
struct Plain {
    std::vector<uint8_t> out;
    size_t consumed = 0;
};

std::optional<Plain> plainChunk(std::span<const uint8_t> s, size_t room) {
    if (s.size() < 2) return std::nullopt;
    const uint32_t word = s[0] | (s[1] << 8);
    Plain r;
    r.out.reserve(std::min<size_t>(word & 0x7FFF, room));
    size_t in = 2;
    if (word & 0x8000) {
        const uint32_t n = word & 0x7FFF;
        if (n > room || s.size() - 2 < n) return std::nullopt;
        r.out.assign(s.begin() + 2, s.begin() + 2 + n);
        r.consumed = 2 + n;
        return r;
    }
    while (r.out.size() != word) {
        if (in >= s.size()) return std::nullopt;
        const uint8_t b = s[in];
        const auto byteAt = [&](size_t k) -> std::optional<uint8_t> {
            if (in + k >= s.size()) return std::nullopt;
            return s[in + k];
        };
        if (b & 0x80) {
            size_t length = b & 0x3F;
            size_t token = 1;
            if (!(b & 0x40)) {
                const auto low = byteAt(1);
                if (!low) return std::nullopt;
                length = (length << 8) | *low;
                token = 2;
            }
            in += token;
            if (r.out.size() + length > word || r.out.size() + length > room) return std::nullopt;
            if (s.size() - in < length) return std::nullopt;
            r.out.insert(r.out.end(), s.begin() + in, s.begin() + in + length);
            in += length;
        } else {
            const size_t token = (b & 0x40) ? 3 : 4;
            for (size_t k = 1; k < token; ++k)
                if (!byteAt(k)) return std::nullopt;
            const size_t offset = ((b & 0x3F) << 8) | s[in + 1];
            const size_t length = token == 3 ? s[in + 2] : s[in + 2] | (s[in + 3] << 8);
            in += token;
            if (r.out.size() + length > word || r.out.size() + length > room) return std::nullopt;
            if (length && offset >= r.out.size()) return std::nullopt;
            for (size_t k = 0; k < length; ++k) r.out.push_back(r.out[offset + k]);
        }
    }
    r.consumed = in;
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first two bytes give the room of each destination, the rest is the stream.
    const size_t room = (data[0] | (data[1] << 8)) & 0x7FFF;
    const std::span<const uint8_t> stream(data + 2, size - 2);
    // The decoder touches only the container state, so one player serves every input.
    static fuzz::FuzzRig rig;
    ContainerState& c = rig.p.container;
    c.chunkSource = stream.data();
    c.chunkEnd = stream.data() + stream.size();
    std::vector<uint8_t> out(room);
    fuzz::untilExit([&] {
        for (;;) {
            const size_t at = c.chunkSource - stream.data();
            const std::optional<Plain> expected = plainChunk(stream.subspan(at), room);
            uint32_t n = 0;
            const int status = fuzz::untilExit(
                [&] { n = decompressChunk(rig.p, out.data(), static_cast<uint32_t>(room)); });
            if (status >= 0) {
                if (expected) std::abort();  // refused a chunk the format allows
                return;
            }
            if (!expected || n != expected->out.size() ||
                (n != 0 && std::memcmp(out.data(), expected->out.data(), n) != 0) ||
                c.chunkSource - stream.data() != static_cast<ptrdiff_t>(at + expected->consumed))
                std::abort();  // accepted a bad chunk, or unpacked it wrongly
            if (n == 0) return;
        }
    });
    return 0;
}
