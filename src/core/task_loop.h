// Start-up and the task loop: one script block after another along the chain.
#pragma once

namespace zev {

struct Player;

// Runs the player from start-up to its end; returns only through PlayerExit.
[[noreturn]] void runPlayer(Player& p);
// runPlayer to its end; the exit status. Memory that runs out outside the tracked heap ends
// as ERR 002; no exception leaves.
int playToEnd(Player& p);
int runNextTask(Player& p);

}  // namespace zev
