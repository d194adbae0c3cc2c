#include "core/play_bytes.h"

#include <memory>

#include "core/task_loop.h"

namespace zev {

int playContainerBytes(Player& p, std::span<const uint8_t> container) {
    // Without an in-memory file the player reports the container as not found, as it would
    // a path it cannot open.
    p.container.file.openBytes(container.data(), container.size());
    return playToEnd(p);
}

RenewablePlayer::RenewablePlayer(const MachineConfig& config, Host& host, std::FILE* console)
    : host_(host), console_(console), machine_(config, host, console), player_(machine_) {}

// Built again where they stand, so that no field of either can keep a value of the run
// before; the player goes first, as it refers to the machine.
void RenewablePlayer::reset(const MachineConfig& config) noexcept {
    std::destroy_at(&player_);
    std::destroy_at(&machine_);
    std::construct_at(&machine_, config, host_, console_);
    std::construct_at(&player_, machine_);
}

}  // namespace zev
