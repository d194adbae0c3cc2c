// The whole player run in-process on a container held in memory (tests, fuzzing): start-up,
// the task loop and the final message, as from the command line, without a file.
#pragma once

#include <cstdint>
#include <span>

namespace zev {

struct Player;

// The exit status of the run; the side files come from the player's data folder.
int playContainerBytes(Player& p, std::span<const uint8_t> container);

}  // namespace zev
