// Encoder for the chunk stream of compress mode '1', and the small readers
// that the tests and the tools need around it.
//
// A chunk is either stored or coded as literal runs and back references whose offsets are
// absolute inside the chunk's output (format/chunk_format.h). Only the first 16384 output
// bytes of a chunk can be referenced, but a copy may run on beyond them and may overlap the
// bytes it writes.
//
// The encoder parses each chunk optimally for this format: a suffix array over the input
// gives, at every position, the longest match among all reachable source positions, and a
// dynamic programme over positions picks the cheapest sequence of literal runs and copies
// (ties go to fewer tokens, which also makes decoding faster; on request tokens, and copies
// right behind copies, carry a price of their own, a fraction of a byte, so that the parse
// trades a few bytes for fewer of them). A copy costs the same whatever its source, so the
// longest match at each position is all the parse needs: every shorter copy from the same
// source is there too. By default packStream parses each chunk once, in
// its longest form, and ends it near there where the fewest packed bytes per byte are (a
// chunk past the 16384 reachable bytes ends there when its bytes beyond are dearer). On
// request it searches the chunk boundaries: a dynamic programme over candidate boundaries on
// a grid, then each boundary moved to the cheapest byte near it (left out with a row buffer,
// whose grid has every row start); that costs 10 to 40 parses per input byte and saves a few
// tenths of a percent.
//
// Errors: invalid options throw std::invalid_argument. Nothing else fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "format/chunk.h"

namespace zev::authoring {

// The size of the player's PictureBuffer.
inline constexpr uint32_t kPictureBufferSize = 9216;

inline constexpr uint32_t kAutoBoundaryStep = 0xFFFFFFFF;

// Token prices (PackOptions) are in 1 / kPriceScale bytes, at most kMaxPrice.
inline constexpr uint32_t kPriceScale = 256;
inline constexpr uint32_t kMaxPrice = 64 * kPriceScale;
// The quick packing's, a quarter of a byte a token and half a byte a copy right behind a
// copy: within 0.3% of the smallest parse on scripts and pictures, with 5 to 15% fewer
// tokens and a quarter fewer copies behind copies.
inline constexpr uint32_t kQuickTokenPrice = 64;
inline constexpr uint32_t kQuickCopyAfterCopyPrice = 64;

// How hard the writer's default packings look for chunk boundaries: Quick ends each chunk
// near its longest form, Smallest searches them (PackOptions::boundaryStep 0 or
// kAutoBoundaryStep).
enum class PackEffort : uint8_t { Quick, Smallest };
uint32_t boundaryStepFor(PackEffort effort);

// A reader that unpacks chunk after chunk into one buffer of `bytes` bytes, drawing whole
// rows of rowBytes bytes (the first at rowStart) and carrying a partial row over to the
// buffer's start before the next chunk, as the player's PictureBuffer does. A chunk that
// starts with L bytes of a partial row left unpacks to at most bytes - L, and (unless it is
// the first or the last) to at least rowBytes - L, so that a whole row is there after it.
struct RowBuffer {
    uint32_t bytes = 0;  // 0: no such reader
    uint32_t rowStart = 0;
    uint32_t rowBytes = 0;
};

struct PackOptions {
    // Largest unpacked length of one chunk, 1 to 32767.
    uint32_t maxChunkSize = kMaxChunkOutput;
    // Every chunk but the last unpacks to at least this many bytes (0: no limit). Must not
    // exceed maxChunkSize.
    uint32_t minChunkSize = 0;
    // The first chunk unpacks to at least this many bytes, or holds the whole input when it
    // is shorter (pictures: header and palette must lie in the first chunk). Must not exceed
    // maxChunkSize.
    uint32_t firstChunkMin = 0;
    // Only stored chunks (of maxChunkSize bytes each, the last one shorter).
    bool storedOnly = false;
    // The chunk-boundary search. 0 (the default): none, one parse per chunk; each chunk ends
    // within the last sixteenth of its longest form where the fewest packed bytes per byte
    // are, except that one longer than 16384 bytes ends at 16384 when its bytes beyond cost
    // more per byte than those before. Else its granularity: a first search chooses
    // boundaries among the multiples of this step (with a row buffer: row starts this far
    // apart, the step rounded down to whole rows, at least one), the boundaries of the greedy
    // layout (every chunk as long as allowed) and the end of the input; then (without a row
    // buffer) each boundary is moved to the cheapest byte near it. Smaller steps compress a
    // little better and cost proportionally more time (each candidate boundary costs one
    // parse of up to maxChunkSize bytes). kAutoBoundaryStep: max(256, longest first chunk /
    // 32), which keeps the time per input byte about the same for every chunk size (1024 for
    // 32767-byte chunks). Input that one chunk can hold with every byte reachable (at most
    // 16384 bytes) always becomes one chunk, which is optimal there.
    uint32_t boundaryStep = 0;
    // The reader's buffer the chunks must fit, beside maxChunkSize.
    RowBuffer rowBuffer;
    // What the parse may give up for a faster unpacking, in 1 / kPriceScale bytes: it grows by
    // at most tokenPrice for each token it saves, and by copyAfterCopyPrice more for each copy
    // right behind another copy (each token costs the decoder a step, and the copy right
    // behind a copy a mispredicted branch). 0 and 0: the smallest parse, and of those the
    // one of the fewest tokens.
    uint32_t tokenPrice = 0;
    uint32_t copyAfterCopyPrice = 0;
    // Append the end marker 00 00.
    bool endMarker = true;
};

// The writer's default packing at an effort: Quick also puts prices on tokens (kQuickTokenPrice,
// kQuickCopyAfterCopyPrice), Smallest parses for the fewest bytes.
PackOptions packingFor(PackEffort effort);

// One chunk (ChunkWord included) holding exactly `data` (at most 32767 bytes): the optimal
// coded chunk at the token prices of `prices` (its other options are not used), or the stored
// chunk when that is not larger. An empty input gives the stored chunk 00 80 (a coded chunk
// of length 0 would be the end marker).
std::vector<uint8_t> encodeChunk(std::span<const uint8_t> data, const PackOptions& prices = {});
// The stored chunk of `data` (at most 32767 bytes).
std::vector<uint8_t> storedChunk(std::span<const uint8_t> data);

// A whole chunk stream holding `data`, followed by the end marker when options.endMarker.
std::vector<uint8_t> packStream(std::span<const uint8_t> data, const PackOptions& options = {});

// No chunk stream holding `data` (end marker included) is smaller than this: the cheapest
// coding of the whole input as tokens without the format's limits on them (copies may name
// any earlier byte, literal runs may be as long as a stored chunk), plus the end marker.
// Every real stream is such a coding with chunk words added (a stored chunk's word serves
// as its literal run's header), so what packStream needs above the bound is the price of the
// chunks restarting. Inputs of 16 MiB or more throw std::invalid_argument.
uint64_t packedSizeLowerBound(std::span<const uint8_t> data);

// The largest chunk a picture of rowBytes bytes per pixel row (planes x width) may use so
// that any leftover of less than one row plus the chunk fits the 9216-byte PictureBuffer;
// 0 when a row does not fit the buffer at all.
uint32_t pictureChunkLimit(uint32_t rowBytes);

// ---------------------------------------------------------------- readers

struct UnpackResult {
    ChunkStatus status = ChunkStatus::Ok;  // of the chunk that failed, else Ok
    bool endMarkerSeen = false;            // the stream ended with 00 00
    std::vector<uint8_t> data;             // everything unpacked up to the failure or the end
    size_t consumed = 0;                   // stream bytes read (end marker included)
    size_t chunks = 0;                     // chunks unpacked, the end marker not counted
    std::vector<uint32_t> chunkLengths;    // unpacked length of each chunk
};

// Unpacks chunk after chunk with decodeChunk until the end marker, the end of the stream
// (Truncated when it ends inside a chunk or without an end marker, unless
// requireEndMarker is false) or a failing chunk.
UnpackResult unpackStream(std::span<const uint8_t> stream, bool requireEndMarker = true);

struct TokenStats {
    size_t storedChunks = 0;
    size_t codedChunks = 0;
    size_t shortLiterals = 0;  // 1-byte literal-run tokens
    size_t longLiterals = 0;   // 2-byte literal-run tokens
    size_t shortCopies = 0;    // 3-byte back references
    size_t longCopies = 0;     // 4-byte back references
    size_t literalBytes = 0;
    size_t copiedBytes = 0;
    size_t storedBytes = 0;
};

// Counts the token forms of a well-formed chunk stream (stops at the end marker or at the
// first malformed chunk).
TokenStats analyzeStream(std::span<const uint8_t> stream);

}  // namespace zev::authoring
