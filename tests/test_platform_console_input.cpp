/*
 * Checks how ConsoleInput splits text into words, whether it comes from a stdio stream or from
 * replay lines. A word is read through readWord, which skips white space, returns at most the
 * given number of characters and gives false with an empty word at the end. Replay lines are also
 * echoed through the TextConsole, so the last test compares the bytes that reached its output
 * stream.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "machine_rig.h"
#include "platform/console.h"
#include "platform/console_input.h"

namespace zev {
namespace {

constexpr size_t kWord = 79;

// The caller closes the stream. The rewind puts the position back at the start, and C also
// requires such a call between writing and reading the same stream.
std::FILE* fileWith(const std::string& text) {
    std::FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    return f;
}

TEST(PlatformConsoleInput, WordsComeOneAtATimeAcrossLinesFromStdin) {
    std::FILE* in = fileWith("  Bob\tAlice\r\n\n \v\fCarol");
    TextConsole console(nullptr, false);
    ConsoleInput input(console);
    input.useStdin(in);
    std::string word;
    for (const char* expected : {"Bob", "Alice", "Carol"}) {
        ASSERT_TRUE(input.readWord(word, kWord));
        EXPECT_EQ(word, expected);
    }
    EXPECT_FALSE(input.readWord(word, kWord));
    EXPECT_EQ(word, "");
    EXPECT_EQ(console.cursorColumn(), 0);  // standard input is not echoed
    std::fclose(in);
}

TEST(PlatformConsoleInput, ALongWordIsCutAndItsRestComesNext) {
    std::string longWord(100, 'x');
    // Index 79 is the first character past the limit, so the y marks the cut: 79 x's come first,
    // then y and the remaining 20 x's, with nothing lost.
    longWord[79] = 'y';
    std::FILE* in = fileWith(longWord + " z\n");
    TextConsole console(nullptr, false);
    ConsoleInput input(console);
    input.useStdin(in);
    std::string word;
    ASSERT_TRUE(input.readWord(word, kWord));
    EXPECT_EQ(word, std::string(79, 'x'));
    ASSERT_TRUE(input.readWord(word, kWord));
    EXPECT_EQ(word, "y" + std::string(20, 'x'));
    ASSERT_TRUE(input.readWord(word, kWord));
    EXPECT_EQ(word, "z");
    EXPECT_FALSE(input.readWord(word, kWord));
    std::fclose(in);
}

// Having no source is an end of input and not a wait, and text of white space alone gives no empty
// word.
TEST(PlatformConsoleInput, NoStdinAndEmptyInputEndAtOnce) {
    TextConsole console(nullptr, false);
    ConsoleInput input(console);
    std::string word;
    EXPECT_FALSE(input.readWord(word, kWord));
    std::FILE* in = fileWith(" \n\t\n");
    input.useStdin(in);
    EXPECT_FALSE(input.readWord(word, kWord));
    std::fclose(in);
}

TEST(PlatformConsoleInput, ReplayLinesAreEchoedWhenTakenIntoTheStream) {
    const test::ConsoleFile file;  // closed after the console's last flush
    std::FILE* out = file.f;
    TextConsole console(out, false);
    ConsoleInput input(console);
    input.useLines({"Bob Alice", "", "\x8F\xA5\xE2\xEF"});
    std::string word;
    console.write("Name? ");
    ASSERT_TRUE(input.readWord(word, kWord));
    EXPECT_EQ(word, "Bob");
    ASSERT_TRUE(input.readWord(word, kWord));  // from the same line: no new echo
    EXPECT_EQ(word, "Alice");
    console.write("Next? ");
    ASSERT_TRUE(input.readWord(word, kWord));  // skips the empty line
    EXPECT_EQ(word, "\x8F\xA5\xE2\xEF");
    EXPECT_FALSE(input.readWord(word, kWord));
    console.flush();
    std::rewind(out);
    char buf[128] = {};
    size_t n = std::fread(buf, 1, sizeof buf, out);
    // The empty line is echoed too, as the bare line end after "Next? ". The Cyrillic word was
    // returned as its four raw bytes but reaches the stream as UTF-8.
    EXPECT_EQ(std::string(buf, n), "Name? Bob Alice\r\nNext? \r\nПетя\r\n");
}

}  // namespace
}  // namespace zev
