// The player in a real window (an X display, xdotool as the user): typed answers in Latin
// and Cyrillic, a click on an object, the end-of-run wait, Ctrl+C; stdout, exit status and
// the final screenshot against the headless player on the same task. Skipped where there is
// no display or no xdotool (run them under xvfb-run).
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "authoring/container_writer.h"
#include "player_rig.h"
#include "test_files.h"
#include "window_rig.h"
#include "x11_close.h"

namespace zev {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

constexpr int kObjectCell = 85;  // column 5, row 1: INT 33h (43, 11)

// A 640 x 480 picture of colour 4 (red) over a band of the screen.
Bytes redBand() {
    Bytes b = {1};
    for (uint16_t v : {uint16_t{0}, uint16_t{0}, uint16_t{80}, uint16_t{64}}) {
        b.push_back(v & 0xFF);
        b.push_back(v >> 8);
    }
    Bytes palette(768, 0);
    palette[4 * 3] = 63;
    b.insert(b.end(), palette.begin(), palette.end());
    for (uint32_t i = 0; i < 80u * 64 * 4; ++i) b.push_back((4 >> (i % 4)) & 1 ? 0xFF : 0);
    return b;
}

Bytes container() {
    authoring::ContainerWriter w("window");
    w.addBlock('A', "p", redBand());
    Bytes cells(4800, ' ');
    cells[kObjectCell] = 'T';
    cells.push_back(0);
    w.addBlock('B', "o", cells);
    w.addScript("main",
                "show \"p\"\nmap \"o\"\ninput \"name\" n$\nprint n$\nask a$\nprint a$\n"
                "ask b$, 1\nprint b$\n");
    return w.bytes();
}

std::vector<uint8_t> pixels(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    return rgb;
}

std::string shell(const std::string& command) {
    return test::shellOutput(command);
}

class WindowPlayer : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no DISPLAY: run under xvfb-run";
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "xdotool is not installed";
        char name[] = "/tmp/zev-window-e2e-XXXXXX";
        dir_ = mkdtemp(name);
        write("t.zev", container());
        write("font.lib", test::testFontLibrary());
        write("star.lib", test::testStarLibrary());
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    void write(const std::string& file, const Bytes& data) {
        std::ofstream(dir_ / file, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()),
                   static_cast<std::streamsize>(data.size()));
    }

    // Starts zevp in a window with the options on the file; waits for its window and gives its id
    // (unless told not to look for it).
    std::string start(std::vector<std::string> args, bool findWindow = true,
                      const std::string& file = "t.zev") {
        args.push_back(file);
        pid_ = test::startPlayer(dir_, args);
        if (!findWindow) return {};
        const std::string window = test::playerWindow(pid_);
        // The pointer goes over the window, so that it has the keyboard without a window
        // manager too.
        shell("xdotool mousemove --window " + window + " 600 470 windowfocus " + window +
              " 2>/dev/null");
        return window;
    }

    // The player's exit status, or -1 when it has not ended within the time.
    int finish(std::chrono::seconds within = std::chrono::seconds(15)) {
        return test::awaitExit(pid_, within);
    }
    bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

    static void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(400)); }

    fs::path dir_;
    pid_t pid_ = -1;
};

TEST_F(WindowPlayer, TypedAnswersAndAClickPlayAsTheHeadlessPlayerDoes) {
    const std::string window = start({"--video=window", "--scale=1", "--screenshot=win.png"});
    ASSERT_FALSE(window.empty()) << "no window came up: " << test::readText(dir_ / "err.txt");
    const std::string xdo = "xdotool ";
    shell(xdo + "type --delay 40 'Вася'");  // the input statement's line
    shell(xdo + "key Return");
    pause();
    shell(xdo + "type --delay 40 'дом5'");  // an answer in Cyrillic and a digit
    shell(xdo + "key Return");
    pause();
    // The object's cell: at scale 1 in 640 x 480 window and INT 33h positions are one.
    shell(xdo + "mousemove --window " + window + " 43 11 click 1");
    pause();
    EXPECT_TRUE(running()) << "the player must wait at the end until a key";
    shell(xdo + "key space");
    ASSERT_EQ(finish(), 0) << test::readText(dir_ / "err.txt");

    // The same task headless, from a replay.
    const fs::path replay = dir_ / "in.replay";
    std::ofstream(replay) << "line Вася\ntype дом5\nkey Enter\nclick cell " << kObjectCell << "\n";
    const std::string headless = "cd '" + dir_.string() + "' && '" + ZEVP_BINARY +
                                 "' --video=none --replay=in.replay --screenshot=headless.png "
                                 "t.zev >hout.txt 2>herr.txt";
    ASSERT_EQ(std::system(headless.c_str()), 0) << test::readText(dir_ / "herr.txt");

    const std::string out = test::readText(dir_ / "out.txt");
    EXPECT_EQ(out, "## MAP o\r\nname? Вася\r\nВася\r\nдом5\r\nT\r\n" + test::kDone);
    EXPECT_EQ(out, test::readText(dir_ / "hout.txt"));
    const std::vector<uint8_t> shot = pixels(dir_ / "win.png");
    ASSERT_EQ(shot.size(), 640u * 480 * 3);
    EXPECT_EQ(shot[0], 255);  // the red band is there
    EXPECT_TRUE(shot == pixels(dir_ / "headless.png"));
}

TEST_F(WindowPlayer, CtrlCInTheTerminalEndsThePlayerAsEscDoes) {
    const std::string window = start({"--video=window", "--scale=1"});
    ASSERT_FALSE(window.empty()) << "no window came up: " << test::readText(dir_ / "err.txt");
    pause();
    kill(pid_, SIGINT);
    // No wait at the end: the user asked the player to go.
    ASSERT_EQ(finish(std::chrono::seconds(5)), 0);
    EXPECT_EQ(test::readText(dir_ / "out.txt"), "## MAP o\r\nname? " + test::kByUser);
}

TEST_F(WindowPlayer, ClosingTheWindowEndsThePlayerAsEscDoes) {
    const std::string window = start({"--video=window", "--scale=1"});
    ASSERT_FALSE(window.empty()) << "no window came up: " << test::readText(dir_ / "err.txt");
    pause();
    ASSERT_TRUE(test::askToClose(std::stoul(window)));
    ASSERT_EQ(finish(std::chrono::seconds(5)), 0);
    EXPECT_EQ(test::readText(dir_ / "out.txt"), "## MAP o\r\nname? " + test::kByUser);
}

TEST_F(WindowPlayer, ClosingTheWindowAtTheEndKeepsThePlayersExitStatus) {
    write("bad.zev", [] {
        authoring::ContainerWriter w;
        w.addScript("main", "print 1\nx = 1 / 0\n");
        return w.bytes();
    }());
    const std::string window = start({"--video=window", "--scale=1"}, true, "bad.zev");
    ASSERT_FALSE(window.empty()) << "no window came up: " << test::readText(dir_ / "err.txt");
    pause();
    EXPECT_TRUE(running()) << "the final screen must stay until it is dismissed";
    ASSERT_TRUE(test::askToClose(std::stoul(window)));
    EXPECT_EQ(finish(std::chrono::seconds(5)), 1);
    EXPECT_TRUE(test::isScriptError(test::readText(dir_ / "out.txt"), "Value out of range"));
}

TEST_F(WindowPlayer, AReplayInAWindowDoesNotWaitAtTheEnd) {
    std::ofstream(dir_ / "in.replay") << "line x\ntype ab\nkey Enter\nkey Esc\n";
    start({"--video=window", "--scale=1", "--replay=in.replay"}, false);
    ASSERT_EQ(finish(), 0) << test::readText(dir_ / "err.txt");
    const std::string headless = "cd '" + dir_.string() + "' && '" + ZEVP_BINARY +
                                 "' --video=none --replay=in.replay t.zev >hout.txt";
    ASSERT_EQ(std::system(headless.c_str()), 0);
    EXPECT_EQ(test::readText(dir_ / "out.txt"), test::readText(dir_ / "hout.txt"));
    EXPECT_NE(test::readText(dir_ / "out.txt").find(test::kByUser), std::string::npos);
}

}  // namespace
}  // namespace zev
