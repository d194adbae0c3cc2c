// The side files font.lib and star.lib: where the player looks for them and what it says
// on standard error when it finds none.
#pragma once

#include <string>
#include <vector>

namespace zev {

struct Player;

struct SideFileSearch {
    std::string path;                  // the file to open; the first place when none is found
    std::vector<std::string> folders;  // where it looked, in order
    bool found = false;
};

// The data directory alone when one is given; otherwise the current directory, the folder
// of the container and the installed share/zevp/ beside the program (<prefix>/bin/zevp
// reads <prefix>/share/zevp/), the first that holds a regular file of that name.
SideFileSearch findSideFile(const std::string& dataDir, const std::string& containerPath,
                            const char* name);
std::string sideFilePath(const Player& p, const char* name);
// The places looked in for a side file that cannot be opened, on standard error; the
// player's own message follows on the console.
void reportMissingSideFile(const Player& p, const char* name);

}  // namespace zev
