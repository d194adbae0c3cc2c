// Runs the real zevp binary on task sets built with the authoring library, in a fresh
// folder with a test font.lib and star.lib, and gives back stdout and the exit status.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fixtures.h"

namespace zev::test {

struct PlayerRun {
    std::string out;  // stdout, as the player wrote it
    std::string err;
    int status = -1;
    std::map<std::string, std::string> kept;  // the files asked for, as they were left
};

struct RunSetup {
    std::map<std::string, Bytes> files;         // written into the folder first
    std::vector<std::string> args = {"t.zev"};  // after the options
    std::vector<std::string> options = {"--video=none"};
    std::string replay;             // non-empty: written and passed as --replay
    bool sideFiles = true;          // font.lib and star.lib
    std::string input;              // standard input
    std::vector<std::string> keep;  // files of the folder to give back
    std::string prepare;            // shell commands run in the folder before the player
    std::string program;            // relative to the folder; empty: the zevp under test
};

PlayerRun runPlayer(const RunSetup& setup);

// A container of one script block "main" compiled from the source.
Bytes oneScript(const std::string& source);
// A container of several script blocks, in order.
Bytes scripts(const std::vector<std::pair<std::string, std::string>>& namedSources);

inline const std::string kDone = "\r\nZEV Player: All done!\r\n";
inline const std::string kByUser = "\r\nZEV Player: Terminated by USER\r\n";
std::string fatalLine(int code, const std::string& message);
// The report of a script error; offset < 0 matches any position.
bool isScriptError(const std::string& out, const std::string& message, long offset = -1);

}  // namespace zev::test
