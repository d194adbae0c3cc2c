/*
 * Hands out zeroed blocks while keeping a running total against a limit. Each request passes
 * admit, which counts it, and then take, which uses the host heap for large blocks and pages cut
 * by size class for small ones. Blocks from allocate, and large ones from allocateSized, are
 * entered in a hash table that gives their size on release. Small blocks from allocateSized are
 * not, so their caller must return the exact size. Pages are kept until the destructor.
 */
#include "platform/memory.h"

#include <cstdlib>
#include <cstring>

namespace zev {
namespace {

constexpr uint32_t kPageBytes = 4096;

size_t hashOf(const void* p, size_t mask) {
    const auto v = reinterpret_cast<uintptr_t>(p);
    // The lowest four address bits are dropped, as aligned blocks hardly differ there; the
    // multiplication spreads the rest before the mask picks a slot.
    return static_cast<size_t>((v >> 4) * 0x9E3779B97F4A7C15ull >> 20) & mask;
}

}  // namespace

Memory::~Memory() {
    for (const Slot& s : slots_) {
        // Small blocks may be in the table too, but they lie inside pages and must not be freed
        // singly.
        if (s.address && recorded(s.size)) std::free(s.address);
    }
    for (void* page : pages_) std::free(page);
}

// Counts the allocation and tells whether it may be made.
bool Memory::admit(uint32_t size) {
    // Refused requests count as well, so injected failure numbers refer to requests, not
    // successes.
    ++count_;
    if (failAt_ != 0 && count_ == failAt_) {
        failAt_ = 0;
        return false;
    }
    return live_ + size <= limit_;
}

void* Memory::allocate(uint32_t size) {
    void* p = admit(size) ? take(size) : nullptr;
    if (!p) return nullptr;
    insert(p, size);
    live_ += size;
    return p;
}

void* Memory::allocateSized(uint32_t size) {
    void* p = admit(size) ? take(size) : nullptr;
    if (!p) return nullptr;
    if (recorded(size)) insert(p, size);  // the destructor frees what the host heap gave
    live_ += size;
    return p;
}

bool Memory::charge(uint32_t size) {
    if (!admit(size)) return false;
    live_ += size;
    return true;
}

void Memory::release(void* p) {
    Slot* slot = p ? find(p) : nullptr;
    if (!slot) return;
    // Read before erase, which clears the slot or moves another entry into it.
    const uint32_t size = slot->size;
    live_ -= size;
    erase(slot);
    giveBack(p, size);
}

void Memory::releaseSized(void* p, uint32_t size) {
    if (!p) return;
    if (recorded(size)) {
        Slot* slot = find(p);
        if (!slot) return;
        erase(slot);
    }
    live_ -= size;
    giveBack(p, size);
}

bool Memory::renewSized(uint32_t oldSize, uint32_t newSize) {
    // Sizes 20 and 30 share the 32-byte class and can be renewed; 16 and 17 do not. The old size
    // is still in live_ for the limit check.
    if (recorded(oldSize) || recorded(newSize) || classOf(oldSize) != classOf(newSize) ||
        failsWithin(1) || live_ + newSize > limit_)
        return false;
    ++count_;
    live_ = live_ - oldSize + newSize;
    return true;
}

// Zeroed, so that a run never depends on what the host's heap held before.
void* Memory::take(uint32_t size) {
    if (recorded(size)) return std::calloc(size ? size : 1, 1);
    const int cls = classOf(size);
    const uint32_t block = (cls + 1) * kClassBytes;
    SizeClass& c = classes_[cls];
    char* bytes;
    if (!c.released.empty()) {
        bytes = static_cast<char*>(c.released.back());
        c.released.pop_back();
    } else {
        // A remainder too small for a block is left unused: 48-byte blocks fit 85 times into a
        // page, leaving 16 bytes. Both pointers start null, so the first request also gets a page.
        if (static_cast<uint32_t>(c.end - c.next) < block) {
            auto* page = static_cast<char*>(std::malloc(kPageBytes));
            if (!page) return nullptr;
            pages_.push_back(page);
            c.next = page;
            c.end = page + kPageBytes;
        }
        bytes = c.next;
        c.next += block;
    }
    // Clears the whole rounded block, since released blocks and fresh pages hold old bytes.
    for (int k = 0; k <= cls; ++k) std::memset(bytes + k * kClassBytes, 0, kClassBytes);
    return bytes;
}

void Memory::giveBack(void* p, uint32_t size) {
    if (recorded(size)) return std::free(p);
    classes_[classOf(size)].released.push_back(p);
}

Memory::Slot* Memory::find(void* p) {
    if (slots_.empty()) return nullptr;
    const size_t mask = slots_.size() - 1;
    // The search ends because the table is at most half full, so a free slot exists.
    for (size_t i = hashOf(p, mask);; i = (i + 1) & mask) {
        if (slots_[i].address == p) return &slots_[i];
        if (!slots_[i].address) return nullptr;
    }
}

void Memory::insert(void* p, uint32_t size) {
    // Growing comes first, which also creates the table on first use; with 64 slots, the 33rd
    // entry doubles it.
    if (2 * (used_ + 1) > slots_.size()) grow();
    const size_t mask = slots_.size() - 1;
    size_t i = hashOf(p, mask);
    while (slots_[i].address) i = (i + 1) & mask;
    slots_[i] = {p, size};
    ++used_;
}

// Linear probing without tombstones: the entries behind the hole that would no longer be
// found move into it.
void Memory::erase(Slot* slot) {
    const size_t mask = slots_.size() - 1;
    size_t hole = static_cast<size_t>(slot - slots_.data());
    for (size_t i = (hole + 1) & mask; slots_[i].address; i = (i + 1) & mask) {
        const size_t home = hashOf(slots_[i].address, mask);
        // An entry stays if its home lies after the hole and up to i, counted around the end. With
        // the hole at 5 and i at 7, home 6 stays and home 4 moves.
        const bool reachable = hole <= i ? (home > hole && home <= i) : (home > hole || home <= i);
        if (!reachable) {
            slots_[hole] = slots_[i];
            hole = i;
        }
    }
    slots_[hole] = Slot{};
    --used_;
}

void Memory::grow() {
    std::vector<Slot> old(slots_.empty() ? 64 : slots_.size() * 2);
    old.swap(slots_);
    used_ = 0;
    // Slots depend on the mask, so each entry is inserted afresh; the doubled table is at most a
    // quarter full and cannot grow again here.
    for (const Slot& s : old) {
        if (s.address) insert(s.address, s.size);
    }
}

}  // namespace zev
