#include "core/play_bytes.h"

#include "core/task_loop.h"

namespace zev {

int playContainerBytes(Player& p, std::span<const uint8_t> container) {
    // Without an in-memory file the player reports the container as not found, as it would
    // a path it cannot open.
    p.container.file.openBytes(container.data(), container.size());
    return playToEnd(p);
}

void RenewablePlayer::reset(const MachineConfig& config) {
    release();
    machine_.emplace(config, host_, console_);
    player_.emplace(*machine_);
}

// The player first: it refers to the machine.
void RenewablePlayer::release() {
    player_.reset();
    machine_.reset();
}

}  // namespace zev
