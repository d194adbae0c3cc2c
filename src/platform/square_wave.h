// The speaker as heard: one square wave at the tone's frequency, rendered sample by sample
// from time-stamped tone changes, for the recording and for the window's sound alike. The
// phase runs on across changes of frequency; a tone that starts out of silence starts on a
// rising edge. Where the wave has ramps, the level rises and falls over their length at a
// tone's edges, so that a tone's start and end do not click.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace zev {

struct ToneChange {
    uint64_t pit = 0;  // machine clock, PIT clocks
    double hz = 0;     // 0: silent
};

class SquareWave {
  public:
    // rampSeconds 0: hard edges, every sample at full level or silent.
    SquareWave(int sampleRate, double rampSeconds);

    int sampleRate() const { return rate_; }
    // The next sample stands at PIT time pit, each after it 1 / sampleRate later. Until
    // told otherwise, sample 0 stands at the clock's start.
    void startAt(uint64_t pit);
    // PIT time of the next sample.
    uint64_t nextSampleTime() const { return timeOf(rendered_); }
    // How many of the samples still to render stand before PIT time pit.
    uint64_t samplesBefore(uint64_t pit) const;
    // Renders the next n samples, taking the changes that fall on or before each sample out
    // of the front of changes (which holds them in time order).
    void render(int16_t* out, size_t n, std::deque<ToneChange>& changes);

  private:
    uint64_t timeOf(uint64_t sample) const;

    int rate_;
    double rampStep_;         // of the level per sample
    uint64_t originPit_ = 0;  // where sample 0 stands
    uint64_t rendered_ = 0;   // samples since the origin
    double hz_ = 0;
    double runningHz_ = 0;  // of the oscillator, which runs on through a fade
    double phase_ = 0;      // in periods, 0..1
    double level_ = 0;      // the envelope, 0..1
};

}  // namespace zev
