// The container file: an 80-byte file header, then blocks of a 32-byte header and data.
// Held whole in memory, or as a directory of blocks whose data is read on demand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace zev {

struct Player;

inline constexpr size_t kNameField = 22;

// Block header fields, at a block handle.
inline uint8_t blockMode(const uint8_t* h) {
    return h[0];
}
inline uint8_t blockType(const uint8_t* h) {
    return h[1];
}
inline const char* blockName(const uint8_t* h) {
    return reinterpret_cast<const char*>(h + 2);
}
uint32_t blockUnpackedSize(const uint8_t* h);
// Stored signed; read unsigned, so that a negative size is a huge one to every check.
uint32_t blockTotalSize(const uint8_t* h);

void loadContainer(Player& p);
// The first block of that type (and name, when given); null when there is none.
const uint8_t* findBlock(Player& p, char type, const char* name);
// Every block in container order until visit returns true; that block, or null.
const uint8_t* walkBlocks(Player& p, const std::function<bool(const uint8_t*)>& visit);
// Sets the chunk source to the block's data, reading it into the data area when streaming.
void loadBlockData(Player& p, const uint8_t* handle);
bool readFileAt(Player& p, uint32_t offset, uint32_t count, uint8_t* buffer);

// Unpacks one chunk from the chunk source into dst (room bytes); its length, 0 at the end.
uint32_t decompressChunk(Player& p, uint8_t* dst, uint32_t room);

}  // namespace zev
