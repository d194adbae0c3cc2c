// Read statements that run again take the items they took before in one step, and a reset
// to a label found before is one step: where they leave the data cursor and how often they
// look at the keyboard must be what reading the tokens one by one gives. (What reads store:
// the language's end-to-end runs.)
#include <gtest/gtest.h>

#include "core/play_bytes.h"
#include "e2e_case.h"
#include "fixtures.h"
#include "machine_rig.h"
#include "test_files.h"

namespace zev::test {
namespace {

// Two scripts of the same length: in the first the statement that runs out of data follows
// reads done again in one step, in the second reads done once.
TEST(DataReads, RunOutWhereReadsDoneOnceRunOut) {
    const char* repeated =
        "10 data 1, 2\ndata 3\nfor i = 1 to 2: reset 10: read a, b: next: read c, d\n";
    const char* once =
        "10 data 1, 2\ndata 3\nfor i = 2 to 2: reset 10: read a, b: next: read c, d\n";
    const PlayerRun first = runContainer(oneScript(once));
    EXPECT_TRUE(isScriptError(first.out, "Out of DATA")) << first.out;
    EXPECT_EQ(runContainer(oneScript(repeated)).out, first.out);
}

// How many looks at the keyboard are left before the next check for input: the run's looks
// modulo the check period.
uint32_t looksBeforeNextCheck(Machine& m) {
    uint32_t looks = 1;
    while (m.pollMany(1)) ++looks;
    return looks;
}

// With a key waiting, every token takes the key and puts it back, so that nothing is done
// in one step: the looks at the keyboard of a run without one must come to the same.
TEST(DataReads, LookAtTheKeyboardAsOftenAsTokenByToken) {
    const Bytes loop = oneScript(
        "10 x = 1\ndata 3, \"s\", t\ndata 4, 5\n"
        "for i = 1 to 700: reset 10: read a, b$, c$, d: read e: next\n");
    TempDir dir;
    writeBytes(dir.path / "font.lib", testFontLibrary());
    writeBytes(dir.path / "star.lib", testStarLibrary());
    uint32_t looks[2];
    for (int keyWaiting = 0; keyWaiting < 2; ++keyWaiting) {
        MachineRig rig;
        rig.p.dataDir = dir.path.string();
        if (keyWaiting) rig.machine.keyboard.push(0x1E61);  // 'a'
        EXPECT_EQ(playContainerBytes(rig.p, loop), 0);
        looks[keyWaiting] = looksBeforeNextCheck(rig.machine);
    }
    EXPECT_EQ(looks[0], looks[1]);
}

}  // namespace
}  // namespace zev::test
