// The window on a bare X server of a laptop's size (Xvfb of its own, no window manager): full
// screen covers the display with the picture filling its height at 4:3, clicks land on the
// virtual pixel under them, the end says that it waits; a task set that ends at its start-up
// opens no window. Skipped without Xvfb or xdotool.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "authoring/container_writer.h"
#include "authoring/picture_builder.h"
#include "hosts/window/window_blit.h"
#include "player_rig.h"
#include "png_pixels.h"
#include "test_files.h"
#include "window_rig.h"
#include "x11_screen.h"

namespace zev {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

bool installed(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// A 640 x 480 picture of 16 colours in a texture that shows any pixel out of place.
Bytes texture() {
    authoring::RgbImage image;
    image.width = 640;
    image.height = 480;
    image.rgb.resize(640 * 480 * 3);
    for (uint32_t y = 0; y < 480; ++y) {
        for (uint32_t x = 0; x < 640; ++x) {
            const uint32_t k = (x / 3 + y / 5 * 3 + x * y / 97) % 16;
            uint8_t* p = &image.rgb[(y * 640 + x) * 3];
            p[0] = static_cast<uint8_t>(k * 17);
            p[1] = static_cast<uint8_t>(k & 1 ? 255 : k * 8);
            p[2] = static_cast<uint8_t>(255 - k * 16);
        }
    }
    return authoring::buildPicture(image);
}

// Every cell of the map holds its own character, so a click tells the cell it landed on.
char cellChar(int cell) {
    return static_cast<char>(0x21 + cell % 90);
}

Bytes lesson() {
    authoring::ContainerWriter w("screen");
    w.addBlock('A', "p", texture());
    Bytes cells(4800);
    for (int i = 0; i < 4800; ++i) cells[i] = static_cast<uint8_t>(cellChar(i));
    cells.push_back(0);
    w.addBlock('B', "o", cells);
    w.addScript("main", "show \"p\"\nmap \"o\"\nask a$, 6\nprint a$\n");
    return w.bytes();
}

std::string shell(const std::string& command) {
    return test::shellOutput(command);
}

struct Laptop {
    int width, height;
    ViewRect view;  // where the picture fills the height at 4:3
};

class WindowOnBareX : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!installed("Xvfb") || !installed("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
        test::writeBytes(dir_.path / "t.zev", lesson());
        test::writeBytes(dir_.path / "font.lib", test::testFontLibrary());
        test::writeBytes(dir_.path / "star.lib", test::testStarLibrary());
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    void start(const std::string& display, const std::vector<std::string>& args) {
        pid_ = test::startPlayer(dir_.path, args, display);
    }
    int finish() { return test::awaitExit(pid_, std::chrono::seconds(10)); }

    test::TempDir dir_;
    pid_t pid_ = -1;
};

// The window pixels the picture should show: the headless player's screenshot of the same
// screen, scaled into the view, black around it.
bool showsPicture(const test::ScreenPixels& screen, const test::Pixels& shot, const ViewRect& v,
                  std::string& problem) {
    Frame frame;
    frame.resize(shot.width, shot.height);
    frame.rgb = shot.rgb;
    std::vector<uint32_t> want;
    ScaledView(v, shot.width, shot.height, ScaleMode::Sharp)
        .draw(frame, {v.x, v.y, v.w, v.h}, want);
    for (int y = 0; y < screen.height; ++y) {
        for (int x = 0; x < screen.width; ++x) {
            const bool inside = x >= v.x && x < v.x + v.w && y >= v.y && y < v.y + v.h;
            // The pointer sits in the picture's bottom-right corner.
            if (inside && (x - v.x) * 640 >= 616 * v.w && (y - v.y) * 480 >= 456 * v.h) continue;
            const uint32_t expected =
                inside ? want[static_cast<size_t>(y - v.y) * v.w + (x - v.x)] : 0;
            if (screen.at(x, y) != expected) {
                problem = "at " + std::to_string(x) + "," + std::to_string(y);
                return false;
            }
        }
    }
    return true;
}

// The first window column (row) whose pixel centre lies in the virtual column (row) at.
int firstWindowPixel(int origin, int extent, int span, int at) {
    return origin + static_cast<int>(std::ceil(static_cast<double>(at) * extent / span - 0.5));
}

TEST_F(WindowOnBareX, FullScreenFillsTheHeightAndClicksLandOnThePixelUnderThem) {
    const Laptop laptops[] = {{1366, 768, {171, 0, 1024, 768}}, {1024, 600, {112, 0, 800, 600}}};
    test::RunSetup reference;
    reference.files["t.zev"] = lesson();
    reference.replay = "type abcdef\n";
    reference.options = {"--video=none", "--screenshot=shot.png"};
    reference.keep = {"shot.png"};
    const test::Pixels shot = test::decodePng(test::runPlayer(reference).kept["shot.png"]);
    ASSERT_EQ(shot.width, 640);

    for (const Laptop& laptop : laptops) {
        SCOPED_TRACE(std::to_string(laptop.width) + "x" + std::to_string(laptop.height));
        const test::BareXServer server(laptop.width, laptop.height);
        ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
        const std::string xdo = "env DISPLAY=" + server.display() + " xdotool ";
        start(server.display(), {"--video=window", "--fullscreen", "t.zev"});
        const std::string window = test::playerWindow(pid_, server.display());
        ASSERT_FALSE(window.empty()) << test::readText(dir_.path / "err.txt");
        shell(xdo + "mousemove " + std::to_string(laptop.width - 1) + " " +
              std::to_string(laptop.height - 1));

        const ViewRect& v = laptop.view;
        test::ScreenPixels screen;
        std::string problem = "nothing grabbed";
        bool shown = false;
        for (int attempt = 0; attempt < 40 && !shown; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            shown = test::grabScreen(server.display(), screen) &&
                    showsPicture(screen, shot, v, problem);
        }
        EXPECT_TRUE(shown) << "the screen differs from the scaled picture " << problem;

        // Either side of a column edge and of a row edge (the player's cells begin at
        // 8 n - 1), the picture's first pixel and its last (the driver keeps the pointer at
        // 635, 475).
        const int cx = firstWindowPixel(v.x, v.w, 640, 8 * 37 - 1);
        const int cy = firstWindowPixel(v.y, v.h, 480, 8 * 20 + 3);
        const int rx = firstWindowPixel(v.x, v.w, 640, 8 * 51 + 3);
        const int ry = firstWindowPixel(v.y, v.h, 480, 8 * 33 - 1);
        const struct {
            int x, y, cell;
        } clicks[] = {
            {cx, cy, 20 * 80 + 37}, {cx - 1, cy, 20 * 80 + 36},
            {rx, ry, 33 * 80 + 51}, {rx, ry - 1, 32 * 80 + 51},
            {v.x, v.y, 0},          {v.x + v.w - 1, v.y + v.h - 1, 59 * 80 + 79},
        };
        std::string expected;
        for (const auto& c : clicks) {
            shell(xdo + "mousemove " + std::to_string(c.x) + " " + std::to_string(c.y) +
                  " click 1");
            std::this_thread::sleep_for(std::chrono::milliseconds(300));  // one click a pass
            expected += cellChar(c.cell);
        }
        std::string title;
        for (int attempt = 0; attempt < 40; ++attempt) {
            title = shell(xdo + "getwindowname " + window);
            if (title.find("press a key") != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_EQ(title, "zevp - t.zev - press a key or click to close");
        shell(xdo + "key space");
        ASSERT_EQ(finish(), 0) << test::readText(dir_.path / "err.txt");
        EXPECT_EQ(test::readText(dir_.path / "out.txt"),
                  "## MAP o\r\n" + expected + "\r\n" + test::kDone)
            << test::readText(dir_.path / "err.txt");
    }
}

// A run that ends before its first task (no such file, no task set, a bad font.lib) says so
// on stdout as the headless player does and ends without opening a window; a task that runs
// opens one.
TEST_F(WindowOnBareX, ARunThatEndsAtItsStartUpOpensNoWindow) {
    const test::BareXServer server(1024, 600);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const struct {
        const char* name;
        Bytes container;
        Bytes fontLibrary;
    } cases[] = {
        {"no such file", {}, test::testFontLibrary()},
        {"no task set", Bytes(300, 'x'), test::testFontLibrary()},
        {"a bad font.lib", test::oneScript("print 1\n"), Bytes(40, 0xFF)},
    };
    const test::EnvironmentVariable display("DISPLAY", server.display());
    const test::EnvironmentVariable sound("SDL_AUDIODRIVER", "dummy");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::RunSetup setup;
        if (!c.container.empty()) setup.files["t.zev"] = c.container;
        setup.sideFiles = false;
        setup.files["font.lib"] = c.fontLibrary;
        setup.files["star.lib"] = test::testStarLibrary();
        const test::PlayerRun headless = test::runPlayer(setup);
        test::MapWatch watch(server.display());
        setup.options = {"--video=window"};
        const test::PlayerRun run = test::runPlayer(setup);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.status, headless.status);
        EXPECT_EQ(run.out, headless.out);
        EXPECT_EQ(watch.mapped(), 0) << "a window showed";
    }

    test::writeBytes(dir_.path / "t.zev", test::oneScript("print 1\n"));
    test::MapWatch watch(server.display());
    start(server.display(), {"--video=window", "t.zev"});
    const std::string window = test::playerWindow(pid_, server.display());
    ASSERT_FALSE(window.empty()) << "a task ran: its window must show";
    EXPECT_GE(watch.mapped(), 1);
    shell("DISPLAY=" + server.display() + " xdotool mousemove --window " + window +
          " 10 10 click 1");
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(test::readText(dir_.path / "out.txt"), "1\r\n" + test::kDone);
}

}  // namespace
}  // namespace zev
