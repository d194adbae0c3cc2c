// DOS file services for the player: open read-only in binary mode, read, seek from the
// start, length, close, the system's text for the last error, and a read-only mapping of a
// regular file's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace zev {

// Bytes of a file mapped read-only: its pages come from the system's file cache as they are
// first read, without a copy or a zeroed buffer. Unmapped when it goes.
class FileMapping {
  public:
    FileMapping() = default;
    ~FileMapping() { unmap(); }
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;
    FileMapping(FileMapping&& other) noexcept { *this = std::move(other); }
    FileMapping& operator=(FileMapping&& other) noexcept;

    const uint8_t* data() const { return bytes_; }
    uint32_t size() const { return size_; }

  private:
    friend class File;
    void unmap();

    const uint8_t* bytes_ = nullptr;
    uint32_t size_ = 0;
};

class File {
  public:
    File() = default;
    ~File() { close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // A folder does not open; a device or pipe does, and then reads as it delivers.
    bool open(const std::string& path);
    // Only a regular file: the side files have a length to check before they are read.
    bool openRegular(const std::string& path);
    // Opens a copy of the bytes as an anonymous in-memory file, read like any other.
    bool openBytes(const uint8_t* data, size_t size);
    bool isOpen() const { return fd_ >= 0; }
    bool isRegular() const { return regular_; }
    void close();
    int64_t length();  // -1 on failure
    bool seek(uint32_t offset);
    int64_t read(void* buffer, uint32_t count);  // bytes read, 0 at the end, -1 on failure
    // The first size bytes (at least one) of a regular file, mapped; false on failure.
    bool map(uint32_t size, FileMapping& mapping);
    const char* lastErrorText() const;

  private:
    void adopt(int fd);
    bool fail();  // false, with the system's error kept

    int fd_ = -1;
    // Unread bytes of the last read into the buffer lie in [next_, end_), and the buffer ends
    // where the system's file offset is; a seek among its bytes moves within it. The end of
    // the file, once met, stays met until a seek, as in the C library's streams.
    char buffer_[4096];
    uint32_t next_ = 0;
    uint32_t end_ = 0;
    uint64_t offset_ = 0;  // the system's
    bool atEnd_ = false;
    int lastError_ = 0;
    bool regular_ = false;
};

}  // namespace zev
