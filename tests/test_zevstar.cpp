// zevstar: star.lib as the player's loader reads it, the look of the frames, and the tool's
// command line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/player.h"
#include "graphics/stars.h"
#include "hosts/headless/headless_host.h"
#include "platform/machine.h"
#include "test_files.h"

namespace zev {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Sprite = std::array<std::array<int, 8>, 8>;  // [y][x] colour

// 8 sets of 7 frames use the first 56 of the 80 sprites loaded.
constexpr int kSets = 8, kFrames = 7;

struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

struct ZevstarTest : ::testing::Test {
    fs::path dir;

    void SetUp() override {
        char name[] = "/tmp/zev-zevstar-XXXXXX";
        dir = mkdtemp(name);
    }
    void TearDown() override { fs::remove_all(dir); }

    int run(const std::string& args, std::string* err = nullptr) {
        // args goes to the shell unquoted, so one string can carry several arguments. out.txt
        // stays in the folder, where a test can read it after the run.
        const std::string command =
            "cd '" + dir.string() + "' && '" + ZEVSTAR_BINARY + "' " + args + " >out.txt 2>err.txt";
        const int raw = std::system(command.c_str());
        if (err) {
            const Bytes e = test::readBytes(dir / "err.txt");
            err->assign(e.begin(), e.end());
        }
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    // The sprites as the player's loader converts star.lib: colour of each pixel from the
    // four plane bytes of its SpriteRow, checked against the row's mask.
    std::vector<Sprite> loadedSprites() {
        HeadlessHost host;
        MachineConfig cfg;
        // Must outlive the machine, which gets the bare pointer; the order of declaration sees to
        // that.
        const std::unique_ptr<std::FILE, FileClose> out(std::tmpfile());
        Machine m{cfg, host, out.get()};
        Player p{m};
        p.dataDir = dir.string();
        loadStarSprites(p);
        std::vector<Sprite> sprites(80);
        for (int j = 0; j < 640; ++j) {
            // Each row is 5 bytes, the mask and then four planes, and 8 rows make a sprite. Row 83
            // starts at byte 415 and is row 3 of sprite 10.
            const uint8_t* row = p.stars.rows + 5 * j;
            for (int x = 0; x < 8; ++x) {
                int colour = 0;
                // The leftmost pixel is the top bit, and plane k supplies bit k of the colour. A
                // pixel set in planes 0 and 2 alone has colour 5.
                for (int k = 0; k < 4; ++k) colour |= (row[1 + k] >> (7 - x) & 1) << k;
                // The mask must be set exactly where the colour isn't 0.
                EXPECT_EQ(row[0] >> (7 - x) & 1, colour != 0) << "mask of row " << j;
                sprites[j / 8][j % 8][x] = colour;
            }
        }
        return sprites;
    }
};

int inkCount(const Sprite& s) {
    int n = 0;
    for (const auto& row : s)
        for (int c : row) n += c != 0;
    return n;
}

// The colour most pixels of a sprite have.
int mainColour(const Sprite& s) {
    std::map<int, int> counts;
    for (const auto& row : s)
        for (int c : row)
            if (c) ++counts[c];
    // Colour 0 is never counted, so 0 comes back only for an empty sprite. The map runs in
    // ascending order and a later colour must have strictly more pixels, so the lowest colour wins
    // a tie.
    int best = 0;
    for (auto [c, n] : counts)
        if (best == 0 || n > counts[best]) best = c;
    return best;
}

TEST_F(ZevstarTest, StarsGrowFromAPointToARayedStarInColoursOfTheirOwn) {
    ASSERT_EQ(run("-o star.lib"), 0);
    const Bytes file = test::readBytes(dir / "star.lib");
    ASSERT_EQ(file.size(), 256u + 2560u);
    // The build made its own star.lib, so equal bytes show that two separate runs agree.
    EXPECT_EQ(file, test::readBytes(fs::path(ZEVP_BUILD_DIR) / "star.lib"))
        << "the same every time";

    const std::vector<Sprite> sprites = loadedSprites();
    std::set<int> mainColours;
    for (int set = 0; set < kSets; ++set) {
        // The frames of a set are consecutive: set 2 starts at sprite 14.
        const Sprite* frames = &sprites[kFrames * set];
        // Frame 0 is one faint pixel at the centre: a wrong band, column or bit order moves it.
        EXPECT_EQ(inkCount(frames[0]), 1) << "set " << set;
        // The star occupies columns and rows 0 to 6 of the 8x8 sprite, so its centre is pixel 3,3.
        EXPECT_NE(frames[0][3][3], 0) << "set " << set;
        for (int f = 1; f < kFrames; ++f)
            EXPECT_LE(inkCount(frames[f - 1]), inkCount(frames[f])) << "set " << set << " " << f;
        EXPECT_GE(inkCount(frames[6]), 20) << "set " << set;
        // The full star is symmetric about its centre pixel in both directions.
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x) {
                // Mirroring about column 3 pairs x with 6 - x, for example 1 with 5. The next
                // check does the same for rows.
                EXPECT_EQ(frames[6][y][x], frames[6][y][6 - x]) << set << ": " << x << "," << y;
                EXPECT_EQ(frames[6][y][x], frames[6][6 - y][x]) << set << ": " << x << "," << y;
            }
        mainColours.insert(mainColour(frames[6]));
    }
    // The set drops duplicates, so two star sets sharing a main colour would leave fewer than 8
    // entries.
    EXPECT_EQ(mainColours.size(), size_t{kSets}) << "every set has its own main colour";
    EXPECT_EQ(mainColours.count(0), 0u);
    // Sprites 56 to 79 belong to no set and must be empty.
    for (int s = kSets * kFrames; s < 80; ++s) EXPECT_EQ(inkCount(sprites[s]), 0) << s;
}

TEST_F(ZevstarTest, CommandLine) {
    std::string err;
    EXPECT_EQ(run("--help", &err), 0);
    EXPECT_EQ(test::readBytes(dir / "out.txt").size() > 0, true);
    // No arguments, -o without a value, an extra argument and an unknown option are usage errors
    // with status 2. The failed write below gives 1.
    for (const char* bad : {"", "-o", "-o a.lib extra", "--size=9 -o a.lib"}) {
        EXPECT_EQ(run(bad, &err), 2) << bad;
        EXPECT_NE(err.find("(see zevstar --help)"), std::string::npos) << bad << ": " << err;
    }
    EXPECT_EQ(run("-o none/star.lib", &err), 1);
    EXPECT_EQ(err, "zevstar: none/star.lib: cannot write: No such file or directory\n");
}

}  // namespace
}  // namespace zev
