// The whole player run in-process on a container held in memory (tests, fuzzing): start-up,
// the task loop and the final message, as from the command line, without a file; and the
// machine and player that many such runs share.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>

#include "core/player.h"
#include "platform/machine.h"

namespace zev {

class Host;

// The exit status of the run; the side files come from the player's data folder.
int playContainerBytes(Player& p, std::span<const uint8_t> container);

// A machine and the player on it, built again in place for each run: every run starts from
// exactly the state of a pair built fresh, the host and the console stay, and the machine's
// video memory keeps its mappings (their pages handed back) from one pair to the next.
class RenewablePlayer {
  public:
    RenewablePlayer(Host& host, std::FILE* console) : host_(host), console_(console) {}
    RenewablePlayer(const RenewablePlayer&) = delete;
    RenewablePlayer& operator=(const RenewablePlayer&) = delete;

    // A new pair, the machine of this configuration, in place of the one before.
    void reset(const MachineConfig& config);
    // The pair gone, everything it held released, until the next reset.
    void release();

    Machine& machine() { return *machine_; }
    Player& player() { return *player_; }

  private:
    Host& host_;
    std::FILE* console_;
    std::optional<Machine> machine_;
    std::optional<Player> player_;  // on machine_
};

}  // namespace zev
