// The real player in a window for the tests: started in a folder with its stdout and stderr
// in out.txt and err.txt there, its exit awaited; xdotool's commands through the shell.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zev::test {

// An environment variable set for the scope's lifetime.
class EnvironmentVariable {
  public:
    EnvironmentVariable(const char* name, const std::string& value);
    ~EnvironmentVariable();
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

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
