// The chunk stream of compress mode '1': stored chunks and coded chunks of literal runs and
// back references addressed from the chunk's first output byte. Each chunk unpacks on its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/chunk_format.h"

namespace zev {

enum class ChunkStatus : uint8_t {
    Ok,           // one chunk unpacked (its length may be 0: the end marker, an empty chunk)
    Overrun,      // a token would carry the output past the chunk's length or the room given
    Truncated,    // the stream ends inside the chunk
    BadReference  // a back reference reaches bytes the chunk has not written yet
};

struct ChunkResult {
    ChunkStatus status;
    uint32_t length;  // bytes written
    size_t consumed;  // stream bytes read
};

// Unpacks the chunk at src (avail bytes readable) into dst, which has room for `room` bytes.
// Never reads or writes outside those ranges. One thread decodes at a time: the bytes a
// failing chunk puts back are kept in a buffer of the decoder's own.
ChunkResult decodeChunk(const uint8_t* src, size_t avail, uint8_t* dst, size_t room);

}  // namespace zev
