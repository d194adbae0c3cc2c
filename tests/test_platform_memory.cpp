#include <gtest/gtest.h>

#include "platform/memory.h"

namespace zev {
namespace {

TEST(PlatformMemory, LimitCountsLiveBytes) {
    Memory memory(1000);
    void* a = memory.allocate(600);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(memory.freeBytes(), 400u);
    EXPECT_EQ(memory.allocate(401), nullptr);  // would pass the limit
    void* b = memory.allocate(400);            // exactly up to it
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(memory.freeBytes(), 0u);
    memory.release(a);
    EXPECT_EQ(memory.freeBytes(), 600u);
    EXPECT_NE(memory.allocate(600), nullptr);
    // Everything still live is freed by the destructor (ASan would report a leak).
}

TEST(PlatformMemory, UnknownAndNullReleasesAreIgnored) {
    Memory memory(100);
    void* a = memory.allocate(10);
    int local = 0;
    memory.release(&local);
    memory.release(nullptr);
    EXPECT_EQ(memory.liveBytes(), 10u);
    memory.release(a);
    memory.release(a);  // twice: the second is unknown now
    EXPECT_EQ(memory.liveBytes(), 0u);
}

TEST(PlatformMemory, InjectedFailureHitsOnlyTheNumberedAllocation) {
    Memory memory(1000);
    memory.failAllocationNumber(2);
    EXPECT_NE(memory.allocate(1), nullptr);
    EXPECT_EQ(memory.allocate(1), nullptr);
    EXPECT_NE(memory.allocate(1), nullptr);
    EXPECT_EQ(memory.allocationCount(), 3u);
    EXPECT_EQ(memory.liveBytes(), 2u);
}

TEST(PlatformMemory, AllocationsStartZeroedAndZeroSizeIsDistinct) {
    Memory memory(100);
    auto* p = static_cast<unsigned char*>(memory.allocate(64));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(p[i], 0);
    void* empty1 = memory.allocate(0);
    void* empty2 = memory.allocate(0);
    EXPECT_NE(empty1, nullptr);
    EXPECT_NE(empty1, empty2);
}

}  // namespace
}  // namespace zev
