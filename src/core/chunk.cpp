#include "core/chunk.h"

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

// The stream bytes a coded chunk of `total` bytes takes when it is well formed (every token
// complete, nothing past `limit`, every copy from bytes already produced); 0 otherwise.
// Reads only; writes nothing.
size_t validCodedChunk(const uint8_t* src, size_t avail, uint32_t total, uint32_t limit) {
    if (total > limit) return 0;
    size_t in = 2;
    uint32_t produced = 0;
    while (produced != total) {
        if (in >= avail) return 0;
        const uint8_t first = src[in];
        uint32_t length;
        if (first & 0x80) {
            if (first & 0x40) {
                length = first & 0x3F;
                in += 1;
            } else {
                if (avail - in < 2) return 0;
                length = ((first & 0x3F) << 8) | src[in + 1];
                in += 2;
            }
            if (length > total - produced || avail - in < length) return 0;
            in += length;
        } else {
            const size_t tokenBytes = (first & 0x40) ? 3 : 4;
            if (avail - in < tokenBytes) return 0;
            const uint32_t offset = ((first & 0x3F) << 8) | src[in + 1];
            length = (first & 0x40) ? src[in + 2] : (src[in + 2] | (src[in + 3] << 8));
            in += tokenBytes;
            if (length > total - produced || (length != 0 && offset >= produced)) return 0;
        }
        produced += length;
    }
    return in;
}

inline void copy16(uint8_t* out, const uint8_t* from) {
    uint8_t t[16];
    std::memcpy(t, from, 16);
    std::memcpy(out, t, 16);
}

// Unpacks a coded chunk that validCodedChunk accepted. Every byte of dst[0 .. total) is
// written in token order, so a short token may be copied with one 16-byte move that runs
// past its end (but never past dst + total, nor past src + avail when reading): the bytes
// it overshoots into are rewritten by the tokens that follow before anything reads them.
void decodeValid(const uint8_t* src, size_t avail, uint8_t* dst, uint32_t total) {
    const uint8_t* s = src + 2;
    const uint8_t* const sEnd = src + avail;
    uint8_t* out = dst;
    uint8_t* const end = dst + total;
    while (out != end) {
        const uint8_t first = *s;
        if (first & 0x80) {
            uint32_t length;
            if (first & 0x40) {
                length = first & 0x3F;
                s += 1;
            } else {
                length = ((first & 0x3Fu) << 8) | s[1];
                s += 2;
            }
            if (length <= 16 && sEnd - s >= 16 && end - out >= 16)
                copy16(out, s);
            else
                copyBytes(out, s, length);
            s += length;
            out += length;
        } else {
            const uint32_t offset = ((first & 0x3Fu) << 8) | s[1];
            uint32_t length;
            if (first & 0x40) {
                length = s[2];
                s += 3;
            } else {
                length = s[2] | (s[3] << 8);
                s += 4;
            }
            const uint8_t* from = dst + offset;
            if (length <= 16 && out - from >= 16 && end - out >= 16)
                copy16(out, from);  // source ends at or before out: all final bytes
            else if (length != 0)
                copyForward(out, from, length);
            out += length;
        }
    }
}

// The chunk exactly as the format words it, failing at the first bad token with the output
// written so far (and nothing else) in dst.
ChunkResult decodeExact(const uint8_t* src, size_t avail, uint8_t* dst, uint32_t total,
                        uint32_t limit) {
    size_t in = 2;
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
            if (length > limit - produced) return fail(ChunkStatus::Overrun, produced, in);
            if (avail - in < length) return fail(ChunkStatus::Truncated, produced, in);
            copyBytes(dst + produced, src + in, length);
            in += length;
        } else {
            const size_t tokenBytes = (first & 0x40) ? 3 : 4;
            if (avail - in < tokenBytes) return fail(ChunkStatus::Truncated, produced, in);
            const uint32_t offset = ((first & 0x3F) << 8) | src[in + 1];
            length = (first & 0x40) ? src[in + 2] : (src[in + 2] | (src[in + 3] << 8));
            in += tokenBytes;
            if (length > limit - produced) return fail(ChunkStatus::Overrun, produced, in);
            if (length != 0) {
                if (offset >= produced) return fail(ChunkStatus::BadReference, produced, in);
                copyForward(dst + produced, dst + offset, length);
            }
        }
        produced += length;
    }
    return {ChunkStatus::Ok, produced, in};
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
    // A well-formed chunk (the normal case) is checked first and then unpacked with wide
    // moves; a malformed one is unpacked exactly, token by token, up to its first bad token.
    if (const size_t consumed = validCodedChunk(src, avail, total, limit); consumed != 0) {
        decodeValid(src, avail, dst, total);
        return {ChunkStatus::Ok, total, consumed};
    }
    return decodeExact(src, avail, dst, total, limit);
}

}  // namespace zev
