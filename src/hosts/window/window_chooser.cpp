/*
 * Finds an installed chooser on PATH, runs it as a child process and reads the chosen path from
 * its standard output through a pipe. The first program found is the one used, zenity before
 * kdialog, and its exit status decides the result. With neither installed, a message box says so,
 * or stderr if the box cannot be shown.
 */
#include "hosts/window/window_chooser.h"

#include <SDL.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <vector>

namespace zev {
namespace {

constexpr const char* kNoChooser =
    "No file chooser is installed (zenity or kdialog).\n\n"
    "Open a task set (.zev) from the file manager, or play one with: zevp FILE.zev";
constexpr const char* kNoChooserLine =
    "no file chooser is installed (zenity or kdialog); play a task set with: zevp FILE.zev";

// The program's path on PATH, or empty.
std::string onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        // An empty PATH entry traditionally means the current directory; it is not searched here.
        if (dir.empty()) continue;
        const std::string candidate = dir + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// Runs the chooser; its first line of output is the file, exit status 0 that one was chosen.
Choice run(const std::vector<std::string>& argv, std::string& path) {
    int out[2];
    if (pipe(out) != 0) return Choice::Unavailable;
    const pid_t pid = fork();
    if (pid < 0) return Choice::Unavailable;
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only if execv failed. _exit leaves the parent's copied stdio buffers unflushed
        // and its exit handlers unrun, and 127 tells the parent that nothing was started.
        _exit(127);
    }
    // The parent's write end has to go first, or read would never see the end of the output.
    close(out[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, n);
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A chooser killed by a signal has no exit status to judge, so it counts as unavailable too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) return Choice::Unavailable;
    text = text.substr(0, text.find('\n'));
    // path is written only after both checks, so a cancelled dialog leaves the caller's string as
    // it was.
    if (WEXITSTATUS(status) != 0 || text.empty()) return Choice::Cancelled;
    path = text;
    return Choice::Chosen;
}

}  // namespace

Choice chooseTaskSet(std::string& path) {
    if (const std::string zenity = onPath("zenity"); !zenity.empty()) {
        return run({zenity, "--file-selection", "--title=zevp: choose a task set",
                    "--file-filter=Task sets (.zev) | *.zev *.ZEV", "--file-filter=All files | *"},
                   path);
    }
    if (const std::string kdialog = onPath("kdialog"); !kdialog.empty()) {
        return run({kdialog, "--title", "zevp: choose a task set", "--getopenfilename",
                    std::filesystem::current_path().string(), "*.zev *.ZEV|Task sets (.zev)"},
                   path);
    }
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "zevp", kNoChooser, nullptr) != 0)
        std::fprintf(stderr, "zevp: %s\n", kNoChooserLine);
    return Choice::Unavailable;
}

}  // namespace zev
