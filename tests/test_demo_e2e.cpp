// The demo lesson played through by demo/solution.replay in the real player, headless, as
// `zevp` without arguments in a copy of the built demo folder: the exact console output,
// the exit status and the screenshots of the key moments against the goldens in
// demo/golden (compared as decoded pixels).
//
// After a deliberate change to the demo, the art or the player's drawing, write the
// goldens afresh from a run and look at them before committing:
//     ZEVP_UPDATE_GOLDENS=1 build/tests/zev_tests --gtest_filter='DemoLesson.*'
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "player_rig.h"
#include "png_pixels.h"
#include "test_files.h"

namespace zev {
namespace {

namespace fs = std::filesystem;

const fs::path kDemoSource = fs::path(ZEVP_SOURCE_DIR) / "demo";
const fs::path kDemoBuilt = fs::path(ZEVP_BUILD_DIR) / "demo";
const fs::path kGolden = kDemoSource / "golden";

test::Bytes bytesOf(const fs::path& path) {
    const std::string s = test::readText(path);
    return test::Bytes(s.begin(), s.end());
}

void writeGolden(const std::string& name, const std::string& bytes) {
    fs::create_directories(kGolden);
    std::ofstream(kGolden / name, std::ios::binary) << bytes;
}

// The shot files the replay names, in its order.
std::vector<std::string> shotsOf(const std::string& replay) {
    std::vector<std::string> shots;
    std::istringstream lines(replay);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("shot ", 0) == 0) shots.push_back(line.substr(5));
    }
    return shots;
}

TEST(DemoLesson, SolutionPlaysThroughToTheScore) {
    test::RunSetup setup;
    setup.sideFiles = false;
    for (const char* name : {"tmp.zev", "font.lib", "star.lib"}) {
        ASSERT_TRUE(fs::exists(kDemoBuilt / name)) << kDemoBuilt / name;
        setup.files[name] = bytesOf(kDemoBuilt / name);
    }
    setup.args = {};
    setup.replay = test::readText(kDemoSource / "solution.replay");
    setup.keep = shotsOf(setup.replay);
    ASSERT_FALSE(setup.keep.empty());
    const test::PlayerRun run = test::runPlayer(setup);

    const bool update = getenv("ZEVP_UPDATE_GOLDENS") != nullptr;
    if (update) writeGolden("stdout.txt", run.out);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, test::readText(kGolden / "stdout.txt"));
    EXPECT_TRUE(run.out.ends_with("Аня: 8 / 15\r\n" + test::kDone)) << run.out;
    for (const std::string& shot : setup.keep) {
        SCOPED_TRACE(shot);
        ASSERT_EQ(run.kept.count(shot), 1u) << "the replay's shot was not taken";
        if (update) writeGolden(shot, run.kept.at(shot));
        const test::Pixels taken = test::decodePng(run.kept.at(shot));
        const test::Pixels golden = test::decodePng(test::readText(kGolden / shot));
        ASSERT_GT(golden.width, 0) << "no golden " << kGolden / shot;
        EXPECT_EQ(test::firstDifference(taken, golden), "");
    }
}

}  // namespace
}  // namespace zev
