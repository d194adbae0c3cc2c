// Start-up, the container in both loading modes, the task loop and the fatal exit, through
// the real player.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "authoring/chunk_encoder.h"
#include "authoring/container_writer.h"
#include "authoring/script_compiler.h"
#include "player_rig.h"

namespace zev::test {
namespace {

using authoring::ContainerWriter;
using authoring::RawBlock;

// Runs the player once on a container stored as t.zev. The default options hold only while no
// options are passed: a caller that gives its own list must repeat --video=none, as the memory
// tests do.
PlayerRun play(const Bytes& container, std::vector<std::string> options = {"--video=none"},
               std::vector<std::string> args = {"t.zev"}) {
    RunSetup setup;
    setup.files["t.zev"] = container;
    setup.options = std::move(options);
    setup.args = std::move(args);
    return runPlayer(setup);
}

// The size shows up in results: the streaming trace test expects "Header map: 4801", so a change
// here must be made there too.
Bytes mapData() {
    return Bytes(4801, ' ');
}

// Packs the block whatever the mode says, and records the true unpacked length. Tests start from
// this consistent block and then bend a single field, so the error they see comes from that field
// alone.
RawBlock rawScript(const std::string& name, const Bytes& block, char mode = '1') {
    RawBlock raw;
    raw.mode = mode;
    raw.type = 'C';
    raw.name = name;
    raw.data = authoring::packStream(block);
    raw.unpackedSize = static_cast<uint32_t>(block.size());
    return raw;
}

// A block with an empty pool: the text starts at offset 2.
Bytes programText(const std::string& text) {
    // The first two bytes hold the offset of the text, low byte first. 2 followed by the zero fill
    // reads as 0x0002, which is right behind the offset itself.
    Bytes block(text.size() + 2, 0);
    block[0] = 2;
    std::copy(text.begin(), text.end(), block.begin() + 2);
    return block;
}

TEST(StartUp, AMissingContainerPrintsTheUsage) {
    const PlayerRun run = play({}, {"--video=none"}, {"nope.zev"});
    EXPECT_EQ(run.out, "Input file not found: nope.zev\r\n\n  USAGE:  ZEVP [InFile.Ext]\r\n");
    EXPECT_EQ(run.status, 1);
    // Without arguments the player falls back to tmp.zev. The same setup is run again below once
    // that file exists, which shows that the fallback is really loaded and not just named in the
    // message.
    RunSetup none;
    none.args = {};
    EXPECT_EQ(runPlayer(none).out,
              "Input file not found: tmp.zev\r\n\n  USAGE:  ZEVP [InFile.Ext]\r\n");
    none.files["tmp.zev"] = oneScript("print 7\n");
    EXPECT_EQ(runPlayer(none).out, "7\r\n" + kDone);
    // The first argument is the container name even when it looks like a switch, so a lone /debug
    // is searched for as a file although tmp.zev is present.
    none.args = {"/debug"};
    EXPECT_EQ(runPlayer(none).out,
              "Input file not found: /debug\r\n\n  USAGE:  ZEVP [InFile.Ext]\r\n");
}

TEST(StartUp, DebugModeFollowsTheLastOrSecondArgument) {
    // Two rules are told apart here. As the last argument, /debug counts in any letter case but
    // must match whole, so /debugx fails. As the second argument, a leading /D in upper case is
    // enough, so "/Dx", "y" turns debug on while "/dx", "y" and "/debug", "y" do not.
    const struct {
        std::vector<std::string> args;
        bool debug;
    } cases[] = {
        {{"t.zev", "/debug"}, true},        {{"t.zev", "x", "y", "/DeBuG"}, true},
        {{"t.zev", "/Dx", "y"}, true},      {{"t.zev", "/D"}, true},
        {{"t.zev", "/dx", "y"}, false},     {{"t.zev", "/debug", "y"}, false},
        {{"t.zev", "x", "/debugx"}, false}, {{"t.zev"}, false},
    };
    for (const auto& c : cases) {
        const PlayerRun run = play(oneScript("print 1\n"), {"--video=none"}, c.args);
        const bool traced = run.out.find("\r\nReading files ... t.zev\r\n") == 0;
        EXPECT_EQ(traced, c.debug) << c.args.back();
    }
}

// The expected text is split after \x02 because a hex escape takes in every hex digit that
// follows; joined to the printed 1 it would read as \x021.
TEST(StartUp, DebugModeTracesTheTaskStart) {
    const PlayerRun run = play(oneScript("print 1\n"), {"--video=none"}, {"t.zev", "/debug"});
    // The buffer opens with the text offset 2: the trace shows that byte and stops at the 0.
    EXPECT_EQ(run.out,
              "\r\nReading files ... t.zev\r\n\r\n===TaskSet===\r\n\x02"
              "1\r\n" +
                  kDone);
}

TEST(StartUp, MissingSideFilesEndTheRunFirst) {
    RunSetup setup;
    setup.files["t.zev"] = oneScript("print 1\n");
    setup.sideFiles = false;
    PlayerRun run = runPlayer(setup);
    EXPECT_EQ(run.out, fatalLine(8, "File not found: font.lib"));
    // With the font in place the run gets one step further and fails on star.lib, which fixes the
    // order in which the two are looked for.
    setup.files["font.lib"] = testFontLibrary();
    run = runPlayer(setup);
    EXPECT_EQ(run.out, fatalLine(8, "File not found: star.lib"));
    EXPECT_EQ(run.status, 1);
}

TEST(StartUp, NoMouseDriverIsFatal) {
    const PlayerRun run = play(oneScript("print 1\n"), {"--video=none", "--mouse=none"});
    EXPECT_EQ(run.out, fatalLine(6, "Mouse driver not installed"));
}

TEST(StartUp, ShortMemoryEndsWithNotEnoughMemory) {
    const PlayerRun run = play(oneScript("print 1\n"), {"--video=none", "--memory=10000"});
    EXPECT_EQ(run.out, fatalLine(2, "Not enough memory"));
    EXPECT_EQ(run.status, 1);
}

TEST(CommandLine, ProblemsOfTheModernPlayerGoToStderrWithStatus2) {
    // The first element spells out its type because the loop cannot deduce one from nested braces
    // alone; the others then convert to it.
    for (const std::vector<std::string>& options : {std::vector<std::string>{"--no-such-option"},
                                                    {"--memory=lots"},
                                                    {"--clock=fast"},
                                                    {"--replay=missing.replay"},
                                                    {"--video=none", "--scale=0"}}) {
        // Status 2 with an empty standard output keeps command line problems apart from the
        // player's own fatal errors, which print an ERR line on standard output and end with
        // status 1.
        const PlayerRun run = play(oneScript("print 1\n"), options);
        EXPECT_EQ(run.status, 2) << options.back();
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("zevp: "), std::string::npos);
    }
    const PlayerRun help = play({}, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--replay=FILE"), std::string::npos);
}

TEST(CommandLine, AnEmptyReplayFileIsAReplayWithoutEvents) {
    RunSetup setup;
    setup.files["t.zev"] = oneScript("print 1\n");
    // An entry with no bytes is still a file that exists. A replay file that is absent ends with
    // status 2 instead, as the test above shows.
    setup.files["empty.replay"] = {};
    setup.options = {"--video=none", "--replay=empty.replay"};
    PlayerRun run = runPlayer(setup);
    EXPECT_EQ(run.out, "1\r\n" + kDone);
    EXPECT_EQ(run.status, 0) << run.err;
    setup.options = {"--video=none", "--replay=."};  // a folder is no replay
    run = runPlayer(setup);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("cannot read replay file ."), std::string::npos) << run.err;
}

TEST(CommandLine, OptionsAreTakenOutWhereverTheyStand) {
    // The option stands between the container and /debug. Once it is removed, t.zev is still the
    // first argument and /debug the last, so debug mode comes on.
    const PlayerRun run = play(oneScript("print 1\n"), {}, {"t.zev", "--video=none", "/debug"});
    EXPECT_EQ(run.out.find("\r\nReading files ... t.zev\r\n"), 0u);
}

TEST(Container, SizeLimits) {
    // 100 bytes is the smallest file accepted. At 99 the size check fails; at 100 the check
    // passes, but zeros behind the header give no script to start, so the error names an empty
    // task.
    const Bytes header = ContainerWriter::fileHeader("x");
    Bytes short99 = header;
    short99.resize(99, 0);
    EXPECT_EQ(play(short99).out, fatalLine(1, "Bad file format"));
    Bytes exactly100 = header;
    exactly100.resize(100, 0);
    EXPECT_EQ(play(exactly100).out, fatalLine(5, "Task not found: "));
}

TEST(Container, FirstScriptRunsAndEarlierOfTwoNamesWins) {
    ContainerWriter w;
    // The map comes first to show that the run starts at the first script, not at the first block.
    // Script c must stay silent: reaching the end of b1 ends the run, it does not fall through to
    // the next block.
    w.addBlock('B', "m", mapData());
    w.addScript("a", "print \"a\": chain \"b\"\n");
    w.addScript("b", "print \"b1\"\n");
    w.addScript("b", "print \"b2\"\n");
    w.addScript("c", "print \"c\"\n");
    EXPECT_EQ(play(w.bytes()).out, "a\r\nb1\r\n" + kDone);
}

TEST(Container, FileHeadersBetweenBlocksAreSkippedInBothModes) {
    ContainerWriter w;
    w.addScript("a", "chain \"b\"\n");
    w.addFileHeader("second");
    w.addScript("b", "print \"b\"\n");
    // The memory limit picks the loading mode: the large one lets the file load whole, the small
    // one forces streaming.
    for (const char* memory : {"--memory=100000000", "--memory=200000"})
        EXPECT_EQ(play(w.bytes(), {"--video=none", memory}).out, "b\r\n" + kDone) << memory;
}

TEST(Container, StreamingHoldsSixtyFourBlocks) {
    // The script takes one place of the 64, so 63 maps just fit and 64 maps make 65 blocks. The
    // trailing file header would spoil the first case if it were counted.
    for (int maps : {63, 64}) {
        ContainerWriter w;
        w.addScript("s", "print \"ok\"\n");
        for (int i = 0; i < maps; ++i) w.addBlock('B', "m" + std::to_string(i), mapData());
        w.addFileHeader("not counted");
        const PlayerRun run = play(w.bytes(), {"--video=none", "--memory=200000"});
        EXPECT_EQ(run.out, maps == 63 ? "ok\r\n" + kDone : fatalLine(64, "Too many blocks"));
        // The same file loads whole when memory is plentiful.
        EXPECT_EQ(play(w.bytes()).out, "ok\r\n" + kDone);
    }
}

TEST(Container, StreamingDebugTracesEveryBlockHeader) {
    ContainerWriter w;
    w.addScript("s", "print 1\n");
    w.addBlock('B', "map", mapData());
    const Bytes file = w.bytes();
    const PlayerRun streaming =
        play(file, {"--video=none", "--memory=200000"}, {"t.zev", "/debug"});
    // The trace gives the unpacked size, so the expected number is the length of the compiled
    // script before packing. Compiling it here keeps the test valid when the compiler's output
    // changes.
    const size_t scriptSize = authoring::compileScript("print 1\n").bytes.size();
    EXPECT_NE(
        streaming.out.find("Header s: " + std::to_string(scriptSize) + "\r\nHeader map: 4801\r\n"),
        std::string::npos)
        << streaming.out;
    // The header trace belongs to streaming; the same file loaded whole prints none of it even in
    // debug mode.
    EXPECT_EQ(play(file, {"--video=none"}, {"t.zev", "/debug"}).out.find("Header "),
              std::string::npos);
}

TEST(Container, StreamingRefusesABlockOver60000Bytes) {
    // The limit is on the total size, which includes the 32-byte block header: 59968 data bytes
    // make 60000 and pass, one more is refused. Loading whole has no such limit, so both sizes run
    // there.
    for (int32_t total : {60000, 60001}) {
        ContainerWriter w;
        w.addScript("s", "print 1\n");
        RawBlock big;
        big.type = 'B';
        big.name = "big";
        big.data = Bytes(total - 32, 0);
        w.addRawBlock(big);
        EXPECT_EQ(play(w.bytes(), {"--video=none", "--memory=200000"}).out,
                  total == 60000 ? "1\r\n" + kDone : fatalLine(65, "Block too big"));
        EXPECT_EQ(play(w.bytes()).out, "1\r\n" + kDone);
    }
}

// A total size with the sign bit set once passed the limit check and, 32 taken off it,
// wrapped to a huge data length that was read into the 60000-byte area.
TEST(Container, StreamingRefusesANegativeTotalSize) {
    // Each total is negative as a signed 32-bit number and so lies below the limit in a signed
    // comparison. Taking 32 off 0x80000000 wraps to 0x7FFFFFE0, and off 0x8000001F to 0x7FFFFFFF.
    // The last case puts 200000 real bytes behind the header, so an oversized read would find data
    // to copy instead of stopping at the end of the file.
    const struct {
        uint32_t total;
        size_t dataBytes;  // behind the header; 20 makes the 132-byte file
        const char* memory;
    } cases[] = {
        {0x80000000u, 20, "--memory=200000"},
        {0x8000001Fu, 20, "--memory=200000"},
        {0xFFFFFFFFu, 20, "--memory=200000"},
        {0x80000000u, 200000, "--memory=300000"},
    };
    for (const auto& c : cases) {
        ContainerWriter w;
        RawBlock broken = rawScript("s", {});
        // Zeros are enough as data, because the size must be refused before anything is unpacked.
        broken.data = Bytes(c.dataBytes, 0);
        broken.totalSize = static_cast<int32_t>(c.total);
        w.addRawBlock(broken);
        const PlayerRun run = play(w.bytes(), {"--video=none", c.memory});
        EXPECT_EQ(run.out, fatalLine(65, "Block too big")) << std::hex << c.total;
        EXPECT_EQ(run.status, 1);
    }
}

TEST(Container, StreamingFileEndingInsideAHeaderCannotBeRead) {
    ContainerWriter w;
    w.addScript("s", "print 1\n");
    // Ten stray bytes are fewer than the 32 of a block header, so reading the next header comes up
    // short.
    w.appendBytes(Bytes(10, 'x'));
    EXPECT_EQ(play(w.bytes(), {"--video=none", "--memory=200000"}).out,
              fatalLine(3, "Error reading file"));
}

TEST(Container, AWalkPastTheLoadedDataIsABadFormat) {
    ContainerWriter w;
    // No task t exists, yet the error is not "Task not found": the search meets the broken block
    // first, and its size of 1000000 leads beyond the loaded data.
    w.addScript("s", "print 1: chain \"t\"\n");
    RawBlock broken;
    broken.type = 'B';
    broken.name = "b";
    broken.totalSize = 1000000;
    w.addRawBlock(broken);
    // The first script needs no walk past it; the chain does.
    EXPECT_EQ(play(w.bytes()).out, "1\r\n" + fatalLine(1, "Bad file format"));
}

TEST(Container, ScriptBlocksThatCannotBeUnpacked) {
    const Bytes good = authoring::compileScript("print 1\n").bytes;
    ContainerWriter stored;
    // The data is packed correctly and only the mode byte differs, so the mode alone causes the
    // refusal.
    stored.addRawBlock(rawScript("s", good, '0'));
    EXPECT_EQ(play(stored.bytes()).out, fatalLine(22, "Unknown compress modes"));

    ContainerWriter early;  // the stream ends before the unpacked size
    RawBlock shortStream = rawScript("s", good);
    shortStream.unpackedSize += 5;
    early.addRawBlock(shortStream);
    EXPECT_EQ(play(early.bytes()).out, fatalLine(21, "Bad compress format"));

    ContainerWriter over;  // a chunk longer than the unpacked size
    RawBlock longStream = rawScript("s", good);
    // The stream now yields one byte more than the header promises. It must be refused, not cut to
    // fit.
    longStream.unpackedSize -= 1;
    over.addRawBlock(longStream);
    EXPECT_EQ(play(over.bytes()).out, fatalLine(21, "Bad compress format"));

    ContainerWriter empty;
    // An empty block has not even the two offset bytes at its start, and is reported as a bad
    // file, not as a bad stream.
    empty.addRawBlock(rawScript("s", {}));
    EXPECT_EQ(play(empty.bytes()).out, fatalLine(1, "Bad file format"));
}

TEST(Chain, EndsFollowsAndReportsMissingTasks) {
    // A chain only notes the next task; the running script goes on to its end, so "more" comes
    // before "B". A later chain or test replaces the noted name, which is why chain "b" followed
    // by chain "exit" ends the run. Names are matched with their letter case: "Exit" is an
    // ordinary task name.
    const struct {
        const char* first;
        std::string out;
    } cases[] = {
        {"chain \"exit\"\n", kDone},
        {"chain \"Exit\"\n", fatalLine(5, "Task not found: Exit")},
        {"chain \"nowhere\"\n", fatalLine(5, "Task not found: nowhere")},
        {"chain \"b\": print \"more\"\n", "more\r\nB\r\n" + kDone},
        {"chain \"b\": chain \"exit\"\n", kDone},
        {"chain \"b\": test \"x\" to r on \"q\"\n", fatalLine(5, "Task not found: q")},
        {"print 1\n", "1\r\n" + kDone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(play(scripts({{"a", c.first}, {"b", "print \"B\"\n"}})).out, c.out) << c.first;
}

TEST(Chain, ALongChainNameIsCutAndNamesNoBlock) {
    const std::string name(200, 'n');
    const PlayerRun run = play(oneScript("chain \"" + name + "\"\n"));
    // The message shows the name as it was kept, 126 characters of the 200.
    EXPECT_EQ(run.out, fatalLine(5, "Task not found: " + name.substr(0, 126)));
}

TEST(Chain, VariablesLiveOnAndDataStartsAfresh) {
    // Task b prints x, set by a, then its own y, then s$. Reading 2 into y shows that the data
    // pointer moved to b's own list, and s$ must outlive the script whose literal it was given.
    const PlayerRun run = play(scripts({{"a", "data 1\nread x\ns$ = \"lit\": chain \"b\"\n"},
                                        {"b", "data 2\nread y\nprint x; y; s$\n"}}));
    EXPECT_EQ(run.out, "12lit\r\n" + kDone);
}

TEST(ProgramText, RawBlocksAreReadSafely) {
    // A text without a last line end runs its last statement once.
    ContainerWriter noLineEnd;
    noLineEnd.addRawBlock(rawScript("s", programText("print 5")));
    EXPECT_EQ(play(noLineEnd.bytes()).out, "5\r\n" + kDone);

    // A literal whose pool offset bytes read CR LF is a literal, for the statement loop and
    // for the line skip of else.
    Bytes block(0x0A0D, 'p');
    // The filler places this literal at offset 0x0A0D, which is stored low byte first as 0D 0A,
    // the same bytes as a line end.
    const std::string pool = "hi";
    block.insert(block.end(), pool.begin(), pool.end());
    block.push_back(0);
    // The text starts behind the filler, the two letters and their closing zero: 2573 + 2 + 1 =
    // 2576, or 0x0A10.
    const uint16_t text = static_cast<uint16_t>(block.size());
    block[0] = static_cast<uint8_t>(text);
    block[1] = static_cast<uint8_t>(text >> 8);
    // After each quote mark the next CR LF is the operand, not a line end. The first line must
    // print "hi". In the second, skipping the else part must step over the operand; stopping there
    // would run print 2 and put a 2 in the output.
    const std::string program =
        "print \"\r\n\r\nif 1 then x = 1 else print \"\r\n: print 2\r\nprint 3\r\n";
    block.insert(block.end(), program.begin(), program.end());
    ContainerWriter crlf;
    crlf.addRawBlock(rawScript("s", block));
    EXPECT_EQ(play(crlf.bytes()).out, "hi\r\n3\r\n" + kDone);

    // A literal mark whose operand would run past the block ends the program there.
    ContainerWriter cut;
    // The quote mark is the last byte, so its two operand bytes are absent. The print still ends
    // its line, hence the empty line before the closing text.
    cut.addRawBlock(rawScript("s", programText("print 1\r\nprint \"")));
    EXPECT_EQ(play(cut.bytes()).out, "1\r\n\r\n" + kDone);
}

}  // namespace
}  // namespace zev::test

namespace zev::test {
namespace {

TEST(Speaker, ARecordingThatCannotBeWrittenStopsTheStart) {
    RunSetup setup;
    setup.files["t.zev"] = oneScript("print 1\n");
    // The folder must not exist on the test machine, so that creating the recording fails. The
    // empty output shows that this happens before the script prints anything.
    setup.options = {"--video=none", "--wav=/nonexistent-folder/x.wav"};
    const PlayerRun run = runPlayer(setup);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("x.wav"), std::string::npos);
}

}  // namespace
}  // namespace zev::test
