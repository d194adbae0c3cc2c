#include "tool_rig.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

namespace zev::test {
namespace {

namespace fs = std::filesystem;

// The captured output, removed so that it is no leftover of the run.
std::string takeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), {}};
    fs::remove(path);
    return text;
}

}  // namespace

std::string problemLines(const std::string& err) {
    static const std::regex placed(R"(^[^ ]+:[0-9]+:[0-9]+: (error|warning): .*)");
    std::istringstream in(err);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        out += line + "\n";
        if (std::regex_match(line, placed)) {
            std::getline(in, line);
            std::getline(in, line);
        }
    }
    return out;
}

ToolRun runIn(const fs::path& folder, const std::string& program,
              const std::vector<std::string>& args) {
    const fs::path out = folder.parent_path() / (folder.filename().string() + ".out");
    const fs::path err = folder.parent_path() / (folder.filename().string() + ".err");
    std::string command = "cd " + shellQuoted(folder) + " && " + shellQuoted(program);
    for (const std::string& a : args) command += " " + shellQuoted(a);
    command += " >" + shellQuoted(out) + " 2>" + shellQuoted(err);
    const int raw = std::system(command.c_str());
    ToolRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = takeFile(out);
    run.err = takeFile(err);
    return run;
}

}  // namespace zev::test
