#include "platform/clock.h"

namespace zev {

Clock::Clock(ClockMode mode) : mode_(mode), start_(std::chrono::steady_clock::now()) {}

uint64_t Clock::realMicros() const {
    auto elapsed = std::chrono::steady_clock::now() - start_;
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

uint64_t Clock::now() const {
    if (mode_ == ClockMode::Virtual) return virtualNow_;
    auto elapsed = std::chrono::steady_clock::now() - start_;
    auto ns = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
    // Split into seconds and the rest so that the product cannot overflow on long runs.
    constexpr uint64_t kNsPerSecond = 1000000000;
    return ns / kNsPerSecond * kPitHz + ns % kNsPerSecond * kPitHz / kNsPerSecond;
}

void Clock::advanceTo(uint64_t pit) {
    if (mode_ == ClockMode::Virtual && pit > virtualNow_) virtualNow_ = pit;
}

uint64_t Clock::nextRetrace() const {
    // Retrace k starts at k * kPitHz / 70 PIT clocks, which is rarely a whole number: the
    // first whole clock at or after the start of the next retrace.
    uint64_t k = now() * kRetracesPerSecond / kPitHz + 1;
    return (k * kPitHz + kRetracesPerSecond - 1) / kRetracesPerSecond;
}

}  // namespace zev
