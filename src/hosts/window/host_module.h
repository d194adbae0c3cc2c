// Finds and loads the window module beside the program: installed, in the library folder the
// build names relative to the program's own; in a build tree, in the program's folder.
#pragma once

#include <string>

#include "hosts/window/window_module.h"

namespace zev {

// The module's table, loaded once and kept to the end of the process; null with the problem
// in error.
const WindowModule* loadWindowModule(std::string& error);

}  // namespace zev
