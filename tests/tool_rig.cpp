/*
 * Runs a program through the shell and prepares its output for comparison in tests. runIn sends
 * stdout and stderr to two files, then reads and deletes them through takeFile. problemLines works
 * on stderr text already captured and uses isPlacedProblem to decide which lines have a source
 * excerpt to drop.
 */
#include "tool_rig.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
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

// "FILE:LINE:COLUMN: error: ..." or "...: warning: ...", FILE without spaces.
bool isPlacedProblem(const std::string& line) {
    size_t kind = line.find(": error: ");
    // npos is the largest size_t, so the minimum is whichever marker was found, or the earlier of
    // the two.
    kind = std::min(kind, line.find(": warning: "));
    if (kind == std::string::npos) return false;
    const std::string place = line.substr(0, kind);
    const size_t column = place.rfind(':');
    // In "a.s:12:5" column is 6 and row is 3, the positions of the last two colons. A row of 0
    // would mean an empty file name.
    const size_t row = column == std::string::npos ? column : place.rfind(':', column - 1);
    if (row == std::string::npos || row == 0 || place.find(' ') != std::string::npos) return false;
    const auto digits = [&](size_t from, size_t to) {
        return to > from && std::all_of(place.begin() + from, place.begin() + to,
                                        [](char c) { return c >= '0' && c <= '9'; });
    };
    return digits(row + 1, column) && digits(column + 1, place.size());
}

}  // namespace

std::string problemLines(const std::string& err) {
    std::istringstream in(err);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        out += line + "\n";
        if (isPlacedProblem(line)) {
            // Skips the source line and the caret line. If the text ends early, the reads fail and
            // the loop ends.
            std::getline(in, line);
            std::getline(in, line);
        }
    }
    return out;
}

ToolRun runIn(const fs::path& folder, const std::string& program,
              const std::vector<std::string>& args) {
    // The capture files lie beside the folder, so /tmp/a gives /tmp/a.out and the folder itself
    // gains no files from the capture. The shell opens them after its cd, so folder has to be an
    // absolute path.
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
