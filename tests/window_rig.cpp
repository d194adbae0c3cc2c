/*
 * Runs the player as a child process and watches it from the test. startPlayer forks and returns
 * the child's pid, playerWindow hands that pid to xdotool to find the window, and awaitExit polls
 * for the end and reaps the child. Commands go through shellOutput, which reads the pipe to its
 * end.
 */
#include "window_rig.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

namespace zev::test {

// Keeps the name's pointer, not a copy, so the name must outlive this object.
EnvironmentVariable::EnvironmentVariable(const char* name, const std::string& value) : name_(name) {
    // Copied before setenv, which may invalidate getenv's pointer; an unset variable leaves old_
    // empty, and the destructor then unsets it.
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
}

EnvironmentVariable::~EnvironmentVariable() {
    if (old_) {
        setenv(name_, old_->c_str(), 1);
    } else {
        unsetenv(name_);
    }
}

pid_t startPlayer(const std::filesystem::path& dir, const std::vector<std::string>& args,
                  const std::string& display) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // Only the child gets here; it leaves by _exit, so the parent's exit handlers and unflushed
    // output are not run twice.
    if (chdir(dir.c_str()) != 0) _exit(127);
    freopen("out.txt", "w", stdout);
    freopen("err.txt", "w", stderr);
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // the sound path runs, silently
    std::vector<const char*> argv = {ZEVP_BINARY};
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    execv(ZEVP_BINARY, const_cast<char* const*>(argv.data()));
    _exit(127);
}

int awaitExit(pid_t& pid, std::chrono::milliseconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    int raw = 0;
    while (waitpid(pid, &raw, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The child is reaped and its number may be reused, so the caller must not signal it any more.
    pid = -1;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string playerWindow(pid_t pid, const std::string& display) {
    const std::string env = display.empty() ? "" : "env DISPLAY=" + display + " ";
    const std::string ids =
        shellOutput("timeout 10 " + env + "xdotool search --sync --onlyvisible --pid " +
                    std::to_string(pid) + " 2>/dev/null");
    return ids.substr(0, ids.find('\n'));
}

std::string shellOutput(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace zev::test
