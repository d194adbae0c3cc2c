/*
 * Simulates how the player reads a stored picture through its 9216-byte buffer and reports the
 * first thing that would not fit. The chunk lengths come from unpacking the stored stream, the
 * header fields from the unpacked data. The first chunk must bring header and palette; after that
 * only byte counts are followed, row by row and refill by refill, without touching pixels.
 */
#include "authoring/picture_checks.h"

#include <algorithm>

#include "authoring/chunk_encoder.h"
#include "graphics/video_modes.h"

namespace zev::authoring {
namespace {

constexpr uint32_t kHeaderBytes = 9;

uint32_t le16(std::span<const uint8_t> data, size_t at) {
    return data[at] | (data[at + 1] << 8);
}

std::string chunkTooBig(size_t index, uint32_t length, uint32_t room) {
    return "chunk " + std::to_string(index + 1) + " unpacks to " + std::to_string(length) +
           " bytes; the player's 9216-byte picture buffer has room for " + std::to_string(room) +
           " there";
}

}  // namespace

std::vector<std::string> pictureProblems(std::span<const uint8_t> unpacked,
                                         std::span<const uint8_t> stored) {
    const UnpackResult stream = unpackStream(stored, false);
    if (stream.status != ChunkStatus::Ok) return {"its chunk stream is malformed"};
    const std::vector<uint32_t>& chunks = stream.chunkLengths;
    // A stream without chunks counts as a first chunk of 0 bytes and is reported as lacking the
    // header.
    const uint32_t first = chunks.empty() ? 0 : chunks[0];
    if (first > kPictureBufferSize) return {chunkTooBig(0, first, kPictureBufferSize)};
    if (first < kHeaderBytes || unpacked.size() < kHeaderBytes)
        return {"its first chunk does not hold the 9-byte picture header"};
    if (unpacked[0] >= zev::kVideoModeCount)
        return {"mode index " + std::to_string(unpacked[0]) + " is not an entry 0 to 4"};
    const VideoModeDriver& mode = zev::VideoModeTable[unpacked[0]];
    const uint32_t head = kHeaderBytes + mode.paletteBytes;
    if (first < head)
        return {"its first chunk (" + std::to_string(first) +
                " bytes) does not hold the header and palette (" + std::to_string(head) +
                " bytes)"};
    const uint32_t rowBytes = mode.planes * le16(unpacked, 5);
    // A row is needed whole in the buffer, so no sequence of refills could ever deliver a longer
    // one.
    if (rowBytes > kPictureBufferSize)
        return {"a row of " + std::to_string(rowBytes) +
                " bytes does not fit the player's 9216-byte picture buffer"};

    // The player's refill: a chunk is unpacked behind the leftover whenever less than a
    // row is at hand and more of the picture is still packed.
    uint32_t rows = le16(unpacked, 7);
    // Can't wrap below zero, since a first chunk shorter than head was refused above.
    uint32_t avail = first - head;
    int64_t remaining = static_cast<int64_t>(unpacked.size()) - head;
    size_t next = 1;
    while (rows != 0 && rowBytes != 0) {
        // Near the end less than a full row may be left to fetch; the second condition stops
        // refilling once everything that remains is in the buffer.
        while (avail < rowBytes && avail < remaining) {
            if (next == chunks.size() || chunks[next] == 0) return {};
            // The leftover stays in the buffer and takes space from the next chunk: with 40 bytes
            // left over, a chunk of 9176 bytes still fits and one of 9177 does not.
            const uint32_t room = kPictureBufferSize - avail;
            if (chunks[next] > room) return {chunkTooBig(next, chunks[next], room)};
            avail += chunks[next++];
        }
        if (avail < rowBytes) return {};
        // At least 1, so the loop advances. With 1000 bytes at hand and rows of 320, three rows go
        // out and 40 bytes stay as leftover.
        const uint32_t n = std::min(avail / rowBytes, rows);
        rows -= n;
        remaining -= int64_t{n} * rowBytes;
        avail -= n * rowBytes;
    }
    return {};
}

}  // namespace zev::authoring
