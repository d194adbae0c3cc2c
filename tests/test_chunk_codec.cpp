// The chunk stream of compress mode '1': the decoder's edge cases and the
// encoder's round trips, limits and optimality.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "authoring/chunk_encoder.h"
#include "authoring/synthetic.h"
#include "chunk_reference.h"
#include "format/chunk.h"

namespace zev {
namespace {

using authoring::PackOptions;
using test::referenceDecode;
using Bytes = std::vector<uint8_t>;

Bytes bytesOf(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

struct Decoded {
    ChunkResult result;
    Bytes out;  // the whole destination, sentinel bytes included
};

Decoded decode(const Bytes& stream, size_t room = 40000, uint8_t sentinel = 0xEE) {
    Decoded d{{}, Bytes(room, sentinel)};
    d.result = decodeChunk(stream.data(), stream.size(), d.out.data(), room);
    return d;
}

Bytes head(const Decoded& d) {
    return Bytes(d.out.begin(), d.out.begin() + d.result.length);
}

// ---------------------------------------------------------------- token forms

// Each form at the ends of its fields, written and read back: the bytes are the format's.
TEST(ChunkTokens, WrittenAndReadAsTheFormatLaysThemOut) {
    struct Case {
        TokenForm form;
        uint32_t length, offset;
        Bytes bytes;
    };
    const Case cases[] = {
        {TokenForm::ShortLiteral, 0, 0, {0xC0}},
        {TokenForm::ShortLiteral, 63, 0, {0xFF}},
        {TokenForm::LongLiteral, 100, 0, {0x80, 0x64}},
        {TokenForm::LongLiteral, 16383, 0, {0xBF, 0xFF}},
        {TokenForm::ShortCopy, 6, 0, {0x40, 0x00, 0x06}},
        {TokenForm::ShortCopy, 255, 16383, {0x7F, 0xFF, 0xFF}},
        {TokenForm::LongCopy, 300, 291, {0x01, 0x23, 0x2C, 0x01}},
        {TokenForm::LongCopy, 65535, 16383, {0x3F, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "form " << int(c.form) << " length " << c.length);
        uint8_t token[kMaxTokenBytes];
        const uint32_t n = putToken(token, c.form, c.length, c.offset);
        EXPECT_EQ(Bytes(token, token + n), c.bytes);
        EXPECT_EQ(tokenForm(token[0]), c.form);
        EXPECT_EQ(tokenBytes(token[0]), c.bytes.size());
        EXPECT_EQ(tokenLength(token), c.length);
        if (!isLiteralToken(token[0])) {
            EXPECT_EQ(copyOffset(token), c.offset);
        }
    }
    EXPECT_EQ(literalForm(63), TokenForm::ShortLiteral);
    EXPECT_EQ(literalForm(64), TokenForm::LongLiteral);
    EXPECT_EQ(copyForm(255), TokenForm::ShortCopy);
    EXPECT_EQ(copyForm(256), TokenForm::LongCopy);
}

// ---------------------------------------------------------------- decoder: edge cases

TEST(ChunkDecoder, WorkedExampleCodedChunkThenEndMarker) {
    const Bytes stream = {0x09, 0x00, 0xC3, 'a', 'b', 'c', 0x40, 0x00, 0x06, 0x00, 0x00};
    const Decoded first = decode(stream);
    EXPECT_EQ(first.result.status, ChunkStatus::Ok);
    EXPECT_EQ(first.result.length, 9u);
    EXPECT_EQ(first.result.consumed, 9u);
    EXPECT_EQ(head(first), bytesOf("abcabcabc"));
    EXPECT_EQ(first.out[9], 0xEE);
    const Bytes rest(stream.begin() + 9, stream.end());
    const Decoded second = decode(rest);
    EXPECT_EQ(second.result.status, ChunkStatus::Ok);
    EXPECT_EQ(second.result.length, 0u);
    EXPECT_EQ(second.result.consumed, 2u);
}

TEST(ChunkDecoder, WorkedExampleStoredChunk) {
    const Bytes stream = {0x05, 0x80, 1, 2, 3, 4, 5, 0x00, 0x00};
    const Decoded d = decode(stream);
    EXPECT_EQ(d.result.status, ChunkStatus::Ok);
    EXPECT_EQ(d.result.length, 5u);
    EXPECT_EQ(d.result.consumed, 7u);
    EXPECT_EQ(head(d), (Bytes{1, 2, 3, 4, 5}));
}

TEST(ChunkDecoder, WorkedExampleLongLiteralAndLongReference) {
    // 80 64: a literal run of 100 bytes; then 300 more literal bytes; then 01 23 2C 01:
    // a back reference to offset 291 of length 300.
    Bytes lit(400);
    for (size_t i = 0; i < lit.size(); ++i) lit[i] = static_cast<uint8_t>(i * 7 + 3);
    Bytes stream = {0xBC, 0x02};  // 700 = 0x2BC
    stream.insert(stream.end(), {0x80, 0x64});
    stream.insert(stream.end(), lit.begin(), lit.begin() + 100);
    stream.insert(stream.end(), {0x81, 0x2C});  // 300
    stream.insert(stream.end(), lit.begin() + 100, lit.end());
    stream.insert(stream.end(), {0x01, 0x23, 0x2C, 0x01});
    const Decoded d = decode(stream);
    ASSERT_EQ(d.result.status, ChunkStatus::Ok);
    ASSERT_EQ(d.result.length, 700u);
    EXPECT_EQ(d.result.consumed, stream.size());
    Bytes expected = lit;
    for (int i = 0; i < 300; ++i) expected.push_back(expected[291 + i]);
    EXPECT_EQ(head(d), expected);
}

TEST(ChunkDecoder, StoredChunkOfLengthZeroConsumesItsWord) {
    const Decoded d = decode({0x00, 0x80, 0x05, 0x80});
    EXPECT_EQ(d.result.status, ChunkStatus::Ok);
    EXPECT_EQ(d.result.length, 0u);
    EXPECT_EQ(d.result.consumed, 2u);
    EXPECT_EQ(d.out[0], 0xEE);
}

TEST(ChunkDecoder, EndMarkerReturnsZero) {
    const Decoded d = decode({0x00, 0x00, 0x01});
    EXPECT_EQ(d.result.status, ChunkStatus::Ok);
    EXPECT_EQ(d.result.length, 0u);
    EXPECT_EQ(d.result.consumed, 2u);
}

TEST(ChunkDecoder, LiteralRunsOfZeroSixtyThreeAndSixtyFour) {
    Bytes payload(127);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i + 1);
    Bytes stream = {127, 0x00, 0xC0};  // run of 0 bytes
    stream.push_back(0xFF);            // run of 63, short form
    stream.insert(stream.end(), payload.begin(), payload.begin() + 63);
    stream.insert(stream.end(), {0x80, 0x40});  // run of 64, long form
    stream.insert(stream.end(), payload.begin() + 63, payload.end());
    stream.insert(stream.end(), {0x80, 0x00});  // long form of 0
    // The chunk is complete after 127 bytes: the trailing empty run is not read.
    const Decoded d = decode(stream);
    ASSERT_EQ(d.result.status, ChunkStatus::Ok);
    EXPECT_EQ(d.result.length, 127u);
    EXPECT_EQ(d.result.consumed, stream.size() - 2);
    EXPECT_EQ(head(d), payload);
}

TEST(ChunkDecoder, ZeroLengthTokensProduceNothing) {
    // A chunk of 2: empty run, empty copy naming an unwritten offset, run "xy".
    const Decoded d =
        decode({0x02, 0x00, 0xC0, 0x40, 0x10, 0x00, 0x00, 0x3F, 0x00, 0x00, 0xC2, 'x', 'y'});
    ASSERT_EQ(d.result.status, ChunkStatus::Ok);
    EXPECT_EQ(head(d), bytesOf("xy"));
    EXPECT_EQ(d.result.consumed, 13u);
}

TEST(ChunkDecoder, ReferenceToPreviousByteRepeatsIt) {
    // "ab", then offset 1 (produced - 1) length 10: b ten more times.
    const Decoded d = decode({12, 0x00, 0xC2, 'a', 'b', 0x40, 0x01, 10});
    ASSERT_EQ(d.result.status, ChunkStatus::Ok);
    EXPECT_EQ(head(d), bytesOf("abbbbbbbbbbb"));
}

TEST(ChunkDecoder, OverlappingReferenceRepeatsItsPeriod) {
    // "abc", then offset 0 length 20 (distance 3): the pattern repeats.
    const Decoded d = decode({23, 0x00, 0xC3, 'a', 'b', 'c', 0x40, 0x00, 20});
    ASSERT_EQ(d.result.status, ChunkStatus::Ok);
    EXPECT_EQ(head(d), bytesOf("abcabcabcabcabcabcabcab"));
}

TEST(ChunkDecoder, FourByteFormLengthIsLittleEndian) {
    // "z", then 00 00 00 01: offset 0, length 256 (not 1).
    const Decoded d = decode({0x01, 0x01, 0xC1, 'z', 0x00, 0x00, 0x00, 0x01});
    ASSERT_EQ(d.result.status, ChunkStatus::Ok);
    EXPECT_EQ(d.result.length, 257u);
    EXPECT_EQ(head(d), Bytes(257, 'z'));
    EXPECT_EQ(d.out[257], 0xEE);
}

TEST(ChunkDecoder, FourteenBitOffsetIsBigEndian) {
    // 0x0102 = 258 literal bytes, then offset 0x0101 = 257, length 1 (3-byte form 41 01 01).
    Bytes lit(258);
    for (size_t i = 0; i < lit.size(); ++i) lit[i] = static_cast<uint8_t>(i);
    Bytes stream = {0x03, 0x01, 0x81, 0x02};
    stream.insert(stream.end(), lit.begin(), lit.end());
    stream.insert(stream.end(), {0x41, 0x01, 0x01});
    const Decoded d = decode(stream);
    ASSERT_EQ(d.result.status, ChunkStatus::Ok);
    EXPECT_EQ(d.out[258], lit[257]);
}

TEST(ChunkDecoder, LiteralOvershootByOneIsOverrunAndLeavesTheRestUntouched) {
    // N = 5, a run of 6.
    const Decoded d = decode({0x05, 0x00, 0xC6, 1, 2, 3, 4, 5, 6});
    EXPECT_EQ(d.result.status, ChunkStatus::Overrun);
    EXPECT_EQ(d.result.length, 0u);
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(d.out[i], 0xEE) << i;
}

TEST(ChunkDecoder, CopyOvershootByOneIsOverrunAndLeavesTheRestUntouched) {
    // N = 5: "ab" then a copy of 4 from offset 0 would give 6.
    const Decoded d = decode({0x05, 0x00, 0xC2, 'a', 'b', 0x40, 0x00, 0x04});
    EXPECT_EQ(d.result.status, ChunkStatus::Overrun);
    EXPECT_EQ(d.result.length, 2u);
    EXPECT_EQ(head(d), bytesOf("ab"));
    for (size_t i = 2; i < 16; ++i) EXPECT_EQ(d.out[i], 0xEE) << i;
}

TEST(ChunkDecoder, RoomSmallerThanTheChunkIsOverrun) {
    Bytes room(4, 0xEE);
    const Bytes coded = {0x06, 0x00, 0xC6, 1, 2, 3, 4, 5, 6};
    ChunkResult r = decodeChunk(coded.data(), coded.size(), room.data(), room.size());
    EXPECT_EQ(r.status, ChunkStatus::Overrun);
    EXPECT_EQ(room, Bytes(4, 0xEE));
    const Bytes stored = {0x06, 0x80, 1, 2, 3, 4, 5, 6};
    r = decodeChunk(stored.data(), stored.size(), room.data(), room.size());
    EXPECT_EQ(r.status, ChunkStatus::Overrun);
    EXPECT_EQ(room, Bytes(4, 0xEE));
    // No room at all, as an empty destination has no address: the chunk's length far past
    // it is never pointed at (the sanitizers flag arithmetic on the null pointer).
    const Bytes large = {0x25, 0x47, 0xD9};
    r = decodeChunk(large.data(), large.size(), nullptr, 0);
    EXPECT_EQ(r.status, ChunkStatus::Overrun);
    EXPECT_EQ(r.length, 0u);
}

TEST(ChunkDecoder, SecondChunkReferencesItsOwnOutput) {
    // Two chunks into one buffer: offset 0 in the second names the second chunk's first byte.
    const Bytes stream = {0x03, 0x00, 0xC3, 'x',  'y',  'z',  0x04, 0x00,
                          0xC1, 'q',  0x40, 0x00, 0x03, 0x00, 0x00};
    Bytes out(16, 0xEE);
    const ChunkResult a = decodeChunk(stream.data(), stream.size(), out.data(), out.size());
    ASSERT_EQ(a.status, ChunkStatus::Ok);
    ASSERT_EQ(a.length, 3u);
    const ChunkResult b = decodeChunk(stream.data() + a.consumed, stream.size() - a.consumed,
                                      out.data() + a.length, out.size() - a.length);
    ASSERT_EQ(b.status, ChunkStatus::Ok);
    EXPECT_EQ(b.length, 4u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 7), bytesOf("xyzqqqq"));
    const ChunkResult end =
        decodeChunk(stream.data() + a.consumed + b.consumed,
                    stream.size() - a.consumed - b.consumed, out.data() + 7, out.size() - 7);
    EXPECT_EQ(end.status, ChunkStatus::Ok);
    EXPECT_EQ(end.length, 0u);
}

TEST(ChunkDecoder, ReferenceAtOrBeyondProducedIsBadReference) {
    // offset == produced
    Decoded d = decode({0x05, 0x00, 0xC2, 'a', 'b', 0x40, 0x02, 0x03});
    EXPECT_EQ(d.result.status, ChunkStatus::BadReference);
    EXPECT_EQ(d.result.length, 2u);
    EXPECT_EQ(d.out[2], 0xEE);
    // offset beyond produced
    d = decode({0x05, 0x00, 0xC2, 'a', 'b', 0x40, 0x09, 0x03});
    EXPECT_EQ(d.result.status, ChunkStatus::BadReference);
    // a reference as the very first token
    d = decode({0x05, 0x00, 0x40, 0x00, 0x05});
    EXPECT_EQ(d.result.status, ChunkStatus::BadReference);
    EXPECT_EQ(d.result.length, 0u);
    // 4-byte form, offset 0x3FFF
    d = decode({0x05, 0x00, 0xC1, 'a', 0x3F, 0xFF, 0x04, 0x00});
    EXPECT_EQ(d.result.status, ChunkStatus::BadReference);
}

TEST(ChunkDecoder, TruncatedStreams) {
    const auto status = [](const Bytes& s) { return decode(s).result.status; };
    EXPECT_EQ(status({}), ChunkStatus::Truncated);
    EXPECT_EQ(status({0x05}), ChunkStatus::Truncated);
    EXPECT_EQ(status({0x05, 0x80, 1, 2, 3, 4}), ChunkStatus::Truncated);  // stored, one short
    EXPECT_EQ(status({0x05, 0x00}), ChunkStatus::Truncated);              // no tokens
    EXPECT_EQ(status({0x05, 0x00, 0xC5, 1, 2}), ChunkStatus::Truncated);  // literal bytes missing
    EXPECT_EQ(status({0x05, 0x00, 0x80}), ChunkStatus::Truncated);        // half a long literal
    EXPECT_EQ(status({0x05, 0x00, 0xC1, 'a', 0x40, 0x00}), ChunkStatus::Truncated);  // 3-byte copy
    EXPECT_EQ(status({0x05, 0x00, 0xC1, 'a', 0x00, 0x00, 0x04}),
              ChunkStatus::Truncated);                                        // 4-byte copy
    EXPECT_EQ(status({0x05, 0x00, 0xC2, 'a', 'b'}), ChunkStatus::Truncated);  // tokens end early
    const Decoded d = decode({0x05, 0x00, 0xC2, 'a', 'b', 0xC3, 'c'});
    EXPECT_EQ(d.result.length, 2u);
    EXPECT_EQ(d.result.consumed, 6u);
}

TEST(ChunkDecoder, LongestChunks) {
    Bytes stored = {0xFF, 0xFF};
    for (int i = 0; i < 32767; ++i) stored.push_back(static_cast<uint8_t>(i * 13));
    Decoded d = decode(stored);
    ASSERT_EQ(d.result.status, ChunkStatus::Ok);
    EXPECT_EQ(d.result.length, 32767u);
    // A coded chunk of 32767: one literal, then one copy of 32766 repeating it.
    d = decode({0xFF, 0x7F, 0xC1, 'r', 0x00, 0x00, 0xFE, 0x7F});
    ASSERT_EQ(d.result.status, ChunkStatus::Ok);
    EXPECT_EQ(head(d), Bytes(32767, 'r'));
    EXPECT_EQ(d.out[32767], 0xEE);
}

// A literal token of len random bytes, its header one byte (len below 64) or two.
void putLiterals(Bytes& s, uint32_t len, bool oneByte, std::mt19937& rng) {
    uint8_t token[kMaxTokenBytes];
    const auto form = oneByte ? TokenForm::ShortLiteral : TokenForm::LongLiteral;
    s.insert(s.end(), token, token + putToken(token, form, len));
    for (uint32_t i = 0; i < len; ++i) s.push_back(static_cast<uint8_t>(rng()));
}

// A copy token: three bytes (len below 256) or four.
void putCopy(Bytes& s, uint32_t off, uint32_t len, bool threeBytes) {
    uint8_t token[kMaxTokenBytes];
    const auto form = threeBytes ? TokenForm::ShortCopy : TokenForm::LongCopy;
    s.insert(s.end(), token, token + putToken(token, form, len, off));
}

// Random token streams, valid and not: the optimised decoder agrees with the reference in
// status, lengths and every destination byte, including the ones it must not touch.
TEST(ChunkDecoder, AgreesWithReferenceOnRandomStreams) {
    std::mt19937 rng(20240601);
    for (int iter = 0; iter < 4000; ++iter) {
        Bytes s;
        const uint32_t n = 1 + rng() % (iter % 10 == 0 ? 32767 : 600);
        s.push_back(static_cast<uint8_t>(n & 0xFF));
        s.push_back(static_cast<uint8_t>(n >> 8));
        uint32_t produced = 0;
        while (produced < n + 8 && s.size() < 4000) {
            const int kind = static_cast<int>(rng() % 4);
            if (kind == 0 || produced == 0) {
                uint32_t len = rng() % 70;
                const bool oneByte = rng() % 2;
                if (oneByte) len %= kShortLiteralMax + 1;
                putLiterals(s, len, oneByte, rng);
                produced += len;
            } else {
                // Mostly valid offsets, some at or past the produced count.
                uint32_t off = produced ? rng() % (produced + (rng() % 8 == 0 ? 3 : 0)) : 0;
                if (rng() % 3 == 0 && produced)
                    off = produced - 1 - rng() % std::min<uint32_t>(produced, 4);
                off %= kReachableSources;
                const uint32_t len = rng() % 3 == 0 ? rng() % 1200 : rng() % 40;
                putCopy(s, off, len, len <= 255 && rng() % 2);
                produced += len;
            }
        }
        const size_t cut = rng() % 5 == 0 ? rng() % (s.size() + 1) : s.size();
        const size_t room = rng() % 4 == 0 ? rng() % (n + 1) : 40000;
        // A destination whose former bytes tell their places apart, so that any byte put
        // back wrongly shows.
        Bytes a(40000);
        for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(i ^ (i >> 8));
        Bytes b = a;
        const ChunkResult ra = decodeChunk(s.data(), cut, a.data(), room);
        const ChunkResult rb = referenceDecode(s.data(), cut, b.data(), room);
        ASSERT_EQ(static_cast<int>(ra.status), static_cast<int>(rb.status)) << iter;
        ASSERT_EQ(ra.length, rb.length) << iter;
        ASSERT_EQ(ra.consumed, rb.consumed) << iter;
        ASSERT_EQ(a, b) << iter;
    }
}

// Well-formed random chunks (the decoder's wide-move path): every distance and length class,
// near both ends of the output and of the stream.
TEST(ChunkDecoder, AgreesWithReferenceOnWellFormedChunks) {
    std::mt19937 rng(99);
    for (int iter = 0; iter < 3000; ++iter) {
        const uint32_t n = 1 + rng() % (iter % 7 == 0 ? 32767 : 400);
        Bytes s = {static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>(n >> 8)};
        uint32_t produced = 0;
        while (produced < n) {
            const uint32_t left = n - produced;
            if (produced == 0 || rng() % 3 == 0) {
                const uint32_t len =
                    std::min<uint32_t>(left, rng() % 4 == 0 ? rng() % 200 : rng() % 20);
                putLiterals(s, len, len <= 63 && rng() % 2, rng);
                produced += len;
            } else {
                const uint32_t distance =
                    1 + (rng() % 2 ? rng() % 40 : rng() % produced) % produced;
                const uint32_t off = (produced - distance) % kReachableSources;
                if (off >= produced) continue;
                const uint32_t len =
                    std::min<uint32_t>(left, rng() % 4 == 0 ? rng() % 700 : rng() % 34);
                putCopy(s, off, len, len <= 255 && rng() % 2);
                produced += len;
            }
        }
        Bytes a(n + 64, 0x5A), b(n + 64, 0x5A);
        const size_t room = rng() % 2 ? n : n + 64;
        const ChunkResult ra = decodeChunk(s.data(), s.size(), a.data(), room);
        const ChunkResult rb = referenceDecode(s.data(), s.size(), b.data(), room);
        ASSERT_EQ(ra.status, ChunkStatus::Ok) << iter;
        ASSERT_EQ(rb.status, ChunkStatus::Ok) << iter;
        ASSERT_EQ(ra.length, n);
        ASSERT_EQ(ra.consumed, s.size());
        ASSERT_EQ(a, b) << iter;
    }
}

// A long copy moved 16 bytes at a time may write up to 15 bytes past its end, which must
// stay in the room: copies that end 0 to 20 bytes before the room does, one of them with the
// longest overshoot.
TEST(ChunkDecoder, LongCopyNearTheEndOfTheRoomWritesNothingPastIt) {
    std::mt19937 rng(7);
    constexpr uint32_t n = 401;
    for (uint32_t gap = 0; gap <= 20; ++gap) {
        Bytes s = {static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>(n >> 8)};
        s.reserve(200);  // in one piece: GCC 12 misreads the growth of a two-byte vector
        putLiterals(s, 64, false, rng);
        putCopy(s, 0, n - 64 - gap, false);
        putLiterals(s, gap, true, rng);
        s.resize(s.size() + 64, 0);  // the stream goes on past the chunk, as in a container
        Bytes a(n + 32, 0xEE), b = a;
        const ChunkResult ra = decodeChunk(s.data(), s.size(), a.data(), n);
        const ChunkResult rb = referenceDecode(s.data(), s.size(), b.data(), n);
        ASSERT_EQ(ra.status, ChunkStatus::Ok) << gap;
        EXPECT_EQ(ra.consumed, rb.consumed) << gap;
        EXPECT_EQ(a, b) << gap;
    }
}

// Every length of the small-copy classes and their bounds, as a literal run and as a copy
// from far back, once as the chunk's last token (copied exactly, the room ending with it)
// and once with a long run behind it (moved wide): the bytes agree with the reference, and
// nothing past the room changes.
TEST(ChunkDecoder, ShortRunsAndFarCopiesOfEveryLengthUpTo70) {
    std::mt19937 rng(33);
    for (uint32_t len = 0; len <= 70; ++len)
        for (const bool copy : {false, true})
            for (const bool last : {true, false}) {
                Bytes s(2);
                putLiterals(s, 100, false, rng);  // sources at least 100 bytes back
                if (copy)
                    putCopy(s, 0, len, true);
                else
                    putLiterals(s, len, len <= kShortLiteralMax, rng);
                if (!last) putLiterals(s, 200, false, rng);
                const uint32_t n = 100 + len + (last ? 0 : 200);
                s[0] = static_cast<uint8_t>(n & 0xFF);
                s[1] = static_cast<uint8_t>(n >> 8);
                Bytes a(n + 64);
                for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(i * 7 + 1);
                Bytes b = a;
                const ChunkResult ra = decodeChunk(s.data(), s.size(), a.data(), n);
                const ChunkResult rb = referenceDecode(s.data(), s.size(), b.data(), n);
                const std::string what = std::to_string(len) + (copy ? " copy" : " literals") +
                                         (last ? " last" : " inside");
                ASSERT_EQ(ra.status, ChunkStatus::Ok) << what;
                EXPECT_EQ(ra.consumed, rb.consumed) << what;
                EXPECT_EQ(a, b) << what;
            }
}

// ---------------------------------------------------------------- encoder

struct Token {
    bool copy;
    uint32_t length;
    uint32_t offset;
};

// The tokens of one coded chunk (stream starting at its ChunkWord).
std::vector<Token> tokensOf(const Bytes& chunk) {
    std::vector<Token> t;
    const uint32_t word = readChunkWord(chunk.data());
    EXPECT_FALSE(isStoredChunk(word));
    size_t in = kChunkWordBytes;
    uint32_t produced = 0;
    while (produced < word) {
        const uint8_t* token = chunk.data() + in;
        const bool literal = isLiteralToken(token[0]);
        const uint32_t len = tokenLength(token);
        t.push_back({!literal, len, literal ? 0 : copyOffset(token)});
        in += tokenBytes(token[0]) + (literal ? len : 0);
        produced += len;
    }
    return t;
}

Bytes randomBytes(size_t n, uint32_t seed, uint32_t alphabet = 256) {
    std::mt19937 rng(seed);
    Bytes d(n);
    for (auto& b : d) b = static_cast<uint8_t>(rng() % alphabet);
    return d;
}

// What a reader's row buffer holds when chunk c arrives: the partial row left over from the
// chunks before it and the chunk itself must fit, and (but for the first and the last) hold a
// whole row.
void expectRefillFits(const authoring::RowBuffer& b, const std::vector<uint32_t>& lengths,
                      size_t c) {
    uint64_t start = 0;
    for (size_t i = 0; i < c; ++i) start += lengths[i];
    const uint64_t leftover = start > b.rowStart ? (start - b.rowStart) % b.rowBytes : 0;
    EXPECT_LE(leftover + lengths[c], b.bytes) << "chunk " << c;
    if (c > 0 && c + 1 < lengths.size()) {
        EXPECT_GE(leftover + lengths[c], b.rowBytes) << "chunk " << c;
    }
}

void expectRoundTrip(const Bytes& data, const PackOptions& o = {}) {
    const Bytes stream = authoring::packStream(data, o);
    const authoring::UnpackResult u = authoring::unpackStream(stream);
    ASSERT_EQ(u.status, ChunkStatus::Ok);
    ASSERT_TRUE(u.endMarkerSeen);
    ASSERT_EQ(u.consumed, stream.size());
    ASSERT_EQ(u.data.size(), data.size());
    ASSERT_TRUE(u.data == data);
    // Chunk limits, and no chunk larger than its stored form.
    size_t in = 0;
    for (size_t c = 0; c < u.chunkLengths.size(); ++c) {
        const uint32_t len = u.chunkLengths[c];
        EXPECT_LE(len, o.maxChunkSize);
        if (c + 1 < u.chunkLengths.size()) {
            EXPECT_GE(len, o.minChunkSize);
        }
        if (c == 0) {
            EXPECT_GE(len, std::min<size_t>(o.firstChunkMin, data.size()));
        }
        Bytes out(kMaxChunkOutput);
        const ChunkResult r =
            decodeChunk(stream.data() + in, stream.size() - in, out.data(), out.size());
        if (o.rowBuffer.bytes != 0) expectRefillFits(o.rowBuffer, u.chunkLengths, c);
        EXPECT_LE(r.consumed, len + 2u);
        if (o.storedOnly) {
            EXPECT_TRUE(isStoredChunk(readChunkWord(&stream[in])));
        }
        in += r.consumed;
    }
}

// The chunk-boundary search, as zevc --smallest packs.
PackOptions searched() {
    PackOptions o;
    o.boundaryStep = authoring::boundaryStepFor(authoring::PackEffort::Smallest);
    return o;
}

TEST(ChunkEncoder, EmptyAndOneByteInputs) {
    EXPECT_EQ(authoring::packStream({}), (Bytes{0x00, 0x00}));
    EXPECT_EQ(authoring::encodeChunk({}), (Bytes{0x00, 0x80}));
    const Bytes one = {0x42};
    EXPECT_EQ(authoring::packStream(one), (Bytes{0x01, 0x80, 0x42, 0x00, 0x00}));
    expectRoundTrip({});
    expectRoundTrip(one);
    expectRoundTrip({0, 0});
    expectRoundTrip({7, 7, 7});
}

TEST(ChunkEncoder, RoundTripsManyInputs) {
    std::vector<Bytes> inputs;
    for (size_t n : {2u, 5u, 63u, 64u, 65u, 300u, 4096u, 16383u, 16384u, 16385u, 20000u})
        for (uint32_t alphabet : {2u, 4u, 256u})
            inputs.push_back(randomBytes(n, static_cast<uint32_t>(n + alphabet), alphabet));
    inputs.push_back(Bytes(32767, 0));
    inputs.push_back(Bytes(32768, 0xAA));
    inputs.push_back(Bytes(100000, 1));
    inputs.push_back(randomBytes(32767, 1, 3));
    inputs.push_back(randomBytes(32768, 2, 256));
    inputs.push_back(randomBytes(70001, 3, 5));
    {
        Bytes runs;
        std::mt19937 rng(5);
        while (runs.size() < 50000)
            runs.insert(runs.end(), 1 + rng() % 600, static_cast<uint8_t>(rng()));
        inputs.push_back(runs);
    }
    {
        Bytes pattern;
        for (int i = 0; i < 40000; ++i)
            pattern.push_back(static_cast<uint8_t>("0123456789abcdefghijklmnopq"[i % 27]));
        inputs.push_back(pattern);
    }
    inputs.push_back(authoring::syntheticCp866Text(45000, 9));
    inputs.push_back(authoring::syntheticPlanarPicture(1, 120, 4));
    inputs.push_back(authoring::syntheticLinearPicture(2));
    for (const Bytes& in : inputs) {
        SCOPED_TRACE(in.size());
        expectRoundTrip(in);
    }
}

TEST(ChunkEncoder, RoundTripsWithEveryOption) {
    const Bytes picture = authoring::syntheticPlanarPicture(0, 140, 11);
    const Bytes text = authoring::syntheticCp866Text(40000, 12);
    const Bytes noise = randomBytes(40000, 13, 256);
    for (const Bytes* data : {&picture, &text, &noise}) {
        PackOptions o;
        expectRoundTrip(*data, o);
        o.storedOnly = true;
        expectRoundTrip(*data, o);
        expectRoundTrip(*data, searched());
        o = {};
        o.maxChunkSize = authoring::pictureChunkLimit(320);
        o.minChunkSize = 320;
        o.firstChunkMin = 777 + 320;
        expectRoundTrip(*data, o);
        o = {};
        o.maxChunkSize = 1000;
        o.boundaryStep = 300;
        expectRoundTrip(*data, o);
        o = {};
        o.maxChunkSize = 1500;
        o.boundaryStep = 1024;
        o.minChunkSize = 1400;  // the grid alone cannot meet this: fixed chunks are used
        expectRoundTrip(*data, o);
        o = authoring::packingFor(authoring::PackEffort::Quick);
        expectRoundTrip(*data, o);
        o.copyAfterCopyPrice = 300;
        o.boundaryStep = 1024;
        expectRoundTrip(*data, o);
        o = {};
        o.endMarker = false;
        const Bytes s = authoring::packStream(*data, o);
        const auto u = authoring::unpackStream(s, false);
        EXPECT_EQ(u.status, ChunkStatus::Ok);
        EXPECT_FALSE(u.endMarkerSeen);
        EXPECT_TRUE(u.data == *data);
    }
}

TEST(ChunkEncoder, InvalidOptionsThrow) {
    const Bytes d(10, 1);
    PackOptions o;
    o.maxChunkSize = 0;
    EXPECT_THROW(authoring::packStream(d, o), std::invalid_argument);
    o.maxChunkSize = 32768;
    EXPECT_THROW(authoring::packStream(d, o), std::invalid_argument);
    o = {};
    o.maxChunkSize = 100;
    o.minChunkSize = 101;
    EXPECT_THROW(authoring::packStream(d, o), std::invalid_argument);
    o = {};
    o.maxChunkSize = 100;
    o.firstChunkMin = 101;
    EXPECT_THROW(authoring::packStream(d, o), std::invalid_argument);
    for (const authoring::RowBuffer b :
         {authoring::RowBuffer{9216, 777, 0}, authoring::RowBuffer{9216, 777, 9217}}) {
        o = {};
        o.rowBuffer = b;
        EXPECT_THROW(authoring::packStream(d, o), std::invalid_argument);
    }
    o = {};
    o.rowBuffer = {1000, 0, 10};
    o.firstChunkMin = 1001;
    EXPECT_THROW(authoring::packStream(d, o), std::invalid_argument);
    for (const auto price : {&PackOptions::tokenPrice, &PackOptions::copyAfterCopyPrice}) {
        o = {};
        o.*price = authoring::kMaxPrice;
        EXPECT_NO_THROW(authoring::packStream(d, o));
        o.*price = authoring::kMaxPrice + 1;
        EXPECT_THROW(authoring::packStream(d, o), std::invalid_argument);
        EXPECT_THROW(authoring::encodeChunk(d, o), std::invalid_argument);
    }
    EXPECT_THROW(authoring::encodeChunk(Bytes(32768)), std::invalid_argument);
    EXPECT_THROW(authoring::storedChunk(Bytes(32768)), std::invalid_argument);
}

TEST(ChunkEncoder, AllFourTokenFormsAppear) {
    Bytes d = randomBytes(200, 1);                      // a long literal run (2-byte token)
    d.insert(d.end(), 1000, 0x11);                      // a copy of more than 255 (4-byte form)
    d.insert(d.end(), {9, 8, 7});                       // a short literal run
    d.insert(d.end(), d.begin() + 10, d.begin() + 50);  // a copy of 40 (3-byte form)
    const Bytes chunk = authoring::encodeChunk(d);
    const authoring::TokenStats t = authoring::analyzeStream(chunk);
    EXPECT_EQ(t.codedChunks, 1u);
    EXPECT_GT(t.shortLiterals, 0u);
    EXPECT_GT(t.longLiterals, 0u);
    EXPECT_GT(t.shortCopies, 0u);
    EXPECT_GT(t.longCopies, 0u);
    EXPECT_EQ(t.literalBytes + t.copiedBytes, d.size());
    const Decoded out = decode(chunk);
    ASSERT_EQ(out.result.status, ChunkStatus::Ok);
    EXPECT_EQ(head(out), d);
}

TEST(ChunkEncoder, IncompressibleDataIsStored) {
    for (size_t n : {1u, 2u, 3u, 10u, 100u, 5000u, 32767u}) {
        const Bytes d = randomBytes(n, static_cast<uint32_t>(n));
        const Bytes c = authoring::encodeChunk(d);
        EXPECT_EQ(c.size(), n + 2);
        EXPECT_TRUE(isStoredChunk(readChunkWord(c.data())));
    }
}

TEST(ChunkEncoder, ShortInputIsOneChunk) {
    for (size_t n : {100u, 4801u, 16384u}) {
        const Bytes d = randomBytes(n, 3, 4);
        const auto u = authoring::unpackStream(authoring::packStream(d));
        EXPECT_EQ(u.chunks, 1u) << n;
    }
}

// What a parse costs at token prices (PackOptions): its bytes in 1 / kPriceScale bytes plus
// the prices of its tokens; its tokens break ties.
struct ParsePrice {
    uint64_t price = 0;
    uint32_t tokens = 0;
    auto operator<=>(const ParsePrice&) const = default;
};

struct Prices {
    uint32_t token = 0, copyAfterCopy = 0;
};

ParsePrice priceOf(const std::vector<Token>& tokens, Prices p) {
    ParsePrice total;
    bool afterCopy = false;
    for (const Token& t : tokens) {
        const uint32_t bytes =
            t.copy ? (t.length <= 255 ? 3 : 4) : t.length + (t.length <= 63 ? 1 : 2);
        total.price +=
            bytes * authoring::kPriceScale + p.token + (t.copy && afterCopy ? p.copyAfterCopy : 0);
        ++total.tokens;
        afterCopy = t.copy;
    }
    return total;
}

// The cheapest coded parse by brute force over every literal run and every copy of every
// reachable source, by the kind of its last token (a run, or nothing yet; a copy).
ParsePrice bruteForceParse(const Bytes& d, Prices p = {}) {
    const size_t n = d.size();
    constexpr ParsePrice kNone{UINT64_MAX, 0};
    std::vector<std::array<ParsePrice, 2>> best(n + 1, {kNone, kNone});
    best[0][0] = {};
    // lcp[i][s]: common prefix of the suffixes at i and s.
    std::vector<std::vector<uint32_t>> lcp(n + 1, std::vector<uint32_t>(n + 1, 0));
    for (size_t i = n; i-- > 0;)
        for (size_t s = n; s-- > 0;) lcp[i][s] = d[i] == d[s] ? lcp[i + 1][s + 1] + 1 : 0;
    const auto extend = [kNone](ParsePrice from, uint64_t price) {
        return from.price == UINT64_MAX ? kNone : ParsePrice{from.price + price, from.tokens + 1};
    };
    for (size_t k = 1; k <= n; ++k) {
        for (size_t j = (k > 16383 ? k - 16383 : 0); j < k; ++j) {
            const size_t len = k - j;
            const uint64_t price = (len + (len <= 63 ? 1 : 2)) * authoring::kPriceScale + p.token;
            for (const ParsePrice& from : best[j])
                best[k][0] = std::min(best[k][0], extend(from, price));
        }
        for (size_t i = 0; i < k; ++i) {
            const size_t len = k - i;
            bool found = false;
            for (size_t s = 0; s < std::min<size_t>(i, 16384) && !found; ++s)
                found = lcp[i][s] >= len;
            if (!found) continue;
            const uint64_t price = (len <= 255 ? 3 : 4) * authoring::kPriceScale + p.token;
            best[k][1] = std::min(
                best[k][1],
                std::min(extend(best[i][0], price), extend(best[i][1], price + p.copyAfterCopy)));
        }
    }
    return std::min(best[n][0], best[n][1]);
}

// Random small inputs of few letters, some with a run of one byte in them.
std::vector<Bytes> smallInputs(int count) {
    std::vector<Bytes> inputs;
    std::mt19937 rng(77);
    for (int iter = 0; iter < count; ++iter) {
        const size_t n = 1 + rng() % (iter < count * 2 / 3 ? 90 : 330);
        const uint32_t alphabet = 1 + rng() % 4;
        Bytes d = randomBytes(n, static_cast<uint32_t>(iter), alphabet);
        if (iter % 5 == 0)
            std::fill(d.begin() + static_cast<long>(n / 3), d.begin() + static_cast<long>(n / 2),
                      0x33);
        inputs.push_back(std::move(d));
    }
    return inputs;
}

// The smallest coded chunk, or the stored one when that is not larger; of the smallest, one
// with the fewest tokens.
TEST(ChunkEncoder, ParseIsOptimalOnSmallInputs) {
    int iter = 0;
    for (const Bytes& d : smallInputs(150)) {
        SCOPED_TRACE(iter++);
        const Bytes chunk = authoring::encodeChunk(d);
        const ParsePrice best = bruteForceParse(d);
        const size_t codedBytes = best.price / authoring::kPriceScale + 2;
        ASSERT_EQ(chunk.size(), std::min(codedBytes, d.size() + 2));
        if (!isStoredChunk(readChunkWord(chunk.data()))) {
            EXPECT_EQ(tokensOf(chunk).size(), best.tokens);
        }
    }
}

// With prices on tokens the parse is the cheapest at those prices, bytes and prices counted.
TEST(ChunkEncoder, PricedParseIsOptimalOnSmallInputs) {
    for (const Prices p : {Prices{96, 0}, Prices{0, 128}, Prices{200, 300}, Prices{1000, 0}}) {
        SCOPED_TRACE(testing::Message() << "prices " << p.token << ", " << p.copyAfterCopy);
        PackOptions o;
        o.tokenPrice = p.token;
        o.copyAfterCopyPrice = p.copyAfterCopy;
        int iter = 0;
        for (const Bytes& d : smallInputs(60)) {
            SCOPED_TRACE(iter++);
            const Bytes stream = authoring::packStream(d, o);
            // A single chunk, as the map's is, is the stream's without the end marker.
            EXPECT_EQ(authoring::encodeChunk(d, o), Bytes(stream.begin(), stream.end() - 2));
            if (isStoredChunk(readChunkWord(stream.data()))) continue;
            EXPECT_EQ(priceOf(tokensOf(stream), p).price, bruteForceParse(d, p).price);
        }
    }
}

// Copies right behind copies in a chunk's tokens.
size_t copiesAfterCopies(const std::vector<Token>& tokens) {
    size_t n = 0;
    for (size_t i = 1; i < tokens.size(); ++i) n += tokens[i].copy && tokens[i - 1].copy;
    return n;
}

// On text and pictures of one chunk, prices buy fewer tokens (or fewer copies behind copies)
// for at most their price in bytes each, and the quick packing's stay within 0.3%.
TEST(ChunkEncoder, PricesTradeBoundedBytesForFewerTokens) {
    Bytes linear = authoring::syntheticLinearPicture(43);
    linear.resize(16000);
    const std::vector<Bytes> inputs = {authoring::syntheticCp866Text(16000, 41),
                                       authoring::syntheticPlanarPicture(0, 20, 42), linear};
    for (const Bytes& d : inputs) {
        ASSERT_LE(d.size(), 16384u);
        const Bytes exact = authoring::packStream(d);
        const std::vector<Token> exactTokens = tokensOf(exact);
        for (const Prices p :
             {Prices{authoring::kQuickTokenPrice, authoring::kQuickCopyAfterCopyPrice},
              Prices{128, 0}, Prices{0, 256}}) {
            SCOPED_TRACE(testing::Message()
                         << d.size() << " bytes, prices " << p.token << ", " << p.copyAfterCopy);
            PackOptions o;
            o.tokenPrice = p.token;
            o.copyAfterCopyPrice = p.copyAfterCopy;
            const Bytes priced = authoring::packStream(d, o);
            const std::vector<Token> pricedTokens = tokensOf(priced);
            EXPECT_LE(pricedTokens.size(), exactTokens.size());
            EXPECT_LE(priceOf(pricedTokens, p), priceOf(exactTokens, p));
            const size_t fewer = exactTokens.size() - pricedTokens.size();
            const size_t fewerBehind =
                copiesAfterCopies(exactTokens) -
                std::min(copiesAfterCopies(exactTokens), copiesAfterCopies(pricedTokens));
            EXPECT_LE((priced.size() - exact.size()) * authoring::kPriceScale,
                      fewer * p.token + fewerBehind * p.copyAfterCopy);
            if (p.token == authoring::kQuickTokenPrice) {
                EXPECT_LE(priced.size() * 1000, exact.size() * 1003);
            }
        }
    }
}

// A copy of 5 bytes inside a literal run saves a byte for two tokens more: it stays while a
// token costs less than half a byte.
TEST(ChunkEncoder, TokenPriceDropsACopyWorthLessThanItsTokens) {
    Bytes d;
    for (uint8_t b = 100; b < 110; ++b) d.push_back(b);
    d.insert(d.end(), {'h', 'e', 'l', 'l', 'o'});
    for (uint8_t b = 110; b < 120; ++b) d.push_back(b);
    d.insert(d.end(), {'h', 'e', 'l', 'l', 'o'});
    for (uint8_t b = 120; b < 130; ++b) d.push_back(b);
    d.insert(d.end(), 40, 'z');  // a run: one literal byte and a copy, whatever the price
    const struct {
        uint32_t price;
        size_t tokens, bytes;
    } cases[] = {{0, 4, 2 + 26 + 3 + 12 + 3},
                 {authoring::kPriceScale / 2 - 1, 4, 2 + 26 + 3 + 12 + 3},
                 {authoring::kPriceScale / 2 + 1, 2, 2 + 42 + 3}};
    for (const auto& c : cases) {
        PackOptions o;
        o.tokenPrice = c.price;
        o.endMarker = false;
        const Bytes chunk = authoring::packStream(d, o);
        EXPECT_EQ(tokensOf(chunk).size(), c.tokens) << "price " << c.price;
        EXPECT_EQ(chunk.size(), c.bytes) << "price " << c.price;
    }
}

// Of two sources as long, a copy names one far enough back not to overlap the bytes it
// writes; a run, which only its own last byte starts, still names that.
TEST(ChunkEncoder, CopiesNameAFarSourceWhenOneIsAsLong) {
    const Bytes digits = bytesOf("0123456789");
    Bytes d = digits;
    for (uint8_t b = 'a'; b < 'a' + 40; ++b) d.push_back(b);
    d.insert(d.end(), digits.begin(), digits.end());  // from 50 bytes back only
    d.insert(d.end(), digits.begin(), digits.end());  // from 10 or 60 bytes back
    d.push_back('!');
    d.insert(d.end(), 50, '#');  // a run: from 1 byte back only
    const Bytes chunk = authoring::encodeChunk(d);
    ASSERT_EQ(head(decode(chunk)), d);
    std::vector<uint32_t> distances;
    uint32_t at = 0;
    for (const Token& t : tokensOf(chunk)) {
        if (t.copy) distances.push_back(at - t.offset);
        at += t.length;
    }
    EXPECT_EQ(distances, (std::vector<uint32_t>{50, 60, 1}));
}

TEST(ChunkEncoder, CopyMayRunPastTheReachableSources) {
    // Random data; at 20000 a copy of the 100 bytes at 16300..16399, whose source runs
    // past 16384. Only the copy's start has to be reachable: one token must cover all.
    Bytes d = randomBytes(20000, 42);
    d.insert(d.end(), d.begin() + 16300, d.begin() + 16400);
    const Bytes chunk = authoring::encodeChunk(d);
    bool found = false;
    for (const Token& t : tokensOf(chunk))
        if (t.copy && t.offset == 16300 && t.length == 100) found = true;
    EXPECT_TRUE(found);
    const Decoded out = decode(chunk);
    ASSERT_EQ(out.result.status, ChunkStatus::Ok);
    EXPECT_EQ(head(out), d);
}

TEST(ChunkEncoder, NoSourceBeyondTheFirst16384Bytes) {
    // Bytes that repeat only within the second half of a chunk cannot be copied there.
    Bytes d(16384, 0);
    const Bytes tail = randomBytes(300, 6);
    d.insert(d.end(), tail.begin(), tail.end());
    d.insert(d.end(), tail.begin(), tail.end());
    const Bytes chunk = authoring::encodeChunk(d);
    const authoring::TokenStats t = authoring::analyzeStream(chunk);
    EXPECT_EQ(t.codedChunks, 1u);
    EXPECT_GE(t.literalBytes, 600u);
    const Decoded out = decode(chunk);
    ASSERT_EQ(out.result.status, ChunkStatus::Ok);
    EXPECT_EQ(head(out), d);
    // Split at 16384, the second chunk copies its own first 300 bytes.
    const auto u = authoring::unpackStream(authoring::packStream(d));
    EXPECT_EQ(u.chunks, 2u);
    EXPECT_LT(authoring::packStream(d).size(), chunk.size());
}

TEST(ChunkEncoder, BoundarySearchNeverLosesToTheQuickLayout) {
    const std::vector<Bytes> inputs = {
        authoring::syntheticLinearPicture(1), authoring::syntheticPlanarPicture(1, 200, 3),
        authoring::syntheticCp866Text(50000, 4), randomBytes(50000, 5, 6)};
    for (const Bytes& d : inputs) {
        EXPECT_LE(authoring::packStream(d, searched()).size(), authoring::packStream(d).size());
    }
}

// The quick layout makes chunks about as long as allowed, but ends one at 16384 bytes when
// the bytes beyond would cost more there than in a chunk of their own, and one of a row
// buffer in front of new bytes near its end.
TEST(ChunkEncoder, QuickLayoutEndsAChunkWhereTheNextPacksItsBytesBetter) {
    // 16384 bytes, then rows of 640 that repeat the row before: past 16384 no row can copy
    // its predecessor inside the chunk.
    Bytes rows = randomBytes(16384, 40, 4);
    for (int r = 0; r < 30; ++r) {
        const Bytes row = randomBytes(640, 41 + r / 2, 256);
        rows.insert(rows.end(), row.begin(), row.end());
    }
    // A pattern that repeats all along: every byte is as cheap past 16384 as before it.
    Bytes pattern;
    const Bytes unit = randomBytes(1000, 42, 256);
    while (pattern.size() < 40000) pattern.insert(pattern.end(), unit.begin(), unit.end());
    PackOptions longFirst;
    longFirst.minChunkSize = 20000;
    struct Case {
        const char* what;
        const Bytes& data;
        PackOptions options;
        uint32_t firstChunk;
    };
    const std::vector<Case> cases = {
        {"rows that repeat recent rows", rows, {}, 16384},
        {"a pattern that repeats all along", pattern, {}, kMaxChunkOutput},
        {"chunks that must be longer than the reachable bytes", rows, longFirst, kMaxChunkOutput},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        expectRoundTrip(t.data, t.options);
        const auto u = authoring::unpackStream(authoring::packStream(t.data, t.options));
        ASSERT_FALSE(u.chunkLengths.empty());
        EXPECT_EQ(u.chunkLengths[0], t.firstChunk);
    }
    // A chunk of a row buffer ends in front of new bytes near its end, so that the next
    // chunk starts with them and copies them from there on.
    Bytes picture(9000, 0);
    const Bytes fresh = randomBytes(300, 43, 256);
    for (int r = 0; r < 40; ++r) picture.insert(picture.end(), fresh.begin(), fresh.end());
    PackOptions rowsOf100;
    rowsOf100.rowBuffer = {9216, 0, 100};
    expectRoundTrip(picture, rowsOf100);
    EXPECT_EQ(authoring::unpackStream(authoring::packStream(picture, rowsOf100)).chunkLengths[0],
              9000u);
    // Ending the chunk there gains most of what the search gains over chunks of 32767.
    const size_t quick = authoring::packStream(rows).size();
    PackOptions fixed;
    fixed.minChunkSize = kMaxChunkOutput;
    EXPECT_LT(quick + 4000, authoring::packStream(rows, fixed).size());
    EXPECT_LT(quick * 100, authoring::packStream(rows, searched()).size() * 102);
}

TEST(ChunkEncoder, ChunksFitARowBuffer) {
    struct Case {
        const char* what;
        Bytes data;
        authoring::RowBuffer buffer;
        uint32_t firstChunkMin;
    };
    const std::vector<Case> cases = {
        {"planar picture", authoring::syntheticPlanarPicture(1, 100, 8), {9216, 777, 320}, 1097},
        {"linear picture", authoring::syntheticLinearPicture(4), {9216, 777, 320}, 1097},
        {"rows of 777 bytes", randomBytes(30000, 9, 3), {9216, 100, 777}, 877},
        {"rows as large as the buffer", randomBytes(40000, 10, 4), {9216, 0, 9216}, 9216},
        {"rows of one byte", authoring::syntheticCp866Text(30000, 11), {9216, 0, 1}, 0},
        {"a buffer above the chunk limit", randomBytes(50000, 12, 2), {40000, 5, 300}, 0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        PackOptions o;
        o.rowBuffer = t.buffer;
        o.firstChunkMin = t.firstChunkMin;
        expectRoundTrip(t.data, o);
        o.boundaryStep = searched().boundaryStep;
        expectRoundTrip(t.data, o);
        o.boundaryStep = 1000;
        expectRoundTrip(t.data, o);
        o.storedOnly = true;
        expectRoundTrip(t.data, o);
    }
}

TEST(ChunkEncoder, BoundariesAreSearchedToTheByte) {
    // Noise, then R and R again: the second chunk must start within 384 bytes before R so
    // that the copy of R can name R's start, and no grid point lies there.
    constexpr size_t kRepeatAt = 17284;
    Bytes d = randomBytes(kRepeatAt, 20);
    const Bytes r = randomBytes(16000, 21);
    d.insert(d.end(), r.begin(), r.end());
    d.insert(d.end(), r.begin(), r.end());
    const auto u = authoring::unpackStream(authoring::packStream(d, searched()));
    ASSERT_EQ(u.chunks, 2u);
    EXPECT_LE(u.chunkLengths[0], kRepeatAt);
    EXPECT_GE(u.chunkLengths[0], kRepeatAt - 384);
}

TEST(ChunkEncoder, LowerBoundHoldsAndIsTightForOneChunk) {
    std::vector<Bytes> inputs = {{},
                                 {0x42},
                                 randomBytes(300, 30, 3),
                                 randomBytes(5000, 31),
                                 Bytes(4801, ' '),
                                 authoring::syntheticCp866Text(16000, 32),
                                 authoring::syntheticCp866Text(30000, 33),
                                 authoring::syntheticPlanarPicture(0, 100, 34),
                                 randomBytes(40000, 35)};
    for (const Bytes& d : inputs) {
        SCOPED_TRACE(d.size());
        const uint64_t bound = authoring::packedSizeLowerBound(d);
        PackOptions stored;
        stored.storedOnly = true;
        PackOptions small;
        small.maxChunkSize = 1000;
        const PackOptions quick = authoring::packingFor(authoring::PackEffort::Quick);
        const PackOptions smallest = authoring::packingFor(authoring::PackEffort::Smallest);
        for (const PackOptions& o : {PackOptions{}, searched(), stored, small, quick})
            EXPECT_LE(bound, authoring::packStream(d, o).size());
        // One coded chunk with every byte reachable is the cheapest parse itself.
        for (const PackOptions& o : {PackOptions{}, smallest}) {
            const Bytes one = authoring::packStream(d, o);
            if (d.size() <= 16384 && authoring::analyzeStream(one).codedChunks == 1) {
                EXPECT_EQ(bound + 2, one.size());
            }
        }
    }
    // A repeat farther than any chunk can reach is one copy for the bound only.
    Bytes far = randomBytes(40000, 36);
    far.insert(far.end(), far.begin(), far.begin() + 300);
    EXPECT_LT(authoring::packedSizeLowerBound(far) + 250, authoring::packStream(far).size());
}

TEST(ChunkEncoder, PictureChunkLimit) {
    EXPECT_EQ(authoring::pictureChunkLimit(320), 9216u - 319u);
    EXPECT_EQ(authoring::pictureChunkLimit(1), 9216u);
    EXPECT_EQ(authoring::pictureChunkLimit(9216), 1u);
    EXPECT_EQ(authoring::pictureChunkLimit(9217), 0u);
    EXPECT_EQ(authoring::pictureChunkLimit(0), 0u);
}

TEST(ChunkStreamReaders, UnpackStreamReportsFailures) {
    auto u = authoring::unpackStream(Bytes{0x03, 0x80, 1, 2});
    EXPECT_EQ(u.status, ChunkStatus::Truncated);
    u = authoring::unpackStream(Bytes{0x02, 0x80, 1, 2});
    EXPECT_EQ(u.status, ChunkStatus::Truncated);  // no end marker
    EXPECT_EQ(u.data, (Bytes{1, 2}));
    u = authoring::unpackStream(Bytes{0x02, 0x80, 1, 2}, false);
    EXPECT_EQ(u.status, ChunkStatus::Ok);
    u = authoring::unpackStream(Bytes{0x02, 0x00, 0x40, 0x00, 0x02, 0x00, 0x00});
    EXPECT_EQ(u.status, ChunkStatus::BadReference);
    u = authoring::unpackStream(Bytes{0x00, 0x80, 0x01, 0x80, 9, 0x00, 0x00});
    EXPECT_EQ(u.status, ChunkStatus::Ok);
    EXPECT_EQ(u.chunks, 2u);
    EXPECT_EQ(u.data, (Bytes{9}));
}

}  // namespace
}  // namespace zev
