// The speaker as heard: a square wave at the tone's frequency, rendered block by block from
// time-stamped tone changes. The phase runs on across changes of frequency, and the level
// ramps over a millisecond at the start and end of a tone, so that neither a step of a
// tune nor a tone's edge clicks.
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
    explicit SquareWave(int sampleRate);

    int sampleRate() const { return rate_; }
    // Renders n samples, the first at PIT time fromPit, taking the changes that fall on or
    // before each sample out of the front of changes (which holds them in time order).
    void render(int16_t* out, size_t n, uint64_t fromPit, std::deque<ToneChange>& changes);
    // PIT time of sample k of a block starting at fromPit.
    uint64_t sampleTime(uint64_t fromPit, uint64_t k) const;

  private:
    int rate_;
    double hz_ = 0;
    double runningHz_ = 0;  // of the oscillator, which runs on through a fade
    double phase_ = 0;      // in periods, 0..1
    double level_ = 0;      // the envelope, 0..1
    double rampStep_;
};

}  // namespace zev
