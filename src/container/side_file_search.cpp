// Where the player finds font.lib and star.lib, and what it says when it finds neither.
#include "container/side_file_search.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "core/player.h"

namespace zev {
namespace fs = std::filesystem;
namespace {

// <prefix>/share/zevp for the program at <prefix>/bin/zevp; empty where the program's own
// path is unknown.
fs::path installedDataDir() {
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec || program.empty()) return {};
    return program.parent_path().parent_path() / "share" / "zevp";
}

std::vector<fs::path> searchFolders(const std::string& dataDir, const std::string& containerPath) {
    if (!dataDir.empty()) return {dataDir};
    std::vector<fs::path> folders = {"."};
    const fs::path containerFolder = fs::path(containerPath).parent_path();
    if (!containerFolder.empty()) folders.push_back(containerFolder);
    const fs::path installed = installedDataDir();
    if (!installed.empty()) folders.push_back(installed);
    return folders;
}

bool isRegularFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

}  // namespace

SideFileSearch findSideFile(const std::string& dataDir, const std::string& containerPath,
                            const char* name) {
    SideFileSearch search;
    const std::vector<fs::path> folders = searchFolders(dataDir, containerPath);
    const auto inFolder = [&](const fs::path& folder) {
        return (folder == "." ? fs::path(name) : folder / name).string();
    };
    for (const fs::path& folder : folders) {
        const std::string shown = folder == "." ? "the current directory" : folder.string();
        if (std::find(search.folders.begin(), search.folders.end(), shown) != search.folders.end())
            continue;
        search.folders.push_back(shown);
        if (isRegularFile(inFolder(folder))) {
            search.path = inFolder(folder);
            search.found = true;
            return search;
        }
    }
    search.path = inFolder(folders.front());
    return search;
}

std::string sideFilePath(const Player& p, const char* name) {
    return findSideFile(p.dataDir, p.containerPath, name).path;
}

void reportMissingSideFile(const Player& p, const char* name) {
    const SideFileSearch search = findSideFile(p.dataDir, p.containerPath, name);
    std::string places;
    for (const std::string& folder : search.folders)
        places += (places.empty() ? "" : ", ") + folder;
    std::fprintf(stderr, "zevp: no usable %s in %s; %s\n", name, places.c_str(),
                 p.dataDir.empty() ? "--data-dir=DIR names the folder that holds it"
                                   : "--data-dir names this folder");
}

}  // namespace zev
