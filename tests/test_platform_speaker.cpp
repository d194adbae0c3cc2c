/*
 * Drives a Speaker on a virtual clock, records it through a WavRecorder and reads the finished WAV
 * file back. A test starts the recording, switches tones while moving the clock forward, finishes,
 * and only then calls samples, which loads the file into bytes and returns the part after the
 * header. Expected positions follow from time multiplied by 44100 samples a second. The port test
 * needs no recording and asks the speaker directly.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/speaker.h"
#include "platform/wav_recorder.h"

namespace zev {
namespace {

namespace fs = std::filesystem;

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    // The top byte is widened before the shift because it would otherwise be promoted to a signed
    // int, where a value of 0x80 or more reaches the sign bit. The caller must make sure that four
    // bytes exist from at onwards.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

class SpeakerFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process number keeps test processes running at the same time out of each other's
        // directory.
        dir = fs::temp_directory_path() / ("zev_speaker_" + std::to_string(getpid()));
        fs::create_directories(dir);
        path = (dir / "out.wav").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    std::vector<int16_t> samples() {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        std::vector<int16_t> s;
        // Samples begin after the 44-byte header. The bound i + 1 leaves out an odd last byte, and
        // a file that could not be read gives no samples.
        for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
            s.push_back(static_cast<int16_t>(le16(bytes, i)));
        }
        return s;
    }
    void advanceMillis(uint32_t ms) { clock.advanceTo(clock.now() + Clock::millisToPit(ms)); }
    // The speaker recorded from now on.
    bool startRecording() {
        // A null result means that the file could not be started; the speaker then gets no
        // listener.
        recorder = WavRecorder::start(path);
        if (recorder) speaker.addListener(*recorder);
        return recorder != nullptr;
    }
    // Needs a successful startRecording first, as recorder is null until then. Passing the present
    // time lets the silence after the last change be part of the file.
    bool finishRecording() { return recorder->finish(clock.now()); }

    fs::path dir;
    std::string path;
    std::vector<uint8_t> bytes;
    // The order of these members matters: speaker is built on clock, so clock comes first, and
    // recorder, being last, is destroyed before both.
    Clock clock{ClockMode::Virtual};
    Speaker speaker{clock};
    std::unique_ptr<WavRecorder> recorder;
};

// Rising zero crossings, as the recording's reader finds them.
std::vector<size_t> risingCrossings(const std::vector<int16_t>& s, size_t from, size_t to) {
    std::vector<size_t> at;
    // Starts at 1 at the earliest because each sample is compared with the one before. Since 0
    // counts as low, the step from silence into a tone is a crossing too; to must not exceed the
    // number of samples.
    for (size_t i = std::max<size_t>(from, 1); i < to; ++i) {
        if (s[i - 1] <= 0 && s[i] > 0) at.push_back(i);
    }
    return at;
}

TEST_F(SpeakerFixture, HeaderDescribes44100HzMono16BitPcm) {
    ASSERT_TRUE(startRecording());
    advanceMillis(1000);
    ASSERT_TRUE(finishRecording());
    // Has to come before the header checks, because it is what fills bytes.
    std::vector<int16_t> s = samples();
    ASSERT_EQ(bytes.size(), 44u + 2 * 44100);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(le32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(bytes, 16), 16u);
    EXPECT_EQ(le16(bytes, 20), 1);  // PCM
    EXPECT_EQ(le16(bytes, 22), 1);  // mono
    EXPECT_EQ(le32(bytes, 24), 44100u);
    EXPECT_EQ(le32(bytes, 28), 88200u);
    EXPECT_EQ(le16(bytes, 32), 2);
    EXPECT_EQ(le16(bytes, 34), 16);
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    EXPECT_EQ(le32(bytes, 40), 2u * 44100);
    for (int16_t v : s) ASSERT_EQ(v, 0);  // silence throughout
}

TEST_F(SpeakerFixture, ATone100MsLongGivesItsPeriodsBetweenSilences) {
    ASSERT_TRUE(startRecording());
    advanceMillis(50);
    speaker.toneOn(1000);
    EXPECT_TRUE(speaker.sounding());
    EXPECT_NEAR(speaker.frequency(), 1000.0, 0.5);
    advanceMillis(100);
    speaker.toneOff();
    advanceMillis(50);
    ASSERT_TRUE(finishRecording());
    std::vector<int16_t> s = samples();
    // 200 ms at 44100 Hz are 8820 samples. The tone covers samples 2205 to 6615, about 100 periods
    // of 44.1 samples, so 2000 and 7000 lie in the silences and 3000 inside the tone.
    ASSERT_EQ(s.size(), 8820u);
    std::vector<size_t> up = risingCrossings(s, 0, s.size());
    // Stops the test when there are too few crossings, as front, back and the division by size - 1
    // need them.
    ASSERT_GE(up.size(), 99u);
    EXPECT_LE(up.size(), 101u);
    EXPECT_NEAR(static_cast<double>(up.front()), 2205, 1);
    EXPECT_NEAR(static_cast<double>(up.back() - up.front()) / (up.size() - 1), 44.1, 0.2);
    EXPECT_EQ(s[2000], 0);
    EXPECT_EQ(s[7000], 0);
    EXPECT_EQ(std::abs(s[3000]), 8000);
}

TEST_F(SpeakerFixture, ChangingTheFrequencyKeepsThePhase) {
    ASSERT_TRUE(startRecording());
    speaker.toneOn(523);
    advanceMillis(200);
    speaker.toneOn(587);
    advanceMillis(200);
    ASSERT_TRUE(finishRecording());
    std::vector<int16_t> s = samples();
    std::vector<size_t> up = risingCrossings(s, 0, s.size());
    // A restarted wave would leave one short period at the change; a continuous one gives
    // only periods between the two tones'.
    for (size_t i = 1; i < up.size(); ++i) {
        double period = static_cast<double>(up[i] - up[i - 1]);
        // The bounds are about 74.1 and 85.3 samples, the two periods of 75.1 and 84.3 with one
        // sample of rounding on either side.
        EXPECT_GE(period, 44100.0 / 587 - 1) << "at " << up[i];
        EXPECT_LE(period, 44100.0 / 523 + 1) << "at " << up[i];
    }
}

TEST_F(SpeakerFixture, PortBitsGateTheToneAndOddFrequenciesStaySafe) {
    speaker.toneOn(440);
    EXPECT_EQ(speaker.port61() & 3, 3);
    speaker.setPort61(speaker.port61() & ~3);  // what the player writes to silence it
    EXPECT_FALSE(speaker.sounding());
    speaker.toneOn(0);
    EXPECT_FALSE(speaker.sounding());
    // 1193182 / 5 is 238636, more than a 16-bit divisor holds, so the divisor stops at 65535 and
    // the tone is about 18.2 Hz.
    speaker.toneOn(5);
    EXPECT_TRUE(speaker.sounding());
    EXPECT_NEAR(speaker.frequency(), 1193182.0 / 65535, 1e-9);
    // Here the quotient is below 1, and the divisor stops at 1, which gives the timer's own rate.
    speaker.toneOn(2000000);
    EXPECT_NEAR(speaker.frequency(), 1193182.0, 1e-9);
}

TEST_F(SpeakerFixture, NothingHalfWrittenRemains) {
    {
        auto abandoned = WavRecorder::start(path);
        ASSERT_TRUE(abandoned);
        speaker.addListener(*abandoned);
        speaker.toneOn(440);
        advanceMillis(10);
        // The recorder is destroyed at the end of this block while the speaker lives on, so it has
        // to be taken off the listeners first.
        speaker.removeListener(*abandoned);
    }  // never finished: the temporary file goes
    EXPECT_TRUE(fs::is_empty(dir));
    // A missing directory is not created; start returns null.
    EXPECT_FALSE(WavRecorder::start((dir / "missing" / "x.wav").string()));
    // Finished once: the file stays as it was, whatever the speaker does after.
    ASSERT_TRUE(startRecording());
    advanceMillis(10);
    ASSERT_TRUE(finishRecording());
    const auto finished = fs::file_size(path);
    speaker.toneOn(440);
    advanceMillis(10);
    // A second finish reports failure, and the size check after it shows that the later tone added
    // nothing.
    EXPECT_FALSE(finishRecording());
    EXPECT_EQ(fs::file_size(path), finished);
}

}  // namespace
}  // namespace zev
