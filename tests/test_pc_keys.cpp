// The keys of the layouts and the keyboard's own repeat, whatever host its keys come from.
#include <gtest/gtest.h>

#include "platform/pc_keys.h"

namespace zev {
namespace {

constexpr PcKey kA = 0x1E, kB = 0x30, kQ = 0x10, kLeftShift = 0x2A;

TEST(PcKeys, TheLayoutsGiveEachCharacterItsKey) {
    struct Case {
        char32_t character;
        uint8_t scan;
    };
    const Case cases[] = {
        {U'a', 0x1E}, {U'A', 0x1E}, {U'!', 0x02},  {U'=', 0x0D}, {U'|', 0x2B},
        {U'?', 0x35}, {U' ', 0x39}, {U'\t', 0x0F}, {U'й', 0x10}, {U'Б', 0x33},
        {U'Ё', 0x29}, {U'€', 0},    {U'\r', 0},    {0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scanOfCharacter(c.character), c.scan) << static_cast<uint32_t>(c.character);
    // Letter keys are the letters' alone: the brackets beside p and the digits are none.
    EXPECT_EQ(letterKey('z'), 0x2C);
    EXPECT_EQ(letterKey('['), 0);
    EXPECT_EQ(letterKey('1'), 0);
    EXPECT_EQ(letterKey('Q'), 0);
}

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
