#include "platform/files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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
    if (fd < 0) {
        lastError_ = errno;
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {  // a folder is no file to read
        lastError_ = EISDIR;
        ::close(fd);
        return false;
    }
    regular_ = S_ISREG(st.st_mode);
    // A regular file reads the same either way; a device or pipe gets its blocking reads back.
    const bool blocking = regular_ || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0;
    f_ = blocking ? fdopen(fd, "rb") : nullptr;
    if (!f_) {
        lastError_ = errno;
        ::close(fd);
        return false;
    }
    useBuffer();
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
    if (fd < 0) {
        lastError_ = errno;
        return false;
    }
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) {
            lastError_ = errno;
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    regular_ = true;
    f_ = ::lseek(fd, 0, SEEK_SET) == 0 ? fdopen(fd, "rb") : nullptr;
    if (!f_) {
        lastError_ = errno;
        ::close(fd);
        return false;
    }
    useBuffer();
    return true;
}

// The stream reads through the file's own buffer: the C library would ask the system for
// the file's block size to allocate one.
void File::useBuffer() {
    std::setvbuf(f_, buffer_, _IOFBF, sizeof buffer_);
}

void File::close() {
    if (f_) std::fclose(f_);
    f_ = nullptr;
}

int64_t File::length() {
    struct stat st;
    if (fstat(fileno(f_), &st) != 0) {
        lastError_ = errno;
        return -1;
    }
    return st.st_size;
}

bool File::seek(uint32_t offset) {
    if (std::fseek(f_, static_cast<long>(offset), SEEK_SET) != 0) {
        lastError_ = errno;
        return false;
    }
    return true;
}

int64_t File::read(void* buffer, uint32_t count) {
    const size_t n = std::fread(buffer, 1, count, f_);
    if (n == 0 && std::ferror(f_)) {
        lastError_ = errno;
        std::clearerr(f_);
        return -1;
    }
    return static_cast<int64_t>(n);
}

bool File::map(uint32_t size, FileMapping& mapping) {
    mapping.unmap();
    void* bytes = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fileno(f_), 0);
    if (bytes == MAP_FAILED) {
        lastError_ = errno;
        return false;
    }
    mapping.bytes_ = static_cast<const uint8_t*>(bytes);
    mapping.size_ = size;
    return true;
}

const char* File::lastErrorText() const {
    return std::strerror(lastError_);
}

}  // namespace zev
