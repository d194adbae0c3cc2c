// The desktop window lives in a module of its own (zevp_window.so), loaded only when a window
// is to open, so that the headless player never maps SDL and the libraries behind it. The
// module hands the program this table of its entry points.
#pragma once

#include <string>

#include "hosts/window/window_chooser.h"
#include "platform/host.h"

namespace zev {

struct WindowOptions;

struct WindowModule {
    // Opens the window; null with the problem in error, a missing sound device in warning.
    Host* (*open)(const WindowOptions& options, std::string& error, std::string& warning);
    void (*attach)(Host& window, Machine& machine, bool typedLines);
    void (*detach)(Host& window, Machine& machine);
    void (*awaitDismissal)(Host& window, Machine& machine);
    // The desktop's file chooser, where the player starts without a task set to play.
    Choice (*chooseTaskSet)(std::string& path);
};

// The module's one exported symbol.
inline constexpr const char* kWindowModuleEntry = "zevWindowModule";
using WindowModuleEntry = const WindowModule* (*)();

}  // namespace zev
