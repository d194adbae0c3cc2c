#include "platform/memory.h"

#include <cstdlib>

namespace zev {

Memory::~Memory() {
    for (auto& [p, size] : sizes_) std::free(p);
}

void* Memory::allocate(uint32_t size) {
    ++count_;
    if (failAt_ != 0 && count_ == failAt_) {
        failAt_ = 0;
        return nullptr;
    }
    if (live_ + size > limit_) return nullptr;
    // Zeroed, so that a run never depends on what the host's heap held before.
    void* p = std::calloc(size ? size : 1, 1);
    if (!p) return nullptr;
    sizes_.emplace(p, size);
    live_ += size;
    return p;
}

void Memory::release(void* p) {
    auto it = sizes_.find(p);
    if (it == sizes_.end()) return;
    live_ -= it->second;
    std::free(p);
    sizes_.erase(it);
}

}  // namespace zev
