#include "format/chunk.h"

#include <algorithm>
#include <cstring>

namespace zev {
namespace {

ChunkResult fail(ChunkStatus status, uint32_t produced, size_t consumed) {
    return {status, produced, consumed};
}

// Copies exactly n bytes (n <= 32) between ranges that do not overlap, with at most two
// fixed-size moves instead of a call.
inline void copySmall(uint8_t* out, const uint8_t* from, uint32_t n) {
    if (n >= 16) {
        uint8_t a[16], b[16];
        std::memcpy(a, from, 16);
        std::memcpy(b, from + n - 16, 16);
        std::memcpy(out, a, 16);
        std::memcpy(out + n - 16, b, 16);
    } else if (n >= 8) {
        uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + n - 8, 8);
        std::memcpy(out, &a, 8);
        std::memcpy(out + n - 8, &b, 8);
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, from, 4);
        std::memcpy(&b, from + n - 4, 4);
        std::memcpy(out, &a, 4);
        std::memcpy(out + n - 4, &b, 4);
    } else if (n > 0) {
        const uint8_t a = from[0], b = from[n / 2], c = from[n - 1];
        out[0] = a;
        out[n / 2] = b;
        out[n - 1] = c;
    }
}

inline void copyBytes(uint8_t* out, const uint8_t* from, uint32_t n) {
    if (n <= 32)
        copySmall(out, from, n);
    else
        std::memcpy(out, from, n);
}

// Copies length bytes from `from` to `out` one at a time in ascending order, as the format
// defines, where from < out (the source is already written output). Equivalent fast paths:
// a source that ends before the destination starts is a plain copy; distance 1 repeats one
// byte (memset); any other overlap repeats the period out - from, which is written by
// memcpy in doubling steps (each step copies only bytes that are already final). Nothing
// outside out[0 .. length) is written.
inline void copyForward(uint8_t* out, const uint8_t* from, uint32_t length) {
    const size_t distance = static_cast<size_t>(out - from);
    if (length <= distance) {
        copyBytes(out, from, length);
        return;
    }
    if (distance == 1) {
        std::memset(out, *from, length);
        return;
    }
    // out[t] = from[t] for all t: the bytes from `from` on have period `distance`, so the
    // first `done` bytes at out (a multiple of the period) equal from[0 .. done), and the next
    // step may copy up to done + distance bytes from `from` without reading unwritten bytes.
    size_t done = 0;
    while (done < length) {
        const size_t step = std::min<size_t>(length - done, done + distance);
        std::memcpy(out + done, from, step);
        done += step;
    }
}

inline void copy16(uint8_t* out, const uint8_t* from) {
    uint8_t t[16];
    std::memcpy(t, from, 16);
    std::memcpy(out, t, 16);
}

// The bytes of a destination that 16-byte moves of short tokens overwrite ahead of the
// output, as they were before: a chunk that fails puts them back, so that nothing beyond
// its output so far is changed. Indexed like the destination.
thread_local uint8_t overwritten[kMaxChunkOutput + 16];

// A coded chunk in one pass that checks each token as it copies it, failing at the first
// bad token with the output written so far (and nothing else) in dst. Short tokens are
// moved 16 bytes at a time where the source and the room allow: the bytes such a move
// overshoots into are rewritten by the tokens that follow, or put back on failure.
ChunkResult decodeCoded(const uint8_t* src, size_t avail, uint8_t* dst, uint32_t total,
                        uint32_t limit) {
    const uint8_t* s = src + 2;
    const uint8_t* const sEnd = src + avail;
    uint8_t* out = dst;
    // The chunk's end may lie past the room given: it is counted, never pointed at.
    uint8_t* const room = dst + limit;
    uint8_t* ahead = dst;  // 16-byte moves have written up to here
    // A 16-byte move at out, where room - out >= 32: first the bytes from the end of the
    // earlier moves on are kept (16 of them, of which the move needs at most that many).
    const auto wide = [&](const uint8_t* from) {
        const uint8_t* fresh = std::max<const uint8_t*>(ahead, out);
        copy16(overwritten + (fresh - dst), fresh);
        copy16(out, from);
        ahead = out + 16;
    };
    const auto stop = [&](ChunkStatus status) {
        if (ahead > out)
            std::memcpy(out, overwritten + (out - dst), static_cast<size_t>(ahead - out));
        return ChunkResult{status, static_cast<uint32_t>(out - dst), static_cast<size_t>(s - src)};
    };
    while (static_cast<uint32_t>(out - dst) != total) {
        if (s == sEnd) return stop(ChunkStatus::Truncated);
        const uint8_t first = *s;
        uint32_t length;
        if (first & 0x80) {
            if (first & 0x40) {
                length = first & 0x3F;
                s += 1;
            } else {
                if (sEnd - s < 2) return stop(ChunkStatus::Truncated);
                length = ((first & 0x3Fu) << 8) | s[1];
                s += 2;
            }
            if (length > static_cast<size_t>(room - out)) return stop(ChunkStatus::Overrun);
            if (length > static_cast<size_t>(sEnd - s)) return stop(ChunkStatus::Truncated);
            if (length <= 16 && sEnd - s >= 16 && room - out >= 32)
                wide(s);
            else
                copyBytes(out, s, length);
            s += length;
        } else {
            const ptrdiff_t tokenBytes = (first & 0x40) ? 3 : 4;
            if (sEnd - s < tokenBytes) return stop(ChunkStatus::Truncated);
            const uint32_t offset = ((first & 0x3Fu) << 8) | s[1];
            length = (first & 0x40) ? s[2] : (s[2] | (s[3] << 8));
            s += tokenBytes;
            if (length > static_cast<size_t>(room - out)) return stop(ChunkStatus::Overrun);
            if (length != 0) {
                if (offset >= static_cast<size_t>(out - dst))
                    return stop(ChunkStatus::BadReference);
                const uint8_t* from = dst + offset;
                if (length <= 16 && out - from >= 16 && room - out >= 32)
                    wide(from);  // the source ends at or before out: all final bytes
                else
                    copyForward(out, from, length);
            }
        }
        out += length;
    }
    return {ChunkStatus::Ok, total, static_cast<size_t>(s - src)};
}

}  // namespace

ChunkResult decodeChunk(const uint8_t* src, size_t avail, uint8_t* dst, size_t room) {
    if (avail < 2) return fail(ChunkStatus::Truncated, 0, avail);
    const uint32_t word = src[0] | (src[1] << 8);
    if (word & 0x8000) {
        const uint32_t n = word & 0x7FFF;
        if (n > room) return fail(ChunkStatus::Overrun, 0, 2);
        if (avail - 2 < n) return fail(ChunkStatus::Truncated, 0, 2);
        if (n != 0) std::memcpy(dst, src + 2, n);
        return {ChunkStatus::Ok, n, 2 + n};
    }
    const uint32_t total = word;
    // Output past `limit` is refused: the chunk's length and the room given, whichever is less.
    const uint32_t limit = room < total ? static_cast<uint32_t>(room) : total;
    return decodeCoded(src, avail, dst, total, limit);
}

}  // namespace zev
