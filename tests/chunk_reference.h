// The chunk decoder written plainly, one byte at a time and one check per step: the
// reference that the tests and the chunk fuzzer hold decodeChunk to (its output, its status
// and the bytes it reads, for every stream), and the benchmarks' baseline.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/chunk.h"
#include "format/chunk_format.h"

namespace zev::test {

inline ChunkResult referenceDecode(const uint8_t* src, size_t avail, uint8_t* dst, size_t room) {
    if (avail < kChunkWordBytes) return {ChunkStatus::Truncated, 0, avail};
    const uint32_t word = readChunkWord(src);
    const uint32_t n = chunkLength(word);
    size_t in = kChunkWordBytes;
    if (isStoredChunk(word)) {
        if (n > room) return {ChunkStatus::Overrun, 0, in};
        if (avail - in < n) return {ChunkStatus::Truncated, 0, in};
        for (uint32_t i = 0; i < n; ++i) dst[i] = src[in + i];
        return {ChunkStatus::Ok, n, in + n};
    }
    uint32_t produced = 0;
    while (produced != n) {
        if (in >= avail) return {ChunkStatus::Truncated, produced, in};
        const uint8_t* token = src + in;
        if (avail - in < tokenBytes(token[0])) return {ChunkStatus::Truncated, produced, in};
        const uint32_t length = tokenLength(token);
        in += tokenBytes(token[0]);
        if (produced + length > n || produced + length > room)
            return {ChunkStatus::Overrun, produced, in};
        if (isLiteralToken(token[0])) {
            if (avail - in < length) return {ChunkStatus::Truncated, produced, in};
            for (uint32_t i = 0; i < length; ++i) dst[produced + i] = src[in + i];
            in += length;
        } else {
            const uint32_t offset = copyOffset(token);
            if (length != 0 && offset >= produced) return {ChunkStatus::BadReference, produced, in};
            for (uint32_t i = 0; i < length; ++i) dst[produced + i] = dst[offset + i];
        }
        produced += length;
    }
    return {ChunkStatus::Ok, produced, in};
}

}  // namespace zev::test
