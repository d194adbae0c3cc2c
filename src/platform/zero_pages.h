// Video memory straight from the system's zero pages: a page comes into being (and costs time
// and memory) when it is first written, so the 64 KiB windows of adapters a run never draws on
// cost next to nothing, and still read as zeros. A few released windows are kept, their pages
// handed back, for the next machine built in the process (a harness's next run).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zev {

// A fixed number of bytes, zero until written.
class ZeroedBytes {
  public:
    explicit ZeroedBytes(size_t size);  // throws std::bad_alloc
    ~ZeroedBytes();
    ZeroedBytes(const ZeroedBytes& other);
    ZeroedBytes& operator=(const ZeroedBytes& other);
    ZeroedBytes(ZeroedBytes&& other) noexcept;
    ZeroedBytes& operator=(ZeroedBytes&& other) noexcept;

    // Zero again, the pages handed back: nothing is written, and what is not used again
    // costs nothing.
    void clear();

    size_t size() const { return size_; }
    uint8_t* data() { return bytes_; }
    const uint8_t* data() const { return bytes_; }
    uint8_t& operator[](size_t i) { return bytes_[i]; }
    uint8_t operator[](size_t i) const { return bytes_[i]; }
    uint8_t* begin() { return bytes_; }
    uint8_t* end() { return bytes_ + size_; }
    const uint8_t* begin() const { return bytes_; }
    const uint8_t* end() const { return bytes_ + size_; }

  private:
    uint8_t* bytes_ = nullptr;
    size_t size_ = 0;
};

}  // namespace zev
