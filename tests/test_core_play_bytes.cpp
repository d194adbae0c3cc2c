// The player run in-process on a container in memory, and the statement budget that bounds
// a run of an untrusted script.
#include <gtest/gtest.h>

#include <fstream>

#include "core/play_bytes.h"
#include "e2e_case.h"
#include "fixtures.h"
#include "machine_rig.h"
#include "platform/replay.h"

namespace zev::test {
namespace {

class PlayBytes : public MachineTest {
  protected:
    int play(const Bytes& container, const char* replay = "") {
        writeSideFile("font.lib", testFontLibrary());
        writeSideFile("star.lib", testStarLibrary());
        ReplayScript script;
        std::string error;
        EXPECT_TRUE(parseReplay(replay, "replay", script, error)) << error;
        attachReplay(machine, std::move(script));
        return playContainerBytes(p, container);
    }
};

TEST_F(PlayBytes, PlaysAsTheProgramDoesFromAFile) {
    RunSetup setup;
    setup.files["t.zev"] = sampleTaskSet();
    setup.replay = kSampleReplay;
    const PlayerRun program = runPlayer(setup);
    EXPECT_EQ(play(sampleTaskSet(), kSampleReplay), program.status);
    EXPECT_EQ(console(), program.out);
    EXPECT_EQ(program.out, kSampleOutput);
}

TEST_F(PlayBytes, TheStatementBudgetEndsAnEndlessLoopAsEscDoes) {
    p.statementsLeft = 1000;
    EXPECT_EQ(play(scripts({{"a", "chain \"b\"\n"}, {"b", "x = 0\n10 x = x + 1: goto 10\n"}})), 0);
    EXPECT_EQ(console(), kByUser);
    EXPECT_EQ(p.statementsLeft, 0u);
}

}  // namespace
}  // namespace zev::test
