// The far heap of the emulated machine: allocations count against a fixed amount of free
// memory, so a program sees "not enough memory" exactly where a DOS machine of that size would.
#pragma once

#include <cstdint>
#include <unordered_map>

namespace zev {

class Memory {
  public:
    explicit Memory(uint64_t limit) : limit_(limit) {}
    ~Memory();  // releases whatever is still allocated
    Memory(const Memory&) = delete;
    Memory& operator=(const Memory&) = delete;

    // Null when the live total would pass the limit (or an injected failure is due).
    void* allocate(uint32_t size);
    void release(void* p);

    uint64_t freeBytes() const { return limit_ - live_; }
    uint64_t liveBytes() const { return live_; }
    uint64_t allocationCount() const { return count_; }  // allocations asked for so far

    // Test hook: the allocation with this number (1 = the next one) fails; 0 turns it off.
    void failAllocationNumber(uint64_t n) { failAt_ = n ? count_ + n : 0; }

  private:
    uint64_t limit_;
    uint64_t live_ = 0;
    uint64_t count_ = 0;
    uint64_t failAt_ = 0;
    std::unordered_map<void*, uint32_t> sizes_;
};

}  // namespace zev
