// The blink's tune through the real player: the speaker recording (--wav) is cut into
// tones, whose frequencies and lengths follow the 16 steps.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "authoring/container_writer.h"
#include "player_rig.h"
#include "wav_tones.h"

namespace zev {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

using test::Tone;

std::vector<int16_t> readSamples(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return test::wavSamples({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}

// Equal neighbouring steps sound as one tone.
const std::vector<double> kTune = {523, 587, 659, 699, 784, 880, 988, 880, 784, 699, 659, 587, 523};
const std::vector<int> kStepsPerTone = {1, 1, 1, 1, 1, 1, 3, 1, 1, 1, 1, 1, 2};

class BlinkTune : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/zev-blink-e2e-XXXXXX";
        dir_ = mkdtemp(name);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The tones of a run of the script over a 640 x 480 picture and a map with S at cell 100.
    std::vector<Tone> play(const std::string& source, std::vector<std::string> args = {"t.zev"}) {
        authoring::ContainerWriter writer("blink");
        writer.addScript("main", source);
        Bytes picture = {1, 0, 0, 0, 0, 1, 0, 1, 0};
        picture.resize(picture.size() + 768 + 4, 0);
        writer.addBlock('A', "p", picture);
        Bytes cells(4800, ' ');
        cells[100] = 'S';
        cells.push_back(0);
        writer.addBlock('B', "o", cells);
        test::RunSetup setup;
        setup.files["t.zev"] = writer.bytes();
        const fs::path wav = dir_ / "tune.wav";
        setup.options.push_back("--wav=" + wav.string());
        setup.args = std::move(args);
        out_ = test::runPlayer(setup).out;
        return test::tonesOf(readSamples(wav));
    }
    std::string out_;

  private:
    fs::path dir_;
};

TEST_F(BlinkTune, SixteenStepsPlayTheScaleUpAndDown) {
    for (int ticks : {1, 5}) {
        const std::vector<Tone> got =
            play("show \"p\"\nmap \"o\"\nset blink " + std::to_string(ticks) + "\nblink \"S\"\n");
        EXPECT_NE(out_.find(test::kDone), std::string::npos) << out_;
        ASSERT_EQ(got.size(), kTune.size()) << ticks;
        for (size_t i = 0; i < kTune.size(); ++i) {
            EXPECT_NEAR(got[i].hz, kTune[i], kTune[i] * 0.015) << "tone " << i;
            // Each step lasts its ticks, give or take the wait for the next retrace.
            const double step = ticks * 65536.0 / 1193182;
            EXPECT_NEAR(got[i].seconds, kStepsPerTone[i] * step, 0.016 * kStepsPerTone[i])
                << "tone " << i << " at " << ticks << " ticks";
        }
    }
}

TEST_F(BlinkTune, NoToneWithoutABlinkingCell) {
    EXPECT_TRUE(play("show \"p\"\nmap \"o\"\nblink \"Z\"\nblink \"\"\n").empty());
    EXPECT_NE(out_.find(test::kDone), std::string::npos) << out_;
}

TEST_F(BlinkTune, DebugModeTracesTheBlinkWithoutSound) {
    EXPECT_TRUE(
        play("map \"o\"\nblink \"S\"\nblink 1 @ \"S\" using \"_\"\n", {"t.zev", "/debug"}).empty());
    EXPECT_NE(out_.find("\r\n===Blink:S\r\n===Blink:\x01"), std::string::npos) << out_;
}

}  // namespace
}  // namespace zev
