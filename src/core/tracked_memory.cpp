#include "core/tracked_memory.h"

#include <cstring>

#include "core/fatal.h"
#include "core/player.h"

namespace zev {

namespace {

// A full table has no room to record a block: as good as no memory.
bool recorded(AllocationTable& table, void* address, uint32_t size) {
    if (table.count == kAllocationSlots) return false;
    table.entries[table.count++] = {address, size};
    return true;
}

// Addresses are unique in the table, so the search may run from its end, where the string
// temporaries lie that are freed soon after they were made; -1 when it is not there.
int entryOf(const AllocationTable& table, const void* address) {
    for (int i = table.count - 1; i >= 0; --i) {
        if (table.entries[i].address == address) return i;
    }
    return -1;
}

}  // namespace

void* trackedAlloc(Player& p, uint32_t size) {
    void* address = size ? p.pc.memory.allocateSized(size) : nullptr;
    if (!recorded(p.allocations, address, size) && address) {
        p.pc.memory.releaseSized(address, size);
        address = nullptr;
    }
    if (!address) fatalError(p, "Not enough memory", 2);
    return address;
}

// As trackedAlloc, step for step: the table records a failure too.
void trackedHold(Player& p, const void* address, uint32_t size) {
    bool held = p.pc.memory.charge(size);
    if (!recorded(p.allocations, held ? const_cast<void*>(address) : nullptr, size) && held) {
        p.pc.memory.refund(size);
        held = false;
    }
    if (!held) fatalError(p, "Not enough memory", 2);
}

void trackedFree(Player& p, void* address) {
    if (!address) return;
    AllocationTable& table = p.allocations;
    const int i = entryOf(table, address);
    if (i < 0) fatalError(p, "Non-balanced new and delete error", 93);
    const uint32_t size = table.entries[i].size;
    if (i + 1 < table.count) {
        std::memmove(&table.entries[i], &table.entries[i + 1],
                     (table.count - i - 1) * sizeof(Allocation));
    }
    --table.count;
    p.pc.memory.releaseSized(address, size);
}

// The new block would need a row of its own while the old one still holds its row.
bool trackedRenew(Player& p, void* address, uint32_t size) {
    AllocationTable& table = p.allocations;
    const int i = address && table.count < kAllocationSlots ? entryOf(table, address) : -1;
    if (i < 0 || !p.pc.memory.renewSized(table.entries[i].size, size)) return false;
    table.entries[i].size = size;
    return true;
}

}  // namespace zev
