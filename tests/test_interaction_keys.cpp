// Keyboard push-back, the input-character mapping of waitInput, the pointer's cell moves and
// the delay wait, on a headless machine with a virtual clock.
#include <gtest/gtest.h>

#include <vector>

#include "core/fatal.h"
#include "core/player.h"
#include "graphics/pointer.h"
#include "hosts/headless/headless_host.h"
#include "input/keyboard.h"
#include "interaction/answer_keys.h"
#include "platform/machine.h"

#include "machine_rig.h"

namespace zev {
namespace {

// BIOS key words: scan code in the high byte, character in the low one.
constexpr uint16_t kF1 = 0x3B00, kTabKey = 0x0F09, kShiftTab = 0x0F00, kDeleteKey = 0x5300,
                   kInsertKey = 0x5200, kSpaceKey = 0x3920, kEnterKey = 0x1C0D, kEscKey = 0x011B;

// The detour through an unsigned byte keeps the high byte zero where char is signed: '\xE0' gives
// 0x00E0, not 0xFFE0.
uint16_t letter(char c) {
    return static_cast<uint8_t>(c);
}
uint16_t scanKey(uint8_t scan) {
    return static_cast<uint16_t>(scan << 8);
}

MachineConfig quietConfig() {
    MachineConfig cfg;
    cfg.idleEnd = false;
    return cfg;
}

struct KeysTest : test::MachineTest {
    KeysTest() : MachineTest(quietConfig()) {}
    void SetUp() override { useGrid(); }
    // The 640 x 480 mode, so that every grid row can be pointed at.
    void useTallMode() {
        // The player's mode number, the video mode and the mouse's row limit are set together so
        // that they agree. 480 rows of 8-pixel cells give 60 grid rows, so the last cell is 59 *
        // 80 + 79 = 4799.
        p.currentMode = 1;
        m.video.setMode(0x12);
        m.mouse.setScreenRows(480);
    }
    // The 3 puts the pointer inside the 8 x 8 cell, off its edge: cell 170 is column 10 of row 2,
    // so it goes to (83, 19). Press and release are both over before the code under test looks.
    void click(int button, int cell) {
        m.mouse.hostMove(8 * (cell % 80) + 3, 8 * (cell / 80) + 3);
        m.mouse.hostButton(button, true);
        m.mouse.hostButton(button, false);
    }
};

TEST_F(KeysTest, ExtendedKeyComesAsZeroThenScanCode) {
    m.keyboard.push(kF1);
    m.keyboard.push(letter('q'));
    EXPECT_EQ(readKey(p), 0);
    // One key word takes two reads: the character byte 0 first, then the scan byte, 0x3B = 59.
    EXPECT_EQ(readKey(p), 59);
    EXPECT_EQ(readKey(p), 'q');
}

TEST_F(KeysTest, PutBackKeysComeFirstLastInFirstOut) {
    m.keyboard.push(letter('z'));
    unreadKey(p, 'a');
    unreadKey(p, 'b');
    EXPECT_TRUE(keyPending(p));
    EXPECT_EQ(readKey(p), 'b');
    EXPECT_EQ(readKey(p), 'a');
    EXPECT_EQ(readKey(p), 'z');
}

TEST_F(KeysTest, FullStackDropsTheKey) {
    // A push that succeeds returns the key. ASSERT stops at the first refusal, so the next push is
    // known to meet a full stack.
    for (int i = 0; i < kKeyStackSize; ++i) ASSERT_EQ(unreadKey(p, 'x'), 'x');
    EXPECT_EQ(unreadKey(p, 'y'), -1);
    EXPECT_EQ(p.input.keyDepth, kKeyStackSize);
    EXPECT_EQ(readKey(p), 'x');
}

TEST_F(KeysTest, CtrlBreakBeepsAndLeavesNoKey) {
    m.keyboard.ctrlBreak();
    const uint64_t before = m.clock.now();
    EXPECT_FALSE(keyPending(p));
    EXPECT_FALSE(m.breakFlag());
    EXPECT_GE(m.clock.now() - before, Clock::millisToPit(300));
}

struct MappingCase {
    uint16_t word;
    uint8_t expected;
};

TEST_F(KeysTest, KeysMapToInputCharacters) {
    const MappingCase cases[] = {
        {letter('x'), 'x'}, {kTabKey, 12},   {kShiftTab, 12},
        {kDeleteKey, 9},    {kEnterKey, 13}, {kEscKey, 27},
        {kSpaceKey, 32},    {kF1, 0},        {letter('\xE0'), 0xE0},
    };
    for (const MappingCase& c : cases) {
        m.keyboard.push(c.word);
        EXPECT_EQ(waitInput(p), c.expected) << "key word " << c.word;
        // One call must use up the whole key word, or its rest would answer the next case.
        EXPECT_TRUE(m.keyboard.empty());
    }
}

TEST_F(KeysTest, InsertAndClicksTypeTheGridCharacter) {
    grid[85] = 'Q';
    grid[170] = 'R';
    mouseSetCell(p, 85);
    m.keyboard.push(kInsertKey);
    EXPECT_EQ(waitInput(p), 'Q');
    click(kLeftButton, 170);
    EXPECT_EQ(waitInput(p), 'R');
    EXPECT_EQ(waitInput(p), 0);
}

TEST_F(KeysTest, RightPressComesBeforeLeftPress) {
    grid[170] = 'R';
    click(kLeftButton, 170);
    click(kRightButton, 5);
    EXPECT_EQ(waitInput(p), 13);
    // The pointer now stands on cell 5, yet the left press types from cell 170, where it was made.
    EXPECT_EQ(waitInput(p), 'R');
}

TEST_F(KeysTest, SpaceMakesNoClickSound) {
    m.keyboard.push(kSpaceKey);
    uint64_t before = m.clock.now();
    EXPECT_EQ(waitInput(p), ' ');
    // A click sound takes time on the virtual clock, so an unchanged clock means silence; the 'x'
    // below must move it.
    EXPECT_EQ(m.clock.now(), before);
    m.keyboard.push(letter('x'));
    before = m.clock.now();
    EXPECT_EQ(waitInput(p), 'x');
    EXPECT_GT(m.clock.now(), before);
}

struct ArrowCase {
    int from;
    uint8_t scan;
    int to;
};

TEST_F(KeysTest, KeypadMovesThePointerAroundTheGrid) {
    useTallMode();
    const ArrowCase cases[] = {
        {5, 72, 4725},   // up from row 0 wraps to the bottom row
        {4799, 77, 0},   // right from the last cell wraps to the first
        {100, 71, 19},   // up-left
        {100, 81, 181},  // down-right
        {100, 76, 100},  // the keypad centre only re-centres
    };
    // Cells count 80 to a row. From 100, row 1 column 20, up-left gives row 0 column 19, which is
    // 19, and down-right gives 2 * 80 + 21 = 181. The zero returned says that a move types
    // nothing.
    for (const ArrowCase& c : cases) {
        mouseSetCell(p, c.from);
        m.keyboard.push(scanKey(c.scan));
        EXPECT_EQ(waitInput(p), 0) << "scan " << int{c.scan};
        EXPECT_EQ(mouseCell(p), c.to) << "scan " << int{c.scan} << " from " << c.from;
    }
}

TEST_F(KeysTest, ArrowThenKeyIsOnePoll) {
    useTallMode();
    grid[81] = 'S';
    mouseSetCell(p, 80);
    m.keyboard.push(scanKey(77));
    m.keyboard.push(kInsertKey);
    // The arrow moves the pointer from 80 to 81, and the same call goes on to Insert, which types
    // the character of the new cell.
    EXPECT_EQ(waitInput(p), 'S');
}

// A typed Esc waits behind a put-back key; an end the host asks for does not.
TEST_F(KeysTest, AnEndTheHostAsksForEndsTheRunBehindPutBackKeys) {
    unreadKey(p, 'a');
    m.keyboard.push(kEscKey);
    EXPECT_TRUE(keyPending(p));
    EXPECT_EQ(readKey(p), 'a');
    unreadKey(p, 'a');
    m.requestEnd();
    try {
        keyPending(p);
        FAIL() << "keyPending returned";
    } catch (const PlayerExit& e) {
        EXPECT_EQ(e.status, 0);
    }
}

TEST_F(KeysTest, MouseResetWithoutDriverIsFatal) {
    // The mouse is part of the configuration a Machine is built from, so the fixture's own machine
    // cannot serve here.
    MachineConfig noMouse = quietConfig();
    noMouse.mousePresent = false;
    Machine bare{noMouse, host, out};
    Player q{bare};
    try {
        mouseReset(q);
        FAIL() << "mouseReset returned";
    } catch (const PlayerExit& e) {
        EXPECT_EQ(e.status, 1);
    }
}

struct DelayCase {
    int16_t tenths;
    uint16_t key;  // 0: none
    int result;
    uint32_t ticks;  // clock when the wait returns
};

TEST_F(KeysTest, DelayEndsAtItsDeadlineOrOnSpaceEnterEsc) {
    const DelayCase cases[] = {
        {10, 0, 1, 19},  // 18 ticks ahead, returns once the clock passes them
        {0, 0, 1, 1},          {-5, 0, 1, 0},       {30, kSpaceKey, 2, 0},
        {30, kEnterKey, 2, 0}, {30, kEscKey, 2, 0}, {10, letter('x'), 1, 19},
    };
    for (const DelayCase& c : cases) {
        // A new machine per case starts its clock at tick 0, so ticks compare as absolute values.
        // Ten tenths are one second, about 18.2 timer ticks, cut to 18; the wait returns at 19.
        // The 'x' is taken off the queue without cutting the wait short.
        HeadlessHost h;
        Machine fresh{quietConfig(), h, out};
        Player q{fresh};
        if (c.key != 0) fresh.keyboard.push(c.key);
        EXPECT_EQ(waitDelay(q, c.tenths), c.result) << c.tenths << " " << c.key;
        EXPECT_EQ(fresh.clock.ticks(), c.ticks) << c.tenths << " " << c.key;
        EXPECT_TRUE(fresh.keyboard.empty());
    }
}

TEST_F(KeysTest, DelayDropsKeysLeftOnTheStack) {
    unreadKey(p, 'k');
    // Result 1 means the deadline was reached: the put-back 'k' is thrown away and does not end
    // the wait.
    EXPECT_EQ(waitDelay(p, 1), 1);
    EXPECT_EQ(p.input.keyDepth, 0);
}

}  // namespace
}  // namespace zev
