// The side files font.lib and star.lib, read from the data directory.
#pragma once

#include <string>

namespace zev {

struct Player;

std::string sideFilePath(const Player& p, const char* name);

}  // namespace zev
