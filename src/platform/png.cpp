// PNG files through libpng's simplified writing API. libpng is opened at the first picture
// written, so that a run which writes none never loads it, nor zlib behind it.
#include "platform/png.h"

#include <dlfcn.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace zev {
namespace {

#define ZEV_PNG_TEXT(n) #n
#define ZEV_PNG_NUMBER(n) ZEV_PNG_TEXT(n)
// The library the headers describe: libpng16.so.16 for libpng 1.6.
constexpr const char* kLibpng =
    "libpng" ZEV_PNG_NUMBER(PNG_LIBPNG_VER_DLLNUM) ".so." ZEV_PNG_NUMBER(PNG_LIBPNG_VER_SONUM);

struct Libpng {
    decltype(&png_image_write_to_stdio) writeToStdio = nullptr;
    decltype(&png_image_free) free = nullptr;
    std::string problem;  // why it cannot be used; empty when it can
};

const Libpng& libpng() {
    static const Libpng loaded = [] {
        Libpng lib;
        void* handle = dlopen(kLibpng, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            lib.problem = dlerror();
            return lib;
        }
        lib.writeToStdio =
            reinterpret_cast<decltype(lib.writeToStdio)>(dlsym(handle, "png_image_write_to_stdio"));
        lib.free = reinterpret_cast<decltype(lib.free)>(dlsym(handle, "png_image_free"));
        if (!lib.writeToStdio || !lib.free)
            lib.problem = std::string(kLibpng) + " has no simplified writing API";
        return lib;
    }();
    return loaded;
}

std::string systemError() {
    return std::strerror(errno);
}

bool encode(const Libpng& lib, std::FILE* file, int width, int height, const uint8_t* rgb,
            std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // Screenshots are taken while the player runs: fast compression over the smallest file.
    image.flags = PNG_IMAGE_FLAG_FAST;
    const bool ok = lib.writeToStdio(&image, file, 0, rgb, 0, nullptr) != 0;
    if (!ok) error = image.message;
    lib.free(&image);
    return ok;
}

}  // namespace

bool writePng(const std::string& path, int width, int height, const uint8_t* rgb,
              std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "empty picture";
        return false;
    }
    const Libpng& lib = libpng();
    if (!lib.problem.empty()) {
        error = lib.problem;
        return false;
    }
    std::vector<char> temp(path.begin(), path.end());
    for (char c : std::string(".XXXXXX")) temp.push_back(c);
    temp.push_back('\0');
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = systemError();
        return false;
    }
    // mkstemp makes the file private; the picture gets the permissions of any new file.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        error = systemError();
        close(fd);
        unlink(temp.data());
        return false;
    }
    bool ok = encode(lib, file, width, height, rgb, error);
    if (std::fclose(file) != 0 && ok) {
        error = systemError();
        ok = false;
    }
    if (ok && std::rename(temp.data(), path.c_str()) != 0) {
        error = systemError();
        ok = false;
    }
    if (!ok) unlink(temp.data());
    return ok;
}

}  // namespace zev
