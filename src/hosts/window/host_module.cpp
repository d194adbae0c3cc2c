/*
 * Loads the window module with dlopen from places built on the running program's folder, and keeps
 * the description its entry function returns for later calls.
 */
#include "hosts/window/host_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <vector>

namespace zev {
namespace {

#ifndef ZEVP_MODULE_DIR
#define ZEVP_MODULE_DIR "../libexec/zevp"  // the installed module, relative to the program's folder
#endif

std::string programFolder() {
    // readlink adds no terminating zero, so the string is built from the returned length.
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    const std::string exe(path, static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "." : exe.substr(0, slash);
}

}  // namespace

const WindowModule* loadWindowModule(std::string& error) {
    static const WindowModule* loaded = nullptr;
    if (loaded) return loaded;
    const std::string folder = programFolder();
    // The macro must be a string literal, as it is joined to its neighbours: a program in /usr/bin
    // tries /usr/bin/../libexec/zevp/zevp_window.so first, then /usr/bin/zevp_window.so.
    const std::vector<std::string> places = {folder + "/" ZEVP_MODULE_DIR "/zevp_window.so",
                                             folder + "/zevp_window.so"};
    std::string problems;
    for (const std::string& place : places) {
        void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            problems += (problems.empty() ? "" : "; ") + std::string(dlerror());
            continue;
        }
        auto entry = reinterpret_cast<WindowModuleEntry>(dlsym(module, kWindowModuleEntry));
        if (!entry) {
            // A library that loads but lacks the entry symbol ends the search; the second place is
            // not tried.
            error = place + " is not the window module";
            dlclose(module);
            return nullptr;
        }
        // The handle stays open, since closing it could unmap what the result points to.
        return loaded = entry();
    }
    error = "the window module is missing (" + problems + ")";
    return nullptr;
}

}  // namespace zev
