#include "platform/zero_pages.h"

#include <sys/mman.h>

#include <array>
#include <cstring>
#include <new>
#include <utility>

namespace zev {
namespace {

struct Mapping {
    uint8_t* bytes;
    size_t size;
};

// Released mappings whose pages went back to the system: they read as zeros again. The
// player is single-threaded, and so is every machine's video memory.
struct KeptMappings {
    static constexpr size_t kMost = 8;  // the six windows of a machine, and two to spare
    std::array<Mapping, kMost> kept{};
    size_t count = 0;
};
KeptMappings keptMappings;

uint8_t* mapZeroPages(size_t bytes) {
    if (bytes == 0) return nullptr;
    KeptMappings& k = keptMappings;
    for (size_t i = k.count; i-- > 0;) {
        if (k.kept[i].size != bytes) continue;
        uint8_t* pages = k.kept[i].bytes;
        k.kept[i] = k.kept[--k.count];
        return pages;
    }
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    return static_cast<uint8_t*>(pages);
}

// The pages given back, so that the bytes read as zeros again and cost nothing until
// written; false where the system cannot (the browser's memory is one block, whose pages
// stay as they are).
bool handPagesBack(uint8_t* bytes, size_t size) {
#if defined(__EMSCRIPTEN__)
    (void)bytes;
    (void)size;
    return false;
#else
    return madvise(bytes, size, MADV_DONTNEED) == 0;
#endif
}

void releasePages(uint8_t* bytes, size_t size) {
    KeptMappings& k = keptMappings;
    if (k.count < KeptMappings::kMost && handPagesBack(bytes, size)) {
        k.kept[k.count++] = {bytes, size};
        return;
    }
    munmap(bytes, size);
}

}  // namespace

ZeroedBytes::ZeroedBytes(size_t size) : bytes_(mapZeroPages(size)), size_(size) {}

ZeroedBytes::~ZeroedBytes() {
    if (bytes_) releasePages(bytes_, size_);
}

void ZeroedBytes::clear() {
    if (bytes_ && !handPagesBack(bytes_, size_)) std::memset(bytes_, 0, size_);
}

ZeroedBytes::ZeroedBytes(const ZeroedBytes& other) : ZeroedBytes(other.size_) {
    if (size_) std::memcpy(bytes_, other.bytes_, size_);
}

ZeroedBytes& ZeroedBytes::operator=(const ZeroedBytes& other) {
    if (this != &other) *this = ZeroedBytes(other);
    return *this;
}

ZeroedBytes::ZeroedBytes(ZeroedBytes&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)) {}

ZeroedBytes& ZeroedBytes::operator=(ZeroedBytes&& other) noexcept {
    std::swap(bytes_, other.bytes_);
    std::swap(size_, other.size_);
    return *this;
}

}  // namespace zev
