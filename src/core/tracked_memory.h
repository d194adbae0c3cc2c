// Every allocation of the player goes through trackedAlloc and every release through
// trackedFree, which refuses an address it did not hand out.
#pragma once

#include <cstdint>

namespace zev {

struct Player;

void* trackedAlloc(Player& p, uint32_t size);  // never null: ERR 002 instead
void trackedFree(Player& p, void* address);    // null is ignored; unknown: ERR 093

}  // namespace zev
