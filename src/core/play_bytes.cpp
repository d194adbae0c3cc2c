#include "core/play_bytes.h"

#include "core/fatal.h"
#include "core/player.h"
#include "core/task_loop.h"

namespace zev {

int playContainerBytes(Player& p, std::span<const uint8_t> container) {
    // Without an in-memory file the player reports the container as not found, as it would
    // a path it cannot open.
    p.container.file.openBytes(container.data(), container.size());
    return playToEnd(p);
}

}  // namespace zev
