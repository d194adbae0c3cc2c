// Running out of memory anywhere ends the player cleanly: each allocation of a run is made to
// fail in turn, and every such run must end with ERR 002, print nothing after it, and leave
// nothing allocated that the allocation table does not know of.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/play_bytes.h"
#include "e2e_case.h"
#include "fixtures.h"
#include "machine_rig.h"
#include "platform/replay.h"

namespace zev::test {
namespace {

struct RunCase {
    const char* name;
    Bytes (*container)();
    const char* replay;
    uint64_t memory;
    bool debug = false;
    friend void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }
};

struct Outcome {
    std::string console;
    int status = -1;
    uint64_t allocations = 0;  // asked of the heap during the run
    bool heapMatchesTable = false;
    bool sideFilesClosed = false;  // once the player is gone
};

void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// The live bytes of the heap are exactly those the allocation table records.
bool heapMatchesTable(const MachineRig& rig) {
    uint64_t recorded = 0;
    for (int i = 0; i < rig.p.allocations.count; ++i) {
        const Allocation& a = rig.p.allocations.entries[i];
        if (a.address) recorded += a.size;  // a failed allocation is recorded too
    }
    return recorded == rig.machine.memory.liveBytes();
}

// Whether any file descriptor of the process still refers to something in the folder.
bool filesOpenUnder(const std::filesystem::path& dir) {
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ignored;
        const std::string target = std::filesystem::read_symlink(fd.path(), ignored).string();
        if (target.rfind(dir.string(), 0) == 0) return true;
    }
    return false;
}

// One in-process run of the case; allocation number failAt of the run fails (0: none).
Outcome play(const RunCase& c, uint64_t failAt) {
    TempDir dir;
    writeBytes(dir.path / "font.lib", testFontLibrary());
    writeBytes(dir.path / "star.lib", testStarLibrary());
    Outcome o;
    {
        MachineConfig config;
        config.memoryLimit = c.memory;
        MachineRig rig(config);
        ReplayScript script;
        std::string error;
        EXPECT_TRUE(parseReplay(c.replay, "replay", script, error)) << error;
        attachReplay(rig.machine, std::move(script));
        rig.p.dataDir = dir.path.string();
        rig.p.debugMode = c.debug;
        rig.machine.memory.failAllocationNumber(failAt);
        const Bytes container = c.container();
        o.status = playContainerBytes(rig.p, container);
        o.allocations = rig.machine.memory.allocationCount();
        o.heapMatchesTable = heapMatchesTable(rig);
        o.console = rig.console();
    }
    o.sideFilesClosed = !filesOpenUnder(dir.path);
    return o;
}

Bytes scriptError() {
    return oneScript("a$ = \"x\"\nb$ = a$ + a$\nprint b$ + 1\n");
}
// Texts built by expressions that are compiled once read: the second and third rounds make
// their temporaries apart from the heap and count them as made.
Bytes compiledTexts() {
    return oneScript(
        "t$ = \"abcdef\"\nfor i = 1 to 3\ns$ = mid(t$, i, 2) + chr(asc(t$) + i) + str(i)\n"
        "print s$; len(s$ + t$)\nnext\n");
}
Bytes missingTask() {
    return oneScript("s$ = \"far\" + \"away\"\nchain s$\n");
}

class AllocationFailure : public ::testing::TestWithParam<RunCase> {};

TEST_P(AllocationFailure, EveryAllocationOfTheRunEndsWithErr002) {
    const RunCase& c = GetParam();
    const Outcome full = play(c, 0);
    ASSERT_GT(full.allocations, 0u);
    EXPECT_TRUE(full.heapMatchesTable);
    EXPECT_TRUE(full.sideFilesClosed);
    const std::string err002 = fatalLine(2, "Not enough memory");
    for (uint64_t n = 1; n <= full.allocations; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(full.allocations));
        const Outcome o = play(c, n);
        EXPECT_EQ(o.status, 1);
        ASSERT_GE(o.console.size(), err002.size());
        const size_t head = o.console.size() - err002.size();
        EXPECT_EQ(o.console.substr(head), err002);
        // Everything before the message is what the full run had printed by then.
        EXPECT_EQ(o.console.substr(0, head), full.console.substr(0, head));
        EXPECT_EQ(o.console.find("ZEV Player:"), o.console.rfind("ZEV Player:"));
        EXPECT_TRUE(o.heapMatchesTable);
        EXPECT_TRUE(o.sideFilesClosed);
        EXPECT_EQ(o.allocations, n);  // the run stopped at the failed allocation
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, AllocationFailure,
    ::testing::Values(RunCase{"lesson_whole_file", sampleTaskSet, kSampleReplay, 1 << 30},
                      RunCase{"lesson_streaming", sampleTaskSet, kSampleReplay, 300000},
                      RunCase{"lesson_debug", sampleTaskSet, kSampleReplay, 1 << 30, true},
                      RunCase{"script_error", scriptError, "", 1 << 30},
                      RunCase{"missing_task", missingTask, "", 1 << 30},
                      RunCase{"compiled_texts", compiledTexts, "", 1 << 30}),
    CaseName());

TEST(SampleLesson, RunsToItsEndInBothLoadingModes) {
    for (uint64_t memory : {uint64_t{1} << 30, uint64_t{300000}}) {
        const Outcome o = play({"lesson", sampleTaskSet, kSampleReplay, memory}, 0);
        EXPECT_EQ(o.console, kSampleOutput);
        EXPECT_EQ(o.status, 0);
    }
}

}  // namespace
}  // namespace zev::test
