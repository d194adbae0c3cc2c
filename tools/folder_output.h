// Writing a task-set folder whole or not at all: the files go into a new folder beside the
// target, which is renamed into place once every file is complete and removed on failure.
#pragma once

#include <string>

#include "authoring/taskset_unpack.h"

namespace zev::tools {

// An existing empty folder is replaced. A folder with files in it is replaced only with
// replace set, and only when it holds a taskset.txt: a folder that is not a task set is never
// removed. Throws std::runtime_error naming the folder and the problem.
void writeTaskSetFolder(const std::string& dir, const authoring::TaskSetFolder& folder,
                        bool replace);

}  // namespace zev::tools
