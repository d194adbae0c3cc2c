// The PC's clock: the BIOS tick count (1193182 / 65536 Hz, about 18.2 per second), kept as
// PIT input clocks (1193182 Hz) so that milliseconds and retraces have exact places on it.
// Real: the wall clock since start. Virtual: moves only when the machine is told to.
#pragma once

#include <chrono>
#include <cstdint>

namespace zev {

enum class ClockMode : uint8_t { Real, Virtual };

inline constexpr uint64_t kPitHz = 1193182;
inline constexpr uint64_t kPitPerTick = 65536;
inline constexpr uint64_t kRetracesPerSecond = 70;

class Clock {
  public:
    explicit Clock(ClockMode mode);

    ClockMode mode() const { return mode_; }
    uint64_t now() const;  // PIT clocks since start
    uint32_t ticks() const { return static_cast<uint32_t>(now() / kPitPerTick); }
    // Wall-clock microseconds since construction, in either mode (for pacing the host).
    uint64_t realMicros() const;

    // Virtual time only: moves the clock to pit (never backwards).
    void advanceTo(uint64_t pit);

    uint64_t nextTick() const { return (now() / kPitPerTick + 1) * kPitPerTick; }
    uint64_t nextRetrace() const;
    static uint64_t millisToPit(uint64_t ms) { return (ms * kPitHz + 500) / 1000; }
    static uint64_t pitToMicros(uint64_t pit) { return pit * 1000000 / kPitHz; }

  private:
    ClockMode mode_;
    uint64_t virtualNow_ = 0;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace zev
