// zevp: plays a task set.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/fatal.h"
#include "core/player.h"
#include "core/task_loop.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/replay.h"
#include "platform/text_font.h"

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "zevp: %s\n", message.c_str());
    return 2;
}

bool readReplay(const std::string& path, zev::ReplayScript& script, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (!in || !(text << in.rdbuf())) {
        error = "cannot read replay file " + path;
        return false;
    }
    return zev::parseReplay(text.str(), path, script, error);
}

}  // namespace

int main(int argc, char** argv) {
    zev::CommandLine cl;
    std::string error;
    if (!zev::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), cl, error))
        return fail(error);
    if (cl.help) {
        std::fputs(zev::usageText(), stdout);
        return 0;
    }
    if (cl.version) {
        std::printf("zevp %s\n", ZEVP_VERSION);
        return 0;
    }
    zev::ReplayScript replay;
    if (!cl.replayPath.empty() && !readReplay(cl.replayPath, replay, error)) return fail(error);

    zev::MachineConfig config;
    config.clock = cl.clock.value_or(zev::ClockMode::Virtual);
    config.memoryLimit = cl.memory;
    config.mousePresent = !cl.noMouse;
    config.rawCp866 = cl.rawCp866;
    config.wavPath = cl.wavPath;
    config.screenshotPath = cl.screenshotPath;
    config.idleEndTicks = cl.idleEndTicks;
    zev::HeadlessHost host;
    zev::Machine machine(config, host, stdout);
    if (!cl.replayPath.empty()) machine.attachReplay(std::move(replay));
    // The text screen is drawn with the 8 x 16 font of font.lib; without one its cells show
    // blank in their background colour.
    machine.textFont = zev::loadTextFont((std::filesystem::path(cl.dataDir) / "font.lib").string());

    int status;
    {
        zev::Player player(machine);
        player.containerPath = cl.containerPath();
        player.dataDir = cl.dataDir;
        player.debugMode = cl.debugMode();
        try {
            zev::runPlayer(player);
        } catch (const zev::PlayerExit& exit) {
            status = exit.status;
        }
    }
    machine.shutdown();
    return status;
}
