#include "platform/audio_wave.h"

#include <cmath>

#include "platform/clock.h"

namespace zev {
namespace {

constexpr double kAmplitude = 8000;
constexpr double kRampSeconds = 0.001;

}  // namespace

SquareWave::SquareWave(int sampleRate)
    : rate_(sampleRate), rampStep_(1.0 / (kRampSeconds * sampleRate)) {}

uint64_t SquareWave::sampleTime(uint64_t fromPit, uint64_t k) const {
    return fromPit + k * kPitHz / static_cast<uint64_t>(rate_);
}

void SquareWave::render(int16_t* out, size_t n, uint64_t fromPit, std::deque<ToneChange>& changes) {
    for (size_t i = 0; i < n; ++i) {
        const uint64_t at = sampleTime(fromPit, i);
        while (!changes.empty() && changes.front().pit <= at) {
            // A silent spell of no length (off, then on at once) leaves the level alone.
            hz_ = changes.front().hz;
            if (hz_ > 0) runningHz_ = hz_;
            changes.pop_front();
        }
        const double target = hz_ > 0 ? 1.0 : 0.0;
        if (level_ < target) level_ = std::fmin(target, level_ + rampStep_);
        if (level_ > target) level_ = std::fmax(target, level_ - rampStep_);
        const double sign = phase_ < 0.5 ? 1.0 : -1.0;
        out[i] = static_cast<int16_t>(std::lround(sign * level_ * kAmplitude));
        // The tone that ends goes on sounding while it fades.
        if (level_ > 0) {
            phase_ += runningHz_ / rate_;
            phase_ -= std::floor(phase_);
        }
    }
}

}  // namespace zev
