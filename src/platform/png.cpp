#include "platform/png.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace zev {
namespace {

std::string systemError() {
    return std::strerror(errno);
}

bool encode(std::FILE* file, int width, int height, const uint8_t* rgb, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // Screenshots are taken while the player runs: fast compression over the smallest file.
    image.flags = PNG_IMAGE_FLAG_FAST;
    const bool ok = png_image_write_to_stdio(&image, file, 0, rgb, 0, nullptr) != 0;
    if (!ok) error = image.message;
    png_image_free(&image);
    return ok;
}

}  // namespace

bool writePng(const std::string& path, int width, int height, const uint8_t* rgb,
              std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "empty picture";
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
    bool ok = encode(file, width, height, rgb, error);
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
