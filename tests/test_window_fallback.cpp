// Where no window can open: the headless player with one line on stderr, unless the user
// asked for the window (exit status 2, nothing played).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <optional>
#include <string>

#include "player_rig.h"

namespace zev {
namespace {

class WindowFallback : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
            const char* v = std::getenv(name);
            saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
            unsetenv(name);
        }
    }
    // The environment as it was, unset names included: the window tests in the same
    // process skip on an unset DISPLAY rather than fail on a dead one.
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    static test::PlayerRun play(std::vector<std::string> options) {
        test::RunSetup setup;
        setup.files["t.zev"] = test::oneScript("print 1\n");
        setup.options = std::move(options);
        return test::runPlayer(setup);
    }
    static long lines(const std::string& s) { return std::count(s.begin(), s.end(), '\n'); }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(WindowFallback, WithoutADisplayTheDefaultIsTheHeadlessPlayerWithOneLine) {
    const test::PlayerRun run = play({});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "1\r\n" + test::kDone);
    EXPECT_EQ(lines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find("zevp: no display"), std::string::npos) << run.err;
}

TEST_F(WindowFallback, AWindowThatCannotOpenIsOneLineAndTheHeadlessPlayerByDefault) {
    setenv("DISPLAY", ":97531", 1);  // no such server
    const test::PlayerRun run = play({});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "1\r\n" + test::kDone);
    EXPECT_EQ(lines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find("zevp: cannot open a window"), std::string::npos) << run.err;
}

TEST_F(WindowFallback, AWindowAskedForThatCannotOpenIsStatus2) {
    for (const char* display : {"", ":97531"}) {
        if (*display) setenv("DISPLAY", display, 1);
        const test::PlayerRun run = play({"--video=window"});
        EXPECT_EQ(run.status, 2) << display;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(lines(run.err), 1) << run.err;
        EXPECT_EQ(run.err.rfind("zevp: cannot open a window", 0), 0u) << run.err;
    }
}

TEST_F(WindowFallback, VideoNoneIsQuietAndABadVideoIsRefused) {
    setenv("DISPLAY", ":97531", 1);
    const test::PlayerRun none = play({"--video=none"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.err, "");
    const test::PlayerRun bad = play({"--video=vga"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_NE(bad.err.find("--video"), std::string::npos);
}

}  // namespace
}  // namespace zev
