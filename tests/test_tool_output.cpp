// Where the tools' -o writes: a regular file is replaced whole and keeps its permissions, a
// device or pipe is written in place.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "test_files.h"
#include "tool_rig.h"

namespace zev::test {
namespace {

namespace fs = std::filesystem;

// The star library zevstar writes, as a file of its own.
std::string starLibrary(const TempDir& dir) {
    const ToolRun made = runIn(dir.path, ZEVSTAR_BINARY, {"-o", "reference.lib"});
    EXPECT_EQ(made.status, 0) << made.err;
    return readText(dir.path / "reference.lib");
}

ToolRun shell(const TempDir& dir, const std::string& command) {
    return runIn(dir.path, "sh", {"-c", command});
}

TEST(ToolOutput, ARegularFileIsReplacedAndKeepsItsPermissions) {
    TempDir dir;
    const std::string expected = starLibrary(dir);
    writeText(dir.path / "star.lib", "old");
    fs::permissions(dir.path / "star.lib", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("star.lib", dir.path / "link.lib");
    const ToolRun run = runIn(dir.path, ZEVSTAR_BINARY, {"-o", "link.lib"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(dir.path / "link.lib"));
    EXPECT_EQ(readText(dir.path / "star.lib"), expected);
    EXPECT_EQ(fs::status(dir.path / "star.lib").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    for (const fs::directory_entry& e : fs::directory_iterator(dir.path))  // no temporary left
        EXPECT_TRUE(e.path().extension() == ".lib") << e.path();
}

TEST(ToolOutput, DevicesAndPipesAreWrittenInPlace) {
    TempDir dir;
    const std::string expected = starLibrary(dir);
    const std::string zevstar = shellQuoted(ZEVSTAR_BINARY);
    ToolRun run = shell(dir, zevstar + " -o /dev/stdout | cat >piped.lib");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readText(dir.path / "piped.lib"), expected);

    // The standard output redirected to a file appends where the file was opened so.
    writeText(dir.path / "appended.lib", "head");
    run = shell(dir, zevstar + " -o /dev/stdout >>appended.lib");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readText(dir.path / "appended.lib"), "head" + expected);

    run =
        shell(dir, "mkfifo fifo && (cat fifo >from-fifo.lib &) && " + zevstar + " -o fifo && wait");
    EXPECT_EQ(run.status, 0) << run.err;
    struct stat st;
    ASSERT_EQ(::stat((dir.path / "fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    run = shell(dir, "sleep 0.2; cat from-fifo.lib");  // the reader may still be at work
    EXPECT_EQ(run.out, expected);

    run = runIn(dir.path, ZEVSTAR_BINARY, {"-o", "/dev/null"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    fs::create_directory(dir.path / "folder");
    run = runIn(dir.path, ZEVSTAR_BINARY, {"-o", "folder"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("folder: is a folder"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace zev::test
