// The player run in-process on a container in memory, and the statement budget that bounds
// a run of an untrusted script.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "authoring/container_writer.h"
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

TEST_F(PlayBytes, TheTaskBudgetEndsAChainLoopAsEscDoes) {
    p.tasksLeft = 3;
    EXPECT_EQ(
        play(scripts({{"a", "print \"a\"\nchain \"b\"\n"}, {"b", "print \"b\"\nchain \"a\"\n"}})),
        0);
    EXPECT_EQ(console(), "a\r\nb\r\na\r\n" + kByUser);  // the fourth start ends it
}

// What a run leaves for the next to see: the console's bytes, the exit status, the display
// and the machine's memory and clock.
struct RunTrace {
    int status;
    std::string console;
    std::vector<uint8_t> video;  // the four planes, linear memory and the Hercules window
    uint8_t mode;
    uint64_t liveBytes, allocations, clock;

    bool operator==(const RunTrace&) const = default;
};

// A probe of what a run before could have left behind: variables, the font and colours a
// text is drawn with, the answer keys and fields, the video mode, the mouse and the memory.
// A fresh player knows no variable: the last line ends the run.
const char* const kProbe = R"(map "m"
print @ "Q", "Ab"
ask c$ @ "R" using "=__="
print c$; lan; ent
show "ega" @ "Q"
print a$
)";

Bytes probeTaskSet() {
    authoring::ContainerWriter w("probe");
    w.addScript("probe", kProbe);
    w.addBlock('B', "m", sampleMap());
    w.addBlock('A', "ega", samplePicture(0, 0, 0, 80, 40));
    return w.bytes();
}

class RenewedPlayer : public ::testing::Test {
  protected:
    RunTrace play(const Bytes& container, const char* replay) {
        Machine& m = seat.machine();
        Player& p = seat.player();
        p.dataDir = dir.path.string();
        ReplayScript script;
        std::string error;
        EXPECT_TRUE(parseReplay(replay, "replay", script, error)) << error;
        attachReplay(m, std::move(script));
        const long start = std::ftell(console.f);
        RunTrace t{};
        t.status = playContainerBytes(p, container);
        m.shutdown();  // the console's last bytes into the file
        std::fseek(console.f, start, SEEK_SET);
        for (int c; (c = std::fgetc(console.f)) != EOF;) t.console += static_cast<char>(c);
        std::fseek(console.f, 0, SEEK_END);  // the next run writes on
        for (int k = 0; k < 4; ++k) append(t.video, m.vga.plane(k));
        append(t.video, m.vga.linearMemory());
        append(t.video, m.video.hercules.memory);
        t.mode = m.video.getMode();
        t.liveBytes = m.memory.liveBytes();
        t.allocations = m.memory.allocationCount();
        t.clock = m.clock.now();
        return t;
    }
    static void append(std::vector<uint8_t>& to, const ZeroedBytes& from) {
        to.insert(to.end(), from.begin(), from.end());
    }
    void SetUp() override {
        seat.reset(MachineConfig{});
        writeBytes(dir.path / "font.lib", testFontLibrary());
        writeBytes(dir.path / "star.lib", testStarLibrary());
    }

    TempDir dir;
    ConsoleFile console;
    HeadlessHost host;
    RenewablePlayer seat{host, console.f};
};

TEST_F(RenewedPlayer, PlaysAsAFreshOneAfterARunThatChangedEverything) {
    const char* const probeReplay = "type z\nkey Enter\nclick cell 170\nkey Esc\n";
    const RunTrace fresh = play(probeTaskSet(), probeReplay);
    EXPECT_EQ(fresh.status, 1);
    EXPECT_NE(fresh.console.find("Ab"), std::string::npos) << fresh.console;
    EXPECT_NE(fresh.console.find("Undefined variable"), std::string::npos) << fresh.console;

    // The sample lesson shows a picture in every mode, selects a font and colours, answers,
    // sets the answer keys, reads data and leaves variables; its own second run is the same.
    seat.reset(MachineConfig{});
    const RunTrace lesson = play(sampleTaskSet(), kSampleReplay);
    EXPECT_EQ(lesson.console, kSampleOutput);
    seat.reset(MachineConfig{});
    EXPECT_EQ(play(sampleTaskSet(), kSampleReplay), lesson);

    seat.release();  // all freed; the next pair is built in the same place
    seat.reset(MachineConfig{});
    const RunTrace renewed = play(probeTaskSet(), probeReplay);
    EXPECT_EQ(renewed.console, fresh.console);
    EXPECT_TRUE(renewed == fresh);

    // The configuration is the new one: a heap too small for the lesson's container.
    MachineConfig small;
    small.memoryLimit = 20000;
    seat.reset(small);
    EXPECT_EQ(play(sampleTaskSet(), kSampleReplay).console, fatalLine(2, "Not enough memory"));
}

}  // namespace
}  // namespace zev::test
