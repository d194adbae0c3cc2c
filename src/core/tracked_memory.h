// Every allocation of the player goes through trackedAlloc and every release through
// trackedFree, which refuses an address it did not hand out.
#pragma once

#include <array>
#include <cstdint>

namespace zev {

struct Player;

inline constexpr int kAllocationSlots = 1000;

struct Allocation {
    void* address;
    uint32_t size;
};

// Only the first count entries are ever read: the rest is left as it is, so that a new
// player does not write 16 KB of table (pages of memory) it may never use.
struct AllocationTable {
    std::array<Allocation, kAllocationSlots> entries;
    int count = 0;
};

void* trackedAlloc(Player& p, uint32_t size);  // never null: ERR 002 instead
// Counts size bytes at address, which the player holds outside the far heap to its end (a
// mapped file), as an allocation of that size: the same limit, a slot of the table, the same
// ERR 002. They are never given to trackedFree.
void trackedHold(Player& p, const void* address, uint32_t size);
void trackedFree(Player& p, void* address);  // null is ignored; unknown: ERR 093
// Lets the tracked block at address serve as a new one of size bytes, as a trackedAlloc of
// the new one followed by a trackedFree of the old one would; false, with nothing changed,
// when it cannot, and the caller allocates and frees instead. Its bytes keep what they held.
bool trackedRenew(Player& p, void* address, uint32_t size);

}  // namespace zev
