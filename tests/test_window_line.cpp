// A line typed on the machine's keyboard for the input statement: echo, Backspace, Enter,
// and Esc, which ends the input and stays for the player.
#include <gtest/gtest.h>

#include <string>

#include "machine_rig.h"

namespace zev {
namespace {

class WindowLine : public ::testing::Test {
  protected:
    WindowLine() { rig.machine.consoleInput.useLineSource(&source); }
    void type(const std::vector<uint16_t>& words) {
        for (uint16_t w : words) rig.machine.keyboard.push(w);
    }
    test::MachineRig rig;
    KeyboardLineSource source{rig.machine};
};

constexpr uint16_t kEnter = 0x1C0D, kBackspace = 0x0E08, kEsc = 0x011B, kLeft = 0x4B00;

TEST_F(WindowLine, TypedCharactersAreEchoedAndBackspaceTakesTheLastBack) {
    type({0x1E61, 0x3062, kBackspace, 0x2E63, kLeft, 0x10A9, kEnter});
    std::string word;
    ASSERT_TRUE(rig.machine.consoleInput.readWord(word, 79));
    EXPECT_EQ(word, "ac\xA9");  // the extended key is no part of the line
    EXPECT_EQ(rig.console(), "ab\b \bc\xD0\xB9\r\n");
    EXPECT_EQ(rig.machine.console.cursorRow(), 1);
}

TEST_F(WindowLine, BackspaceOnAnEmptyLineAndBlankLinesAreNothing) {
    type({kBackspace, kEnter, 0x3920, kEnter, 0x0231, 0x3920, 0x0332, kEnter});
    std::string word;
    ASSERT_TRUE(rig.machine.consoleInput.readWord(word, 79));
    EXPECT_EQ(word, "1");
    ASSERT_TRUE(rig.machine.consoleInput.readWord(word, 79));  // the rest of the line
    EXPECT_EQ(word, "2");
    EXPECT_EQ(rig.console(), "\r\n \r\n1 2\r\n");
}

TEST_F(WindowLine, TheInputWaitsForTheUsersKeys) {
    // Nothing typed yet: the reader waits, letting the clock move, until the keys arrive
    // (here the idle end of a host without a user delivers Esc).
    std::string word;
    EXPECT_FALSE(rig.machine.consoleInput.readWord(word, 79));
    EXPECT_GT(rig.machine.clock.ticks(), 18000u);
}

TEST_F(WindowLine, EscEndsTheInputAndStaysForThePlayer) {
    type({0x1E61, kEsc, 0x3062});
    std::string word;
    EXPECT_FALSE(rig.machine.consoleInput.readWord(word, 79));
    uint16_t next = 0;
    ASSERT_TRUE(rig.machine.biosPeekKey(next));
    EXPECT_EQ(next, kEsc);
}

// A user who types on and on: the keys come as the reader takes them.
class EndlessTyping final : public Host {
  public:
    void sleepMicros(uint64_t) override {}
    void present(Machine&) override {}
    bool interactive() const override { return true; }
    void pump(Machine& m) override {
        while (m.keyboard.size() < BiosKeyboard::kBufferWords && typed_ < 200) {
            m.keyboard.push(0x1E61);
            ++typed_;
        }
        if (typed_ == 200 && m.keyboard.empty()) m.keyboard.push(kEnter);
    }

  private:
    int typed_ = 0;
};

TEST(WindowLineLength, ALineIsCutAtWhatTheDosBufferHolds) {
    test::ConsoleFile file;
    EndlessTyping host;
    Machine machine(MachineConfig{}, host, file.f);
    KeyboardLineSource source(machine);
    std::string line;
    ASSERT_TRUE(source.readLine(line));
    EXPECT_EQ(line, std::string(KeyboardLineSource::kMaxLength, 'a'));
}

}  // namespace
}  // namespace zev
