#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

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

// Many blocks of small and large sizes, released in a scrambled order and made again:
// every block is found with its own size, a block used before comes back zeroed, and a
// second release of a block is still ignored once others have moved around in the table.
TEST(PlatformMemory, ReusedBlocksAreZeroedAndSizesSurviveChurn) {
    Memory memory(1u << 24);
    std::vector<std::pair<unsigned char*, uint32_t>> live;
    uint64_t expected = 0;
    for (uint32_t i = 0; i < 500; ++i) {
        const uint32_t size = (i * 37) % 90 + (i % 7 == 0 ? 200 : 0);
        auto* b = static_cast<unsigned char*>(memory.allocate(size));
        ASSERT_NE(b, nullptr);
        std::memset(b, 0xAB, size);
        live.emplace_back(b, size);
        expected += size;
    }
    for (size_t i = 0; i < live.size(); i += 3) {
        memory.release(live[i].first);
        memory.release(live[i].first);
        expected -= live[i].second;
        live[i].second = 0;
    }
    EXPECT_EQ(memory.liveBytes(), expected);
    for (uint32_t size : {1u, 16u, 17u, 64u, 65u}) {
        auto* b = static_cast<unsigned char*>(memory.allocate(size));
        ASSERT_NE(b, nullptr);
        for (uint32_t k = 0; k < size; ++k) ASSERT_EQ(b[k], 0) << "size " << size;
        memory.release(b);
    }
    for (auto& [b, size] : live) {
        if (size) memory.release(b);
    }
    EXPECT_EQ(memory.liveBytes(), 0u);
}

// Blocks whose size the caller keeps: the limit and the live count work as for the others,
// a released small block comes back zeroed, both kinds live side by side, and what is left
// live, small or large, is freed by the destructor (ASan would report a leak).
TEST(PlatformMemory, SizedBlocksKeepTheLimitAndComeBackZeroed) {
    Memory memory(1000);
    auto* small = static_cast<unsigned char*>(memory.allocateSized(40));
    void* large = memory.allocateSized(500);
    void* plain = memory.allocate(30);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(memory.liveBytes(), 570u);
    EXPECT_EQ(memory.allocateSized(431), nullptr);  // would pass the limit
    std::memset(small, 0xCD, 40);
    memory.releaseSized(small, 40);
    memory.releaseSized(large, 500);
    memory.releaseSized(nullptr, 8);
    EXPECT_EQ(memory.liveBytes(), 30u);
    auto* again = static_cast<unsigned char*>(memory.allocateSized(33));
    ASSERT_NE(again, nullptr);
    for (int i = 0; i < 33; ++i) ASSERT_EQ(again[i], 0);
    EXPECT_NE(memory.allocateSized(900), nullptr);
    EXPECT_EQ(memory.allocationCount(), 6u);
}

// A small block may serve as a new one of its size class, as if the new one were allocated
// while the old one is still live and the old one released after it: the limit counts both,
// and a due injected failure, another class or a large block leave it to a real allocation.
// The sanitizer's build keeps every block apart and never renews one.
TEST(PlatformMemory, ARenewedBlockIsCountedAsAnAllocationBeforeTheRelease) {
#if defined(__SANITIZE_ADDRESS__)
    constexpr bool kRenews = false;
#else
    constexpr bool kRenews = true;
#endif
    struct Case {
        const char* name;
        uint64_t limit;
        uint32_t oldSize, newSize;
        bool failNext;
        bool renewed;
    };
    const Case cases[] = {
        {"same_class", 100, 20, 30, false, kRenews},
        {"up_to_the_limit_with_both_live", 50, 20, 30, false, kRenews},
        {"past_the_limit_with_both_live", 49, 20, 30, false, false},
        {"another_class", 100, 20, 33, false, false},
        {"a_large_block", 1000, 100, 110, false, false},
        {"the_injected_failure_due", 100, 20, 30, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Memory memory(c.limit);
        ASSERT_NE(memory.allocateSized(c.oldSize), nullptr);
        if (c.failNext) memory.failAllocationNumber(1);
        EXPECT_EQ(memory.renewSized(c.oldSize, c.newSize), c.renewed);
        EXPECT_EQ(memory.liveBytes(), c.renewed ? c.newSize : c.oldSize);
        EXPECT_EQ(memory.allocationCount(), c.renewed ? 2u : 1u);
        // A failure that was due is still due for the next real allocation.
        EXPECT_EQ(memory.allocateSized(1) == nullptr, c.failNext);
    }
}

}  // namespace
}  // namespace zev
