/*
 * Builds a task-set folder under a temporary name and renames it to the target. writeTaskSetFolder
 * first tidies the path and lets mustReplace refuse unsuitable targets, then fills a new folder
 * and swaps it in, moving a non-empty old folder aside before that. MadeFolder guards remove the
 * temporary folders on the way out unless they are released. The temporary folders lie beside the
 * target because rename cannot cross file systems.
 */
#include "folder_output.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "platform/png.h"
#include "tool_support.h"

namespace zev::tools {
namespace fs = std::filesystem;
namespace {

[[noreturn]] void fail(const fs::path& dir, const std::string& problem) {
    throw std::runtime_error(dir.string() + ": " + problem);
}

// A new empty folder beside dir, named after it.
fs::path folderBeside(const fs::path& dir) {
    // mkdtemp overwrites the six X's in place, so name holds the real path afterwards.
    std::string name = dir.string() + ".XXXXXX";
    if (::mkdtemp(name.data()) == nullptr)
        fail(dir, std::string("cannot make a folder beside it: ") + std::strerror(errno));
    return name;
}

// Removes a folder this run made, whatever happens on the way out.
class MadeFolder {
  public:
    explicit MadeFolder(fs::path path) : path_(std::move(path)) {}
    ~MadeFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    MadeFolder(const MadeFolder&) = delete;
    MadeFolder& operator=(const MadeFolder&) = delete;
    const fs::path& path() const { return path_; }
    void release() { path_.clear(); }

  private:
    fs::path path_;
};

void writeFiles(const fs::path& into, const authoring::TaskSetFolder& folder) {
    for (const authoring::FolderFile& f : folder.files) {
        const std::string path = (into / f.name).string();
        std::string error;
        if (!f.isPicture)
            writeWholeFile(path, f.bytes);
        else if (!writePng(path, int(f.image.width), int(f.image.height), f.image.rgb.data(),
                           error))
            throw std::runtime_error(error);
    }
    // mkdtemp leaves the folder open to its owner only; 0755 lets others read it once it is in
    // place.
    if (::chmod(into.c_str(), 0755) != 0) fail(into, std::strerror(errno));
}

// Whether an existing dir may be replaced; false when there is nothing there.
bool mustReplace(const fs::path& dir, bool replace) {
    std::error_code ec;
    // Does not follow a link, so a symbolic link to a folder is refused as not being a folder.
    const fs::file_status st = fs::symlink_status(dir, ec);
    if (!fs::exists(st)) return false;
    if (!fs::is_directory(st)) fail(dir, "exists and is not a folder");
    // An empty folder need not move aside, as rename may replace it. If it cannot be read, ec is
    // set and it is treated as not empty.
    if (fs::is_empty(dir, ec) && !ec) return false;
    if (!replace) fail(dir, "the folder is not empty (--force replaces a task-set folder)");
    if (!fs::exists(dir / std::string(authoring::kManifestName)))
        fail(dir, "the folder holds no taskset.txt; it is not replaced even with --force");
    return true;
}

void renameOrFail(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        fail(to, std::string("cannot put the folder in place: ") + std::strerror(errno));
}

}  // namespace

void writeTaskSetFolder(const std::string& target, const authoring::TaskSetFolder& folder,
                        bool replace) {
    fs::path dir = fs::path(target).lexically_normal();
    // "out/" keeps its slash when normalised and has no last name, so its parent "out" is taken;
    // otherwise the temporary name would land inside the folder.
    if (dir.has_relative_path() && !dir.has_filename()) dir = dir.parent_path();
    if (dir.empty() || dir == "." || dir == ".." || dir == dir.root_path())
        fail(target, "give a folder of its own to unpack into");
    const bool old = mustReplace(dir, replace);
    MadeFolder made(folderBeside(dir));
    writeFiles(made.path(), folder);
    if (!old) {
        renameOrFail(made.path(), dir);
        made.release();
        return;
    }
    // The old folder moves aside first, so that a failure can put it back.
    MadeFolder aside(folderBeside(dir));
    // aside is still empty, so the old folder can be renamed over it; from then on aside's
    // destructor deletes the old folder unless it is released.
    renameOrFail(dir, aside.path());
    if (::rename(made.path().c_str(), dir.c_str()) != 0) {
        // Saved before the second rename can overwrite errno.
        const int error = errno;
        const bool restored = ::rename(aside.path().c_str(), dir.c_str()) == 0;
        const std::string kept = aside.path().string();
        aside.release();  // back in place, or the only copy of the old folder
        fail(dir, std::string("cannot put the folder in place: ") + std::strerror(error) +
                      (restored ? "" : "; the old folder is now " + kept));
    }
    made.release();
}

}  // namespace zev::tools
