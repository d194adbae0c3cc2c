#include "tool_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace zev::tools {
namespace {

bool takeOption(Arguments& a, std::string_view arg, std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) {
        const std::string prefix = "--" + std::string(name) + "=";
        if (arg.starts_with(prefix)) {
            a.options[std::string(name)] = arg.substr(prefix.size());
            return true;
        }
    }
    return false;
}

void setOutput(Arguments& a, std::string_view file) {
    if (file.empty()) throw UsageError("-o needs a file name");
    if (!a.output.empty()) throw UsageError("-o given twice");
    a.output = file;
}

[[noreturn]] void writeFailed(const std::string& path, const std::string& temp, int error) {
    ::unlink(temp.c_str());
    throw std::runtime_error(path + ": cannot write: " + std::strerror(error));
}

// Every byte to fd; 0, or the error that stopped it.
int writeAll(int fd, std::span<const uint8_t> bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        done += static_cast<size_t>(n);
    }
    return 0;
}

// A device, a pipe or a socket is written as it is: there is nothing to rename over it.
// The standard output and error are written where they already stand (a file opened for
// appending stays so).
void writeInPlace(const std::string& path, std::span<const uint8_t> bytes) {
    const int standard = path == "/dev/stdout"   ? STDOUT_FILENO
                         : path == "/dev/stderr" ? STDERR_FILENO
                                                 : -1;
    const int fd =
        standard >= 0 ? standard : ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error(path + ": cannot write: " + std::strerror(errno));
    if (standard >= 0) std::fflush(standard == STDOUT_FILENO ? stdout : stderr);
    int error = writeAll(fd, bytes);
    if (standard < 0 && ::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) throw std::runtime_error(path + ": cannot write: " + std::strerror(error));
}

mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

Arguments parseArguments(int argc, char** argv, std::initializer_list<std::string_view> names,
                         std::initializer_list<std::string_view> flags) {
    Arguments a;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            a.help = true;
        } else if (arg == "-o") {
            if (i + 1 == argc) throw UsageError("-o needs a file name");
            setOutput(a, argv[++i]);
        } else if (arg.starts_with("-o")) {
            setOutput(a, arg.substr(2));
        } else if (arg.starts_with("--") &&
                   std::find(flags.begin(), flags.end(), arg.substr(2)) != flags.end()) {
            a.flags.emplace(arg.substr(2));
        } else if (!takeOption(a, arg, names)) {
            if (arg.starts_with("-")) throw UsageError("unknown option '" + std::string(arg) + "'");
            a.operands.emplace_back(arg);
        }
    }
    return a;
}

int runTool(const char* tool, const std::function<void()>& body) {
    try {
        body();
        return kExitOk;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "%s: %s (see %s --help)\n", tool, e.what(), tool);
        return kExitBadUsage;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", tool, e.what());
        return kExitBadInput;
    }
}

void writeWholeFile(const std::string& path, std::span<const uint8_t> bytes) {
    struct stat st;
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) throw std::runtime_error(path + ": is a folder");
    // /dev/stdout names the standard output even where that is a regular file.
    const bool systemName = path.starts_with("/dev/") || path.starts_with("/proc/");
    if (exists && (!S_ISREG(st.st_mode) || systemName)) return writeInPlace(path, bytes);
    // Through a symbolic link the file it names is replaced, and the link stays.
    const std::unique_ptr<char, decltype(&std::free)> real(
        exists ? ::realpath(path.c_str(), nullptr) : nullptr, &std::free);
    const std::string target = real ? real.get() : path;
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) throw std::runtime_error(path + ": cannot write: " + std::strerror(errno));
    int error = writeAll(fd, bytes);
    // mkstemp makes the file private; a replaced file keeps its permissions, a new one
    // gets those any new file gets.
    if (error == 0 && ::fchmod(fd, exists ? st.st_mode & 07777 : newFileMode()) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) writeFailed(path, temp, error);
}

}  // namespace zev::tools
