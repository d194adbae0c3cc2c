// The command line: the modern player's --options, taken out wherever they stand, and the
// remaining arguments as the DOS player reads them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/host_view.h"

namespace zev {

// Default: a window when a display is reachable, else headless.
enum class VideoChoice : uint8_t { Default, None, Window };

struct CommandLine {
    bool help = false;
    bool version = false;
    VideoChoice video = VideoChoice::Default;
    std::string replayPath;
    std::string resultsPath;  // --results: the run's results as JSON at the end
    std::optional<ClockMode> clock;
    std::string screenshotPath;
    std::string wavPath;
    uint64_t memory = uint64_t{1} << 30;
    bool noMouse = false;
    std::string dataDir;
    std::string startTask;  // --start: the script block to begin with (UTF-8)
    bool rawCp866 = false;
    int scale = 0;  // 0: the largest that fits the desktop
    ScaleMode scaleMode = ScaleMode::Sharp;
    bool fullscreen = false;
    bool choose = false;  // without a file: ask for one with the desktop's file chooser
    uint32_t idleEndTicks = 18200;
    std::vector<std::string> arguments;  // what remains, in order

    std::string containerPath() const { return arguments.empty() ? "tmp.zev" : arguments[0]; }
    bool debugMode() const;
};

// False with a one-line description of the problem in error.
bool parseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error);
const char* usageText();

}  // namespace zev
