// The keyboard's own repeat, whatever host its keys come from.
#include <gtest/gtest.h>

#include "platform/pc_keys.h"

namespace zev {
namespace {

constexpr PcKey kA = 0x1E, kB = 0x30, kQ = 0x10, kLeftShift = 0x2A;

TEST(PcKeys, TypematicRepeatsTheLastKeyAfterHalfASecondAtTenPerSecond) {
    Typematic t;
    t.press(kA, 0x1E61, 1000);
    EXPECT_EQ(t.due(1000 + Typematic::kDelayMicros - 1), 0);
    EXPECT_EQ(t.due(1000 + Typematic::kDelayMicros), 1);
    EXPECT_EQ(t.word(), 0x1E61);
    EXPECT_EQ(t.due(1000 + Typematic::kDelayMicros + Typematic::kPeriodMicros - 1), 0);
    // A pump that comes late gets every repeat it missed: about 10.9 a second.
    EXPECT_EQ(t.due(1000 + Typematic::kDelayMicros + 1000000), 10);
    t.release(kB);  // another key's release changes nothing
    EXPECT_EQ(t.due(1000 + Typematic::kDelayMicros + 1100000), 1);
    t.release(kA);
    EXPECT_EQ(t.due(10000000), 0);
}

TEST(PcKeys, TypematicFollowsOnlyTheKeyPressedLast) {
    Typematic t;
    t.press(kA, 0x1E61, 0);
    t.press(kLeftShift, 0, 100000);  // a modifier gives no word to repeat
    EXPECT_EQ(t.due(2000000), 0);
    t.press(kQ, 0, 3000000);  // a text key learns its word from the text
    t.setWord(0x10A9);
    EXPECT_EQ(t.due(3000000 + Typematic::kDelayMicros), 1);
    EXPECT_EQ(t.word(), 0x10A9);
    t.releaseAll();
    EXPECT_EQ(t.due(9000000), 0);
}

}  // namespace
}  // namespace zev
