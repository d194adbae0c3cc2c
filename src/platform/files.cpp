#include "platform/files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zev {

FileMapping& FileMapping::operator=(FileMapping&& other) noexcept {
    std::swap(bytes_, other.bytes_);
    std::swap(size_, other.size_);
    return *this;
}

void FileMapping::unmap() {
    if (bytes_) munmap(const_cast<uint8_t*>(bytes_), size_);
    bytes_ = nullptr;
    size_ = 0;
}

bool File::open(const std::string& path) {
    close();
    // Not blocking keeps a pipe without a writer from holding the open up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail();
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {  // a folder is no file to read
        lastError_ = EISDIR;
        ::close(fd);
        return false;
    }
    regular_ = S_ISREG(st.st_mode);
    // A regular file reads the same either way; a device or pipe gets its blocking reads back.
    if (!regular_ && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        lastError_ = errno;
        ::close(fd);
        return false;
    }
    adopt(fd);
    return true;
}

bool File::openRegular(const std::string& path) {
    if (!open(path)) return false;
    if (regular_) return true;
    close();
    lastError_ = EINVAL;
    return false;
}

bool File::openBytes(const uint8_t* data, size_t size) {
    close();
    const int fd = memfd_create("zev-bytes", MFD_CLOEXEC);
    if (fd < 0) return fail();
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) {
            lastError_ = errno;
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        lastError_ = errno;
        ::close(fd);
        return false;
    }
    regular_ = true;
    adopt(fd);
    return true;
}

void File::adopt(int fd) {
    fd_ = fd;
    next_ = end_ = 0;
    offset_ = 0;
    atEnd_ = false;
}

bool File::fail() {
    lastError_ = errno;
    return false;
}

void File::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int64_t File::length() {
    struct stat st;
    if (fstat(fd_, &st) != 0) {
        fail();
        return -1;
    }
    return st.st_size;
}

// A directory walk seeks to each header in turn: one buffer serves the headers it holds.
// Only a regular file: a pipe refuses every seek.
bool File::seek(uint32_t offset) {
    const uint64_t bufferStart = offset_ - end_;
    if (regular_ && end_ > 0 && offset >= bufferStart && offset - bufferStart <= end_) {
        next_ = static_cast<uint32_t>(offset - bufferStart);
    } else {
        if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return fail();
        offset_ = offset;
        next_ = end_ = 0;
    }
    atEnd_ = false;
    return true;
}

// Through the buffer, except what fills a whole buffer or more, which goes straight to the
// caller. An error after some bytes gives those bytes; the next read meets it again.
int64_t File::read(void* buffer, uint32_t count) {
    auto* out = static_cast<char*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        if (next_ < end_) {
            const uint32_t n = std::min(end_ - next_, count - done);
            std::memcpy(out + done, buffer_ + next_, n);
            next_ += n;
            done += n;
            continue;
        }
        if (atEnd_) break;
        const bool direct = count - done >= sizeof buffer_;
        const ssize_t got =
            direct ? ::read(fd_, out + done, count - done) : ::read(fd_, buffer_, sizeof buffer_);
        if (got < 0) {
            lastError_ = errno;
            return done ? done : -1;
        }
        offset_ += static_cast<uint64_t>(got);
        if (got == 0) {
            atEnd_ = true;
        } else if (direct) {
            done += static_cast<uint32_t>(got);
            next_ = end_ = 0;  // the buffer's bytes no longer end at the offset
        } else {
            next_ = 0;
            end_ = static_cast<uint32_t>(got);
        }
    }
    return done;
}

bool File::map(uint32_t size, FileMapping& mapping) {
    mapping.unmap();
    void* bytes = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd_, 0);
    if (bytes == MAP_FAILED) return fail();
    mapping.bytes_ = static_cast<const uint8_t*>(bytes);
    mapping.size_ = size;
    return true;
}

const char* File::lastErrorText() const {
    return std::strerror(lastError_);
}

}  // namespace zev
