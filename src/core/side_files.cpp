/*
 * Places a side file in the data directory, or leaves its name relative.
 */
#include "core/side_files.h"

#include <filesystem>

#include "core/player.h"

namespace zev {

std::string sideFilePath(const Player& p, const char* name) {
    if (p.dataDir.empty()) return name;
    return (std::filesystem::path(p.dataDir) / name).string();
}

}  // namespace zev
