// Tracked memory: every allocation recorded, every release checked against the record.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/fatal.h"
#include "core/player.h"
#include "core/tracked_memory.h"
#include "machine_rig.h"

namespace zev {
namespace {

MachineConfig smallMemory() {
    MachineConfig c;
    c.memoryLimit = 100000;
    return c;
}

class TrackedMemory : public ::testing::Test, protected test::MachineRig {
  protected:
    TrackedMemory() : MachineRig(smallMemory()) {}
    int exitOf(void (*action)(Player&)) {
        try {
            action(p);
        } catch (const PlayerExit& e) {
            return e.status;
        }
        return -1;
    }
};

TEST_F(TrackedMemory, ReleasesKeepTheOthersInOrder) {
    void* a = trackedAlloc(p, 10);
    void* b = trackedAlloc(p, 20);
    void* c = trackedAlloc(p, 30);
    trackedFree(p, b);
    ASSERT_EQ(p.allocations.count, 2);
    EXPECT_EQ(p.allocations.entries[0].address, a);
    EXPECT_EQ(p.allocations.entries[1].address, c);
    EXPECT_EQ(p.allocations.entries[1].size, 30u);
    trackedFree(p, nullptr);
    EXPECT_EQ(p.allocations.count, 2);
}

// A block renewed in place keeps its row with the new size; one the table does not know, or
// any block once the table has no row left for the new one, is left to allocate and free.
TEST_F(TrackedMemory, ARenewedBlockKeepsItsRowWithTheNewSize) {
#if defined(__SANITIZE_ADDRESS__)
    constexpr bool kRenews = false;  // every block apart
#else
    constexpr bool kRenews = true;
#endif
    void* a = trackedAlloc(p, 10);
    void* b = trackedAlloc(p, 12);
    int local = 0;
    EXPECT_FALSE(trackedRenew(p, &local, 12));
    EXPECT_FALSE(trackedRenew(p, nullptr, 12));
    EXPECT_EQ(trackedRenew(p, a, 14), kRenews);
    ASSERT_EQ(p.allocations.count, 2);
    EXPECT_EQ(p.allocations.entries[0].address, a);
    EXPECT_EQ(p.allocations.entries[0].size, kRenews ? 14u : 10u);
    EXPECT_EQ(machine.memory.liveBytes(), kRenews ? 26u : 22u);
    while (p.allocations.count < kAllocationSlots) trackedAlloc(p, 1);
    EXPECT_FALSE(trackedRenew(p, b, 13));
    EXPECT_EQ(p.allocations.entries[1].size, 12u);
}

TEST_F(TrackedMemory, FreeingTwiceIsNonBalanced) {
    const int status = exitOf([](Player& q) {
        void* a = trackedAlloc(q, 10);
        trackedFree(q, a);
        trackedFree(q, a);
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(console(), "\r\nZEV Player: ERR 093: Non-balanced new and delete error\r\n");
}

TEST_F(TrackedMemory, ShortMemoryAndAFullTableAreNotEnoughMemory) {
    EXPECT_EQ(exitOf([](Player& q) { trackedAlloc(q, 200000); }), 1);
    EXPECT_EQ(console(), "\r\nZEV Player: ERR 002: Not enough memory\r\n");
    // The failed request is still recorded.
    EXPECT_EQ(p.allocations.count, 1);
    EXPECT_EQ(p.allocations.entries[0].address, nullptr);

    EXPECT_EQ(exitOf([](Player& q) {
                  for (int i = 0; i <= kAllocationSlots; ++i) trackedAlloc(q, 1);
              }),
              1);
    EXPECT_EQ(p.allocations.count, kAllocationSlots);
    EXPECT_EQ(machine.memory.liveBytes(), uint64_t{kAllocationSlots - 1});
}

// Bytes held outside the heap cost what an allocation of their size costs, and fail as it does.
TEST_F(TrackedMemory, HeldBytesCountAsAnAllocation) {
    static const char held[4] = {};
    trackedHold(p, held, 60000);
    EXPECT_EQ(machine.memory.freeBytes(), 40000u);
    EXPECT_EQ(machine.memory.allocationCount(), 1u);
    ASSERT_EQ(p.allocations.count, 1);
    EXPECT_EQ(p.allocations.entries[0].address, held);
    EXPECT_EQ(p.allocations.entries[0].size, 60000u);

    EXPECT_EQ(exitOf([](Player& q) { trackedHold(q, held, 40001); }), 1);
    EXPECT_EQ(console(), "\r\nZEV Player: ERR 002: Not enough memory\r\n");
    EXPECT_EQ(p.allocations.count, 2);
    EXPECT_EQ(p.allocations.entries[1].address, nullptr);
    EXPECT_EQ(machine.memory.freeBytes(), 40000u);

    EXPECT_EQ(exitOf([](Player& q) {
                  while (q.allocations.count < kAllocationSlots) trackedAlloc(q, 1);
                  trackedHold(q, held, 10);
              }),
              1);
    EXPECT_EQ(machine.memory.freeBytes(), 40000u - (kAllocationSlots - 2));
}

}  // namespace
}  // namespace zev
