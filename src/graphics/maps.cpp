#include "graphics/maps.h"

#include "container/container.h"
#include "core/fatal.h"
#include "core/player.h"

namespace zev {
namespace {

// The cells and the final byte of a full 640 x 480 map.
constexpr uint32_t kMapRoom = kGridCells + 1;

}  // namespace

void loadMap(Player& p, const char* name) {
    if (p.debugMode) p.pc.console.print("\r\n===Map load:%s\r\n", name);
    const uint8_t* block = findBlock(p, 'B', name);
    if (block == nullptr) fatalError(p, "Map not found:", 24, name);
    loadBlockData(p, block);
    if (blockMode(block) != '1') fatalError(p, "Unknown compress mode", 22, p.taskName.c_str());
    const uint32_t length = decompressChunk(p, p.charGrid, kMapRoom);
    // The last byte of the chunk is no cell; an empty chunk leaves no cells either.
    p.cellCount = static_cast<int16_t>(length > 0 ? length - 1 : 0);
    p.charGrid[p.cellCount] = 0;
}

}  // namespace zev
