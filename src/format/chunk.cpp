#include "format/chunk.h"

#include <algorithm>
#include <cstring>

namespace zev {
namespace {

ChunkResult fail(ChunkStatus status, uint32_t produced, size_t consumed) {
    return {status, produced, consumed};
}

// Copies exactly n bytes (n <= 64) between ranges that do not overlap, with at most four
// fixed-size moves from both ends instead of a call.
inline void copySmall(uint8_t* out, const uint8_t* from, uint32_t n) {
    if (n > 32) {
        uint8_t a[16], b[16], c[16], d[16];
        std::memcpy(a, from, 16);
        std::memcpy(b, from + 16, 16);
        std::memcpy(c, from + n - 32, 16);
        std::memcpy(d, from + n - 16, 16);
        std::memcpy(out, a, 16);
        std::memcpy(out + 16, b, 16);
        std::memcpy(out + n - 32, c, 16);
        std::memcpy(out + n - 16, d, 16);
    } else if (n >= 16) {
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
    if (n <= 64)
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

// A move of N bytes through a register: all N are read before any is written.
template <size_t N>
inline void move(uint8_t* out, const uint8_t* from) {
    uint8_t t[N];
    std::memcpy(t, from, N);
    std::memcpy(out, t, N);
}

// Short tokens are moved kWide bytes at a time, whatever their length: the bytes a move
// writes beyond the token are rewritten by the tokens that follow.
constexpr uint32_t kWide = 32;
// The stream bytes a short literal run needs at its start: its own two, its wide move and
// the copy token that may follow it.
constexpr ptrdiff_t kInputMargin = 2 + kWide + kMaxTokenBytes;
// The room a token needs at its start: its wide move and that of the copy behind.
constexpr ptrdiff_t kWideSpan = 2 * kWide;

// d * ceil(8 / d) for the distances d below 8: the multiple of the period that reaches back
// at least 8 bytes.
constexpr uint8_t kPeriodReach[8] = {0, 8, 8, 9, 8, 10, 12, 14};

// The 8 bytes that repeat a unit of 1, 2 or 4 bytes.
inline uint64_t repeatedUnit(const uint8_t* from, size_t distance) {
    if (distance == 1) return 0x0101010101010101u * from[0];
    if (distance == 2) {
        uint16_t unit;
        std::memcpy(&unit, from, 2);
        return 0x0001000100010001u * unit;
    }
    uint32_t unit;
    std::memcpy(&unit, from, 4);
    return 0x0000000100000001u * unit;
}

// A copy of at most kWide bytes from `distance` (1 to 7) bytes back, which reaches into the
// bytes it writes. A period that divides 8 is written as a repeated 8-byte pattern; any other:
// the first 8 bytes one at a time, then 8 at a time from a source a whole number of periods
// and at least 8 bytes back (the bytes repeat with the period), so that every move reads only
// bytes already final.
inline void wideOverlapping(uint8_t* out, size_t distance) {
    const uint8_t* from = out - distance;
    if ((distance & (distance - 1)) == 0) {
        const uint64_t pattern = repeatedUnit(from, distance);
        for (int k = 0; k < 32; k += 8) std::memcpy(out + k, &pattern, 8);
    } else {
        for (int i = 0; i < 8; ++i) out[i] = from[i];
        from = out + 8 - kPeriodReach[distance];
        move<8>(out + 8, from);
        move<8>(out + 16, from + 8);
        move<8>(out + 24, from + 16);
    }
}

// The destination's bytes as they were before the call, where wide moves may write ahead of
// the output: a chunk that fails puts them back, so that nothing beyond its output so far is
// changed. They are kept by aligned blocks of the destination, one block ahead of the wide
// moves, which write at most kWideSpan bytes past the output: what a failure puts back lies
// in the output's block and the next, so two slots that take turns hold it (and stay in the
// cache). Not thread-local, which would add 2 KiB of zeroing to each thread's block at
// its start: one thread decodes at a time.
constexpr size_t kKeepBlock = 1024;
uint8_t keptBlocks[2][kKeepBlock];

uint8_t* keptSlot(size_t position) {
    return keptBlocks[(position / kKeepBlock) & 1];
}

// Keeps the block of the destination that begins at `at` (a multiple of kKeepBlock below
// limit); returns where the kept bytes end.
size_t keepBlock(uint8_t* dst, size_t at, size_t limit) {
    const size_t n = std::min(kKeepBlock, limit - at);
    if (n == kKeepBlock)  // a fixed size, which compiles to moves
        std::memcpy(keptSlot(at), dst + at, kKeepBlock);
    else
        std::memcpy(keptSlot(at), dst + at, n);
    return at + n;
}

// Puts the kept bytes of dst[from .. to) back.
void putKeptBack(uint8_t* dst, size_t from, size_t to) {
    while (from < to) {
        const size_t end = std::min(to, (from / kKeepBlock + 1) * kKeepBlock);
        std::memcpy(dst + from, keptSlot(from) + from % kKeepBlock, end - from);
        from = end;
    }
}

// A coded chunk in one pass that checks each token as it copies it, failing at the first
// bad token with the output written so far (and nothing else) in dst. Two loops: while the
// stream and the room hold a wide move's margin, short tokens are moved kWide bytes at a
// time with no check beyond their kind and a copy's source; near either end every token is
// checked and copied exactly.
ChunkResult decodeCoded(const uint8_t* src, size_t avail, uint8_t* dst, uint32_t total,
                        uint32_t limit) {
    const uint8_t* s = src + kChunkWordBytes;
    const uint8_t* const sEnd = src + avail;
    // Where a short token no longer has its margin; before the first token when no token has.
    const uint8_t* const sWide =
        avail > static_cast<size_t>(kInputMargin) ? sEnd - kInputMargin : s;
    uint8_t* out = dst;
    // The chunk's end may lie past the room given: it is counted, never pointed at.
    uint8_t* const room = dst + limit;
    size_t kept = 0;  // the destination's former bytes are kept up to here
    // Passed where the loop stands, so that the loop keeps them in registers.
    const auto stop = [&](ChunkStatus status, const uint8_t* at, uint8_t* end) {
        putKeptBack(dst, static_cast<size_t>(end - dst), kept);
        return ChunkResult{status, static_cast<uint32_t>(end - dst), static_cast<size_t>(at - src)};
    };
    while (s < sWide && room - out > kWideSpan) {
        // The block after the kept ones, or the output's own when it has passed them.
        const size_t produced = static_cast<size_t>(out - dst);
        kept = keepBlock(dst, std::max(kept, produced - produced % kKeepBlock), limit);
        // A token begun before wideEnd writes below `kept`, and so does a copy right behind
        // a wide literal run.
        uint8_t* const wideEnd = dst + kept - kWideSpan;
        while (out < wideEnd && s < sWide) {
            uint8_t first = *s;
            if (isLiteralToken(first)) {
                uint32_t length;
                if (isShortToken(first)) {
                    length = shortLiteralLength(s);
                    s += 1;
                } else {
                    length = highField(s);
                    s += 2;
                }
                if (length > kWide) {
                    if (length > static_cast<size_t>(room - out))
                        return stop(ChunkStatus::Overrun, s, out);
                    if (length > static_cast<size_t>(sEnd - s))
                        return stop(ChunkStatus::Truncated, s, out);
                    copyBytes(out, s, length);
                    s += length;
                    out += length;
                    continue;
                }
                move<16>(out, s);
                move<16>(out + 16, s + 16);
                s += length;
                out += length;
                // Mostly a copy follows, which the margins still hold.
                first = *s;
                if (isLiteralToken(first)) continue;
            }
            const uint32_t offset = copyOffset(s);
            const uint32_t length = copyLength(s);
            s += tokenBytes(first);
            const size_t produced = static_cast<size_t>(out - dst);
            if (length <= kWide && offset < produced) {
                const size_t distance = produced - offset;
                // A source less than 32 bytes back overlaps the stores of this copy's first
                // half or of the last tokens, and a load whose bytes come from more than one
                // pending store waits until they reach the cache: such a copy is moved by 8
                // bytes, and its second 16 only where the copy reaches them.
                if (distance >= 32) [[likely]] {
                    move<16>(out, out - distance);
                    move<16>(out + 16, out - distance + 16);
                } else if (distance >= 8) {
                    move<8>(out, out - distance);
                    move<8>(out + 8, out - distance + 8);
                    if (length > 16) {
                        move<8>(out + 16, out - distance + 16);
                        move<8>(out + 24, out - distance + 24);
                    }
                } else {
                    wideOverlapping(out, distance);
                }
            } else if (offset + 32 <= produced && produced + length + 16 <= kept) {
                // A long copy from far enough back, by moves of 16 bytes instead of a call,
                // while the 15 bytes the last may write past it lie in the kept ones.
                for (uint32_t k = 0; k < length; k += 16) move<16>(out + k, dst + offset + k);
            } else {
                if (length > static_cast<size_t>(room - out))
                    return stop(ChunkStatus::Overrun, s, out);
                if (length != 0) {
                    if (offset >= produced) return stop(ChunkStatus::BadReference, s, out);
                    copyForward(out, dst + offset, length);
                }
            }
            out += length;
        }
    }
    while (static_cast<uint32_t>(out - dst) != total) {
        if (s == sEnd) return stop(ChunkStatus::Truncated, s, out);
        const uint8_t first = *s;
        if (static_cast<size_t>(sEnd - s) < tokenBytes(first))
            return stop(ChunkStatus::Truncated, s, out);
        uint32_t length;
        if (isLiteralToken(first)) {
            length = literalLength(s);
            s += tokenBytes(first);
            if (length > static_cast<size_t>(room - out)) return stop(ChunkStatus::Overrun, s, out);
            if (length > static_cast<size_t>(sEnd - s)) return stop(ChunkStatus::Truncated, s, out);
            copyBytes(out, s, length);
            s += length;
        } else {
            const uint32_t offset = copyOffset(s);
            length = copyLength(s);
            s += tokenBytes(first);
            if (length > static_cast<size_t>(room - out)) return stop(ChunkStatus::Overrun, s, out);
            if (length != 0) {
                if (offset >= static_cast<size_t>(out - dst))
                    return stop(ChunkStatus::BadReference, s, out);
                copyForward(out, dst + offset, length);
            }
        }
        out += length;
    }
    return {ChunkStatus::Ok, total, static_cast<size_t>(s - src)};
}

}  // namespace

ChunkResult decodeChunk(const uint8_t* src, size_t avail, uint8_t* dst, size_t room) {
    if (avail < kChunkWordBytes) return fail(ChunkStatus::Truncated, 0, avail);
    const uint32_t word = readChunkWord(src);
    if (isStoredChunk(word)) {
        const uint32_t n = chunkLength(word);
        if (n > room) return fail(ChunkStatus::Overrun, 0, kChunkWordBytes);
        if (avail - kChunkWordBytes < n) return fail(ChunkStatus::Truncated, 0, kChunkWordBytes);
        if (n != 0) std::memcpy(dst, src + kChunkWordBytes, n);
        return {ChunkStatus::Ok, n, kChunkWordBytes + n};
    }
    const uint32_t total = word;
    // Output past `limit` is refused: the chunk's length and the room given, whichever is less.
    const uint32_t limit = room < total ? static_cast<uint32_t>(room) : total;
    return decodeCoded(src, avail, dst, total, limit);
}

}  // namespace zev
