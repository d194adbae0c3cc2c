// One run of the player as every program entry starts it: the virtual PC set up from the
// command line's options, then the task set played on it.
#pragma once

#include "core/command_line.h"
#include "interaction/results.h"
#include "platform/machine.h"

namespace zev {

// The machine the options ask for; the clock is real by default only where a user plays
// live (a window or a web page without a replay).
MachineConfig machineConfigOf(const CommandLine& commandLine, bool realClockByDefault);

// Plays the task set the command line names and returns the exit status. taskBegan, where
// given, tells whether a task was found and began, or the player ended before (no such file,
// not a task set, bad side files).
int playTaskSet(Machine& machine, const CommandLine& commandLine, bool* taskBegan = nullptr);
// The same, recording the run's results as it goes.
int playTaskSet(Machine& machine, const CommandLine& commandLine, RunResults& results,
                bool* taskBegan = nullptr);

}  // namespace zev
