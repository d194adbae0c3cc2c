#include "tool_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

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
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) throw std::runtime_error(path + ": cannot write: " + std::strerror(errno));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            writeFailed(path, temp, error);
        }
        done += static_cast<size_t>(n);
    }
    // mkstemp makes the file private; a side file is as readable as any other output.
    int error = ::fchmod(fd, 0644) == 0 ? 0 : errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) writeFailed(path, temp, error);
}

}  // namespace zev::tools
