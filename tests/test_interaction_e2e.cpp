// Answers, keys, clicks and console input driven by replay files through the real player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authoring/container_writer.h"
#include "e2e_case.h"
#include "wav_tones.h"

namespace zev::test {
namespace {

// One script run against one replay. The output is compared whole, so prompts, echoed input and
// the closing line all count.
struct Case {
    const char* name;
    const char* source;
    const char* replay;
    std::string out;  // the whole of stdout
};

// The script, and a map "m" with the object Q at cell 5 and K at cell 1.
Bytes withMap(const std::string& source) {
    authoring::ContainerWriter w;
    w.addScript("main", source);
    // The replays rely on these cells: "click cell 5" must hit Q, and one Right key from cell 0
    // must land on K in cell 1.
    Bytes cells(4801, ' ');
    cells[5] = 'Q';
    cells[1] = 'K';
    w.addBlock('B', "m", cells);
    return w.bytes();
}

class Answers : public ::testing::TestWithParam<Case> {};

TEST_P(Answers, FollowTheReplay) {
    const Case& c = GetParam();
    const PlayerRun run = runContainer(withMap(c.source), c.replay);
    EXPECT_EQ(run.out, c.out);
    // Holds for the runs expected to end with kByUser too: leaving with Esc, or running out of
    // replay, is not a failure status.
    EXPECT_EQ(run.status, 0);
}

// Values printed with ";" run together: "dog02dog13" is a$ = dog, r = 0, lan = 2, d$ = dog, ent =
// 13. ent tells how an answer ended: 13 for Enter or a right click, 10 for the full length, 9 for
// the time limit, 27 for Esc when it is a finishing key. In no_time_at_all the second answer gives
// 10, so length 0 is decided before the time limit of 0. In input_at_the_end_of_input n keeps its
// 5 and the unset m prints 0, hence "50".
INSTANTIATE_TEST_SUITE_P(
    Replays, Answers,
    ::testing::Values(
        Case{"typed_and_tested",
             "ask a$\ntest a$ to r, d$ on \"cat dog\"\nprint a$; r; lan; d$; ent\n",
             "type dog\nkey Enter\n", "dog02dog13\r\n" + kDone},
        Case{"length_one_takes_one_key", "ask a$, 1\nprint a$; ent\n", "type xy\n",
             "x10\r\n" + kDone},
        Case{"enter_first_gives_nothing", "ask a$\nprint \"[\"; a$; \"]\"; ent\n", "key Enter\n",
             "[]13\r\n" + kDone},
        Case{"space_is_ignored_and_backspace_removes", "ask a$\nprint a$\n",
             "type a b\nkey Backspace\ntype cd\nkey Enter\n", "acd\r\n" + kDone},
        Case{"delete_empties_the_answer", "ask a$\nprint a$\n",
             "type abc\nkey Delete\ntype d\nkey Enter\n", "d\r\n" + kDone},
        Case{"esc_ends_the_player", "ask a$\nprint 1\n", "type ab\nkey Esc\n", kByUser},
        Case{"esc_among_the_finishing_keys", "set enter chr(27)\nask a$\nprint a$; ent\n",
             "type a\nkey Esc\n", "a27\r\n" + kDone},
        Case{"time_limit", "set enter 182\nask a$\nprint a$; ent\n", "type ab\nwait 400\ntype c\n",
             "ab9\r\n" + kDone},
        Case{"no_time_at_all", "set enter 0\nask a$\nprint ent\nask b$, 0\nprint ent\n", "",
             "9\r\n10\r\n" + kDone},
        Case{"a_click_types_the_object", "map \"m\"\nask a$, 1\nprint a$\n", "click cell 5\n",
             "## MAP m\r\nQ\r\n" + kDone},
        Case{"a_right_click_finishes", "ask a$\nprint ent\n", "rclick\n", "13\r\n" + kDone},
        Case{"keypad_moves_the_pointer_and_insert_types", "map \"m\"\nask a$, 1\nprint a$\n",
             "move cell 0\nkey Right\nkey Insert\n", "## MAP m\r\nK\r\n" + kDone},
        Case{"tab_is_12_and_other_extended_keys_are_ignored",
             "ask a$, 2\nprint asc(a$); asc(mid(a$, 2, 1))\n", "key F1\nkey Tab\nkey Shift+Tab\n",
             "1212\r\n" + kDone},
        Case{"a_key_pressed_while_running_waits_for_the_answer",
             "for i = 1 to 50: next\nask a$, 1\nprint a$\n", "key x\n", "x\r\n" + kDone},
        Case{"ctrl_break_only_beeps", "ask a$\nprint a$\n", "key Ctrl+Break\ntype ok\nkey Enter\n",
             "ok\r\n" + kDone},
        Case{"esc_in_a_tight_loop", "10 goto 10\n", "key Esc\n", kByUser},
        Case{"esc_in_a_loop_of_false_branches", "10 if 0 then x = 1: y = 2: z = 3\ngoto 10\n",
             "key Esc\n", kByUser},
        Case{"esc_ends_only_a_delay", "delay 100\nprint ent\n", "wait 5\nkey Esc\n",
             "0\r\n" + kDone},
        Case{"input_reads_a_word_at_a_time", "input a$\ninput \"Next\" b$\nprint a$; b$\n",
             "line x y\n", "? x y\r\nNext? xy\r\n" + kDone},
        Case{"input_of_a_number", "input n\nprint n + 1\n", "line 12abc\n",
             "? 12abc\r\n13\r\n" + kDone},
        Case{"input_at_the_end_of_input", "n = 5: input n\ninput m\nprint n; m\n", "",
             "? ? 50\r\n" + kDone},
        Case{"input_turns_a_number_name_holding_text", "n = \"t\": input n\nprint n\n", "line w\n",
             "? w\r\nw\r\n" + kDone},
        Case{"no_input_left_ends_the_run", "ask a$\nprint 1\n", "type a\n", kByUser}),
    CaseName());

TEST(Replays, StandardInputFeedsTheInputStatementWithoutEcho) {
    RunSetup setup;
    // The result follows the prompt directly, "N? 42", whereas a line from a replay is echoed with
    // its line end before the script prints on.
    setup.files["t.zev"] = oneScript("input \"N\" n\nprint n * 2\n");
    setup.input = "21\n";
    EXPECT_EQ(runPlayer(setup).out, "N? 42\r\n" + kDone);
}

TEST(Replays, IdleEndCanBeShortened) {
    RunSetup setup;
    // No key ever arrives, so either the answer's limit of 1000 or the idle end stops the wait,
    // whichever is the smaller.
    setup.files["t.zev"] = oneScript("set enter 1000\nask a$\nprint ent\n");
    setup.options = {"--video=none", "--idle-end=2000"};
    // The answer times out at tick 1000, before the user is taken to have left.
    EXPECT_EQ(runPlayer(setup).out, "9\r\n" + kDone);
    // 500 is reached before the answer's limit of 1000, so the run ends inside ask and ent is
    // never printed.
    setup.options = {"--video=none", "--idle-end=500"};
    EXPECT_EQ(runPlayer(setup).out, kByUser);
}

TEST(Replays, AMalformedReplayNamesItsLine) {
    RunSetup setup;
    setup.files["t.zev"] = oneScript("print 1\n");
    setup.replay = "key Enter\nfrobnicate\n";
    const PlayerRun run = runPlayer(setup);
    EXPECT_EQ(run.status, 2);
    // Empty although the script would print 1: the bad replay is refused before the script
    // produces output.
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("in.replay:2:"), std::string::npos) << run.err;
}

TEST(Replays, CyrillicIsTypedAsCp866AndPrintedAsUtf8) {
    RunSetup setup;
    // The typed word is in lower case and the pattern in capitals; r = 0 shows that nctest matches
    // them regardless of case, for Cyrillic too.
    setup.files["t.zev"] = oneScript("ask a$\nnctest a$ to r on \"РЫБА\"\nprint a$; r\n");
    setup.replay = "type рыба\nkey Enter\n";
    EXPECT_EQ(runPlayer(setup).out, "рыба0\r\n" + kDone);
    setup.options = {"--video=none", "--cp866"};
    // The same word as four CP866 bytes. The literal is split before the 0 because a hex escape
    // takes every hex digit that follows it, and \xA00 would not fit a char.
    EXPECT_EQ(runPlayer(setup).out,
              "\xE0\xEB\xA1\xA0"
              "0\r\n" +
                  kDone);
}

}  // namespace
}  // namespace zev::test

namespace zev::test {
namespace {

TEST(Speaker, CtrlBreakBeepsAndKeysClick) {
    RunSetup setup;
    setup.files["t.zev"] = oneScript("ask a$\n");
    // Ctrl+Break leaves the answer open, so Enter is still needed to finish it, and each of the
    // two keys makes one sound.
    setup.replay = "key Ctrl+Break\nwait 5\nkey Enter\n";
    setup.options = {"--video=none", "--wav=out.wav"};
    setup.keep = {"out.wav"};
    const PlayerRun run = runPlayer(setup);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<Tone> tones = tonesOf(wavSamples(run.kept.at("out.wav")));
    // Must be an ASSERT, since the checks below index both tones.
    ASSERT_EQ(tones.size(), 2u);
    // 300 ms at 100 Hz is thirty periods, so miscounting one shifts the result by about 3.3 Hz,
    // which the tolerance of 4 covers.
    EXPECT_NEAR(tones[0].hz, 100, 4);  // one period in thirty
    EXPECT_NEAR(tones[0].seconds * 1000, 300, 5);
    EXPECT_NEAR(tones[1].hz, 1000, 30);
    EXPECT_NEAR(tones[1].seconds * 1000, 10, 2);
}

}  // namespace
}  // namespace zev::test
