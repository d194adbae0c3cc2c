#include "core/chunk.h"

#include <cstring>

namespace zev {
namespace {

ChunkResult fail(ChunkStatus status, uint32_t produced, size_t consumed) {
    return {status, produced, consumed};
}

}  // namespace

ChunkResult decodeChunk(const uint8_t* src, size_t avail, uint8_t* dst, size_t room) {
    if (avail < 2) return fail(ChunkStatus::Truncated, 0, avail);
    const uint32_t word = src[0] | (src[1] << 8);
    size_t in = 2;
    if (word & 0x8000) {
        const uint32_t n = word & 0x7FFF;
        if (n > room) return fail(ChunkStatus::Overrun, 0, in);
        if (avail - in < n) return fail(ChunkStatus::Truncated, 0, in);
        std::memcpy(dst, src + in, n);
        return {ChunkStatus::Ok, n, in + n};
    }
    const uint32_t total = word;
    uint32_t produced = 0;
    while (produced != total) {
        if (in >= avail) return fail(ChunkStatus::Truncated, produced, in);
        const uint8_t first = src[in];
        uint32_t length;
        if (first & 0x80) {
            if (first & 0x40) {
                length = first & 0x3F;
                in += 1;
            } else {
                if (avail - in < 2) return fail(ChunkStatus::Truncated, produced, in);
                length = ((first & 0x3F) << 8) | src[in + 1];
                in += 2;
            }
            if (produced + length > total || produced + length > room)
                return fail(ChunkStatus::Overrun, produced, in);
            if (avail - in < length) return fail(ChunkStatus::Truncated, produced, in);
            std::memcpy(dst + produced, src + in, length);
            in += length;
        } else {
            const size_t tokenBytes = (first & 0x40) ? 3 : 4;
            if (avail - in < tokenBytes) return fail(ChunkStatus::Truncated, produced, in);
            const uint32_t offset = ((first & 0x3F) << 8) | src[in + 1];
            length = (first & 0x40) ? src[in + 2] : (src[in + 2] | (src[in + 3] << 8));
            in += tokenBytes;
            if (produced + length > total || produced + length > room)
                return fail(ChunkStatus::Overrun, produced, in);
            if (length != 0 && offset >= produced)
                return fail(ChunkStatus::BadReference, produced, in);
            uint8_t* out = dst + produced;
            const uint8_t* from = dst + offset;
            if (offset + length <= produced) {
                std::memcpy(out, from, length);
            } else {
                // The source runs into the bytes being written: they repeat.
                for (uint32_t i = 0; i < length; ++i) out[i] = from[i];
            }
        }
        produced += length;
    }
    return {ChunkStatus::Ok, produced, in};
}

}  // namespace zev
