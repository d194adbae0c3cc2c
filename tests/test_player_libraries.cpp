// The shared libraries the headless player loads: the C library alone for a run that writes
// no picture, libpng (and zlib behind it) only once a picture is written, never SDL.
#include <gtest/gtest.h>

#include <string>

#include "player_rig.h"

namespace zev::test {
namespace {

// The libraries the dynamic loader reported opening, one name a line.
std::string loadedLibraries(const std::string& loaderLog) {
    std::string names;
    for (size_t at = loaderLog.find("file="); at != std::string::npos;
         at = loaderLog.find("file=", at + 1)) {
        const size_t end = loaderLog.find_first_of(" ;\n", at);
        names += loaderLog.substr(at + 5, end - at - 5) + "\n";
    }
    return names;
}

TEST(PlayerLibraries, LoadedOnlyWhenUsed) {
    const struct {
        const char* option;
        bool png;
    } cases[] = {{"--video=none", false}, {"--screenshot=end.png", true}};
    for (const auto& c : cases) {
        RunSetup setup;
        setup.files["t.zev"] = oneScript("print 1\n");
        setup.options = {"--video=none", c.option};
        setup.prepare = "export LD_DEBUG=files";
        setup.keep = {"end.png"};
        const PlayerRun run = runPlayer(setup);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string loaded = loadedLibraries(run.err);
        ASSERT_NE(loaded.find("libc.so"), std::string::npos) << "no loader log:\n" << run.err;
        EXPECT_EQ(loaded.find("libpng") != std::string::npos, c.png) << c.option << "\n" << loaded;
        EXPECT_EQ(loaded.find("libz.so") != std::string::npos, c.png) << c.option << "\n" << loaded;
        EXPECT_EQ(run.kept.count("end.png") == 1, c.png) << c.option;
        EXPECT_EQ(loaded.find("SDL"), std::string::npos) << c.option << "\n" << loaded;
#if !defined(__SANITIZE_ADDRESS__)
        // The program carries its own C++ runtime (the sanitizers' runtime wants the shared one).
        EXPECT_EQ(loaded.find("libstdc++"), std::string::npos) << c.option << "\n" << loaded;
        // Nor does it need the math library (libpng brings it along).
        if (!c.png) {
            EXPECT_EQ(loaded.find("libm.so"), std::string::npos) << loaded;
        }
#endif
    }
}

}  // namespace
}  // namespace zev::test
