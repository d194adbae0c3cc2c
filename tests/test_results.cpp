// The run's results: the score declaration in the container, zevc's checks of it, and the
// JSON file zevp --results writes at every end.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "authoring/container_writer.h"
#include "authoring/taskset_unpack.h"
#include "core/play_bytes.h"
#include "core/player.h"
#include "format/score_header.h"
#include "interaction/results.h"
#include "machine_rig.h"
#include "platform/replay.h"
#include "player_rig.h"
#include "test_files.h"
#include "tool_rig.h"

namespace zev {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// Builds a container in memory with one script named "main". The score header is appended before
// the script, so it stands in front of the script's blocks, where a file header belongs.
Bytes withScore(const std::string& source, const ScoreDeclaration& score) {
    authoring::ContainerWriter writer("results");
    writer.appendBytes(encodeScoreHeader(score));
    writer.addScript("main", source);
    return writer.bytes();
}

// The number behind a field's name, the first time it stands in the text; -1 without one.
long numberField(const std::string& json, const std::string& name, size_t from = 0) {
    // The key carries the closing quote, the colon and one space, so a name that is only the tail
    // or head of a longer one does not match. It also ties the search to the exact spacing of the
    // JSON writer.
    const std::string key = "\"" + name + "\": ";
    // Goes on past places where the name stands before something other than a number, such as null
    // or a string.
    for (size_t at = json.find(key, from); at != std::string::npos; at = json.find(key, at + 1)) {
        const size_t value = at + key.size();
        // Adds one when a minus sign comes first, so the digit test looks behind the sign. At the
        // very end of the text json[value] is the terminating zero, which counts as no sign.
        const size_t digits = value + (json[value] == '-');
        if (digits < json.size() && std::isdigit(static_cast<unsigned char>(json[digits])))
            return std::stol(json.substr(value));
    }
    // A field whose value is -1 gives the same answer as a missing one.
    return -1;
}

// Encoding and decoding must be exact opposites, and the decoder has to refuse other headers,
// because both kinds stand in the same container and only the decoder tells them apart here.
TEST(ScoreHeader, ReadsBackWhatIsWrittenAndNothingElse) {
    const ScoreDeclaration full{"pts", 15, 8};
    const auto back = decodeScoreHeader(encodeScoreHeader(full));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->variable, "pts");
    EXPECT_EQ(back->max, 15);
    EXPECT_EQ(back->pass, 8);
    // A declaration without a pass mark must come back without one, not with 0, since 0 is itself
    // a valid pass mark for zevc.
    EXPECT_FALSE(decodeScoreHeader(encodeScoreHeader({"x", 3, {}}))->pass);

    // Other file headers, and score headers whose text does not read back whole.
    EXPECT_FALSE(decodeScoreHeader(authoring::ContainerWriter::fileHeader("pts 15 8")));
    // In order: no text, a name without a maximum, a maximum of zero, a negative one, a pass mark
    // above the maximum, a pass mark that is no number, and one field too many.
    const struct {
        const char* text;
    } bad[] = {{""}, {"pts"}, {"pts 0"}, {"pts -3"}, {"pts 15 16"}, {"pts 15 x"}, {"a 1 1 1"}};
    for (const auto& c : bad) {
        Bytes header = encodeScoreHeader({"pts", 1, {}});
        // Blanks the text from byte 16 up to the last byte and leaves the rest as encoded, so only
        // the text can be the reason for a refusal. Without the blanks, the old "pts 1" would show
        // through behind a shorter text.
        std::fill(header.begin() + 16, header.end() - 1, ' ');
        std::copy(c.text, c.text + std::strlen(c.text), header.begin() + 16);
        EXPECT_FALSE(decodeScoreHeader(header)) << c.text;
    }
}

// One run and what it must leave behind. The same source and replay are also played without
// recording, as the baseline for screen output and exit status.
struct ResultsCase {
    const char* name;
    std::string source;
    std::string replay;
    std::vector<std::string> options;
    // Pieces the JSON must hold.
    std::vector<std::string> holds;
    // Compared with the whole of stderr, so any extra line there fails the case too.
    std::string warning;  // on stderr, "" for none
};

// Covers a normal end, Esc, a script error and a score that is a string. In the two-question
// script the answer "КоТ" matches the second word of "пёс кот" without regard to case: matched is
// 2 and r is 0, so pts becomes 1. With a maximum of 2 and a pass mark of 1 the record says passed.
// The second question takes one character, so "x" ends it by length, without Enter.
TEST(ResultsFile, EveryEndWritesTheRecord) {
    const std::string twoAsks =
        "ask a$\nnctest a$ to r on \"пёс кот\"\nif r = 0 then pts = 1\nask b$, 1\n";
    const std::string completed = "\"outcome\": \"completed\"";
    const std::vector<std::string> twoAnswers = {
        completed,
        "\"error\": null",
        "\"message\": \"All done!\"",
        "\"variable\": \"pts\",\n    \"value\": 1,\n    \"max\": 2,\n    \"pass\": 1,\n"
        "    \"passed\": true",
        "\"block\": \"main\",\n      \"ask\": 1,\n      \"offset\": 10,\n"
        "      \"response\": \"КоТ\",\n      \"key\": 13,\n      \"finish\": \"enter\"",
        "\"tests\": [{\"statement\": \"nctest\", \"matched\": 2, \"result\": 0}]",
        "\"ask\": 2,",
        "\"response\": \"x\",\n      \"key\": 10,\n      \"finish\": \"length\"",
        "\"tests\": []",
        "\"warnings\": []"};
    // In the Esc case the script gives pts no value, hence the null score and the warning. In the
    // error case pts is set before the failing division, so its value 1 is still recorded. In the
    // last case ask puts the typed text into pts, which makes it a string and voids the score
    // although the run completes.
    const ResultsCase cases[] = {
        {"completed", twoAsks, "wait 18\ntype КоТ\nkey Enter\nkey x\n", {}, twoAnswers, ""},
        {"completed, streaming",
         twoAsks,
         "wait 18\ntype КоТ\nkey Enter\nkey x\n",
         {"--memory=200000"},
         twoAnswers,
         ""},
        {"esc",
         "ask a$, 1\ntest a$ to r on \"B A\"\nask b$\n",
         "key A\nwait 5\nkey Esc\n",
         {},
         {"\"outcome\": \"incomplete\"", "\"message\": \"Terminated by USER\"", "\"score\": null",
          "\"response\": \"A\"", "{\"statement\": \"test\", \"matched\": 2, \"result\": 0}"},
         "zevp: no score variable pts at the end; no score\n"},
        {"error",
         "pts = 1\nask a$, 1\ntest a$ to r on \"B\"\nx = 1 / \"s\"\n",
         "key A\n",
         {},
         {"\"outcome\": \"failed-error\"", "\"error\": 91", "\"value\": 1",
          "{\"statement\": \"test\", \"matched\": null, \"result\": 1}"},
         "zevp: main:4:12: error: Type mismatch\nx = 1 / \"s\"\n           ^\n"},
        {"a string score",
         "ask pts, 1\n",
         "key A\n",
         {},
         {completed, "\"score\": null",
          "\"warnings\": [\"the score variable pts holds a string; no score\"]"},
         "zevp: the score variable pts holds a string; no score\n"},
    };
    for (const ResultsCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::RunSetup setup;
        setup.files["t.zev"] = withScore(c.source, {"pts", 2, 1});
        setup.replay = c.replay;
        // The baseline runs before any option is added. The case's own options go only to the
        // second run, so the streaming case also compares a streaming load with one at the default
        // memory setting.
        const test::PlayerRun plain = test::runPlayer(setup);
        setup.options.push_back("--results=r.json");
        setup.options.insert(setup.options.end(), c.options.begin(), c.options.end());
        // Names the file whose content the rig hands back in run.kept.
        setup.keep = {"r.json"};
        const test::PlayerRun run = test::runPlayer(setup);
        // Recording changes nothing the learner or a caller sees.
        EXPECT_EQ(run.out, plain.out);
        EXPECT_EQ(run.status, plain.status);
        EXPECT_EQ(run.err, c.warning);
        const std::string json = run.kept.at("r.json");
        for (const std::string& piece : c.holds)
            EXPECT_NE(json.find(piece), std::string::npos) << piece << "\n" << json;
    }
}

// The question is the first statement, so the time its answer took and the answer's time within
// the run must be the same number.
TEST(ResultsFile, TimesAreThePlayersClock) {
    test::RunSetup setup;
    setup.files["t.zev"] = withScore("ask a$, 1\ndelay 182\n", {"a", 1, {}});
    setup.replay = "wait 18\nkey A\n";
    setup.options.push_back("--results=r.json");
    setup.keep = {"r.json"};
    const std::string json = test::runPlayer(setup).kept.at("r.json");
    // 18 ticks of 65536 / 1193182 s before the key, then ten seconds of delay.
    const long duration = numberField(json, "durationMs");
    // 18 * 65536 / 1193182 is 0.98866 s, which cut to whole milliseconds gives 988. The upper
    // bound leaves room for the ticks the player itself spends around the key.
    EXPECT_GE(duration, 988);
    EXPECT_LE(duration, 1100);
    EXPECT_EQ(numberField(json, "atMs"), duration);
    // The total is measured to the end of the run and so includes the delay after the answer.
    EXPECT_GE(numberField(json, "timeMs"), duration + 9999);
}

// Ends that pass no fatal message: the record names each for what it is.
TEST(ResultsFile, AnEndBeforeTheFirstTaskSaysWhy) {
    const struct {
        const char* name;
        std::vector<std::string> args, options;
        int status;
        const char* message;
    } cases[] = {
        {"no such file", {"none.zev"}, {}, 1, "Input file not found: none.zev"},
        {"no such first task",
         {"t.zev"},
         {"--start=nope"},
         2,
         "--start=nope: no script block of that name"},
    };
    // The container is the same in both cases. The first never opens it because its arguments name
    // another file; the second opens it but asks for a block that it lacks. The exit statuses
    // differ, 1 and 2, yet both records say failed-error with no error number and no answers.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::RunSetup setup;
        setup.files["t.zev"] = withScore("print 1\n", {"a", 1, {}});
        setup.args = c.args;
        setup.options.insert(setup.options.end(), c.options.begin(), c.options.end());
        setup.options.push_back("--results=r.json");
        setup.keep = {"r.json"};
        const test::PlayerRun run = test::runPlayer(setup);
        EXPECT_EQ(run.status, c.status);
        const std::string json = run.kept.at("r.json");
        // Each piece is made a std::string because a braced list in a range-for needs elements of
        // one type.
        for (const std::string& piece :
             {std::string("\"outcome\": \"failed-error\""), std::string("\"error\": null"),
              "\"message\": \"" + std::string(c.message) + "\"", std::string("\"answers\": []")})
            EXPECT_NE(json.find(piece), std::string::npos) << piece << "\n" << json;
    }
}

// A fault of the player itself (here: a host's answer hook that throws) ends the run as an
// internal error, with the answers recorded before it.
class ResultsInProcess : public test::MachineTest {};

// Plays in this process instead of starting the player, because the hook is a C++ function set on
// the results object. The two libraries are written as side files before the play starts.
TEST_F(ResultsInProcess, AnInternalErrorIsRecordedAsOne) {
    writeSideFile("font.lib", test::testFontLibrary());
    writeSideFile("star.lib", test::testStarLibrary());
    ReplayScript script;
    std::string error;
    ASSERT_TRUE(parseReplay("key A\n", "replay", script, error)) << error;
    attachReplay(machine, std::move(script));
    // The player gets only a pointer to this object, so it has to outlive the play.
    RunResults results;
    // Throws at the first answer. That one answer is found in the list afterwards shows that it is
    // stored before the hook is called.
    results.onAnswer = [](const RunResults&, size_t) { throw std::runtime_error("hook failed"); };
    p.results = &results;
    EXPECT_EQ(playContainerBytes(p, withScore("ask a$, 1\nprint 1\n", {"a", 1, {}})), 1);
    EXPECT_EQ(results.outcome, Outcome::FailedError);
    // The exception is no error of the script, so there is no error number; its text goes into the
    // message behind "internal error: ".
    EXPECT_EQ(results.errorNumber, 0);
    EXPECT_EQ(results.message, "internal error: hook failed");
    EXPECT_EQ(results.answers.size(), 1u);
}

// The folder "none" does not exist. The script would print, so the empty output shows that the
// path is tried before the script runs and that no learner's work is lost to a bad path.
TEST(ResultsFile, AFolderThatTakesNoFileStopsBeforeThePlay) {
    test::RunSetup setup;
    setup.files["t.zev"] = withScore("print 1\n", {"a", 1, {}});
    setup.options.push_back("--results=none/r.json");
    const test::PlayerRun run = test::runPlayer(setup);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("cannot write none/r.json"), std::string::npos) << run.err;
}

// ---------------------------------------------------------------- zevc

struct ZevcScore : ::testing::Test {
    // A fresh folder for each test. It lasts through several builds in one test, so a later build
    // finds the files of the earlier one.
    test::TempDir folder;
    // Writes a one-script task set with the given manifest and compiles it to out.zev. The script
    // offers one name of each kind the checks tell apart: pts and points are variables, skip is a
    // label, nope is only a data item and name$ is a string variable. The tool runs inside the
    // folder, so its messages show the relative path set/taskset.txt.
    test::ToolRun build(const std::string& manifest) {
        fs::create_directories(folder.path / "set");
        test::writeText(folder.path / "set" / "a.bas",
                        "ask pts, 1\npoints = 2\ngoto skip\nskip:\ndata nope\nname$ = \"x\"\n");
        test::writeText(folder.path / "set" / "taskset.txt", manifest);
        return test::runIn(folder.path, ZEVC_BINARY, {"-o", "out.zev", "set"});
    }
};

// The positions are line and column, both counted from 1. In "score points 0" the maximum starts
// at column 14; in "score points" it is missing, and the error points at column 13, just past the
// end. Some manifests put the score line before the script line, so the order of the two must not
// matter.
TEST_F(ZevcScore, AScoreThatCannotCountIsAnErrorAtItsPlace) {
    const std::string m = "set/taskset.txt:";
    const struct {
        const char* manifest;
        std::string error;
    } cases[] = {
        {"script a a.bas\nscore total 10\n",
         m + "2:7: error: the score 'total' names no variable of the scripts"},
        {"script a a.bas\nscore skip 10\n",  // a label, not a variable
         m + "2:7: error: the score 'skip' names no variable of the scripts"},
        {"script a a.bas\nscore nope 10\n",  // only an item of a data line
         m + "2:7: error: the score 'nope' names no variable of the scripts"},
        {"script a a.bas\nscore name$ 10\n",
         m + "2:7: error: the score 'name$' is a string variable; a score is a number"},
        {"score points 0\nscript a a.bas\n",
         m + "1:14: error: MAX 0 is out of range (1 to 2147483647)"},
        {"score points -5 0\nscript a a.bas\n",
         m + "1:14: error: MAX -5 is out of range (1 to 2147483647)"},
        {"score points 10 11\nscript a a.bas\n",
         m + "1:17: error: PASS 11 is out of range (0 to 10)"},
        {"score points ten\nscript a a.bas\n",
         m + "1:14: error: MAX must be a whole number, not 'ten'"},
        {"score points\nscript a a.bas\n", m + "1:13: error: score needs a NAME and a MAX"},
        {"score points 1\nscore pts 2\nscript a a.bas\n",
         m + "2:1: error: a second score (the first is on line 1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.manifest);
        // Clears what an earlier build may have left, so that the check below speaks for this case
        // alone.
        fs::remove(folder.path / "out.zev");
        const test::ToolRun r = build(c.manifest);
        EXPECT_EQ(r.status, 1);
        // Only the first line is compared; the tool may print more below it.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.error);
        EXPECT_FALSE(fs::exists(folder.path / "out.zev"));
    }
}

// The manifest writes POINTS where the script has points: the name is found in spite of the case,
// and the header keeps the manifest's spelling.
TEST_F(ZevcScore, TheDeclarationIsAFileHeaderBehindTheFirstAndUnpacksAgain) {
    ASSERT_EQ(build("description d\nscript a a.bas\nscore POINTS 10 5\n").status, 0);
    const Bytes with = test::readBytes(folder.path / "out.zev");
    ASSERT_EQ(build("description d\nscript a a.bas\n").status, 0);
    const Bytes without = test::readBytes(folder.path / "out.zev");

    // The blocks are the same bytes, 80 bytes further on; the walk sees one more header.
    ASSERT_EQ(with.size(), without.size() + 80);
    // Bytes 0 to 79 are the first header and 80 to 159 the declaration, so the blocks start at 160
    // here and at 80 in the plain build. The size check above must come first, because this form
    // of std::equal does not know where the second range ends.
    EXPECT_TRUE(std::equal(without.begin() + 80, without.end(), with.begin() + 160));
    const authoring::ParsedContainer parsed = authoring::parseContainer(with);
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.fileHeaders, (std::vector<size_t>{0, 80}));
    EXPECT_EQ(parsed.blocks.size(), 1u);
    // Exactly the second 80-byte header; the decoder is given nothing of the blocks behind it.
    const auto score = decodeScoreHeader(std::span(with).subspan(80, 80));
    ASSERT_TRUE(score);
    EXPECT_EQ(score->variable, "POINTS");

    // The player shows and lists the same in both loading modes (the debug trace names every
    // block a streaming load finds).
    for (const char* memory : {"--memory=1000000000", "--memory=200000"}) {
        // Index 0 holds the output without a declaration, index 1 the output with one.
        std::string out[2];
        for (int i = 0; i < 2; ++i) {
            test::RunSetup setup;
            setup.files["t.zev"] = i ? with : without;
            setup.args = {"t.zev", "/debug"};
            setup.options.push_back(memory);
            setup.replay = "key A\n";
            const test::PlayerRun run = test::runPlayer(setup);
            EXPECT_EQ(run.status, 0) << memory;
            out[i] = run.out;
        }
        EXPECT_EQ(out[0], out[1]) << memory;
        EXPECT_NE(out[0].find("All done!"), std::string::npos) << out[0];
        const bool streaming = std::string(memory) == "--memory=200000";
        // Checks that the small memory setting really leads to a streaming load and the large one
        // does not. Otherwise both rounds could pass in the same mode.
        EXPECT_EQ(out[1].find("Header a:") != std::string::npos, streaming) << out[1];
    }

    // Unpacking puts the manifest first. The newline on each side of the searched text pins it to
    // a whole line of its own.
    const Bytes unpacked = authoring::taskSetFolder(with, "out.zev").files.front().bytes;
    const std::string manifest(unpacked.begin(), unpacked.end());
    EXPECT_NE(manifest.find("\nscore POINTS 10 5\n"), std::string::npos) << manifest;
}

}  // namespace
}  // namespace zev
