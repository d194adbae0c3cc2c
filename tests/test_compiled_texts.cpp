// Expressions that give texts or call built-in functions are kept in a compiled form once
// they have been read, whose runs make their texts apart from the tracked heap: every later run
// must give what a first reading gives, the random sequence included, and ERR 002 wherever the
// evaluator's own temporaries would not have fitted (their errors: test_compiled_expressions).
#include <gtest/gtest.h>

#include <string>

#include "core/play_bytes.h"
#include "e2e_case.h"
#include "fixtures.h"
#include "machine_rig.h"
#include "player_rig.h"

namespace zev::test {
namespace {

// The body run three times by a loop (read once, then compiled) and written out three times
// (each copy read once): both print the same.
struct BodyCase {
    const char* name;
    const char* body;  // may read i, which counts 1 to 3
    const char* before = "";
};

std::string looped(const BodyCase& c) {
    return std::string(c.before) + "for i = 1 to 3: " + c.body + ": next\n";
}
std::string unrolled(const BodyCase& c) {
    std::string text = c.before;
    for (const char* i : {"1", "2", "3"}) text += std::string("i = ") + i + ": " + c.body + "\n";
    return text;
}

class LoopedBodies : public ::testing::TestWithParam<BodyCase> {};

TEST_P(LoopedBodies, PrintWhatEachCopyReadOncePrints) {
    const BodyCase& c = GetParam();
    const PlayerRun once = runContainer(oneScript(unrolled(c)));
    const PlayerRun compiled = runContainer(oneScript(looped(c)));
    ASSERT_EQ(once.status, 0) << once.out;
    EXPECT_EQ(compiled.out, once.out);
    EXPECT_EQ(compiled.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    CompiledTexts, LoopedBodies,
    ::testing::Values(
        BodyCase{"cuts_and_finds",
                 "t$ = \"abcdefghij\": s$ = mid(t$, i, 3) + left(t$, i) + right(t$, i): "
                 "print s$; len(s$); instr(t$, mid(s$, 2, 1)); instrn(t$ + t$, \"c\", i + 3)"},
        BodyCase{"numbers_as_texts_and_back",
                 "print str(-i * 7) + bin(i + 4) + hex(i * 200) + oct(i * 9); "
                 "val(str(i * 11) + \"x\"); asc(chr(i + 64) + \"z\") - 64"},
        BodyCase{"repeats_and_words",
                 "print \"[\" + space(i) + string(\"ab\", i) + \"]\"; cut(\" one  two three\", i); "
                 "len(string(\"\", i))"},
        BodyCase{"comparisons_of_texts_give_minus_one",
                 "a$ = chr(96 + i): print a$ = \"b\"; a$ < \"b\"; a$ >= \"b\"; a$ <> \"b\"; "
                 "(a$ + \"\" = a$) + 2 * (not a$ > \"a\")"},
        BodyCase{"literals_alone_and_in_parentheses",
                 "print (\"lit\"); (((\"a\") + (\"b\"))); mid(\"xyz\", i, 1) + \"\""},
        BodyCase{"a_text_grown_from_itself", "g$ = g$ + chr(48 + i) + g$: print g$; len(g$ + g$)",
                 "g$ = \"\"\n"},
        // Each round's text needs a block of another size class than the last one's.
        BodyCase{"a_text_assigned_over_one_of_another_size",
                 "s$ = space(i * 20) + str(i): print len(s$); s$"},
        BodyCase{"texts_assigned_over_themselves_and_each_other",
                 "s$ = s$: u$ = s$: s$ = u$ + s$: u$ = mid(u$, 2, i): print s$; \",\"; u$",
                 "s$ = \"ab\": u$ = \"cd\"\n"},
        BodyCase{"a_number_assigned_over_a_text_and_then_over_numbers",
                 "n = len(str(i * 500) + \"ab\"): print n", "n = \"text\"\n"},
        BodyCase{"the_random_sequence", "print str(rnd(1000)) + \",\"; rnd(50) + len(\"ab\")"},
        // The compiled reading gives up at v, now a text, after rnd has run: the evaluator
        // must still draw the same number.
        BodyCase{"the_random_sequence_when_a_run_gives_up", "print rnd(1000) + (v = v);: v = \"a\"",
                 "v = 1\n"}),
    CaseName());

// The temporaries of the expression hold 8n + 3 bytes at once at its last join, though none
// is longer than 4n + 1 and its result is a number; the player's own blocks take about 116000
// bytes of the heap.
PlayerRun withMemory(const char* first, const char* later) {
    RunSetup setup;
    std::string text =
        "n = FIRST: for i = 1 to 2: y = len(space(n) + space(n) + space(n) + space(n)): n = LATER: "
        "next\n";
    text.replace(text.find("FIRST"), 5, first);
    text.replace(text.find("LATER"), 5, later);
    setup.files["t.zev"] = oneScript(text);
    setup.options.push_back("--memory=128000");
    return runPlayer(setup);
}

TEST(CompiledTexts, RunOutOfMemoryWhereTheEvaluatorsTemporariesWould) {
    EXPECT_EQ(withMemory("00001", "00001").out, kDone);
    const PlayerRun read = withMemory("02000", "02000");
    EXPECT_EQ(read.out, fatalLine(2, "Not enough memory"));
    const PlayerRun compiled = withMemory("00001", "02000");
    EXPECT_EQ(compiled.out, read.out);
    EXPECT_EQ(compiled.status, read.status);
}

// What a run leaves of the heap: the blocks asked for, and those still held.
struct HeapUse {
    int status;
    std::string console;
    uint64_t asked, liveBytes;
    int rows;
};

// The script as it comes and with a key waiting throughout, which keeps every expression off
// its compiled form.
HeapUse playWithKeyWaiting(const std::string& source, bool keyWaiting) {
    TempDir dir;
    writeBytes(dir.path / "font.lib", testFontLibrary());
    writeBytes(dir.path / "star.lib", testStarLibrary());
    HeapUse use{};
    {
        MachineRig rig;
        if (keyWaiting) rig.machine.keyboard.push(0x1E61);  // a
        rig.p.dataDir = dir.path.string();
        use.status = playContainerBytes(rig.p, oneScript(source));
        use.asked = rig.machine.memory.allocationCount();
        use.liveBytes = rig.machine.memory.liveBytes();
        use.rows = rig.p.allocations.count;
        use.console = rig.console();
    }
    return use;
}

// The numbering of the allocations is what an injected failure aims at: the compiled runs
// must count each one the evaluator would make, also where a text is stored over a
// variable's old one.
TEST(CompiledTexts, AskTheHeapForAsManyBlocksAsTheEvaluator) {
    const char* const sources[] = {
        "t$ = \"abcdef\": g$ = \"\"\nfor i = 1 to 5\ns$ = mid(t$, i, 2) + chr(asc(t$) + i) + "
        "str(i)\nn = len(s$ + t$): g$ = g$ + s$: w$ = space(i * 15) + s$: c$ = \"lit\"\nnext\n"
        "print s$; n; g$; len(w$); c$\n",
        "n = \"text\": u$ = \"\"\nfor i = 1 to 4: n = len(u$ + str(i)): u$ = u$ + u$ + \"x\": "
        "next\n"
        "print n; u$\n",
    };
    for (const char* source : sources) {
        const HeapUse quick = playWithKeyWaiting(source, false);
        const HeapUse slow = playWithKeyWaiting(source, true);
        EXPECT_EQ(quick.status, 0) << quick.console;
        EXPECT_EQ(quick.console, slow.console);
        EXPECT_EQ(quick.asked, slow.asked) << source;
        EXPECT_EQ(quick.liveBytes, slow.liveBytes) << source;
        EXPECT_EQ(quick.rows, slow.rows) << source;
    }
}

}  // namespace
}  // namespace zev::test
