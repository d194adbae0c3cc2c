/*
 * Checks how a replay script is fed to a running Machine. Events go in one after another, and a
 * key or click holds back those behind it until the program takes it through a BIOS key read or a
 * read of that button's presses. Console lines are the exception, with an order of their own. The
 * clock is virtual, so tick counts show exactly which waits took time. The last tests cover the
 * idle end, which sends Esc to a run that nobody attends.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "platform/machine.h"
#include "platform/replay.h"

namespace zev {
namespace {

// A virtual-clock machine with nothing attached but what a test gives it.
class FeedFixture : public ::testing::Test {
  protected:
    // Must stay a void function, because ASSERT_TRUE returns from it when the script does not
    // parse.
    void attach(std::string_view text, ReplayFeeder::Shoot shoot = {}) {
        ReplayScript script;
        std::string error;
        ASSERT_TRUE(parseReplay(text, "r", script, error)) << error;
        attachReplay(machine, std::move(script), std::move(shoot));
        machine.poll();  // the program's first look for input lets the replay in
    }
    // Pops from a copy, so looking at the buffer does not count as taking a key and lets no
    // further event in. Each word holds the scan code in the high byte and the character in the
    // low one: 0x1E61 is the key a.
    std::vector<uint16_t> buffered() {
        std::vector<uint16_t> words;
        BiosKeyboard copy = machine.keyboard;
        while (!copy.empty()) words.push_back(copy.pop());
        return words;
    }

    // The host comes before the machine because members are built in this order, and the machine
    // is constructed with a reference to it.
    HeadlessHost host;
    Machine machine{MachineConfig{}, host, nullptr};
};

TEST_F(FeedFixture, AKeyWaitsUntilTheOneBeforeIsTaken) {
    attach("key a b\ntype c\n");
    EXPECT_EQ(buffered(), std::vector<uint16_t>{0x1E61});
    uint16_t word = 0;
    ASSERT_TRUE(machine.biosPeekKey(word));  // looking is not taking
    EXPECT_EQ(buffered(), std::vector<uint16_t>{0x1E61});
    for (int i = 0; i < 3; ++i) machine.wait(WaitKind::NextTick);  // nor is time passing
    EXPECT_EQ(buffered(), std::vector<uint16_t>{0x1E61});
    EXPECT_EQ(machine.biosReadKey(), 0x1E61);
    // Taking a let b in at once, without another poll or wait by the test.
    EXPECT_EQ(buffered(), std::vector<uint16_t>{0x3062});
    EXPECT_EQ(machine.biosReadKey(), 0x3062);
    EXPECT_EQ(machine.biosReadKey(), 0x2E63);
    EXPECT_EQ(machine.clock.ticks(), 3u);  // only the test's own waits passed
}

TEST_F(FeedFixture, WaitHoldsTheNextEventForItsTicks) {
    attach("key a\nwait 5\nkey b\nwait 0\nkey c\n");
    EXPECT_EQ(machine.biosReadKey(), 0x1E61);
    EXPECT_EQ(machine.biosReadKey(), 0x3062);  // waits through the clock's ticks
    // The 5 ticks passed inside the blocking read. A wait of 0 adds none, so c comes at the same
    // tick.
    EXPECT_EQ(machine.clock.ticks(), 5u);
    EXPECT_EQ(machine.biosReadKey(), 0x2E63);
    EXPECT_EQ(machine.clock.ticks(), 5u);
}

TEST_F(FeedFixture, AClickIsConsumedWhenItsButtonsPressesAreRead) {
    attach("click cell 165\nkey x\nmove 30 40\nrclick\nkey y\n");
    EXPECT_TRUE(machine.keyboard.empty());
    EXPECT_EQ(machine.mousePresses(kRightButton).count, 0);  // the other button
    EXPECT_TRUE(machine.keyboard.empty());
    MousePresses left = machine.mousePresses(kLeftButton);
    EXPECT_EQ(left.count, 1);
    // Cell 165 is row 2, column 5 on 80 columns (2 * 80 + 5). With cells of 8 by 8 the click is 3
    // pixels inside: x = 5 * 8 + 3 = 43, y = 2 * 8 + 3 = 19.
    EXPECT_EQ(left.x, 43);
    EXPECT_EQ(left.y, 19);
    EXPECT_EQ(machine.mouse.buttons(), 0);  // pressed and released
    EXPECT_EQ(buffered(), std::vector<uint16_t>{0x2D78});
    EXPECT_EQ(machine.biosReadKey(), 0x2D78);
    // The move applied at once; the right click happened where the pointer was.
    MousePresses right = machine.mousePresses(kRightButton);
    EXPECT_EQ(right.count, 1);
    EXPECT_EQ(right.x, 30);
    EXPECT_EQ(right.y, 40);
    EXPECT_EQ(buffered(), std::vector<uint16_t>{0x1579});
}

TEST_F(FeedFixture, ShiftAppliesAtOnceBetweenKeys) {
    attach("shift down\nkey Tab\nshift up\n");
    // Shift is already down while Tab waits in the buffer, and its release is held back until Tab
    // is read. The program therefore still sees the flag when it looks at the key.
    EXPECT_EQ(machine.biosShiftFlags(), kShiftLeft);
    EXPECT_EQ(machine.biosReadKey(), 0x0F09);
    EXPECT_EQ(machine.biosShiftFlags(), 0);
}

TEST_F(FeedFixture, CtrlBreakSetsTheFlagAndStoresKeyWordZero) {
    attach("key Ctrl+Break a\n");
    EXPECT_TRUE(machine.breakFlag());
    // The zero word is a real entry that has to be read before a can follow; it does not mean an
    // empty buffer.
    EXPECT_EQ(buffered(), std::vector<uint16_t>{0});
    EXPECT_EQ(machine.biosReadKey(), 0);
    machine.clearBreakFlag();
    EXPECT_FALSE(machine.breakFlag());
    EXPECT_EQ(machine.biosReadKey(), 0x1E61);
}

TEST_F(FeedFixture, AShotIsTakenWhenThePlayerWaitsAndFindsNothing) {
    std::vector<std::string> shots;
    attach("key a\nshot one.png\nshot two.png\nkey b\n",
           [&](const Machine&, const std::string& file) { shots.push_back(file); });
    EXPECT_TRUE(shots.empty());  // the key before it is not yet consumed
    machine.wait(WaitKind::NextTick);
    EXPECT_TRUE(shots.empty());
    EXPECT_EQ(machine.biosReadKey(), 0x1E61);
    EXPECT_TRUE(shots.empty());
    EXPECT_TRUE(machine.keyboard.empty());  // b stays behind the shots
    machine.wait(WaitKind::Retrace);        // not an idle pass
    EXPECT_TRUE(shots.empty());
    // The first tick wait with nothing left to read takes both shots in one pass and then lets b
    // in.
    machine.wait(WaitKind::NextTick);
    EXPECT_EQ(shots, (std::vector<std::string>{"one.png", "two.png"}));
    EXPECT_EQ(buffered(), std::vector<uint16_t>{0x3062});
}

TEST_F(FeedFixture, LinesGoToConsoleInputInTheirOwnOrder) {
    attach("line first word\nkey a\nline second\n");
    std::string word;
    for (const char* expected : {"first", "word", "second"}) {
        ASSERT_TRUE(machine.consoleInput.readWord(word, 79));
        EXPECT_EQ(word, expected);
    }
    // The lines have run out although the key a was never read: keys and lines do not hold each
    // other back.
    EXPECT_FALSE(machine.consoleInput.readWord(word, 79));
    EXPECT_EQ(machine.console.cell(0, 1).ch, 's');  // echoed on the console
    EXPECT_EQ(buffered(), std::vector<uint16_t>{0x1E61});
}

TEST_F(FeedFixture, IdleEndDeliversEscEvery18200TicksOnceAllIsConsumed) {
    attach("key a\nwait 100\n");
    EXPECT_EQ(machine.biosReadKey(), 0x1E61);
    EXPECT_EQ(machine.biosReadKey(), 0x011B);
    // The idle count starts only when the script's own wait is over, and it starts again after
    // each Esc that is read.
    EXPECT_EQ(machine.clock.ticks(), 100u + 18200u);  // the wait's ticks first
    EXPECT_EQ(machine.biosReadKey(), 0x011B);
    EXPECT_EQ(machine.clock.ticks(), 100u + 2 * 18200u);
}

TEST_F(FeedFixture, IdleEndWaitsForAnUnreadClick) {
    attach("click 1 1\n");
    // 20000 ticks are more than the 18200 of the idle end, yet no Esc comes while the click is
    // unread. The count then begins at the read, which gives the sum below.
    for (int i = 0; i < 20000; ++i) machine.wait(WaitKind::NextTick);
    EXPECT_TRUE(machine.keyboard.empty());
    machine.mousePresses(kLeftButton);
    EXPECT_EQ(machine.biosReadKey(), 0x011B);
    EXPECT_EQ(machine.clock.ticks(), 20000u + 18200u);
}

TEST(PlatformIdleEnd, HeadlessOrReplayedEndsAndAUserHostAloneDoesNot) {
    HeadlessHost headless;
    MachineConfig config;
    config.idleEndTicks = 50;
    Machine batch(config, headless, nullptr);
    EXPECT_EQ(batch.biosReadKey(), 0x011B);
    EXPECT_EQ(batch.clock.ticks(), 50u);

    struct UserHost : Host {
        void pump(Machine&) override {}
        void sleepMicros(uint64_t) override {}
        void present(Machine&) override {}
        bool interactive() const override { return true; }
    } user;
    Machine attended(config, user, nullptr);
    // Four times the idle limit of 50 ticks passes without an Esc, because this host reports
    // itself as interactive.
    for (int i = 0; i < 200; ++i) attended.wait(WaitKind::NextTick);
    EXPECT_TRUE(attended.keyboard.empty());
    // A replay in a window: nobody at the keyboard either.
    Machine replayed(config, user, nullptr);
    // An empty script is enough: it has nothing to consume, so the idle count runs from tick 0
    // even with an interactive host.
    attachReplay(replayed, ReplayScript{});
    EXPECT_EQ(replayed.biosReadKey(), 0x011B);
    EXPECT_EQ(replayed.clock.ticks(), 50u);

    // Turned off, the idle end stays away even on the headless host that got its Esc at 50 ticks
    // above.
    config.idleEnd = false;
    Machine off(config, headless, nullptr);
    for (int i = 0; i < 200; ++i) off.wait(WaitKind::NextTick);
    EXPECT_TRUE(off.keyboard.empty());
}

}  // namespace
}  // namespace zev
