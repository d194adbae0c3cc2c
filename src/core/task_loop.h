// Start-up and the task loop: one script block after another along the chain.
#pragma once

namespace zev {

struct Player;

// Runs the player from start-up to its end: the exit status of the task set's end ("All
// done!" or a task not found); every other end leaves through PlayerExit.
int runPlayer(Player& p);
// runPlayer to its end; the exit status. Memory that runs out outside the tracked heap ends
// as ERR 002; no exception leaves.
int playToEnd(Player& p);
int runNextTask(Player& p);

}  // namespace zev
