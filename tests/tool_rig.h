// Runs a build tool in a fresh folder and gives back its exit status and output.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zev::test {

// A folder under /tmp, removed with everything in it at the end.
struct TempFolder {
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::filesystem::path path;
};

struct ToolRun {
    int status = -1;
    std::string out, err;
};

// The program run in folder with the arguments, stdout and stderr captured.
ToolRun runIn(const std::filesystem::path& folder, const std::string& program,
              const std::vector<std::string>& args);

}  // namespace zev::test
