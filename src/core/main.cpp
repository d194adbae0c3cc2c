// zevp: plays a task set.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/session.h"
#include "hosts/headless/headless_host.h"
#include "hosts/window/host_module.h"
#include "hosts/window/window_host.h"
#include "platform/machine.h"
#include "platform/replay.h"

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

// The run's results to the file the command line names; warnings of the record go to stderr.
void reportResults(const zev::CommandLine& cl, const zev::RunResults& results) {
    for (const std::string& w : results.warnings) warn(w);
    if (cl.resultsPath.empty()) return;
    std::string error;
    if (!zev::writeResultsFile(cl.resultsPath, zev::resultsJson(results, cl.containerPath()),
                               error))
        warn(error);
}

bool displayReachable() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

// The window the command line asks for or the default gives, from the window module; null
// for the headless player. False when a window was asked for and cannot open.
bool openWindow(const zev::CommandLine& cl, const zev::WindowModule*& module,
                std::unique_ptr<zev::Host>& window) {
    if (cl.video == zev::VideoChoice::None) return true;
    const bool asked = cl.video == zev::VideoChoice::Window;
    if (!asked && !displayReachable()) {
        warn("no display (DISPLAY and WAYLAND_DISPLAY are unset); playing without a window");
        return true;
    }
    zev::WindowOptions options;
    options.title = "zevp - " + cl.containerPath();
    options.scale = cl.scale;
    options.scaleMode = cl.scaleMode;
    options.fullscreen = cl.fullscreen;
    std::string error, warning;
    module = zev::loadWindowModule(error);
    if (module) window.reset(module->open(options, error, warning));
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
    if (cl.choose && cl.arguments.empty()) {
        const zev::WindowModule* chooser = zev::loadWindowModule(error);
        if (!chooser) return fail("cannot ask for a task set: " + error);
        std::string chosen;
        const zev::Choice choice = chooser->chooseTaskSet(chosen);
        if (choice != zev::Choice::Chosen) return choice == zev::Choice::Cancelled ? 0 : 2;
        cl.arguments.push_back(chosen);
    }
    zev::ReplayScript replay;
    if (!cl.replayPath.empty() && !zev::readReplayFile(cl.replayPath, replay, error))
        return fail(error);
    if (!cl.resultsPath.empty() && !zev::resultsFileWritable(cl.resultsPath, error))
        return fail(error);

    const zev::WindowModule* module = nullptr;
    std::unique_ptr<zev::Host> window;  // outlives the machine it is plugged into
    if (!openWindow(cl, module, window)) return 2;
    const bool replaying = !cl.replayPath.empty();

    const zev::MachineConfig config = zev::machineConfigOf(cl, window && !replaying);
    zev::HeadlessHost headless;
    // The console gathers its output and hands it over whole: the stream needs no buffer of
    // its own, which the C library would size by asking the system about the terminal.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    zev::Machine machine(config, window ? *window : headless, stdout);
    if (!machine.startupError().empty()) return fail(machine.startupError());
    if (replaying) zev::attachReplay(machine, std::move(replay));
    if (window) module->attach(*window, machine, !replaying);
    zev::RunResults results;
    const int status = zev::playTaskSet(machine, cl, results);
    reportResults(cl, results);
    machine.shutdown();
    if (window) {
        // The final text screen with the player's message stays up until the user is done.
        if (!replaying) module->awaitDismissal(*window, machine);
        module->detach(*window, machine);
    }
    return status;
}
