// The single way out of the player: the normal end, the user's Esc and every error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zev {

struct Player;

// What the error report on stderr points at: the running script's block as it was unpacked,
// before the label scan blanked its labels, and the chain statement that named the next task.
struct ErrorSource {
    std::string blockName;        // CP866
    std::vector<uint8_t> script;  // empty before the first task
    int64_t chainPosition = -1;   // text position of the last chain statement run; -1: none
};

// Thrown by fatalError once the message is out; the program entry turns it into the exit
// status. Nothing catches it on the way.
struct PlayerExit {
    int status;
};

// The end of the player where it stands: the text screen back, the speaker silent, the
// message, the container closed. Returns the exit status, for the task loop's own ends,
// which need not unwind anything.
int endPlayer(Player& p, const char* message, int16_t code, const char* extra = nullptr);
// endPlayer, then PlayerExit with its status.
[[noreturn]] void fatalError(Player& p, const char* message, int16_t code,
                             const char* extra = nullptr);
[[noreturn]] void terminateByUser(Player& p);
void restoreTextScreen(Player& p);

}  // namespace zev
