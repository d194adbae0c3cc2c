// The desktop's side of the player as the package installs it: a valid menu entry whose
// command opens a task set or asks for one, for the type that the MIME database gives .zev
// files by name and by their first bytes, with the icon beside it. Skipped where
// desktop-file-validate or update-mime-database is missing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "authoring/container_writer.h"
#include "test_files.h"
#include "window_rig.h"

namespace zev {
namespace {

namespace fs = std::filesystem;

const fs::path kDesktop = fs::path(ZEVP_SOURCE_DIR) / "data" / "desktop";

bool installed(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// The value of the key in the entry's main group, or empty.
std::string entryValue(const std::string& entry, const std::string& key) {
    std::istringstream lines(entry);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return {};
}

TEST(WindowDesktop, TheEntryIsValidAndPlaysTheFileOpenedOrAsksForOne) {
    if (!installed("desktop-file-validate")) GTEST_SKIP() << "desktop-file-validate is missing";
    const fs::path entry = kDesktop / "zevp.desktop";
    EXPECT_EQ(test::shellOutput("desktop-file-validate " + test::shellQuoted(entry) + " 2>&1"), "");
    const std::string text = test::readText(entry);
    const std::string exec = entryValue(text, "Exec");
    EXPECT_EQ(exec.rfind("zevp ", 0), 0u) << exec;
    EXPECT_NE(exec.find(" --choose"), std::string::npos) << "no file: the chooser";
    EXPECT_NE(exec.find(" %f"), std::string::npos) << "a file opened: played";
    EXPECT_TRUE(fs::exists(kDesktop / (entryValue(text, "Icon") + ".svg")));
    EXPECT_EQ(entryValue(text, "Terminal"), "false");
}

TEST(WindowDesktop, TheEntrysTypeIsWhatTaskSetsAreKnownAsByNameAndContent) {
    if (!installed("update-mime-database")) GTEST_SKIP() << "update-mime-database is missing";
    const test::TempDir mime;
    fs::create_directories(mime.path / "packages");
    fs::copy_file(kDesktop / "zevp-mime.xml", mime.path / "packages" / "zevp.xml");
    ASSERT_EQ(
        std::system(
            ("update-mime-database " + test::shellQuoted(mime.path) + " >/dev/null 2>&1").c_str()),
        0);
    const std::string type = test::readText(mime.path / "types");
    ASSERT_FALSE(type.empty());
    const std::string name = type.substr(0, type.find('\n'));
    EXPECT_EQ(entryValue(test::readText(kDesktop / "zevp.desktop"), "MimeType"), name + ";");
    EXPECT_NE(test::readText(mime.path / "globs2").find(name + ":*.zev"), std::string::npos);
    EXPECT_NE(test::readText(mime.path / "icons").find(name + ":zevp"), std::string::npos);
    // The magic is the first bytes of every container the tools write.
    const std::vector<uint8_t> container = authoring::ContainerWriter("x").bytes();
    const std::string head(container.begin(), container.begin() + 5);
    const std::string magic = test::readText(mime.path / "magic");
    EXPECT_NE(magic.find(name), std::string::npos);
    EXPECT_NE(magic.find(std::string("\0\5", 2) + head), std::string::npos) << head;
}

}  // namespace
}  // namespace zev
