// Files for the tests: whole files read and written, temporary folders, shell quoting.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zev::test {

// A folder under /tmp, removed with everything in it at the end.
struct TempDir {
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();
    std::filesystem::path path;
};

// The whole file; empty when it cannot be read.
std::vector<uint8_t> readBytes(const std::filesystem::path& path);
std::string readText(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes);
void writeText(const std::filesystem::path& path, std::string_view text);

// The text as one word of a POSIX shell command line.
std::string shellQuoted(const std::string& s);

}  // namespace zev::test
