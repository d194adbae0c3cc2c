// The far heap of the emulated machine: allocations count against a fixed amount of free
// memory, so a program sees "not enough memory" exactly where a DOS machine of that size would.
// Small blocks are cut from pages by size class as they are needed and go back to a list of
// their class, so that a script's string temporaries cost no trip to the host's heap; every
// live block is found again in constant time through an open-addressed table of addresses. A caller
// that keeps each block's size itself allocates with allocateSized and gives the size back on
// release: its small blocks stay out of the address table.
#pragma once

#include <cstdint>
#include <vector>

namespace zev {

class Memory {
  public:
    explicit Memory(uint64_t limit) : limit_(limit) {}
    ~Memory();  // releases whatever is still allocated
    Memory(const Memory&) = delete;
    Memory& operator=(const Memory&) = delete;

    // Null when the live total would pass the limit (or an injected failure is due).
    // The bytes start zeroed.
    void* allocate(uint32_t size);
    void release(void* p);  // null and addresses it did not hand out are ignored
    // As allocate and release, for a block released only by releaseSized with its size.
    void* allocateSized(uint32_t size);
    void releaseSized(void* p, uint32_t size);
    // Counts size bytes the program holds outside this heap (a mapped file) as one
    // allocation, against the same limit: false where allocate would fail. refund gives
    // them back.
    bool charge(uint32_t size);
    void refund(uint32_t size) { live_ -= size; }
    // Lets a small block of oldSize bytes from allocateSized serve as a new one of newSize,
    // counted and limited as allocating that while the old one is live and then releasing the
    // old one; false, with nothing changed, when the two sizes are not of one class or the
    // allocation would fail. Its bytes keep what they held.
    bool renewSized(uint32_t oldSize, uint32_t newSize);

    uint64_t freeBytes() const { return limit_ - live_; }
    uint64_t liveBytes() const { return live_; }
    uint64_t allocationCount() const { return count_; }  // allocations asked for so far

    // Whether the injected failure is due within the next n allocations.
    bool failsWithin(uint64_t n) const { return failAt_ != 0 && failAt_ <= count_ + n; }
    // Counts n allocations that were made and released at once, none of them a failure.
    void countAllocations(uint64_t n) { count_ += n; }

    // Test hook: the allocation with this number (1 = the next one) fails; 0 turns it off.
    void failAllocationNumber(uint64_t n) { failAt_ = n ? count_ + n : 0; }

  private:
    struct Slot {
        void* address = nullptr;  // null: free
        uint32_t size = 0;
    };
    static constexpr uint32_t kClassBytes = 16;  // small blocks round up to a multiple
    static constexpr int kSmallClasses = 4;      // ... of at most 64 bytes
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool kPooled = false;  // the sanitizer sees every block on its own
#else
    static constexpr bool kPooled = true;
#endif

    static bool recorded(uint32_t size) {
        return !kPooled || size > kClassBytes * kSmallClasses;
    }
    static int classOf(uint32_t size) {
        return size ? static_cast<int>((size - 1) / kClassBytes) : 0;
    }
    bool admit(uint32_t size);
    void* take(uint32_t size);
    void giveBack(void* p, uint32_t size);
    Slot* find(void* p);
    void insert(void* p, uint32_t size);
    void erase(Slot* slot);
    void grow();

    uint64_t limit_;
    uint64_t live_ = 0;
    uint64_t count_ = 0;
    uint64_t failAt_ = 0;
    std::vector<Slot> slots_;  // a power of two in size, at most half full
    uint32_t used_ = 0;
    // Blocks of one size: those released, and the rest of the page being carved, which is
    // cut a block at a time as it is needed.
    struct SizeClass {
        std::vector<void*> released;
        char* next = nullptr;
        char* end = nullptr;
    };
    SizeClass classes_[kSmallClasses];
    std::vector<void*> pages_;  // where the small blocks were carved from
};

}  // namespace zev
