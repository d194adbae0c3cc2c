#include "core/session.h"

#include <filesystem>

#include "core/fatal.h"
#include "core/player.h"
#include "core/task_loop.h"
#include "platform/text_font.h"

namespace zev {

MachineConfig machineConfigOf(const CommandLine& cl, bool realClockByDefault) {
    MachineConfig config;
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
    // The text screen is drawn with the 8 x 16 font of font.lib; without one its cells show
    // blank in their background colour.
    machine.textFont = loadTextFont((std::filesystem::path(cl.dataDir) / "font.lib").string());
    Player player(machine);
    player.containerPath = cl.containerPath();
    player.dataDir = cl.dataDir;
    player.debugMode = cl.debugMode();
    try {
        runPlayer(player);
    } catch (const PlayerExit& exit) {
        if (taskBegan) *taskBegan = player.taskNamed;
        return exit.status;
    }
}

}  // namespace zev
