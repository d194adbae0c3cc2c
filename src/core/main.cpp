// zevp: plays a task set.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/session.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/replay.h"
#include "platform/window_host.h"

#if defined(__SANITIZE_ADDRESS__)
// D-Bus, which SDL reaches while it looks for a display, keeps a buffer to the end of the
// process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif

namespace {

void warn(const std::string& message) {
    std::fprintf(stderr, "zevp: %s\n", message.c_str());
}

int fail(const std::string& message) {
    warn(message);
    return 2;
}

bool displayReachable() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

// The window the command line asks for or the default gives; null for the headless player.
// False when a window was asked for and cannot open.
bool openWindow(const zev::CommandLine& cl, std::unique_ptr<zev::WindowHost>& window) {
    if (cl.video == zev::VideoChoice::None) return true;
    const bool asked = cl.video == zev::VideoChoice::Window;
    if (!asked && !displayReachable()) {
        warn("no display (DISPLAY and WAYLAND_DISPLAY are unset); playing without a window");
        return true;
    }
    zev::WindowOptions options;
    options.title = "zevp - " + cl.containerPath();
    options.scale = cl.scale;
    options.fullscreen = cl.fullscreen;
    std::string error, warning;
    window = zev::WindowHost::open(options, error, warning);
    if (!window) {
        warn("cannot open a window: " + error + (asked ? "" : "; playing without a window"));
        return !asked;
    }
    if (!warning.empty()) warn(warning);
    return true;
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
    if (!cl.replayPath.empty() && !zev::readReplayFile(cl.replayPath, replay, error))
        return fail(error);

    std::unique_ptr<zev::WindowHost> window;  // outlives the machine it is plugged into
    if (!openWindow(cl, window)) return 2;
    const bool replaying = !cl.replayPath.empty();

    const zev::MachineConfig config = zev::machineConfigOf(cl, window && !replaying);
    zev::HeadlessHost headless;
    zev::Machine machine(config, window ? static_cast<zev::Host&>(*window) : headless, stdout);
    if (!machine.startupError().empty()) return fail(machine.startupError());
    if (replaying) machine.attachReplay(std::move(replay));
    if (window) window->attach(machine, !replaying);
    const int status = zev::playTaskSet(machine, cl);
    machine.shutdown();
    if (window) {
        // The final text screen with the player's message stays up until the user is done.
        if (!replaying) window->awaitDismissal(machine);
        window->detach(machine);
    }
    return status;
}
