// The chunk stream of compress mode '1', byte by byte: the chunk word, the four token forms
// with their fields and limits, and small readers and writers of each. The decoder, the
// encoder and every tool that walks chunks take the format from here and nowhere else.
//
// A chunk opens with a little-endian word: bit 15 set, a stored chunk whose (word & 0x7FFF)
// bytes follow as they are; 0, the end of the stream; else a coded chunk of tokens that
// unpack to exactly `word` bytes. The two top bits of a token's first byte name its form:
//
//   11LLLLLL                             literal run of L (0..63) bytes, which follow
//   10LLLLLL LLLLLLLL                    literal run of L (0..16383), high byte first
//   01OOOOOO OOOOOOOO LLLLLLLL           copy of L (0..255) bytes from offset O (0..16383)
//   00OOOOOO OOOOOOOO LLLLLLLL LLLLLLLL  copy of L (0..65535), its length low byte first
//
// A copy's offset counts from the chunk's first output byte. It moves one byte at a time
// in ascending order, so a source that reaches into the bytes being written repeats them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zev {

// ---------------------------------------------------------------- chunk word

inline constexpr uint32_t kChunkWordBytes = 2;
inline constexpr uint32_t kStoredChunkFlag = 0x8000;
inline constexpr uint32_t kMaxChunkOutput = 32767;  // unpacked bytes of one chunk, either kind
inline constexpr uint32_t kEndMarkerWord = 0;

inline uint32_t readChunkWord(const uint8_t* p) {
    return p[0] | (static_cast<uint32_t>(p[1]) << 8);
}
inline bool isStoredChunk(uint32_t word) {
    return (word & kStoredChunkFlag) != 0;
}
// The unpacked length a word announces: a stored chunk's byte count or a coded chunk's N.
inline uint32_t chunkLength(uint32_t word) {
    return word & kMaxChunkOutput;
}
inline void putChunkWord(uint8_t* out, uint32_t length, bool stored) {
    const uint32_t word = stored ? kStoredChunkFlag | length : length;
    out[0] = static_cast<uint8_t>(word & 0xFF);
    out[1] = static_cast<uint8_t>(word >> 8);
}

// ---------------------------------------------------------------- tokens

// The form is the first byte's two top bits; its token has 4 - form bytes of its own.
enum class TokenForm : uint8_t { LongCopy = 0, ShortCopy = 1, LongLiteral = 2, ShortLiteral = 3 };

inline constexpr uint32_t kMaxTokenBytes = 4;
inline constexpr uint32_t kShortLiteralMax = 63;
inline constexpr uint32_t kLongLiteralMax = 16383;
inline constexpr uint32_t kShortCopyMax = 255;
inline constexpr uint32_t kLongCopyMax = 65535;
// Offsets are 14 bits: a copy can start only in the first 16384 output bytes of its chunk.
inline constexpr uint32_t kReachableSources = 16384;

inline constexpr uint32_t kLiteralBit = 0x80;
inline constexpr uint32_t kShortFormBit = 0x40;  // the 1-byte literal run, the 3-byte copy
inline constexpr uint32_t kHighFieldMask = 0x3F;

inline TokenForm tokenForm(uint8_t first) {
    return static_cast<TokenForm>(first >> 6);
}
inline bool isLiteralToken(uint8_t first) {
    return (first & kLiteralBit) != 0;
}
inline bool isShortToken(uint8_t first) {
    return (first & kShortFormBit) != 0;
}
// The token's own bytes (a literal run's bytes not counted): 1, 2, 3 or 4 by form.
inline size_t tokenBytes(uint8_t first) {
    return 4 - (static_cast<size_t>(first) >> 6);
}

// Readers of a token at t; each needs tokenBytes(t[0]) bytes there.
inline uint32_t shortLiteralLength(const uint8_t* t) {
    return t[0] & kHighFieldMask;
}
// The 14-bit field of the first two bytes: a long literal run's length, a copy's offset.
inline uint32_t highField(const uint8_t* t) {
    return ((t[0] & kHighFieldMask) << 8) | t[1];
}
inline uint32_t literalLength(const uint8_t* t) {
    return isShortToken(t[0]) ? shortLiteralLength(t) : highField(t);
}
inline uint32_t copyOffset(const uint8_t* t) {
    return highField(t);
}
inline uint32_t copyLength(const uint8_t* t) {
    return isShortToken(t[0]) ? t[2] : t[2] | (static_cast<uint32_t>(t[3]) << 8);
}
// A token's output bytes, of either kind.
inline uint32_t tokenLength(const uint8_t* t) {
    return isLiteralToken(t[0]) ? literalLength(t) : copyLength(t);
}

// The shortest form for a literal run or a copy of length bytes.
inline TokenForm literalForm(uint32_t length) {
    return length <= kShortLiteralMax ? TokenForm::ShortLiteral : TokenForm::LongLiteral;
}
inline TokenForm copyForm(uint32_t length) {
    return length <= kShortCopyMax ? TokenForm::ShortCopy : TokenForm::LongCopy;
}

// Writes a token of the form given into out (kMaxTokenBytes of room) and returns its byte
// count. The length must fit the form, a copy's offset must lie below kReachableSources.
inline uint32_t putToken(uint8_t* out, TokenForm form, uint32_t length, uint32_t offset = 0) {
    const auto top = static_cast<uint32_t>(form) << 6;
    switch (form) {
        case TokenForm::ShortLiteral:
            out[0] = static_cast<uint8_t>(top | length);
            return 1;
        case TokenForm::LongLiteral:
            out[0] = static_cast<uint8_t>(top | (length >> 8));
            out[1] = static_cast<uint8_t>(length & 0xFF);
            return 2;
        case TokenForm::ShortCopy:
        case TokenForm::LongCopy:
            break;
    }
    out[0] = static_cast<uint8_t>(top | (offset >> 8));
    out[1] = static_cast<uint8_t>(offset & 0xFF);
    out[2] = static_cast<uint8_t>(length & 0xFF);
    if (form == TokenForm::ShortCopy) return 3;
    out[3] = static_cast<uint8_t>(length >> 8);
    return 4;
}

}  // namespace zev
