#include "core/session.h"

#include "container/side_file_search.h"
#include "core/fatal.h"
#include "core/player.h"
#include "core/task_loop.h"
#include "graphics/fonts.h"
#include "platform/cp866.h"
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
    RunResults results;
    return playTaskSet(machine, cl, results, taskBegan);
}

int playTaskSet(Machine& machine, const CommandLine& cl, RunResults& results, bool* taskBegan) {
    // The text screen is drawn with the 8 x 16 font of font.lib; without one its cells show
    // blank in their background colour.
    const std::string fontPath = findSideFile(cl.dataDir, cl.containerPath(), "font.lib").path;
    machine.textFont = loadTextFont(fontPath, kMaxFontFileSize);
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
