// The single way out of the player: the normal end, the user's Esc and every error.
#pragma once

#include <cstdint>

namespace zev {

struct Player;

// Thrown by fatalError once the message is out; the program entry turns it into the exit
// status. Nothing catches it on the way.
struct PlayerExit {
    int status;
};

[[noreturn]] void fatalError(Player& p, const char* message, int16_t code,
                             const char* extra = nullptr);
[[noreturn]] void terminateByUser(Player& p);
void restoreTextScreen(Player& p);

}  // namespace zev
