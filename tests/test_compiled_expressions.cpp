// Numeric expressions, and the statements made of them, are kept in a compiled form once
// they have been read: a second run of the same text must give what a first reading gives,
// errors and their positions included; the keyboard is still looked at before every token;
// and the compiled forms must not outlive the script they were read from.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/play_bytes.h"
#include "core/player.h"
#include "e2e_case.h"
#include "fixtures.h"
#include "machine_rig.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "test_files.h"
#include "values/values.h"

namespace zev::test {
namespace {

// Two scripts of the same length and literals: in the first the expression fails on its
// second run (compiled), in the second on its first (read by the evaluator).
struct SecondRunCase {
    const char* name;
    const char* failsWhenCompiled;
    const char* failsWhenRead;
    const char* message;
};

class SecondRuns : public ::testing::TestWithParam<SecondRunCase> {};

TEST_P(SecondRuns, FailAsAFirstReadingDoes) {
    const SecondRunCase& c = GetParam();
    const PlayerRun compiled = runContainer(oneScript(c.failsWhenCompiled));
    const PlayerRun read = runContainer(oneScript(c.failsWhenRead));
    EXPECT_TRUE(isScriptError(read.out, c.message)) << read.out;
    EXPECT_EQ(compiled.out, read.out);
    EXPECT_EQ(compiled.status, 1);
}

INSTANTIATE_TEST_SUITE_P(
    CompiledExpressions, SecondRuns,
    ::testing::Values(
        SecondRunCase{"division_by_zero", "d = 1: for i = 1 to 2: y = 6 / d: d = 0: next\n",
                      "d = 0: for i = 1 to 2: y = 6 / d: d = 0: next\n", "Value out of range"},
        SecondRunCase{"division_by_zero_inside_a_longer_expression",
                      "d = 1: for i = 1 to 2: y = (1 + 6 / d) * 2: d = 0: next\n",
                      "d = 0: for i = 1 to 2: y = (1 + 6 / d) * 2: d = 0: next\n",
                      "Value out of range"},
        SecondRunCase{"negative_exponent", "e = 1: for i = 1 to 2: y = 2 ^ e: e = -1: next\n",
                      "e =-1: for i = 1 to 2: y = 2 ^ e: e = -1: next\n", "Value out of range"},
        SecondRunCase{"a_variable_that_now_holds_a_text",
                      "w$ = \"a\": v = 1: for i = 1 to 2: y = v + 1: v = w$: next\n",
                      "w$ = \"a\": v =w$: for i = 1 to 2: y = v + 1: v = w$: next\n",
                      "Type mismatch"},
        SecondRunCase{"a_text_under_a_prefix_minus",
                      "w$ = \"a\": v = 1: for i = 1 to 2: y = -v * 2: v = w$: next\n",
                      "w$ = \"a\": v =w$: for i = 1 to 2: y = -v * 2: v = w$: next\n",
                      "Type mismatch"},
        SecondRunCase{"a_text_as_a_condition",
                      "w$ = \"a\": v = 1: for i = 1 to 2: if v then y = 1\nv = w$: next\n",
                      "w$ = \"a\": v =w$: for i = 1 to 2: if v then y = 1\nv = w$: next\n",
                      "Синтаксическая ошибка"},
        // Texts and built-in calls.
        SecondRunCase{"asc_of_an_empty_text",
                      "a$ = chr(65): for i = 1 to 2: y = asc(a$) + 1: a$ = \"\": next\n",
                      "a$ = chr( 0): for i = 1 to 2: y = asc(a$) + 1: a$ = \"\": next\n",
                      "Illegal function call"},
        SecondRunCase{"a_join_past_the_longest_text",
                      "n = 10000: for i = 1 to 2: y = len(space(40000) + space(n)): n = 30000: "
                      "next\n",
                      "n = 30000: for i = 1 to 2: y = len(space(40000) + space(n)): n = 30000: "
                      "next\n",
                      "Illegal function call"},
        SecondRunCase{"word_zero_of_cut",
                      "n = 1: for i = 1 to 2: w$ = cut(\"a b\", n) + \"!\": n = 0: next\n",
                      "n = 0: for i = 1 to 2: w$ = cut(\"a b\", n) + \"!\": n = 0: next\n",
                      "Type mismatch"},
        SecondRunCase{"a_division_by_zero_inside_a_call",
                      "d = 1: for i = 1 to 2: s$ = str(6 / d) + \"x\": d = 0: next\n",
                      "d = 0: for i = 1 to 2: s$ = str(6 / d) + \"x\": d = 0: next\n",
                      "Value out of range"},
        SecondRunCase{"an_argument_variable_that_now_holds_a_text",
                      "w$ = \"ab\": v = 1: for i = 1 to 2: s$ = mid(w$, v, 1): v = w$: next\n",
                      "w$ = \"ab\": v =w$: for i = 1 to 2: s$ = mid(w$, v, 1): v = w$: next\n",
                      "Type mismatch"}),
    CaseName());

struct ResultCase {
    const char* name;
    const char* source;
    const char* out;
};

class Results : public ::testing::TestWithParam<ResultCase> {};

TEST_P(Results, StayTheEvaluatorsOnEveryRun) {
    const ResultCase& c = GetParam();
    const PlayerRun run = runContainer(oneScript(c.source));
    EXPECT_EQ(run.out, std::string(c.out) + kDone) << c.source;
}

INSTANTIATE_TEST_SUITE_P(
    CompiledExpressions, Results,
    ::testing::Values(
        ResultCase{"grouping_to_the_right_and_levels",
                   "for i = 1 to 3: print 10 - i - 2; i * 3 + 1; 2 ^ i ^ 2; -i ^ 2;\n"
                   "print not i = 2; i > 1 and i < 3; (i + 1) * (i - 1); 12 / 6 / i: next\n",
                   "11421-1002\r\n107164-2134\r\n9105129-1086\r\n"},
        ResultCase{"relations_of_two_characters",
                   "for i = 1 to 3: print i < = 2; i >= 2; i <> 2; i => 3; i >< 1: next\n",
                   "10100\r\n11001\r\n01111\r\n"},
        ResultCase{"an_else_behind_a_then_taken_again",
                   "for i = 1 to 4: if i = 2 or i = 4 then y = i else y = -i\nprint y: next\n",
                   "-1\r\n2\r\n-3\r\n4\r\n"},
        ResultCase{"a_variable_that_turns_from_a_text_into_a_number",
                   "v = \"a\": v = 2: for i = 1 to 2: print v * i;: next: print\n", "24\r\n"}),
    CaseName());

TEST(CompiledExpressions, AreForgottenWithTheScriptTheyCameFrom) {
    // The same text positions hold other expressions in the next task.
    const PlayerRun run =
        runContainer(scripts({{"a", "for i = 1 to 2: x = i + 1: next: print x: chain \"b\"\n"},
                              {"b", "for i = 1 to 2: x = i * 5: next: print x\n"}}));
    EXPECT_EQ(run.out, "3\r\n10\r\n" + kDone);
}

TEST(CompiledStatements, SeventyFiveGosubsNestAndTheSeventySixthDoesNot) {
    const std::string body = "s: n = n + 1: if n < LIMIT then gosub s\nreturn\n";
    const auto nest = [&](const char* limit) {
        std::string text = body;
        text.replace(text.find("LIMIT"), 5, limit);
        return runContainer(oneScript("n = 0: gosub s: print n: end\n" + text));
    };
    EXPECT_EQ(nest("75").out, "75\r\n" + kDone);
    EXPECT_TRUE(isScriptError(nest("76").out, "Уровень вложенности GOSUB слишком велик"));
}

// A host without a screen whose looks for input find Esc typed from the third on.
class EscFromTheThirdPump final : public Host {
  public:
    void pump(Machine& m) override {
        if (++pumps_ >= 3) m.keyboard.push(0x011B);
    }
    void sleepMicros(uint64_t) override {}
    void present(Machine&) override {}
    bool interactive() const override { return false; }

  private:
    int pumps_ = 0;
};

TEST(CompiledStatements, StillLookAtTheKeyboardInATightLoop) {
    TempDir dir;
    writeBytes(dir.path / "font.lib", testFontLibrary());
    writeBytes(dir.path / "star.lib", testStarLibrary());
    ConsoleFile console;  // outlives the machine, which flushes into it as it goes
    EscFromTheThirdPump host;
    Machine machine(MachineConfig{}, host, console.f);
    Player p(machine);
    p.dataDir = dir.path.string();
    p.statementsLeft = 100'000'000;  // a bound should the keyboard never be asked
    const Bytes loop = oneScript("x = 0\ntop: x = x + 1: if x < 0 then x = 0\ngoto top\n");
    EXPECT_EQ(playContainerBytes(p, loop), 0);
    EXPECT_GT(p.statementsLeft, 0u);
}

// The player on a headless machine with side files, run on one script in memory.
class PlayedScript : public MachineTest {
  protected:
    void SetUp() override {
        writeSideFile("font.lib", testFontLibrary());
        writeSideFile("star.lib", testStarLibrary());
    }
    int play(const std::string& source) { return playContainerBytes(p, oneScript(source)); }
    // Two runs of source within a statement budget: one as it comes, one with a key waiting
    // throughout, which is put back before every token and keeps every statement off the
    // quick ways. They must end alike: status, console, budget left, looks at the keyboard.
    int expectQuickRunsAsSlow(const std::string& source, uint64_t budget = UINT64_MAX) {
        MachineRig quick, slow;
        slow.machine.keyboard.push(0x1E61);  // a
        int status[2];
        MachineRig* rigs[] = {&quick, &slow};
        for (int r = 0; r < 2; ++r) {
            rigs[r]->p.dataDir = dir.string();
            rigs[r]->p.statementsLeft = budget;
            status[r] = playContainerBytes(rigs[r]->p, oneScript(source));
        }
        EXPECT_EQ(status[0], status[1]) << source << " budget " << budget;
        EXPECT_EQ(quick.console(), slow.console()) << source << " budget " << budget;
        EXPECT_EQ(quick.p.statementsLeft, slow.p.statementsLeft) << source << " budget " << budget;
        const Machine::PollMark a = quick.machine.pollMark(), b = slow.machine.pollMark();
        EXPECT_EQ(a.countdown, b.countdown) << source << " budget " << budget;
        EXPECT_EQ(a.hostChecks, b.hostChecks) << source << " budget " << budget;
        return status[0];
    }
    int32_t number(const char* name) {
        const int row = findRow(p, normaliseName(name));
        EXPECT_GE(row, 0) << name;
        return row < 0 ? 0 : p.variables.rows[row].value.number;
    }
};

// Two statements before the loop, then four in each round: the assignment, the line end its
// colon makes, the if and the goto. Line ends and gotos run in one step with the statement
// before them, but each still counts: a budget ends the run where the statement loop would.
class StatementBudget : public PlayedScript, public ::testing::WithParamInterface<int> {};

TEST_P(StatementBudget, EndsTheRunAtTheSameStatementInsideAStep) {
    const int budget = GetParam();
    p.statementsLeft = static_cast<uint64_t>(budget);
    EXPECT_EQ(play("x = 0\ntop: x = x + 1: if x < 0 then x = 0\ngoto top\n"), 0);
    EXPECT_EQ(p.statementsLeft, 0u);
    // The budget's last statement is not run; the assignments are the 3rd, 7th, 11th ...
    const int run = budget - 1;
    EXPECT_EQ(number("x"), run < 3 ? 0 : (run - 3) / 4 + 1) << "budget " << budget;
}

INSTANTIATE_TEST_SUITE_P(CompiledStatements, StatementBudget, ::testing::Range(2, 40));

// A key that waits from the start is put back before every token and keeps every statement
// off the quick ways, which count off their looks at the keyboard at once: both runs must
// look as often.
class KeyboardLooks : public PlayedScript, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(KeyboardLooks, AreAsManyAsWithAKeyWaitingThroughout) {
    const ResultCase& c = GetParam();
    EXPECT_EQ(play(c.source), 0);
    EXPECT_EQ(console(), std::string(c.out) + kDone);
    EXPECT_EQ(expectQuickRunsAsSlow(c.source), 0);
}

// Statement budgets that end the run at every statement of the first rounds, inside the
// steps that take in line ends, gotos and gosubs: the quick run stops where the slow one does.
TEST_P(KeyboardLooks, StopWhereASlowRunStopsUnderEveryStatementBudget) {
    for (uint64_t budget = 2; budget < 90; ++budget) {
        EXPECT_EQ(expectQuickRunsAsSlow(GetParam().source, budget), 0);
    }
}

// Errors met on a statement replayed before, or inside a step that took in others: the
// message and its offset are those of a slow run.
TEST_F(PlayedScript, ErrorsInReplayedStatementsComeWhereASlowRunMeetsThem) {
    const char* const sources[] = {
        "n = 0: gosub s: end\ns: n = n + 1: gosub s\n",
        "for i = 1 to 5: gosub s: next: return\ns: return\n",
        "for i = 1 to 3: if i = 3 then gosub x\nnext: end\nx: next\n",
        "d = 3: for i = 1 to 5: d = d - 1: if 6 / d > 0 then y = 1\nnext\n",
        "for i = 1 to 4: if i < 3 then y = 1 else y = 2\nnext: else\n",
        "10 data 1, 2\nfor i = 1 to 4\nreset 10\nfor j = 1 to i\nread a\nnext\nnext\n",
        "for i = 1 to 3\nread a\nreset e\nnext\ndata 1\ne: x = 1\n",
        "d = 2: for i = 1 to 3: d = d - 1: for j = 1 to 4 / d: next: next\n",
        "x = 0\ntop: x = x + 1: for j = x to x + 1: if x < 80 then top\n",
    };
    for (const char* source : sources) EXPECT_EQ(expectQuickRunsAsSlow(source), 1) << source;
}

// A script of lines of gotos, gosubs, ifs with and without else, assignments and loops, to
// labels picked at random; a run may end in an error or by its statement budget.
std::string randomFlow(std::mt19937& random) {
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const auto label = [&] { return "l" + std::to_string(pick(6)); };
    const auto statement = [&]() -> std::string {
        const std::string n = std::to_string(pick(9));
        switch (pick(9)) {
            case 0:
                return "x = x + " + n;
            case 1:
                return "y = x * 2 - y";
            case 2:
                return "if x > " + n + " then " + label();
            case 3:
                return "if y < " + n + " then x = x - 1 else y = y + 1";
            case 4:
                return "gosub s" + std::to_string(pick(2));
            case 5:
                return "goto " + label();
            case 6:
                return "for i = 1 to " + n + ": x = x + i: next";
            case 7:
                return "if x = " + n + " then y = 0";
            default:
                return "x = x - y / 4";
        }
    };
    std::string text = "x = 0: y = 0\n";
    for (int line = 0; line < 6; ++line) {
        text += "l" + std::to_string(line) + ": " + statement();
        for (int more = pick(3); more > 0; --more) text += ": " + statement();
        text += "\n";
    }
    return text +
           "print x; y: end\ns0: x = x + 1: return\ns1: y = y - 1: if y < 0 then return\n"
           "return\n";
}

TEST_F(PlayedScript, RandomFlowsRunAsWhenKeptOffTheQuickWays) {
    std::mt19937 random(14);
    for (int k = 0; k < 300; ++k) {
        expectQuickRunsAsSlow(randomFlow(random), 3000);
    }
}

INSTANTIATE_TEST_SUITE_P(
    CompiledStatements, KeyboardLooks,
    ::testing::Values(
        ResultCase{"goto_and_if",
                   "i = 0\ntop:\ni = i + 1\nif i >= 3000 then done\ngoto top\n"
                   "done: print i\n",
                   "3000\r\n"},
        ResultCase{
            "ifs_true_and_false",
            "c = 0: for i = 1 to 2000\nif i > 10 then c = c + 1\n"
            "if i < 5 then c = c + 2\nif i = 7 then c = c + 3 else c = c - 1\nnext\nprint c\n",
            "2\r\n"},
        ResultCase{"gosub_and_return",
                   "c = 0\nfor i = 1 to 2000: gosub add: next: print c: end\n"
                   "add: c = c + 1: return\n",
                   "2000\r\n"},
        ResultCase{"texts_and_calls_stored_in_variables",
                   "t$ = \"abc\": n = 0\nfor i = 1 to 1000\n"
                   "s$ = mid(t$, (i - (i / 3) * 3) + 1, 2) + str(i): n = n + len(s$): next\n"
                   "print n; s$\n",
                   "4560bc1000\r\n"},
        ResultCase{"reads_after_a_reset_to_the_start",
                   "10 data 2, \"x\", y\ns = 0\nfor i = 1 to 300\nreset 10\nread a\n"
                   "read b$: read c$\ns = s + a\nnext\nprint s; b$; c$\n",
                   "600xy\r\n"},
        ResultCase{"reads_across_data_lines_after_a_reset_to_a_label",
                   "s = 0\nfor i = 1 to 200\nreset d\nfor j = 1 to 3: read a: s = s + a: next\n"
                   "next\nprint s\nend\nd: data 1\ndata 2, 3\n",
                   "1200\r\n"},
        ResultCase{"a_number_variable_taking_text_and_numbers",
                   "10 data \"q\", 5\nfor i = 1 to 300: reset 10: read a: read b: reset 10\n"
                   "read b\nnext: print a; b\n",
                   "qq\r\n"},
        ResultCase{"fors_of_numbers_with_and_without_a_step",
                   "c = 0\nfor i = 1 to 300: for j = i to j + 1: c = c + j: next\n"
                   "for k = 1 to 3 step 2: c = c - k: next: next\nprint c\n",
                   "89400\r\n"},
        ResultCase{"a_next_shared_by_two_loops",
                   "c = 0: k = 0\ntop: k = k + 1\n"
                   "if k = 1 then for i = 1 to 50: c = c + 1: goto n\n"
                   "for i = 1 to 50: c = c + 2: goto n\nn: next\nif k < 2 then top\nprint c\n",
                   "150\r\n"},
        ResultCase{"a_next_shared_by_three_loops_whose_bodies_start_at_a_line_end",
                   "c = 0: k = 0\ntop: k = k + 1\nif k = 1 then goto first\n"
                   "if k = 2 then goto second\nfor i = 1 to 50\nc = c + 4: goto n\n"
                   "first: for i = 1 to 50\nc = c + 1: goto n\n"
                   "second: for i = 1 to 50\nc = c + 2: goto n\n"
                   "n: next\nif k < 3 then top\nprint c\n",
                   "350\r\n"}),
    CaseName());

}  // namespace
}  // namespace zev::test
