// The real player in a window for the tests: started in a folder with its stdout and stderr
// in out.txt and err.txt there, its exit awaited; xdotool's commands through the shell.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace zev::test {

// zevp with the arguments in the folder, silent sound; on the display when one is named.
pid_t startPlayer(const std::filesystem::path& dir, const std::vector<std::string>& args,
                  const std::string& display = "");
// The exit status, or -1 when the process has not ended within the time or was killed;
// pid becomes -1 once it has ended.
int awaitExit(pid_t& pid, std::chrono::milliseconds within);
// The id of the process's visible window, waiting up to 10 s for it; empty without one.
std::string playerWindow(pid_t pid, const std::string& display = "");
// The output of a shell command line, without its last newlines.
std::string shellOutput(const std::string& command);

}  // namespace zev::test
