// Runs a build tool in a fresh folder and gives back its exit status and output.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "test_files.h"

namespace zev::test {

struct ToolRun {
    int status = -1;
    std::string out, err;
};

// The program run in folder with the arguments, stdout and stderr captured.
ToolRun runIn(const std::filesystem::path& folder, const std::string& program,
              const std::vector<std::string>& args);

// A tool's stderr with the source line and caret under each placed problem left out, so
// that tests of the messages and their places read one line a problem.
std::string problemLines(const std::string& err);

}  // namespace zev::test
