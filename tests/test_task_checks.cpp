// The checks of a task set: the script scan against the player's label scan and tokenizer,
// and the limits of the blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authoring/chunk_encoder.h"
#include "authoring/script_compiler.h"
#include "authoring/synthetic.h"
#include "authoring/task_checks.h"
#include "player_rig.h"

namespace zev::authoring {
namespace {

using Lines = std::vector<std::string>;

const Place kEntry{"tasks.txt", 3, 1};

CheckedBlock block(char type, std::string name, std::vector<uint8_t> unpacked,
                   const PackOptions& pack = {}) {
    CheckedBlock b;
    b.type = type;
    b.name = std::move(name);
    b.entry = kEntry;
    b.stored = packStream(unpacked, pack);
    b.unpacked = std::move(unpacked);
    return b;
}

CheckedBlock script(std::string_view source) {
    CheckedBlock b = block('C', "main", compileScript(source).bytes);
    b.sourcePath = "main.bas";
    b.sourceUtf8 = source;
    return b;
}

// The blocks a script's chain, show and map statements may name.
std::vector<CheckedBlock> withNeighbours(CheckedBlock main) {
    std::vector<CheckedBlock> blocks{std::move(main)};
    blocks.push_back(block('C', "next", compileScript("end\n").bytes));
    blocks.push_back(block('A', "pic", syntheticPlanarPicture(1, 8, 1)));
    blocks.push_back(block('B', "grid", std::vector<uint8_t>(4801, ' ')));
    return blocks;
}

Lines report(const std::vector<CheckedBlock>& blocks) {
    Lines out;
    for (const Diagnostic& d : checkTaskSet(blocks)) out.push_back(formatDiagnostic(d));
    return out;
}

struct ScriptCase {
    const char* what;
    std::string source;
    Lines expected;
};

const ScriptCase kScriptCases[] = {
    {"labels taken by every statement form",
     "10 print 1\n"
     "loop: x = x + 1\n"
     "if x < 3 then loop\n"
     "if x then 10 else loop\n"
     "if x = 0 then x = 1 else 10\n"
     "if x then goto loop else gosub sub\n"
     "goto LOOP: gosub sub: reset 10\n"
     "::20 end\n"
     "sub: return\n"
     "if x then y = 1 else z = 2\n",
     {}},
    {"labels that differ in letter case are two labels", "Loop: x = 1\nloop: goto LOOP\n", {}},
    {"literals and comments hold anything",
     "print \"a.b! ((\"; 3.14 ' comment: ! . ( ) goto nowhere\n"
     "' (((\n"
     "x = (1 + (2)) * 3\n",
     {}},
    {"data items are raw text", "data Mr. Smith, (a!, goto\nread a$\n", {}},
    {"names of blocks that exist, and exit",
     "chain \"next\"\nchain \"exit\"\nshow \"pic\" on \"A\" @ \"AB\"\nmap \"grid\"\n"
     "if x then chain \"exit\" else chain \"next\"\n"
     "chain \"ne\" + \"xt\"\nshow a$\n",
     {}},
    {"undefined labels",
     "goto nowhere\ngosub 99\nreset start\nif x then 200\nif x then y = 1 else 300\n",
     {"main.bas:1:6: error: undefined label 'nowhere'", "main.bas:2:7: error: undefined label '99'",
      "main.bas:3:7: error: undefined label 'start'", "main.bas:4:11: error: undefined label '200'",
      "main.bas:5:22: error: undefined label '300'"}},
    {"a label statement without its label",
     "goto\nx = 1: reset: gosub \"a\"\n",
     {"main.bas:1:1: error: goto without a label", "main.bas:2:8: error: reset without a label",
      "main.bas:2:15: error: gosub without a label"}},
    {"a label only as the first token of a line, its ':' right behind",
     "print 1: 20 x = 1\nloop : x = 2\ngoto 20\ngoto loop\n",
     {"main.bas:3:6: error: undefined label '20'", "main.bas:4:6: error: undefined label 'loop'"}},
    {"a label defined twice",
     "a: x = 1\n  a: x = 2\n",
     {"main.bas:2:3: error: label 'a' is defined twice"}},
    {"labels longer than nine characters",
     "abcdefghij: goto abcdefghij\nabcdefghi: goto abcdefghiXY\n",
     {"main.bas:1:1: error: label 'abcdefghij' is longer than 9 characters",
      "main.bas:2:17: error: label 'abcdefghiXY' is longer than 9 characters"}},
    {"unbalanced parentheses",
     "x = (1 + 2\ny = 1 + 2)\nz = (1: w = 2)\n",
     {"main.bas:1:5: error: unbalanced parentheses: '(' without ')'",
      "main.bas:2:10: error: unbalanced parentheses: ')' without '('",
      "main.bas:3:5: error: unbalanced parentheses: '(' without ')'",
      "main.bas:3:14: error: unbalanced parentheses: ')' without '('"}},
    {"bytes that begin no token",
     "x = .5\nprint \"жж\"; !\ny = a.b ░\n",
     {"main.bas:1:5: error: character '.' begins no token",
      "main.bas:2:13: error: character '!' begins no token",
      "main.bas:3:6: error: character '.' begins no token",
      "main.bas:3:9: error: character '░' begins no token"}},
    {"names no block of that type has",
     "chain \"nope\"\nshow \"Pic\"\nmap \"pic\"\nchain \"Exit\"\nif x then map \"x\" else end\n",
     {"main.bas:1:7: error: no script block named 'nope'",
      "main.bas:2:6: error: no picture block named 'Pic'",
      "main.bas:3:5: error: no map block named 'pic'",
      "main.bas:4:7: error: no script block named 'Exit'",
      "main.bas:5:15: error: no map block named 'x'"}},
};

TEST(TaskChecks, ScriptCases) {
    for (const ScriptCase& c : kScriptCases) {
        EXPECT_EQ(report(withNeighbours(script(c.source))), c.expected) << c.what;
    }
}

test::PlayerRun play(const std::string& source) {
    test::RunSetup setup;
    setup.files["t.zev"] = test::oneScript(source);
    return test::runPlayer(setup);
}

// What the checks refuse, the player stops at; what they pass, the player runs.
TEST(TaskChecks, ThePlayerAgrees) {
    const struct {
        const char* source;
        const char* playerMessage;
    } refused[] = {
        {"goto nowhere\n", "Неопределенная метка"},
        {"if 1 then 300\n", "Неопределенная метка"},
        {"goto 20\nprint 1: 20 x = 1\n", "Неопределенная метка"},
        {"a: x = 1\na: x = 2\n", "Дублирование меток"},
        {"x = (1 + 2\n", "Непарные круглые скобки"},
        {"x = 1 ! 2\n", "Синтаксическая ошибка"},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(report({script(c.source)}).empty()) << c.source;
        EXPECT_TRUE(test::isScriptError(play(c.source).out, c.playerMessage)) << c.source;
    }
    const std::string passed =
        "x = 0\n"
        "loop: x = x + 1\n"
        "if x < 3 then loop\n"
        "if x = 3 then 10 else loop\n"
        "10 gosub sub: reset 10\n"
        "print \"a.b! ((\"; (x) ' ! . (\n"
        "data Mr. Smith, (a!\n"
        "read a$, b$\n"
        "chain \"exit\"\n"
        "end\n"
        "sub: return\n";
    EXPECT_EQ(report({script(passed)}), Lines{});
    const std::string out = play(passed).out;
    EXPECT_TRUE(out.ends_with(test::kDone)) << out;
}

TEST(TaskChecks, LabelTableHoldsAHundred) {
    std::string source;
    for (int i = 1; i <= 100; ++i) source += "L" + std::to_string(i) + ": x = 1\n";
    EXPECT_EQ(report({script(source + "goto L100\n")}), Lines{});
    EXPECT_EQ(report({script(source + "L101: goto L101\n")}),
              Lines{"main.bas:101:1: error: more than 100 labels; the player's label table holds "
                    "100"});
}

TEST(TaskChecks, ScriptGivenAsBytesIsPlacedAtItsEntry) {
    const CheckedBlock raw = block('C', "main", compileScript("x = 1\ngoto x\n").bytes);
    EXPECT_EQ(report({raw}), Lines{"tasks.txt:3:1: error: undefined label 'x'"});

    const CheckedBlock offsetPastEnd = block('C', "main", {0x10, 0x00, 'e', 'n', 'd'});
    EXPECT_EQ(report({offsetPastEnd}),
              Lines{"tasks.txt:3:1: error: script 'main': its text offset lies outside the block"});
}

// A script of `size` bytes: text offset 2, then lines of "x = 1".
std::vector<uint8_t> rawScript(size_t size) {
    std::vector<uint8_t> bytes{0x02, 0x00};
    const std::string line = "x = 1\r\n";
    while (bytes.size() < size)
        bytes.push_back(static_cast<uint8_t>(line[(bytes.size() - 2) % line.size()]));
    return bytes;
}

TEST(TaskChecks, BlockLimits) {
    PackOptions stored;
    stored.storedOnly = true;
    EXPECT_EQ(report({block('C', "main", rawScript(kMaxScriptBlockSize))}), Lines{});
    EXPECT_EQ(report({block('C', "main", rawScript(65535))}),
              Lines{"tasks.txt:3:1: error: script 'main' unpacks to 65535 bytes; the player loads "
                    "scripts below 65535 bytes"});
    EXPECT_EQ(report({block('C', "main", rawScript(61000), stored)}),
              Lines{"tasks.txt:3:1: warning: block 'main' is 61038 bytes with its header; a "
                    "machine with little memory loads at most 60000 (ERR 065)"});

    EXPECT_EQ(report({block('B', "grid", std::vector<uint8_t>(4801, ' '))}), Lines{});
    EXPECT_EQ(report({block('B', "grid", std::vector<uint8_t>(4802, ' '))}),
              Lines{"tasks.txt:3:1: error: map 'grid' is 4802 bytes; the player's character grid "
                    "takes at most 4801"});
    CheckedBlock unpackedMap = block('B', "grid", std::vector<uint8_t>(10, ' '));
    unpackedMap.mode = '2';
    EXPECT_EQ(report({unpackedMap}),
              Lines{"tasks.txt:3:1: warning: map 'grid' has compress mode '2'; the player "
                    "unpacks only mode '1' (ERR 022)"});

    EXPECT_EQ(report({block('B', std::string(21, '\xA0'), {' '})}), Lines{});
    EXPECT_EQ(report({block('B', std::string(22, 'n'), {' '})}),
              Lines{"tasks.txt:3:1: error: block name 'nnnnnnnnnnnnnnnnnnnnnn' is 22 characters; "
                    "at most 21 fit"});
}

TEST(TaskChecks, MoreThan64BlocksIsAWarningAtThe65th) {
    std::vector<CheckedBlock> blocks;
    for (int i = 0; i < 64; ++i) blocks.push_back(block('B', std::to_string(i), {' '}));
    EXPECT_EQ(report(blocks), Lines{});
    blocks.push_back(block('B', "last", {' '}));
    blocks.back().entry = {"tasks.txt", 67, 1};
    EXPECT_EQ(report(blocks),
              Lines{"tasks.txt:67:1: warning: more than 64 blocks; a machine with little memory "
                    "cannot load the task set (ERR 064)"});
}

// A 640 x 80 picture of entry 1: 777 bytes of header and palette, rows of 320 bytes.
TEST(TaskChecks, PictureChunksMustFitThePictureBuffer) {
    const std::vector<uint8_t> picture = syntheticPlanarPicture(1, 80, 7);
    const auto packed = [](uint32_t maxChunk) {
        PackOptions o;
        o.maxChunkSize = maxChunk;
        o.minChunkSize = maxChunk;  // chunks of exactly maxChunk bytes
        return o;
    };
    EXPECT_EQ(report({block('A', "pic", picture, packed(pictureChunkLimit(320)))}), Lines{});
    // The first chunk leaves 119 bytes of a row behind, so the second has 9097 bytes of room.
    EXPECT_EQ(report({block('A', "pic", picture, packed(kPictureBufferSize))}),
              Lines{"tasks.txt:3:1: error: picture 'pic': chunk 2 unpacks to 9216 bytes; the "
                    "player's 9216-byte picture buffer has room for 9097 there"});
    EXPECT_EQ(report({block('A', "pic", picture, packed(10000))}),
              Lines{"tasks.txt:3:1: error: picture 'pic': chunk 1 unpacks to 10000 bytes; the "
                    "player's 9216-byte picture buffer has room for 9216 there"});
    EXPECT_EQ(report({block('A', "pic", picture, packed(500))}),
              Lines{"tasks.txt:3:1: error: picture 'pic': its first chunk (500 bytes) does not "
                    "hold the header and palette (777 bytes)"});
}

}  // namespace
}  // namespace zev::authoring
