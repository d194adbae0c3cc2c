#include <gtest/gtest.h>

#include "platform/clock.h"

namespace zev {
namespace {

TEST(PlatformClock, TicksAreWholeMultiplesOf65536PitClocks) {
    Clock clock(ClockMode::Virtual);
    EXPECT_EQ(clock.ticks(), 0u);
    clock.advanceTo(65535);
    EXPECT_EQ(clock.ticks(), 0u);
    EXPECT_EQ(clock.nextTick(), 65536u);
    clock.advanceTo(65536);
    EXPECT_EQ(clock.ticks(), 1u);
    EXPECT_EQ(clock.nextTick(), 2 * 65536u);
    clock.advanceTo(100);  // never backwards
    EXPECT_EQ(clock.now(), 65536u);
}

TEST(PlatformClock, MillisecondsConvertRounded) {
    EXPECT_EQ(Clock::millisToPit(0), 0u);
    EXPECT_EQ(Clock::millisToPit(1), 1193u);  // 1193.182
    EXPECT_EQ(Clock::millisToPit(1000), kPitHz);
    EXPECT_EQ(Clock::pitToMicros(kPitHz), 1000000u);
    // 18.2 ticks a second: 1000 ms later the clock has passed 18 ticks.
    Clock clock(ClockMode::Virtual);
    clock.advanceTo(Clock::millisToPit(1000));
    EXPECT_EQ(clock.ticks(), 18u);
}

TEST(PlatformClock, RetracesAreSeventyASecondStrictlyAhead) {
    Clock clock(ClockMode::Virtual);
    // 1193182 / 70 = 17045.457...: the first whole clocks at or after each retrace.
    EXPECT_EQ(clock.nextRetrace(), 17046u);
    clock.advanceTo(17046);
    EXPECT_EQ(clock.nextRetrace(), 34091u);  // 34090.91
    clock.advanceTo(34090);
    EXPECT_EQ(clock.nextRetrace(), 34091u);
    // Stepping from retrace to retrace for one second lands exactly on 70 of them.
    Clock stepped(ClockMode::Virtual);
    for (int i = 0; i < 70; ++i) stepped.advanceTo(stepped.nextRetrace());
    EXPECT_EQ(stepped.now(), kPitHz);
}

TEST(PlatformClock, RealClockFollowsTheWallClockAndIgnoresAdvance) {
    Clock clock(ClockMode::Real);
    clock.advanceTo(uint64_t{1} << 40);
    EXPECT_LT(clock.now(), kPitHz * 60);
    uint64_t a = clock.now();
    uint64_t b = clock.now();
    EXPECT_LE(a, b);
}

}  // namespace
}  // namespace zev
