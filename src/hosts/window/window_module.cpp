// The entry points of the window module: the WindowHost behind the table the program loads.
#include "hosts/window/window_module.h"

#include "hosts/window/window_host.h"

namespace zev {
namespace {

WindowHost& asWindow(Host& host) {
    return static_cast<WindowHost&>(host);
}

constexpr WindowModule kModule = {
    [](const WindowOptions& options, std::string& error, std::string& warning) -> Host* {
        return WindowHost::open(options, error, warning).release();
    },
    [](Host& w, Machine& m, bool typedLines) { asWindow(w).attach(m, typedLines); },
    [](Host& w, Machine& m) { asWindow(w).detach(m); },
    [](Host& w, Machine& m) { asWindow(w).awaitDismissal(m); },
    chooseTaskSet,
};

}  // namespace
}  // namespace zev

extern "C" [[gnu::visibility("default")]] const zev::WindowModule* zevWindowModule() {
    return &zev::kModule;
}
