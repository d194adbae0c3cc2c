// Where an error ends the player: stdout keeps the player's own message, stderr points at the
// script block, line and column, and shows the line with a caret; and --start.
#include <gtest/gtest.h>

#include <string>

#include "authoring/container_writer.h"
#include "player_rig.h"
#include "script/script_place.h"

namespace zev::test {
namespace {

// Options passed by a caller replace the default list as a whole, so a test that adds one must
// repeat --video=none.
PlayerRun play(const Bytes& container, std::vector<std::string> options = {"--video=none"}) {
    RunSetup setup;
    setup.files["t.zev"] = container;
    setup.options = std::move(options);
    return runPlayer(setup);
}

// Columns count characters from 1, not bytes: in the second case nowhere is the 31st character,
// though the 14 Cyrillic letters before it take two bytes each in UTF-8. A tab counts as one
// column. An error at the line end puts the caret one place behind the last character, as column
// 12 for the 11 characters of 10 y = 1: x.
TEST(ErrorLocation, ScriptErrorsPointAtTheirToken) {
    const struct {
        const char* what;
        std::string source;
        std::string err;
    } cases[] = {
        {"the first token of a line", "print 1\n) = 2\n",
         "zevp: main:2:1: error: Синтаксическая ошибка / Syntax error\n) = 2\n^\n"},
        {"a token behind a literal whose stored form is shorter",
         "print \"текст подлиннее\": goto nowhere\n",
         "zevp: main:1:31: error: Неопределенная метка / Undefined label\n"
         "print \"текст подлиннее\": goto nowhere\n"
         "                              ^\n"},
        {"a literal whose stored form is longer, then the line end as the last token",
         "x = \"\": y =\n",
         "zevp: main:1:12: error: Синтаксическая ошибка / Syntax error\nx = \"\": y =\n"
         "           ^\n"},
        {"a line after a comment, tabs kept under the caret",
         "x = 1 ' a comment: goto\n\tgoto 20\n",
         "zevp: main:2:7: error: Неопределенная метка / Undefined label\n\tgoto 20\n\t     ^\n"},
        {"a label is shown though the run blanked it", "10 y = 1: x\n",
         "zevp: main:1:12: error: Предполагается символ равенства / An equals sign was "
         "expected\n10 y = 1: x\n           ^\n"},
        {"an English message once", "x = len(5)\n",
         "zevp: main:1:9: error: Type mismatch\nx = len(5)\n        ^\n"},
    };
    for (const auto& c : cases) {
        const PlayerRun run = play(oneScript(c.source));
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_NE(run.out.find("\r\nZEV Player: ERR 091: BASIC interpreter error at "),
                  std::string::npos)
            << c.what << run.out;
        EXPECT_EQ(run.err, c.err) << c.what;
    }
}

// A block as another tool might write it: comment marks whose two bytes lead nowhere (CR LF
// among them), a literal, a label, and no line end after the last line.
TEST(ErrorLocation, AHandBuiltBlockIsReadFromItsOwnText) {
    using namespace std::string_literals;
    // The first two bytes, low byte first, give the offset where the text starts, 5. The literal
    // Hi lies between at offset 2, ended by a zero, and the text names it by the bytes 02 00
    // behind a quote mark.
    Bytes block{0x05, 0x00, 'H', 'i', 0};
    // The s suffix keeps the zero byte inside the text; a string made from a plain literal would
    // end there.
    const std::string text =
        "10 print \"\x02\x00; 1 '\x0D\x0A\r\n"
        "'\xFF\xFF\r\n"
        "x = 1: goto 20"s;
    block.insert(block.end(), text.begin(), text.end());
    authoring::ContainerWriter writer("tests");
    writer.addBlock('C', "hand", block);
    const PlayerRun run = play(writer.bytes());
    EXPECT_EQ(run.out.substr(0, 6), "Hi1\r\n\r") << run.out;
    // The offset counts from the start of the block: 5 bytes before the text, 21 and 5 for the
    // first two lines with their CR LF, and 12 in front of the label 20, which is therefore column
    // 13.
    EXPECT_TRUE(isScriptError(run.out, "Неопределенная метка", 5 + 21 + 5 + 12)) << run.out;
    EXPECT_EQ(run.err,
              "zevp: hand:3:13: error: Неопределенная метка / Undefined label\n"
              "x = 1: goto 20\n"
              "            ^\n");
    // Offset 7 lies in the first line, whose source comes back with the literal's text in quotes
    // and without the two bytes behind the comment mark.
    EXPECT_EQ(placeInScript(block, 7).source, "10 print \"Hi\"; 1 '");
}

TEST(ErrorLocation, FatalErrorsOfARunAndOfAChain) {
    const PlayerRun object = play(oneScript("x = 1\nprint @ \"Z\", \"text\"\n"));
    // The message on stdout ends in a space that stderr leaves out. Column 20 is the line end,
    // behind the 19 characters of the statement.
    EXPECT_TRUE(object.out.ends_with(fatalLine(9, "Object 'Z' not found in map "))) << object.out;
    EXPECT_EQ(object.err,
              "zevp: main:2:20: error: ERR 009: Object 'Z' not found in map\n"
              "print @ \"Z\", \"text\"\n"
              "                   ^\n");

    const PlayerRun chained =
        play(scripts({{"first", "chain \"second\"\n"}, {"second", "x = 1\n  chain \"gone\"\n"}}));
    EXPECT_TRUE(chained.out.ends_with(fatalLine(5, "Task not found: gone"))) << chained.out;
    EXPECT_EQ(chained.err,
              "zevp: second:2:3: error: ERR 005: Task not found: gone\n  chain \"gone\"\n  ^\n");

    const PlayerRun normal = play(oneScript("print 1\n"));
    EXPECT_EQ(normal.err, "");
    RunSetup noFont;
    noFont.files["t.zev"] = oneScript("print 1\n");
    // With no script place to show, the line on stderr goes straight from the program's name to
    // the error.
    noFont.sideFiles = false;
    // Behind the line that says where font.lib was looked for.
    const std::string noFontErr = runPlayer(noFont).err;
    EXPECT_TRUE(noFontErr.ends_with("\nzevp: error: ERR 008: File not found: font.lib\n"))
        << noFontErr;
}

TEST(StartOption, BeginsAtTheNamedScriptOrListsThem) {
    const Bytes set = scripts({{"one", "print 1\nchain \"two\"\n"},
                               {"two", "print 2\nchain \"три\"\n"},
                               {"три", "print 3\n"}});
    // The run goes on through chain, so starting at two also prints 3.
    EXPECT_EQ(play(set, {"--video=none", "--start=two"}).out, "2\r\n3\r\n" + kDone);
    EXPECT_EQ(play(set, {"--video=none", "--start=три"}).out, "3\r\n" + kDone);

    // Names are matched with their case. An unknown name gives status 2 and no output, where a
    // script error gives status 1.
    const PlayerRun unknown = play(set, {"--video=none", "--start=Two"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err,
              "zevp: --start=Two: no script block of that name; the script blocks are: one, two, "
              "три\n");
    EXPECT_EQ(play(set, {"--video=none", "--start="}).status, 2);
}

}  // namespace
}  // namespace zev::test
