// Choosing the task set to play where a desktop user starts the player without one (from
// the menu): the desktop's file chooser (zenity, or kdialog), or a message window saying
// that none is installed.
#pragma once

#include <cstdint>
#include <string>

namespace zev {

enum class Choice : uint8_t { Chosen, Cancelled, Unavailable };

// Asks for a .zev file; Chosen puts its path in path. Unavailable has told the user so, in a
// message window or (without a display) on stderr.
Choice chooseTaskSet(std::string& path);

}  // namespace zev
