// Start-up and the task loop: one script block after another along the chain.
#pragma once

namespace zev {

struct Player;

// Runs the player from start-up to its end; returns only through PlayerExit.
[[noreturn]] void runPlayer(Player& p);
int runNextTask(Player& p);

}  // namespace zev
