#include "platform/zero_pages.h"

#include <sys/mman.h>

#include <cstring>
#include <new>
#include <utility>

namespace zev {
namespace {

uint8_t* mapZeroPages(size_t bytes) {
    if (bytes == 0) return nullptr;
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    return static_cast<uint8_t*>(pages);
}

}  // namespace

ZeroedBytes::ZeroedBytes(size_t size) : bytes_(mapZeroPages(size)), size_(size) {}

ZeroedBytes::~ZeroedBytes() {
    if (bytes_) munmap(bytes_, size_);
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
