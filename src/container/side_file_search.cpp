// Where the player finds font.lib and star.lib, and what it says when it finds neither.
// Plain strings and stat(): the search runs at every start, where the C++ library's
// filesystem would bring its streams and locales into the program.
#include "container/side_file_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "core/player.h"

namespace zev {
namespace {

constexpr const char* kCurrentDirectory = "the current directory";

// The folder part of a path as written, without the separators that end it; "/" for a
// file in the root, empty for a bare file name.
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    const size_t end = path.find_last_not_of('/', slash);
    return end == std::string::npos ? "/" : path.substr(0, end + 1);
}

// <prefix>/share/zevp for the program at <prefix>/bin/zevp; empty where the program's own
// path is unknown.
std::string installedDataDir() {
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
    if (n <= 0 || n == static_cast<ssize_t>(sizeof exe)) return {};
    const std::string prefix = folderOf(folderOf(std::string(exe, static_cast<size_t>(n))));
    return prefix == "/" ? "/share/zevp" : prefix + "/share/zevp";
}

std::string inFolder(const std::string& folder, const char* name) {
    if (folder == ".") return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool isRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

SideFileSearch findSideFile(const std::string& dataDir, const std::string& containerPath,
                            const char* name) {
    SideFileSearch search;
    // True when the file is in folder; the folders after it are not looked at (nor is the
    // program's own path read when the file is found before).
    const auto lookIn = [&](const std::string& folder) {
        if (folder.empty()) return false;
        const std::string shown = folder == "." ? kCurrentDirectory : folder;
        if (std::find(search.folders.begin(), search.folders.end(), shown) != search.folders.end())
            return false;
        search.folders.push_back(shown);
        if (!isRegularFile(inFolder(folder, name))) return false;
        search.path = inFolder(folder, name);
        search.found = true;
        return true;
    };
    const std::string first = dataDir.empty() ? "." : dataDir;
    const bool found = dataDir.empty() ? lookIn(first) || lookIn(folderOf(containerPath)) ||
                                             lookIn(installedDataDir())
                                       : lookIn(first);
    if (found) return search;
    search.path = inFolder(first, name);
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
