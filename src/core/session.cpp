/*
 * Carries the parsed options into a run: one part of them becomes the machine's configuration, the
 * rest goes into a Player that lives only as long as playTaskSet and is handed to playToEnd.
 */
#include "core/session.h"

#include "core/player.h"
#include "core/task_loop.h"
#include "platform/cp866.h"

namespace zev {

MachineConfig machineConfigOf(const CommandLine& cl, bool realClockByDefault) {
    MachineConfig config;
    // An explicit --clock wins; the caller's default counts only when the option was absent.
    config.clock = cl.clock.value_or(realClockByDefault ? ClockMode::Real : ClockMode::Virtual);
    config.memoryLimit = cl.memory;
    config.mousePresent = !cl.noMouse;
    config.rawCp866 = cl.rawCp866;
    config.wavPath = cl.wavPath;
    config.screenshotPath = cl.screenshotPath;
    config.idleEndTicks = cl.idleEndTicks;
    return config;
}

int playTaskSet(Machine& machine, const CommandLine& cl, bool* taskBegan) {
    RunResults results;
    return playTaskSet(machine, cl, results, taskBegan);
}

// The player keeps a pointer to results, so the record must outlive this call's run. taskBegan is
// written after the run, whatever its status.
int playTaskSet(Machine& machine, const CommandLine& cl, RunResults& results, bool* taskBegan) {
    Player player(machine);
    player.containerPath = cl.containerPath();
    player.dataDir = cl.dataDir;
    player.startTask = utf8ToCp866Replacing(cl.startTask);
    player.debugMode = cl.debugMode();
    player.results = &results;
    const int status = playToEnd(player);
    if (taskBegan) *taskBegan = player.taskNamed;
    return status;
}

}  // namespace zev
