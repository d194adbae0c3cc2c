// What the build tools share: the command line, the exit statuses and writing an output file
// whole or not at all.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zev::tools {

inline constexpr int kExitOk = 0;
inline constexpr int kExitBadInput = 1;  // also an output that cannot be written
inline constexpr int kExitBadUsage = 2;

class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Arguments {
    bool help = false;
    std::string output;                          // -o FILE
    std::map<std::string, std::string> options;  // --name=value
    std::set<std::string> flags;                 // --name
    std::vector<std::string> operands;
};

// Accepts --help, -o FILE (or -oFILE), --name=value for the given names and --flag for the
// given flags; anything else that starts with '-' is a UsageError.
Arguments parseArguments(int argc, char** argv, std::initializer_list<std::string_view> names,
                         std::initializer_list<std::string_view> flags = {});

// Runs the tool: a UsageError is reported with a pointer to --help and exit status 2, any
// other exception as "tool: message" with status 1.
int runTool(const char* tool, const std::function<void()>& body);

// Writes a temporary file beside path and renames it over path once it is complete, so that
// path holds the old file or the whole new one, never a part; a file replaced keeps its
// permissions. A device or pipe at path (/dev/stdout, a FIFO) is written in place.
void writeWholeFile(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace zev::tools
