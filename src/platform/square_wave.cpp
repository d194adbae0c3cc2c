// The square wave of the speaker: sample times on the machine's clock, changes, level, phase.
#include "platform/square_wave.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"

namespace zev {
namespace {

constexpr double kAmplitude = 8000;

// lround's rounding, half away from zero, for a sample's small value: without the math
// library, which the player does not load.
long roundedHalfAway(double x) {
    const long whole = static_cast<long>(x);  // towards zero
    const double rest = x - static_cast<double>(whole);
    if (rest >= 0.5) return whole + 1;
    if (rest <= -0.5) return whole - 1;
    return whole;
}

}  // namespace

SquareWave::SquareWave(int sampleRate, double rampSeconds)
    : rate_(sampleRate), rampStep_(rampSeconds > 0 ? 1.0 / (rampSeconds * sampleRate) : 1.0) {}

void SquareWave::startAt(uint64_t pit) {
    originPit_ = pit;
    rendered_ = 0;
}

uint64_t SquareWave::timeOf(uint64_t sample) const {
    return originPit_ + sample * kPitHz / static_cast<uint64_t>(rate_);
}

uint64_t SquareWave::samplesBefore(uint64_t pit) const {
    if (pit <= originPit_) return 0;
    // Sample k stands before pit while k * kPitHz < (pit - origin) * rate.
    const uint64_t rate = static_cast<uint64_t>(rate_);
    const uint64_t before = ((pit - originPit_) * rate + kPitHz - 1) / kPitHz;
    return before > rendered_ ? before - rendered_ : 0;
}

void SquareWave::render(int16_t* out, size_t n, std::deque<ToneChange>& changes) {
    for (size_t i = 0; i < n; ++i, ++rendered_) {
        const uint64_t at = timeOf(rendered_);
        while (!changes.empty() && changes.front().pit <= at) {
            // A silent spell of no length (off, then on at once) leaves level and phase alone.
            hz_ = changes.front().hz;
            if (hz_ > 0) runningHz_ = hz_;
            changes.pop_front();
        }
        if (hz_ > 0 && level_ == 0) phase_ = 0;
        const double target = hz_ > 0 ? 1.0 : 0.0;
        if (level_ < target) level_ = std::min(target, level_ + rampStep_);
        if (level_ > target) level_ = std::max(target, level_ - rampStep_);
        const double sign = phase_ < 0.5 ? 1.0 : -1.0;
        out[i] = static_cast<int16_t>(roundedHalfAway(sign * level_ * kAmplitude));
        // The tone that ends goes on sounding while it fades.
        if (level_ > 0) {
            phase_ += runningHz_ / rate_;
            phase_ -= std::floor(phase_);
        }
    }
}

}  // namespace zev
