/*
 * Holds a container whole in memory or, when free memory is short, as a directory of entries with
 * one shared data area. loadContainer must run first, since it sets the area and the mode that the
 * walks and loadBlockData read from the player's ContainerState. A handle from a walk points at a
 * block header in either mode. loadBlockData then sets the chunk source, and each decompressChunk
 * call moves it forward.
 */
#include "container/container.h"

#include <cstring>

#include "core/fatal.h"
#include "core/player.h"
#include "core/tracked_memory.h"
#include "format/chunk.h"

namespace zev {
namespace {

constexpr uint32_t kWholeFileMargin = 262144;
constexpr uint32_t kReadPiece = 32768;
constexpr uint32_t kStreamingReadPiece = 64000;

uint32_t readU32(const uint8_t* at) {
    return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

// The stored name may fill all 22 bytes without a NUL, so the compare stops there; a longer sought
// name that agrees in those 22 is still refused.
bool nameEquals(const uint8_t* handle, const char* name) {
    return std::strncmp(blockName(handle), name, kNameField) == 0 &&
           (std::strlen(name) < kNameField || name[kNameField] == 0);
}

void loadWholeFile(Player& p, uint32_t length) {
    ContainerState& c = p.container;
    c.area = static_cast<uint8_t*>(trackedAlloc(p, length + 1));
    uint64_t total = 0;
    for (;;) {
        // Once the expected length is in, room is 0 and a one-byte read probes for the end; a byte
        // there makes total length + 1, which the check after the loop refuses.
        const uint32_t room = total < length ? static_cast<uint32_t>(length - total) : 0;
        uint8_t scratch[1];
        const int64_t n = room ? c.file.read(c.area + total, std::min(room, kReadPiece))
                               : c.file.read(scratch, 1);
        if (n < 0) fatalError(p, "Error reading file", 3);
        if (n == 0) break;
        total += n;
        if (!room) break;  // the file grew while it was read
    }
    if (total != length) fatalError(p, "Unexpected EOF", 4);
    c.file.close();
    c.area[length] = 0;
    c.areaSize = length;
}

void scanDirectory(Player& p) {
    ContainerState& c = p.container;
    c.area = static_cast<uint8_t*>(trackedAlloc(p, kStreamingBufferSize));
    uint32_t offset = kFileHeaderSize;
    int entries = 0;
    for (;;) {
        // Slot 64, at byte 2560, can still take a header before the limit is checked, so a file of
        // exactly 64 blocks passes when that read finds the end.
        uint8_t* entry = c.area + entries * kDirectoryEntrySize;
        if (!readFileAt(p, offset, kBlockHeaderSize, entry)) break;
        if (entry[0] == 'Z') {
            offset += kFileHeaderSize;
            continue;
        }
        if (entries == kMaxStreamingBlocks) fatalError(p, "Too many blocks", 64);
        if (p.debugMode) {
            char name[kNameField + 1] = {};
            std::memcpy(name, blockName(entry), kNameField);
            p.pc.console.print("Header %s: %ld\r\n", name,
                               static_cast<long>(blockUnpackedSize(entry)));
        }
        // A negative total reads as a huge one, so neither the walk nor the data read wraps.
        const uint32_t total = blockTotalSize(entry);
        if (total > kBlockDataAreaSize) fatalError(p, "Block too big", 65);
        const uint32_t dataOffset = offset + kBlockHeaderSize;
        // The data's file offset follows the 32-byte header; loadBlockData seeks to it.
        std::memcpy(entry + 32, &dataOffset, 4);
        std::memset(entry + 36, 0, 4);
        ++entries;
        const uint64_t next = uint64_t{offset} + total;
        if (next > UINT32_MAX) break;  // beyond any file the player opens
        offset = static_cast<uint32_t>(next);
    }
    const uint32_t end = entries * kDirectoryEntrySize;
    // This 0 stands where the next entry would begin and stops walkBlocks. With 64 entries the
    // data area starts at 2561, and the largest block's 59968 data bytes end at 62529, within the
    // 62560 allocated.
    c.area[end] = 0;
    c.areaSize = end;
    c.dataArea = c.area + end + 1;
}

// The block after the one at pos in a whole-file area. A header or block that would run
// past the loaded data ends the player, so neither the walk nor a block's data leaves
// the buffer.
uint32_t wholeFileStep(Player& p, uint32_t pos) {
    const ContainerState& c = p.container;
    if (c.areaSize - pos < kBlockHeaderSize) fatalError(p, "Bad file format", 1);
    const uint32_t total = blockTotalSize(c.area + pos);
    // A total under 32 would let the walk stall or land inside this header.
    if (total < kBlockHeaderSize || total > c.areaSize - pos) fatalError(p, "Bad file format", 1);
    return pos + total;
}

}  // namespace

uint32_t blockUnpackedSize(const uint8_t* h) {
    return readU32(h + 24);
}
uint32_t blockTotalSize(const uint8_t* h) {
    return readU32(h + 28);
}

void loadContainer(Player& p) {
    const int64_t length = p.container.file.length();
    // The upper bound keeps length + 1, the size with the closing 0, within 32 bits.
    if (length < 100 || length > UINT32_MAX - 1) fatalError(p, "Bad file format", 1);
    if (p.pc.memory.freeBytes() > static_cast<uint64_t>(length) + kWholeFileMargin) {
        loadWholeFile(p, static_cast<uint32_t>(length));
    } else {
        p.container.streamingMode = true;
        scanDirectory(p);
    }
}

const uint8_t* findBlock(Player& p, char type, const char* name) {
    return walkBlocks(p, [&](const uint8_t* h) {
        return blockType(h) == static_cast<uint8_t>(type) && (!name || nameEquals(h, name));
    });
}

const uint8_t* walkBlocks(Player& p, const std::function<bool(const uint8_t*)>& visit) {
    const ContainerState& c = p.container;
    uint32_t pos = 0;
    while (pos < c.areaSize && c.area[pos] != 0) {
        const uint8_t* h = c.area + pos;
        if (c.streamingMode) {
            if (visit(h)) return h;
            pos += kDirectoryEntrySize;
        } else if (c.area[pos] == 'Z') {
            pos += kFileHeaderSize;
        } else {
            // Checked before visit runs, so a visitor gets a block that lies wholly inside the
            // area.
            const uint32_t next = wholeFileStep(p, pos);
            if (visit(h)) return h;
            pos = next;
        }
    }
    return nullptr;
}

// Streaming reuses one data area, so loading a block overwrites the data of the one before.
void loadBlockData(Player& p, const uint8_t* handle) {
    ContainerState& c = p.container;
    const uint32_t total = blockTotalSize(handle);
    if (!c.streamingMode) {  // the walk that found the handle checked it against the area
        c.chunkSource = handle + kBlockHeaderSize;
        c.chunkEnd = handle + total;
        return;
    }
    // The scan refused every block larger than the area; a block of 32 bytes or less
    // reads nothing.
    uint32_t remaining = total > kBlockHeaderSize ? total - kBlockHeaderSize : 0;
    if (remaining > kBlockDataAreaSize) fatalError(p, "Block too big", 65);
    if (!c.file.seek(readU32(handle + 32))) fatalError(p, "Error reading file", 66);
    uint32_t got = 0;
    while (remaining > 0) {
        const uint32_t want = std::min(remaining, kStreamingReadPiece);
        if (c.file.read(c.dataArea + got, want) != want) fatalError(p, "Error reading file", 67);
        got += want;
        remaining -= want;
    }
    c.chunkSource = c.dataArea;
    c.chunkEnd = c.dataArea + got;
}

// False means the end of the file; a partial read, such as 10 of 32 header bytes, is fatal.
bool readFileAt(Player& p, uint32_t offset, uint32_t count, uint8_t* buffer) {
    File& f = p.container.file;
    if (!f.seek(offset)) fatalError(p, "Error reading file", 3);
    const int64_t n = f.read(buffer, count);
    if (n == count) return true;
    if (n == 0) return false;
    fatalError(p, "Error reading file", 3);
}

// The source moves past the two-byte length word too: a stored chunk of 5 bytes advances it by 7
// and returns 5. Fewer than two bytes left is fatal, so callers must stop at the 0.
uint32_t decompressChunk(Player& p, uint8_t* dst, uint32_t room) {
    ContainerState& c = p.container;
    const ChunkResult r = decodeChunk(c.chunkSource, c.chunkEnd - c.chunkSource, dst, room);
    if (r.status != ChunkStatus::Ok) fatalError(p, "Bad compress format", 21);
    c.chunkSource += r.consumed;
    return r.length;
}

}  // namespace zev
