// The square wave the sound device plays from the speaker's time-stamped changes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "machine_rig.h"
#include "platform/square_wave.h"

namespace zev {
namespace {

constexpr int kRate = 44100;

std::vector<int16_t> play(std::deque<ToneChange> changes, size_t samples, size_t block = 512) {
    SquareWave wave(kRate, 0.001);  // the window's edges
    std::vector<int16_t> out(samples);
    for (size_t at = 0; at < samples; at += block) {
        wave.render(out.data() + at, std::min(block, samples - at), changes);
    }
    return out;
}

// Sign changes from minus to plus, in [from, to).
int risingEdges(const std::vector<int16_t>& s, size_t from, size_t to) {
    int n = 0;
    for (size_t i = from + 1; i < to; ++i) n += s[i - 1] < 0 && s[i] > 0;
    return n;
}

// Runs of silence (samples of 0) longer than a few samples, in [from, to).
bool hasGap(const std::vector<int16_t>& s, size_t from, size_t to) {
    int run = 0;
    for (size_t i = from; i < to; ++i) {
        run = s[i] == 0 ? run + 1 : 0;
        if (run > 2) return true;
    }
    return false;
}

TEST(WindowAudio, SilentWithoutATone) {
    const std::vector<int16_t> s = play({}, kRate / 10);
    EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](int16_t v) { return v == 0; }));
}

TEST(WindowAudio, AToneSoundsAtItsFrequencyFromItsTimeUntilItsEnd) {
    // 1000 Hz from 0.1 s to 0.6 s.
    const std::vector<int16_t> s = play({{kPitHz / 10, 1000}, {kPitHz * 6 / 10, 0}}, kRate);
    EXPECT_TRUE(
        std::all_of(s.begin(), s.begin() + kRate / 10 - 1, [](int16_t v) { return v == 0; }));
    EXPECT_NEAR(risingEdges(s, kRate / 10, kRate * 6 / 10), 500, 1);
    // After the end and a fade of a millisecond: silence.
    EXPECT_TRUE(std::all_of(s.begin() + kRate * 6 / 10 + kRate / 1000 + 1, s.end(),
                            [](int16_t v) { return v == 0; }));
}

TEST(WindowAudio, ToneEdgesFadeInsteadOfClicking) {
    const std::vector<int16_t> s = play({{0, 440}, {kPitHz / 10, 0}}, kRate / 5);
    EXPECT_LT(std::abs(s[0]), 1000);  // the first sample is far below full level
    EXPECT_EQ(std::abs(s[kRate / 1000 + 2]), 8000);
    const size_t end = kRate / 10;
    for (size_t i = end; i < end + kRate / 1000; ++i) EXPECT_LE(std::abs(s[i + 1]), std::abs(s[i]));
}

TEST(WindowAudio, AToneOutOfSilenceStartsOnARisingEdgeAsTheRecordingDoes) {
    // 440 Hz stopped half way through a period, then again after a silence.
    const uint64_t stop = kPitHz / 10 + kPitHz / 880;
    const std::vector<int16_t> s = play({{0, 440}, {stop, 0}, {kPitHz / 5, 440}}, kRate / 4);
    const size_t again = kRate / 5;
    EXPECT_EQ(s[again - 1], 0);
    for (size_t i = again; i < again + kRate / 1000; ++i) EXPECT_GE(s[i], 0) << "at " << i;
}

TEST(WindowAudio, AStepOfATuneJoinsTheNextWithoutAGapAndWithoutLosingPhase) {
    // The blink's steps: new frequencies one after the other, and a beep that stops and
    // starts again at the same moment, across block boundaries.
    const uint64_t step = kPitHz / 18;
    const std::deque<ToneChange> tune = {
        {0, 523}, {step, 659}, {2 * step, 0}, {2 * step, 784}, {3 * step, 0}};
    const std::vector<int16_t> s = play(tune, kRate / 5, 300);
    const size_t stepSamples = kRate / 18;
    EXPECT_FALSE(hasGap(s, kRate / 1000, 3 * stepSamples - 2));
    // No half wave is cut short at a change: every run of one sign lasts at least the half
    // period of the highest of the two tones.
    int run = 1;
    for (size_t i = kRate / 1000 + 1; i < 3 * stepSamples - 2; ++i) {
        if ((s[i] > 0) == (s[i - 1] > 0)) {
            ++run;
            continue;
        }
        EXPECT_GE(run, kRate / 784 / 2 - 1) << "at sample " << i;
        run = 1;
    }
}

struct Heard final : SpeakerListener {
    void speakerChanged(uint64_t pit, double hz) override { changes.push_back({pit, hz}); }
    std::vector<ToneChange> changes;
};

TEST(WindowAudio, TheSpeakerTellsEveryChangeWithItsTime) {
    test::MachineRig rig;
    Heard heard;
    rig.machine.speaker.addListener(heard);
    rig.machine.beep(1000, 100);  // virtual time: the clock moves by the beep
    rig.machine.speaker.toneOn(0);
    rig.machine.speaker.removeListener(heard);
    rig.machine.beep(500, 10);
    ASSERT_EQ(heard.changes.size(), 3u);
    EXPECT_EQ(heard.changes[0].pit, 0u);
    EXPECT_NEAR(heard.changes[0].hz, 1000, 1);
    EXPECT_EQ(heard.changes[1].pit, Clock::millisToPit(100));
    EXPECT_EQ(heard.changes[1].hz, 0);
    EXPECT_EQ(heard.changes[2].hz, 0);
}

}  // namespace
}  // namespace zev
