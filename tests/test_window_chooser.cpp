// Started without a file and with --choose (the desktop menu's command), the player asks the
// desktop's file chooser (here a stand-in zenity on PATH) and plays what was chosen; a
// cancel ends it quietly; with no chooser installed it says so, in a window where a display
// is there (a bare X server here).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <signal.h>

#include <algorithm>
#include <thread>

#include "player_rig.h"
#include "test_files.h"
#include "window_rig.h"
#include "x11_screen.h"

namespace zev {
namespace {

class WindowChooser : public ::testing::Test {
  protected:
    // A zenity that records its arguments in the player's folder and answers with the script.
    void fakeZenity(const std::string& answer) {
        const auto zenity = bin_.path / "zenity";
        test::writeText(zenity, "#!/bin/sh\necho \"$@\" >chooser.txt\n" + answer + "\n");
        chmod(zenity.c_str(), 0755);
    }
    static test::PlayerRun play(std::vector<std::string> args) {
        test::RunSetup setup;
        setup.files["t.zev"] = test::oneScript("print 1\n");
        setup.options = {"--video=none", "--choose"};
        setup.args = std::move(args);
        setup.keep = {"chooser.txt"};
        return test::runPlayer(setup);
    }

    test::TempDir bin_;
};

TEST_F(WindowChooser, TheChosenFilePlaysAndAFileGivenIsPlayedWithoutAsking) {
    const test::EnvironmentVariable path("PATH", bin_.path.string());
    fakeZenity("echo \"$PWD/t.zev\"");
    const test::PlayerRun chosen = play({});
    EXPECT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_EQ(chosen.out, "1\r\n" + test::kDone);
    EXPECT_NE(chosen.kept.at("chooser.txt").find("--file-selection"), std::string::npos);
    EXPECT_NE(chosen.kept.at("chooser.txt").find("*.zev"), std::string::npos);

    const test::PlayerRun given = play({"t.zev"});
    EXPECT_EQ(given.status, 0) << given.err;
    EXPECT_EQ(given.out, "1\r\n" + test::kDone);
    EXPECT_EQ(given.kept.count("chooser.txt"), 0u) << "the chooser was asked";
}

TEST_F(WindowChooser, ACancelledChoiceEndsThePlayerQuietly) {
    const test::EnvironmentVariable path("PATH", bin_.path.string());
    fakeZenity("exit 1");
    const test::PlayerRun run = play({});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}

TEST_F(WindowChooser, WithoutAChooserTheUserIsToldInAWindowOrOnStderr) {
    {
        const test::EnvironmentVariable path("PATH", bin_.path.string());
        const test::EnvironmentVariable display("DISPLAY", "");
        const test::PlayerRun run = play({});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("zevp: no file chooser is installed", 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
    }
    if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0)
        GTEST_SKIP() << "needs Xvfb and xdotool";
    const test::BareXServer server(1024, 600);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    test::TempDir dir;
    test::MapWatch watch(server.display());
    pid_t pid;
    {
        const test::EnvironmentVariable path("PATH", bin_.path.string());
        pid = test::startPlayer(dir.path, {"--choose"}, server.display());
    }
    for (int attempt = 0; attempt < 50 && watch.mapped() == 0; ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(watch.mapped(), 1) << "no message window: " << test::readText(dir.path / "err.txt");
    EXPECT_EQ(test::awaitExit(pid, std::chrono::milliseconds(300)), -1) << "it waits to be read";
    // The pointer over the message gives it the keyboard; Enter is its OK.
    test::shellOutput("env DISPLAY=" + server.display() + " xdotool mousemove --window " +
                      std::to_string(watch.lastMapped()) + " 20 20 key Return");
    EXPECT_EQ(test::awaitExit(pid, std::chrono::seconds(5)), 2);
    EXPECT_EQ(test::readText(dir.path / "out.txt"), "");
    if (pid > 0) kill(pid, SIGKILL);
}

}  // namespace
}  // namespace zev
