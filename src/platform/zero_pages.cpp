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
    bool written;  // its pages are handed back before it is used again
};

// The browser's memory is one block, whose pages stay as they are.
#if defined(__EMSCRIPTEN__)
constexpr bool kPagesGoBack = false;
#else
constexpr bool kPagesGoBack = true;
#endif

// Zero again: where the system can, the pages go back, so that they read as zeros and cost
// nothing until written.
void zeroAgain(uint8_t* bytes, size_t size) {
    if constexpr (kPagesGoBack) {
        if (madvise(bytes, size, MADV_DONTNEED) == 0) return;
    }
    std::memset(bytes, 0, size);
}

// Released mappings, kept for the next machine of the process (a harness's next run), and
// windows mapped ahead. The player is single-threaded, and so is every machine's video memory.
struct KeptMappings {
    static constexpr size_t kMost = 8;  // the six windows of a machine, and two to spare
    std::array<Mapping, kMost> kept{};
    size_t count = 0;
};
KeptMappings keptMappings;

// A machine's windows come in one mapping, each of them unmapped on its own later; the
// browser's mappings go only whole.
constexpr size_t kWindowsMappedTogether = kPagesGoBack ? 6 : 1;

uint8_t* takeKept(size_t bytes) {
    KeptMappings& k = keptMappings;
    for (size_t i = k.count; i-- > 0;) {
        if (k.kept[i].size != bytes) continue;
        const Mapping m = k.kept[i];
        k.kept[i] = k.kept[--k.count];
        if (m.written) zeroAgain(m.bytes, m.size);
        return m.bytes;
    }
    return nullptr;
}

uint8_t* mapZeroPages(size_t bytes) {
    if (bytes == 0) return nullptr;
    if (uint8_t* pages = takeKept(bytes)) return pages;
    const size_t together = keptMappings.count == 0 ? kWindowsMappedTogether : 1;
    void* pages =
        mmap(nullptr, bytes * together, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    auto* first = static_cast<uint8_t*>(pages);
    for (size_t i = 1; i < together; ++i)
        keptMappings.kept[keptMappings.count++] = {first + i * bytes, bytes, false};
    return first;
}

// Kept as it is: its pages go back only when it is used again, so that a process's last
// machine costs no system call at its end.
void releasePages(uint8_t* bytes, size_t size) {
    KeptMappings& k = keptMappings;
    if (kPagesGoBack && k.count < KeptMappings::kMost) {
        k.kept[k.count++] = {bytes, size, true};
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
    if (bytes_) zeroAgain(bytes_, size_);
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
