// font.lib and star.lib: files that are no libraries end in the player's own errors, and
// the places the player looks for them when no data directory is given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "container/side_file_search.h"
#include "player_rig.h"
#include "test_files.h"

namespace zev::test {
namespace {

// Each case spoils one library with a shell command run before the player starts, leaving the
// other intact, so the single error printed must name the spoiled one. Exit status 1 goes with it.
TEST(SideFiles, WhatIsNoLibraryEndsInThePlayersOwnError) {
    // A directory, a device and a pipe all count as not found, since none is a regular file.
    // Opening a pipe that has no writer blocks by default, so a player that simply opened it would
    // hang here. The 2G file is regular and is refused for its length instead; truncate makes it
    // sparse, so it takes next to no disk space.
    const struct {
        const char* prepare;
        const char* message;
    } cases[] = {
        {"rm font.lib && mkdir font.lib", "File not found: font.lib"},
        // The CPU limit ends a player that reads for ever.
        {"ulimit -t 20 && rm font.lib && ln -s /dev/zero font.lib", "File not found: font.lib"},
        {"rm font.lib && mkfifo font.lib", "File not found: font.lib"},
        {"truncate -s 2G font.lib", "File too long: font.lib"},
        {"rm star.lib && mkdir star.lib", "File not found: star.lib"},
        {"ulimit -t 20 && rm star.lib && ln -s /dev/zero star.lib", "File not found: star.lib"},
    };
    for (const auto& c : cases) {
        RunSetup setup;
        setup.files["t.zev"] = oneScript("print 1\n");
        setup.prepare = c.prepare;
        const PlayerRun run = runPlayer(setup);
        EXPECT_EQ(run.out, fatalLine(8, c.message)) << c.prepare;
        EXPECT_EQ(run.status, 1) << c.prepare;
    }
}

TEST(SideFiles, LookedForBesideTheContainerThenBesideTheInstalledProgram) {
    // Moves the libraries along with the container, so the current directory holds none and only
    // the container's folder can supply them.
    const std::string inLesson = "mkdir lesson && mv t.zev font.lib star.lib lesson/";
    // Here the container stays behind and the libraries go to share/zevp, a sibling of the copied
    // program's bin folder. They can be found only from where the program itself lies.
    const std::string installed = "mkdir -p prefix/bin prefix/share/zevp && cp " +
                                  shellQuoted(ZEVP_BINARY) +
                                  " prefix/bin/zevp && mv font.lib star.lib prefix/share/zevp/";
    // The last two rows are failures. A bad font.lib in the current directory is an error even
    // though lesson/ holds a good one, and a font.lib that loads still leaves star.lib to be found
    // by its own search.
    const struct {
        std::string prepare;
        std::string program;
        std::string container;
        std::string out;
    } cases[] = {
        {inLesson, "", "lesson/t.zev", "1\r\n" + kDone},
        {installed, "prefix/bin/zevp", "t.zev", "1\r\n" + kDone},
        // The current directory wins over the container's folder, even with a bad file.
        {inLesson + " && echo x >font.lib", "", "lesson/t.zev",
         fatalLine(8, "Bad file format: font.lib")},
        {inLesson + " && rm lesson/star.lib && cp lesson/font.lib .", "", "lesson/t.zev",
         fatalLine(8, "File not found: star.lib")},
    };
    for (const auto& c : cases) {
        RunSetup setup;
        setup.files["t.zev"] = oneScript("print 1\n");
        setup.prepare = c.prepare;
        setup.program = c.program;
        setup.args = {c.container};
        const PlayerRun run = runPlayer(setup);
        EXPECT_EQ(run.out, c.out) << c.prepare;
    }
}

TEST(SideFiles, AMissingLibrarySaysWhereThePlayerLooked) {
    RunSetup setup;
    setup.files["t.zev"] = oneScript("print 1\n");
    // With no libraries written, every place fails and the message has to list them all.
    setup.sideFiles = false;
    // Moving the container makes its folder differ from the current directory, so each gets its
    // own mention.
    setup.prepare = "mkdir lesson && mv t.zev lesson/";
    setup.args = {"lesson/t.zev"};
    PlayerRun run = runPlayer(setup);
    EXPECT_EQ(run.out, fatalLine(8, "File not found: font.lib"));
    for (const char* place : {"the current directory", "lesson", "share/zevp", "--data-dir"})
        EXPECT_NE(run.err.find(place), std::string::npos) << place << "\n" << run.err;

    // Given a data directory, the player looks there alone.
    setup.options = {"--video=none", "--data-dir=libs"};
    // The folder exists but is empty, so what fails is the lookup of the file in it.
    setup.prepare += " && mkdir libs";
    run = runPlayer(setup);
    EXPECT_EQ(run.out, fatalLine(8, "File not found: font.lib"));
    EXPECT_NE(run.err.find("libs"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("current directory"), std::string::npos) << run.err;
}

// Where a search looks, as the message names the places, for the container paths a user
// gives: the container's folder as written, without the separators that end it.
TEST(SideFiles, TheContainersFolderAsTheUserWroteIt) {
    const std::string here = "the current directory";
    // A lone "/" is kept, as stripping it would leave no folder at all. "./t.zev" and a bare
    // "t.zev" both mean the current directory, which is listed once. A data directory is reported
    // as given, yet "libs/" still joins to "libs/font.lib" with one separator.
    const struct {
        const char* dataDir;
        const char* container;
        std::vector<std::string> folders;  // without the installed folder, which comes last
        const char* path;                  // where the file was looked for first
    } cases[] = {
        {"", "t.zev", {here}, "font.lib"},
        {"", "lesson/t.zev", {here, "lesson"}, "font.lib"},
        {"", "lesson//t.zev", {here, "lesson"}, "font.lib"},
        {"", "a/lesson/", {here, "a/lesson"}, "font.lib"},
        {"", "/t.zev", {here, "/"}, "font.lib"},
        {"", "/srv/lesson/t.zev", {here, "/srv/lesson"}, "font.lib"},
        {"", "./t.zev", {here}, "font.lib"},
        {"libs", "lesson/t.zev", {"libs"}, "libs/font.lib"},
        {"libs/", "t.zev", {"libs/"}, "libs/font.lib"},
        {"/", "t.zev", {"/"}, "/font.lib"},
        {".", "lesson/t.zev", {here}, "font.lib"},
    };
    for (const auto& c : cases) {
        const SideFileSearch search = findSideFile(c.dataDir, c.container, "font.lib");
        EXPECT_FALSE(search.found) << c.container;
        EXPECT_EQ(search.path, c.path) << c.container;
        std::vector<std::string> folders = search.folders;
        // Without a data directory the installed folder ends the list; it is checked here and
        // removed, so the rows need not repeat it.
        if (!*c.dataDir) {
            // Must stop the test, because back() and pop_back() on an empty vector are undefined.
            ASSERT_FALSE(folders.empty()) << c.container;
            EXPECT_EQ(folders.back(),
                      (std::filesystem::path(ZEVP_BUILD_DIR) / "share/zevp").string())
                << c.container;
            folders.pop_back();
        }
        EXPECT_EQ(folders, c.folders) << c.container;
    }
}

TEST(SideFiles, TheFirstFolderHoldingARegularFileWins) {
    TempDir dir;
    const std::filesystem::path lesson = dir.path / "lesson";
    // Creates lesson/ as well, which the next write needs.
    std::filesystem::create_directories(lesson / "star.lib");  // a folder is no side file
    // One byte is no valid library, but the search looks only for a regular file and does not read
    // the contents.
    writeText(lesson / "font.lib", "x");
    const std::string container = (lesson / "t.zev").string();
    const SideFileSearch font = findSideFile("", lesson.string() + "//t.zev", "font.lib");
    EXPECT_TRUE(font.found);
    EXPECT_EQ(font.path, (lesson / "font.lib").string());
    // The list ends at the folder that held the file, so the installed folder is absent.
    EXPECT_EQ(font.folders, (std::vector<std::string>{"the current directory", lesson.string()}));
    // The directory of that name is passed over and the later folders have no star.lib either.
    EXPECT_FALSE(findSideFile("", container, "star.lib").found);
    const SideFileSearch inDataDir = findSideFile(lesson.string() + "/", container, "font.lib");
    EXPECT_TRUE(inDataDir.found);
    EXPECT_EQ(inDataDir.path, (lesson / "font.lib").string());
}

}  // namespace
}  // namespace zev::test
