// The whole player run in-process on a container held in memory (tests, fuzzing): start-up,
// the task loop and the final message, as from the command line, without a file; and the
// machine and player that many such runs share.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

#include "core/player.h"
#include "platform/machine.h"

namespace zev {

class Host;

// The exit status of the run; the side files come from the player's data folder.
int playContainerBytes(Player& p, std::span<const uint8_t> container);

// A machine and the player on it, renewed in place between runs: each run starts from
// exactly the state of a pair built fresh, without building one (the machine's video memory
// keeps its mappings, their pages handed back). The host and the console stay.
class RenewablePlayer {
  public:
    RenewablePlayer(const MachineConfig& config, Host& host, std::FILE* console);
    RenewablePlayer(const RenewablePlayer&) = delete;
    RenewablePlayer& operator=(const RenewablePlayer&) = delete;

    // Both as new, the machine of this configuration. A machine that cannot be built again
    // (no memory for its windows) ends the process.
    void reset(const MachineConfig& config) noexcept;

    Machine& machine() { return machine_; }
    Player& player() { return player_; }

  private:
    Host& host_;
    std::FILE* console_;
    Machine machine_;
    Player player_;  // on machine_
};

}  // namespace zev
