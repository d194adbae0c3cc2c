#include "core/tracked_memory.h"

#include <cstring>

#include "core/fatal.h"
#include "core/player.h"

namespace zev {

void* trackedAlloc(Player& p, uint32_t size) {
    void* address = size ? p.pc.memory.allocate(size) : nullptr;
    AllocationTable& table = p.allocations;
    if (table.count < kAllocationSlots) {
        table.entries[table.count++] = {address, size};
    } else if (address) {  // a full table has no room to record it: as good as no memory
        p.pc.memory.release(address);
        address = nullptr;
    }
    if (!address) fatalError(p, "Not enough memory", 2);
    return address;
}

// Addresses are unique in the table, so the search may run from its end, where the string
// temporaries lie that are freed soon after they were made.
void trackedFree(Player& p, void* address) {
    if (!address) return;
    AllocationTable& table = p.allocations;
    for (int i = table.count - 1; i >= 0; --i) {
        if (table.entries[i].address == address) {
            if (i + 1 < table.count) {
                std::memmove(&table.entries[i], &table.entries[i + 1],
                             (table.count - i - 1) * sizeof(Allocation));
            }
            --table.count;
            p.pc.memory.release(address);
            return;
        }
    }
    fatalError(p, "Non-balanced new and delete error", 93);
}

}  // namespace zev
