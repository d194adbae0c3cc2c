// Answer checking: case folding, in-order and any-order matching, the nearest definition and
// the split of a definitions string into the answer table.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/player.h"
#include "interaction/answer_test.h"
#include "platform/host.h"
#include "platform/machine.h"

#include "machine_rig.h"

namespace zev {
namespace {

struct MatchingTest : test::MachineTest {
    std::vector<uint8_t> table = std::vector<uint8_t>(kAnswerTableBytes, 0);
    // Kept writable, since the comma test overwrites it in place after SetUp has handed it to the
    // player.
    char delimiters[8] = " ";

    void SetUp() override {
        p.answerTable = table.data();
        p.answer.delimiterSet = delimiters;
    }
    std::string slot(int i) const {
        // Reads up to the first zero byte, so an unused slot must begin with zero to come back
        // empty.
        return reinterpret_cast<const char*>(table.data() + i * kAnswerSlotSize);
    }
};

struct MatchCase {
    const char* definition;
    const char* answer;
    bool noCase;
    // -1 for a match, otherwise the zero-based place where the comparison fails: "cat" against
    // "cot" gives 1.
    int inOrder;
    int anyOrder;
};

TEST_F(MatchingTest, ScoresOfBothComparisons) {
    const MatchCase cases[] = {
        {"cat", "cat", false, -1, -1},
        {"cat", "cot", false, 1, 1},
        {"cat", "Cat", false, 0, 0},
        {"cat", "Cat", true, -1, -1},
        {"cat", "tac", false, 0, -1},
        {"cat", "ca", false, 2, 2},    // too short: fails where the answer ends
        {"cat", "cats", false, 3, 3},  // too long
        {"cat", "cax", false, 2, 2},
        {"c_t", "cut", false, -1, -1},
        {"c_t", "ca", false, 2, 2},
        {"c_", "c", false, 1, 1},  // a '_' needs a character
        {"_at", "tab", false, 2, -1},
        {"_a", "ab", false, 1, -1},  // the exact 'a' is taken before the '_'
        {"a_", "aa", false, -1, -1},
        {"", "", false, -1, -1},
        {"", "a", false, 0, 0},
        {"\x90\x9B\x81\x80", "\xE0\xEB\xA1\xA0", true, -1, -1},  // РЫБА, рыба
        {"\x90\x9B\x81\x80", "\xE0\xEB\xA1\xA0", false, 0, 0},
        {"\xF0", "\xF1", true, 0, 0},  // Ё and ё do not fold
    };
    // An '_' stands for one character. With "_at" and "tab", in order, '_' takes 't', 'a' agrees
    // and 't' meets 'b' at place 2; in any order 'a' and 't' find their equals and '_' is left for
    // 'b', a match.
    for (const MatchCase& c : cases) {
        p.answer.foldCase = c.noCase;
        EXPECT_EQ(matchInOrder(p, c.definition, c.answer), c.inOrder)
            << c.definition << " / " << c.answer;
        EXPECT_EQ(matchAnyOrder(p, c.definition, c.answer), c.anyOrder)
            << c.definition << " / " << c.answer;
    }
}

TEST_F(MatchingTest, FoldCaseTouchesOnlyLowerCaseLetters) {
    p.answer.foldCase = true;
    // Latin a to z move down by 0x20, as do 0xA0 to 0xAF; 0xE0 to 0xEF move down by 0x50, so 0xE0
    // becomes 0x90. The remaining rows stay as they are.
    const std::pair<uint8_t, uint8_t> cases[] = {
        {'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {'_', '_'},   {'5', '5'},   {0xA0, 0x80},
        {0xAF, 0x8F}, {0xE0, 0x90}, {0xEF, 0x9F}, {0x85, 0x85}, {0xF1, 0xF1}, {0xB0, 0xB0},
    };
    for (const auto& [in, folded] : cases) EXPECT_EQ(foldCase(p, in), folded) << int{in};
    p.answer.foldCase = false;
    EXPECT_EQ(foldCase(p, 'a'), 'a');
}

TEST_F(MatchingTest, SplitSkipsRunsOfDelimiters) {
    // Fills the slot behind the two words to come; the split has to empty it, or a stale
    // definition would remain in the list.
    std::snprintf(reinterpret_cast<char*>(table.data() + 2 * kAnswerSlotSize), 8, "old");
    splitDefinitions(p, "  cat   dog ");
    EXPECT_EQ(slot(0), "cat");
    EXPECT_EQ(slot(1), "dog");
    EXPECT_EQ(slot(2), "");
    splitDefinitions(p, "   ");
    EXPECT_EQ(slot(0), "");
}

TEST_F(MatchingTest, SplitAtCommasKeepsSpaces) {
    std::snprintf(delimiters, sizeof delimiters, ",");
    splitDefinitions(p, "a b,,c");
    EXPECT_EQ(slot(0), "a b");
    EXPECT_EQ(slot(1), "c");
    EXPECT_EQ(slot(2), "");
}

TEST_F(MatchingTest, SplitStoresAHundredDefinitionsOfUpTo126Characters) {
    std::string words;
    // One word more than the hundred stored; w100 in slot 99 shows that the surplus word did not
    // replace the last one.
    for (int i = 1; i <= 101; ++i) {
        words += 'w';
        words += std::to_string(i);
        words += ' ';
    }
    splitDefinitions(p, words.c_str());
    EXPECT_EQ(slot(0), "w1");
    EXPECT_EQ(slot(99), "w100");

    const std::string longest(126, 'q');
    splitDefinitions(p, (longest + " x").c_str());
    EXPECT_EQ(slot(0), longest);
    EXPECT_EQ(slot(1), "x");
}

TEST_F(MatchingTest, NearestDefinitionIsTheFirstWithTheBestScore) {
    p.answer.inOrder = true;
    splitDefinitions(p, "cat dog");
    EXPECT_TRUE(checkAnswer(p, "dog"));
    EXPECT_EQ(p.answer.wrongPos, -1);
    EXPECT_EQ(p.answer.nearIndex, 1);

    // Against "cat" the score is 1, against "dog" 0; the greater place marks the nearer
    // definition.
    EXPECT_FALSE(checkAnswer(p, "cot"));
    EXPECT_EQ(p.answer.wrongPos, 1);
    EXPECT_EQ(p.answer.nearIndex, 0);

    splitDefinitions(p, "cab cat cat");
    // The three definitions fail alike at place 2, so the tie goes to the earliest.
    EXPECT_FALSE(checkAnswer(p, "cax"));
    EXPECT_EQ(p.answer.wrongPos, 2);
    EXPECT_EQ(p.answer.nearIndex, 0);
    // A full match beats the place 2 of "cab", and the first of the two equal entries is reported.
    EXPECT_TRUE(checkAnswer(p, "cat"));
    EXPECT_EQ(p.answer.nearIndex, 1);
}

TEST_F(MatchingTest, EmptyListHasNoNearestDefinition) {
    splitDefinitions(p, "");
    EXPECT_FALSE(checkAnswer(p, "anything"));
    // A right answer leaves -1 here too, so wrongPos cannot tell the two apart; the result and
    // nearIndex do.
    EXPECT_EQ(p.answer.wrongPos, -1);
    EXPECT_EQ(p.answer.nearIndex, -1);
}

TEST_F(MatchingTest, GroupComparisonIgnoresOrder) {
    p.answer.inOrder = false;
    p.answer.foldCase = true;
    splitDefinitions(p, "abc");
    EXPECT_TRUE(checkAnswer(p, "CBA"));
}

}  // namespace
}  // namespace zev
